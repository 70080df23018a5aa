// Native functions and calls into script: arguments and results, exceptions
// in both directions, lifetimes across garbage collection and threads, timers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render_test_kit.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"
#include "v8_test_util.h"

namespace {

class V8FunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer_.ok());
    frame_ = renderer_.CreateBrowser()->GetMainFrame();
    context_ = frame_->GetV8Context();
  }

  // Installs a native function with the context entered, as page setup does.
  CefRefPtr<CefV8Value> Install(const std::string& name, LambdaHandler::Body body,
                                bool* alive = nullptr) {
    context_->Enter();
    CefRefPtr<CefV8Value> fn = InstallFunction(context_, name, body, alive);
    context_->Exit();
    return fn;
  }

  std::string Eval(const std::string& code) { return renderer_.EvalString(frame_, code); }

  // Declared first and so destroyed last: the frame and context references are dropped before the
  // engine stops.
  runtime::testkit::TestRenderer renderer_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<CefV8Context> context_;
};

TEST_F(V8FunctionTest, HandlerGetsNameReceiverAndArgumentsAndReturnsItsResult) {
  Install("add", [](const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& args,
                    CefRefPtr<CefV8Value>& retval, CefString&) {
    EXPECT_EQ("add", name.ToString());
    EXPECT_TRUE(object->IsObject());
    int sum = 0;
    for (const CefRefPtr<CefV8Value>& arg : args) sum += arg->GetIntValue();
    retval = CefV8Value::CreateInt(sum);
  });
  Install("nothing", [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                        CefRefPtr<CefV8Value>&, CefString&) {});
  EXPECT_EQ("6", Eval("add(1, 2, 3)"));
  EXPECT_EQ("0", Eval("add()"));
  EXPECT_EQ("undefined", Eval("nothing(1)"));
  EXPECT_EQ("add", Eval("add.name"));
  // A native function is not a constructor: using new on it throws a TypeError that the page can
  // catch.
  EXPECT_EQ("TypeError", Eval("try { new add() } catch (e) { e.name }"));
}

TEST_F(V8FunctionTest, HandlerExceptionBecomesAnErrorInTheCallingScript) {
  Install("fail", [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
                     CefRefPtr<CefV8Value>& retval, CefString& exception) {
    retval = CefV8Value::CreateInt(1);  // ignored once an exception is set
    exception =
        args.empty() ? CefString("Method does not take 0 parameters.") : args[0]->GetStringValue();
  });
  EXPECT_EQ("Error|Method does not take 0 parameters.",
            Eval("try { fail(); 'no throw' } catch (e) { e.constructor.name + '|' + e.message }"));
  // The doubled backslashes leave the escapes for the script to decode. One character lies outside
  // the basic plane and takes a surrogate pair, so the text must survive the way into the handler
  // and back unchanged.
  EXPECT_EQ("true", Eval("try { fail('\\u00e9 \\ud83d\\ude00') } catch (e) {"
                         " e instanceof Error && e.message === '\\u00e9 \\ud83d\\ude00' }"));
  // Uncaught, it reaches the console with the page position.
  EXPECT_FALSE(renderer_.Run(frame_, "\nfail('late')", "p.js"));
  std::vector<runtime::testkit::ConsoleLine> lines = renderer_.TakeConsole();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("Uncaught Error: late", lines[0].message);
  EXPECT_EQ(2, lines[0].line);
}

TEST_F(V8FunctionTest, ACallTheHandlerDoesNotTakeGivesUndefinedAndThrowsNothing) {
  // What it leaves in `retval` and `exception` must not count.
  class Declining : public CefV8Handler {
   public:
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override {
      retval = CefV8Value::CreateInt(7);
      exception = "not mine";
      return false;
    }
    IMPLEMENT_REFCOUNTING(Declining);
  };
  ASSERT_TRUE(context_->Enter());
  context_->GetGlobal()->SetValue("decline", CefV8Value::CreateFunction("decline", new Declining),
                                  V8_PROPERTY_ATTRIBUTE_NONE);
  context_->Exit();
  // Each way of getting it wrong has its own text: a counted retval would give "7" and a counted
  // exception "threw not mine".
  EXPECT_EQ("undefined", Eval("try { String(decline()) } catch (e) { 'threw ' + e.message }"));
  EXPECT_TRUE(renderer_.TakeConsole().empty());
}

