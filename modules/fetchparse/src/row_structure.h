/* A BODYSTRUCTURE's leaf parts as the store's JSON text, in the key order and
 * compact form of the Core's structure walk: what the structure says of each
 * part; which parts are attachments is the Core's to decide. */
#ifndef FETCHPARSE_ROW_STRUCTURE_H
#define FETCHPARSE_ROW_STRUCTURE_H

#include "reply_tree.h"
#include "row_text.h"

/* The body structure at node `at` of the tree (any node: a string or an empty
 * list has no parts). On ROW_OK *structure is a new str. */
enum row_result row_structure(const reply_tree *tree, size_t at, PyObject **structure);

#endif
