// Rows that leave the list at once when an action takes them (they come back
// with a reload if the Core says it failed). The loaded rows before the first
// gap stay; the pages after it are asked for again at their new offsets.
export function removeRows(messageList, ids) {
  var store = messageList.store;
  var list = store.state.list;
  var gone = new Set(ids);
  var rows = [];
  var removed = 0;
  var selectedId = null;
  var current = list.selected >= 0 ? list.rows[list.selected] : null;
  for (var i = 0; i < list.rows.length; ++i) {
    var row = list.rows[i];
    if (row === undefined) break;
    if (gone.has(row.id)) {
      removed++;
      // The selection goes to the next row that stays.
      if (current && selectedId === null && i >= list.selected) selectedId = -1;
      continue;
    }
    if (selectedId === -1) selectedId = row.id;
    rows.push(row);
  }
  var total = Math.max(0, list.total - gone.size);
  var requested = list.requested.all ? { all: true } : {};
  if (!list.requested.all) {
    // A page counts as loaded when the rows kept reach its end, or the end
    // of the list: asked again now, it could come back from the Core before
    // the action is stored, with the rows that left.
    for (var page = 0; Math.min((page + 1) * messageList.pageSize, total) <= rows.length &&
         page * messageList.pageSize < Math.max(total, 1); ++page)
      requested[page] = true;
  }
  var selected = -1;
  if (current && !gone.has(current.id)) selected = rows.indexOf(current);
  else if (selectedId !== null && selectedId !== -1) selected = rows.findIndex(function (r) {
    return r.id === selectedId;
  });
  else if (current && rows.length) selected = Math.min(list.selected, total - 1);
  store.update({ list: Object.assign({}, list, {
    rows: rows, total: total, requested: requested, selected: selected,
    generation: list.generation + 1 }) });
}