TEST_F(V8FunctionTest, ExceptionsInExecuteFunctionStayInTheEngine) {
  std::string error;
  CefRefPtr<CefV8Value> thrower =
      renderer_.Eval(frame_, "(function (m) { throw new Error(m); })", &error);
  ASSERT_TRUE(thrower) << error;
  CefRefPtr<CefV8Value> ok = renderer_.Eval(frame_, "(function (a, b) { return a + b; })", &error);
  ASSERT_TRUE(ok) << error;

  ASSERT_TRUE(context_->Enter());
  CefRefPtr<CefV8Value> sum = ok->ExecuteFunction(
      nullptr, CefV8ValueList{CefV8Value::CreateInt(2), CefV8Value::CreateString("x")});
  ASSERT_TRUE(sum);
  EXPECT_EQ("2x", sum->GetStringValue().ToString());
  // No receiver: the global object, also for strict code.
  CefRefPtr<CefV8Value> strict_this =
      renderer_.Eval(frame_, "(function () { 'use strict'; return this === window; })", &error);
  ASSERT_TRUE(strict_this) << error;
  // A strict function called with no receiver in script would see undefined as this, so true here
  // shows that the global object was passed in its place.
  EXPECT_TRUE(strict_this->ExecuteFunction(nullptr, CefV8ValueList())->GetBoolValue());
  EXPECT_FALSE(thrower->ExecuteFunction(nullptr, CefV8ValueList{CefV8Value::CreateString("no")}));
  // The failed call returns an empty pointer and leaves the exception on the function value, where
  // it stays until ClearException.
  ASSERT_TRUE(thrower->HasException());
  EXPECT_EQ("Uncaught Error: no", thrower->GetException()->GetMessage().ToString());
  EXPECT_TRUE(thrower->ClearException());
  EXPECT_FALSE(thrower->HasException());
  context_->Exit();
  // Reported as uncaught on the frame's console; the engine is usable after it.
  std::vector<runtime::testkit::ConsoleLine> lines = renderer_.TakeConsole();
  // Clearing the exception on the value does not take back the console report, and the successful
  // calls add nothing, so there is one line.
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("Uncaught Error: no", lines[0].message);
  EXPECT_EQ("2", Eval("1 + 1"));

  // A handler calling back into a throwing callback: the page's script goes on.
  Install("callBack", [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
                         CefRefPtr<CefV8Value>& retval, CefString&) {
    CefRefPtr<CefV8Value> result = args[0]->ExecuteFunction(nullptr, CefV8ValueList());
    // An empty result stands for the throw, so the handler reports true and the script carries on
    // to append its own text.
    retval = CefV8Value::CreateBool(!result);
  });
  EXPECT_EQ("true|after", Eval("var r = callBack(function () { throw 1; }); r + '|after'"));
  EXPECT_EQ("Uncaught 1", renderer_.TakeConsole().at(0).message);

  // With rethrow asked for, the exception goes on into the calling script.
  Install("rethrow", [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
                        CefRefPtr<CefV8Value>&, CefString&) {
    args[0]->SetRethrowException(true);
    args[0]->ExecuteFunction(nullptr, CefV8ValueList());
  });
  EXPECT_EQ("caught inner", Eval("try { rethrow(function () { throw new Error('inner'); }) }"
                                 " catch (e) { 'caught ' + e.message }"));
  EXPECT_TRUE(renderer_.TakeConsole().empty());
}

