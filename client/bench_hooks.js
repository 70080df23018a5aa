// What a benchmark measures in the mail window (bench/window/bench_window.py).
// The window loads this only when the installation's `bench` setting names a
// run: "paint" ends it once the first rows are painted; "scroll" then flings
// the list from top to bottom, a step a frame, and reports the gaps between
// frames and the page's own work in each. Both measure the mail in the store
// as it is: the window does not sync with the server. "remove" loads 2,000
// rows, takes every other one out as an action does and reports the page's
// work and the time to the next frame, against an idle frame's gap.
import { removeRows } from "./list_removal.js";

export function install(window) {
  const { store, session, list, client } = window;
  const settings = store.state.settings;
  // Milliseconds of the page's own work since the last frame: drawing rows
  // and handling the Core's answers.
  let work = 0;
  function counted(method) {
    return function () {
      const started = performance.now();
      method.apply(this, arguments);
      work += performance.now() - started;
    };
  }
  list.draw = counted(list.draw);
  client.deliver = counted(client.deliver);

  let painted = false;
  store.subscribe(["list"], function (state) {
    if (painted || !state.list.rows.length) return;
    painted = true;
    const loaded = state.list.rows.length;
    // The second frame callback runs once the first frame with the rows is out.
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        session.trace("painted", { rows: list.loadedCount(), loaded: loaded, at: Date.now() });
        // A person starts scrolling a moment after the list shows, not in its first frame.
        if (settings.bench === "scroll") setTimeout(fling, 1000);
        if (settings.bench === "paint") globalThis.zenno_cef.shutdown();
        if (settings.bench === "remove") setTimeout(removing, 500);
      });
    });
  });

  function fling() {
    const view = list.viewport;
    const gaps = [];
    const works = [];
    const step = settings.scrollStep || 600;
    let last = null;
    function frame(now) {
      if (last !== null) {
        gaps.push(now - last);
        works.push(work);
      }
      work = 0;
      last = now;
      if (view.scrollTop + view.clientHeight >= view.scrollHeight - 1) {
        session.trace("scrolled", { gaps: gaps, work: works, rows: store.state.list.total });
        globalThis.zenno_cef.shutdown();
        return;
      }
      view.scrollTop += step;
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  }


  // Each round: 2,000 rows loaded, 1,000 of them (every other) removed.
  function removing() {
    const results = { work: [], frame: [], idle: [] };
    const rounds = settings.rounds || 5;
    function round() {
      const state = store.state;
      client.call("list_messages", { account: state.account.name, folder: state.folder,
                                     order: "-date", limit: 2000 }, function (rows) {
        list.reset(state.list.total, undefined, rows);
        requestAnimationFrame(function (idleStart) {
          requestAnimationFrame(function (idleEnd) {
            results.idle.push(idleEnd - idleStart);
            const ids = rows.filter(function (row, i) { return i % 2 === 0; })
                .map(function (row) { return row.id; });
            const started = performance.now();
            removeRows(list, ids);
            results.work.push(performance.now() - started);
            requestAnimationFrame(function (frameAt) {
              results.frame.push(frameAt - started);
              if (results.work.length < rounds) setTimeout(round, 100);
              else {
                session.trace("removed", results);
                globalThis.zenno_cef.shutdown();
              }
            });
          });
        });
      });
    }
    round();
  }
}
