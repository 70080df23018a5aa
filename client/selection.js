// Which messages of the list the next action takes: the rows marked with
// Shift (a range from the anchor), Ctrl or `x` (one at a time) and Ctrl+A
// (the whole folder, loaded or not); with none marked, the selected row.
export function Selection(onChange) {
  this.marked = new Set();
  this.anchor = -1;
  this.wholeFolder = false;
  this.version = 0;
  this.onChange = onChange || function () {};
}

Selection.prototype.changed = function () {
  this.version++;
  this.onChange();
};

Selection.prototype.has = function (id) {
  return this.wholeFolder || this.marked.has(id);
};

Selection.prototype.count = function (list) {
  return this.wholeFolder ? list.total : this.marked.size;
};

Selection.prototype.clear = function () {
  if (!this.marked.size && !this.wholeFolder) return;
  this.marked.clear();
  this.wholeFolder = false;
  this.changed();
};

Selection.prototype.toggle = function (list, index) {
  var row = list.rows[index];
  if (!row) return;
  this.unfold(list);
  // The row selected before the first mark is part of what is marked.
  var current = list.selected >= 0 ? list.rows[list.selected] : null;
  if (!this.marked.size && current && list.selected !== index) this.marked.add(current.id);
  if (this.marked.has(row.id)) this.marked.delete(row.id);
  else this.marked.add(row.id);
  this.anchor = index;
  this.changed();
};

// Shift: every row from the anchor (else the selected row) to index.
Selection.prototype.extend = function (list, index) {
  this.unfold(list);
  var from = this.anchor >= 0 ? this.anchor : Math.max(0, list.selected);
  this.anchor = from;
  this.marked.clear();
  for (var i = Math.min(from, index); i <= Math.max(from, index); ++i)
    if (list.rows[i]) this.marked.add(list.rows[i].id);
  this.changed();
};

Selection.prototype.selectFolder = function () {
  this.marked.clear();
  this.wholeFolder = true;
  this.changed();
};

// From the whole folder to the loaded rows, before one of them is changed.
Selection.prototype.unfold = function (list) {
  if (!this.wholeFolder) return;
  this.wholeFolder = false;
  var marked = this.marked;
  list.rows.forEach(function (row) { if (row) marked.add(row.id); });
};

// The ids the action takes, in list order; done(ids). The whole folder asks
// the Core for the ids of rows not loaded yet.
Selection.prototype.ids = function (list, fetchAll, done) {
  if (this.wholeFolder) {
    fetchAll(function (rows) { done(rows.map(function (row) { return row.id; })); });
    return;
  }
  var marked = this.marked;
  if (!marked.size) {
    var current = list.selected >= 0 ? list.rows[list.selected] : null;
    done(current ? [current.id] : []);
    return;
  }
  var ids = [];
  list.rows.forEach(function (row) { if (row && marked.has(row.id)) ids.push(row.id); });
  done(ids);
};