TEST_F(V8FunctionTest, FunctionKeepsItsHandlerUntilCollected) {
  bool alive = false;
  CefRefPtr<CefV8Value> fn = Install(
      "keep",
      [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>&,
         CefString&) {},
      &alive);
  // This is a second native reference to the handler; it and fn both have to be dropped before
  // only the page's function keeps the handler alive.
  CefRefPtr<CefV8Handler> handler = fn->GetFunctionHandler();
  ASSERT_TRUE(handler);
  EXPECT_EQ("keep", fn->GetFunctionName().ToString());
  handler = nullptr;
  fn = nullptr;
  // Only the page holds the function now.
  renderer_.CollectGarbage();
  renderer_.RunUntilIdle();
  EXPECT_TRUE(alive);
  EXPECT_EQ("undefined", Eval("keep()"));
  // Deleting the global property removes the page's last reference, so the next collection may
  // free the function and then its handler.
  EXPECT_EQ("true", Eval("delete window.keep"));
  renderer_.CollectGarbage();
  renderer_.RunUntilIdle();
  EXPECT_FALSE(alive);
}

TEST_F(V8FunctionTest, AReleasedDocumentsGlobalIsCollectedWithWhatItHolds) {
  // Each document's global holds a native function; once the document is
  // replaced, nothing may keep that global, and so the handler, alive.
  for (int document = 0; document < 3; ++document) {
    bool alive = false;
    // Reload in the previous round replaced the context, so it is fetched anew; the second and
    // third rounds thus test documents that Reload itself made.
    context_ = frame_->GetV8Context();
    Install(
        "keep",
        [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>&,
           CefString&) {},
        &alive);
    // The fixture's own reference would otherwise still stand when the document is replaced, and
    // the test is about what the engine keeps.
    context_ = nullptr;
    renderer_.Reload(frame_);
    renderer_.CollectGarbage();
    renderer_.RunUntilIdle();
    EXPECT_FALSE(alive) << document;
  }
}

TEST_F(V8FunctionTest, ValuesStayAliveWhileReferenced) {
  ASSERT_TRUE(context_->Enter());
  CefRefPtr<CefV8Value> obj = CefV8Value::CreateObject(nullptr);
  obj->SetValue("text", CefV8Value::CreateString(std::string(1000, 'x')),
                V8_PROPERTY_ATTRIBUTE_NONE);
  context_->Exit();
  // No script variable refers to obj, so through this churn and the full collection only the
  // native reference keeps it.
  Eval("var junk = []; for (var i = 0; i < 20000; ++i) junk.push({i: i}); junk = null; 1");
  renderer_.CollectGarbage();
  ASSERT_TRUE(obj->IsValid());
  EXPECT_EQ(1000u, obj->GetValue("text")->GetStringValue().length());
}

TEST_F(V8FunctionTest, LastReleaseOnAnotherThreadIsDeferredToTheRenderer) {
  // Values and contexts handed to worker threads, which drop the last
  // references while the renderer keeps working.
  const int kThreads = 4, kPerThread = 200;
  ASSERT_TRUE(context_->Enter());
  std::vector<std::vector<CefRefPtr<CefV8Value>>> batches(kThreads);
  for (auto& batch : batches)
    for (int i = 0; i < kPerThread; ++i)
      batch.push_back(CefV8Value::CreateString("v" + std::to_string(i)));
  context_->Exit();
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (auto& batch : batches) {
    threads.emplace_back([&batch, &done, this] {
      CefRefPtr<CefV8Context> context = context_;  // dropped here too
      batch.clear();
      // The count goes up before the lambda's context reference is dropped, so the loop below can
      // end while a worker still has that release to do. The joins, and the RunUntilIdle after
      // them, take care of the rest.
      ++done;
    });
  }
  while (done.load() < kThreads) {
    EXPECT_EQ("3", Eval("1 + 2"));
    renderer_.RunUntilIdle();
  }
  for (std::thread& t : threads) t.join();
  renderer_.RunUntilIdle();
  renderer_.CollectGarbage();
  EXPECT_EQ("ok", Eval("'ok'"));
}

