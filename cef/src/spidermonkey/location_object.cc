/*
 * Gives page script a location object backed by the page loader. One reference-counted object
 * serves as accessor for href and as handler for the four functions. It stores no URL: each read
 * asks the loader for the frame's URL, and each write or navigating call is passed on with the
 * browser and frame ids.
 */
#include "spidermonkey/location_object.h"

#include "spidermonkey/page_loader.h"

namespace cef_browser {

namespace {

// The loader outlives every context: contexts are released before the
// render host (and then the loader) goes away.
class Location : public CefV8Accessor, public CefV8Handler {
 public:
  Location(PageLoader* loader, int browser_id, int64 frame_id)
      : loader_(loader), browser_id_(browser_id), frame_id_(frame_id) {}

  bool Get(const CefString& name, const CefRefPtr<CefV8Value>, CefRefPtr<CefV8Value>& retval,
           CefString&) override {
    if (name.ToString() != "href") return false;
    retval = CefV8Value::CreateString(loader_->FrameURL(browser_id_, frame_id_));
    return true;
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value>, const CefRefPtr<CefV8Value> value,
           CefString& exception) override {
    if (name.ToString() != "href") return false;
    if (!value || !value->IsString()) {
      // The text is thrown as an Error only when the call returns true; with false, the native
      // call glue would discard it and give undefined.
      exception = "location.href must be a string";
      return true;
    }
    // Navigation to a URL passes false as the last argument; reload passes true with an empty URL.
    loader_->NavigateFromScript(browser_id_, frame_id_, value->GetStringValue().ToString(), false);
    return true;
  }

  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    std::string fn = name.ToString();
    if (fn == "reload") {
      loader_->NavigateFromScript(browser_id_, frame_id_, std::string(), true);
      return true;
    }
    // Lets script use the object where a string is expected, with the same result as reading href.
    if (fn == "toString") {
      retval = CefV8Value::CreateString(loader_->FrameURL(browser_id_, frame_id_));
      return true;
    }
    // Both names take the same path. Exactly one string is accepted, so a call with no argument or
    // with two throws.
    if (fn == "assign" || fn == "replace") {
      if (arguments.size() != 1 || !arguments[0]->IsString()) {
        exception = "location." + fn + " needs a URL string";
        return true;
      }
      loader_->NavigateFromScript(browser_id_, frame_id_,
                                  arguments[0]->GetStringValue().ToString(), false);
      return true;
    }
    return false;
  }

 private:
  PageLoader* loader_;
  int browser_id_;
  int64 frame_id_;
  IMPLEMENT_REFCOUNTING(Location);
};

}  // namespace

void InstallLocation(PageLoader* loader, int browser_id, int64 frame_id,
                     CefRefPtr<CefV8Context> context) {
  // Values can be created only while a context is entered. Once Enter succeeds, the Exit at the
  // end must be reached, so an early return added between them has to call it too.
  if (!context || !context->Enter()) return;
  CefRefPtr<Location> location = new Location(loader, browser_id, frame_id);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(location.get());
  // This form of SetValue takes no value: it routes href to Get and Set, and works because the
  // object was created with an accessor.
  object->SetValue("href", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_DONTDELETE);
  // The functions share one handler, and Execute tells them apart by name. DONTENUM keeps them out
  // of a for-in loop over the object.
  for (const char* fn : {"reload", "assign", "replace", "toString"})
    object->SetValue(fn, CefV8Value::CreateFunction(fn, location.get()),
                     V8_PROPERTY_ATTRIBUTE_DONTENUM);
  // Page script can neither replace nor delete the object, though writing its href still
  // navigates.
  context->GetGlobal()->SetValue("location", object,
                                 static_cast<cef_v8_propertyattribute_t>(
                                     V8_PROPERTY_ATTRIBUTE_READONLY |
                                     V8_PROPERTY_ATTRIBUTE_DONTDELETE));
  context->Exit();
}

}  // namespace cef_browser
