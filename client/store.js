// The mail window's state, in one place. The views subscribe to the keys they
// draw and draw from `state`; everything else changes it through update(),
// which tells each view whose keys it names, at once and in the order the
// views subscribed. Plain objects: a value is replaced to be changed; the one
// exception is the message list's pages, which go into its rows as they
// arrive (list.js).
export function createStore(initial) {
  const state = Object.assign({}, initial);
  const views = [];
  return {
    state,
    subscribe(keys, draw) {
      views.push({ keys, draw });
    },
    update(changes) {
      Object.assign(state, changes);
      for (const view of views) {
        if (view.keys.some((key) => key in changes)) view.draw(state, changes);
      }
    },
  };
}

// What the window starts with: Inbox, before the Core has answered.
export function windowState() {
  return {
    settings: {},        // the installation's settings (client_settings); never a password
    account: null,       // the account's settings, as account_set took them
    folders: [{ name: "INBOX" }],
    counts: {},          // unread messages by folder
    unread: null,        // { inbox, total }: the title and the launcher badge
    folder: "INBOX",     // the selected folder
    searching: false,
    list: emptyList(),   // the message list's window onto the folder (list.js)
    message: null,       // the message open in the reading pane
    status: "",
    connection: "unknown", // whether the Core reaches the server (connection.js)
  };
}

// A list of no rows. `requested` marks the pages asked for (`all`: rows given
// whole), `keepId` the message to select once its row arrives, `generation`
// tells a page of an earlier list from one of this.
export function emptyList() {
  return { total: 0, rows: [], requested: {}, selected: -1, keepId: null, generation: 0 };
}