// What a receive thread does: tasks posted from other threads, each holding
// the page's context and callback, call into the page on the renderer thread.
void Deliver(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> callback, int thread, int seq) {
  // ASSERT_TRUE in a void function returns from it, so a task on the wrong thread or with a dead
  // context does not go on to the call.
  ASSERT_TRUE(CefCurrentlyOn(TID_RENDERER));
  ASSERT_TRUE(context->Enter());
  callback->ExecuteFunction(
      nullptr, CefV8ValueList{CefV8Value::CreateInt(thread), CefV8Value::CreateInt(seq)});
  context->Exit();
}

TEST_F(V8FunctionTest, TasksFromOtherThreadsCallIntoThePageInPostingOrder) {
  const int kThreads = 4, kPerThread = 100;
  std::string error;
  // One array per thread, so the four here must match kThreads; the callback indexes got by thread
  // number.
  EXPECT_TRUE(renderer_.Run(frame_, "var got = [[], [], [], []];"));
  CefRefPtr<CefV8Value> callback =
      renderer_.Eval(frame_, "(function (t, n) { got[t].push(n); })", &error);
  ASSERT_TRUE(callback) << error;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    CefRefPtr<CefV8Context> context = context_;
    CefRefPtr<CefV8Value> fn = callback;
    threads.emplace_back([context, fn, t] {
      for (int n = 0; n < kPerThread; ++n)
        EXPECT_TRUE(CefPostTask(TID_RENDERER, NewCefRunnableFunction(&Deliver, context, fn, t, n)));
    });
  }
  for (std::thread& thread : threads) thread.join();
  callback = nullptr;
  // This thread is the renderer, and it has not run its loop since the workers started, so all 400
  // tasks are still queued and run here.
  EXPECT_TRUE(renderer_.RunUntilEmpty(5000));
  std::string expected;
  // The comma comes before each number but the first: "0,1,2" and so on up to 99. Order is checked
  // per thread only, since tasks of different threads may interleave.
  for (int n = 0; n < kPerThread; ++n) expected += (n ? "," : "") + std::to_string(n);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(expected, Eval("got[" + std::to_string(t) + "].join()")) << t;
}

// The delays are far apart so that a loaded machine, which may hold the
// interval back by some milliseconds, does not change the order.
TEST_F(V8FunctionTest, TimersRunOnTheRendererLoopInOrder) {
  // Worked through by delay: soon at 0, the three ticks about 1 ms apart, code at 100, then 'late'
  // + 1 + 2 = late12 at 150. The timer at 5 is cleared before the loop runs, and the one at 200
  // throws.
  EXPECT_TRUE(renderer_.Run(frame_,
                            "var log = [];"
                            "setTimeout(function (a, b) { log.push('late' + a + b); }, 150, 1, 2);"
                            "setTimeout(function () { log.push('soon'); }, 0);"
                            "var gone = setTimeout(function () { log.push('cleared'); }, 5);"
                            "clearTimeout(gone);"
                            "setTimeout(\"log.push('code')\", 100);"
                            "var n = 0, iv = setInterval(function () {"
                            "  log.push('tick' + (++n)); if (n == 3) clearInterval(iv); }, 1);"
                            "setTimeout(function () { throw new Error('in timer'); }, 200);"));
  // Even the zero delay waits for the loop, so nothing is logged by the time Run returns.
  EXPECT_EQ("", Eval("log.join()"));
  // The interval has to clear itself on its third tick; one left running would keep the queue from
  // emptying.
  EXPECT_TRUE(renderer_.RunUntilEmpty(3000));
  EXPECT_EQ("soon,tick1,tick2,tick3,code,late12", Eval("log.join()"));
  std::vector<runtime::testkit::ConsoleLine> lines = renderer_.TakeConsole();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("Uncaught Error: in timer", lines[0].message);
}

TEST_F(V8FunctionTest, TimersOfAReleasedContextDoNotFire) {
  bool fired = false;
  Install("mark", [&](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                      CefRefPtr<CefV8Value>&, CefString&) { fired = true; });
  EXPECT_TRUE(renderer_.Run(frame_, "setTimeout(mark, 1); setInterval(mark, 1);"));
  renderer_.Reload(frame_);
  // A true result means that the queue drained, so the reload also removed the repeating timer,
  // which would otherwise keep it filled.
  EXPECT_TRUE(renderer_.RunUntilEmpty(2000));
  EXPECT_FALSE(fired);
}

TEST_F(V8FunctionTest, PromiseJobsRunWhenScriptReturnsAndLostRejectionsAreReported) {
  EXPECT_TRUE(renderer_.Run(frame_,
                            "var order = []; Promise.resolve().then(function () {"
                            " order.push('job'); }); order.push('script');"));
  // The job ran after the script's last statement but before this evaluation, without the loop
  // being run.
  EXPECT_EQ("script,job", Eval("order.join()"));
  EXPECT_TRUE(renderer_.TakeConsole().empty());

  // A rejection still unhandled after the checkpoint is reported like an
  // uncaught exception; one handled in time is not.
  EXPECT_TRUE(renderer_.Run(frame_,
                            "\nPromise.reject(new Error('lost'));"
                            "var p = Promise.reject(2); p.catch(function () {});",
                            "async.js"));
  std::vector<runtime::testkit::ConsoleLine> lines = renderer_.TakeConsole();
  // The promise p gets its catch handler in the same script, before the checkpoint, so only the
  // first rejection is reported.
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(lines[0].error);
  EXPECT_EQ("Uncaught (in promise) Error: lost", lines[0].message);
  EXPECT_EQ("async.js", lines[0].source);
  EXPECT_EQ(2, lines[0].line);
}

TEST(V8ShutdownTest, HandlersAreReleasedAndHeldValuesDieAtShutdown) {
  bool alive = false;
  CefRefPtr<CefV8Value> kept;
  {
    runtime::testkit::TestRenderer renderer;
    CefRefPtr<CefFrame> frame = renderer.CreateBrowser()->GetMainFrame();
    CefRefPtr<CefV8Context> context = frame->GetV8Context();
    context->Enter();
    kept = InstallFunction(
        context, "f",
        [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>&,
           CefString&) {},
        &alive);
    context->Exit();
    // The delay of 100 seconds leaves the timer pending when the renderer goes, so shutdown has to
    // let go of the function that the timer holds as well.
    EXPECT_TRUE(renderer.Run(frame, "setInterval(f, 100000)"));
  }
  // The native handle kept still exists, yet the handler is gone: shutdown releases it regardless
  // of handles held outside.
  EXPECT_FALSE(alive);
  EXPECT_FALSE(kept->IsValid());
  EXPECT_FALSE(kept->ExecuteFunction(nullptr, CefV8ValueList()));
  kept = nullptr;
  // A second engine in the same process starts cleanly.
  runtime::testkit::TestRenderer again;
  ASSERT_TRUE(again.ok());
  EXPECT_EQ("2", again.EvalString(again.CreateBrowser()->GetMainFrame(), "1 + 1"));
}

TEST(V8ShutdownDeathTest, ProcessExitsCleanlyWithValuesLeftInStatics) {
  // This style starts the test program anew for the child process instead of carrying on from a
  // fork of the running one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 0 needs both a value that was really made and its invalidation by the renderer's
  // end; std::exit then runs the destructor of the static, and a crash there would fail the test
  // as well.
  EXPECT_EXIT(
      {
        static CefRefPtr<CefV8Value> kept;
        {
          runtime::testkit::TestRenderer renderer;
          kept = renderer.Eval(renderer.CreateBrowser()->GetMainFrame(), "({a: 1})");
        }
        // The engine library ends at exit, before this static lets go of its value.
        std::exit(kept && !kept->IsValid() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
