/* A BODYSTRUCTURE's leaf parts as the Core's structure walk gives them: what
 * the structure says of each part; what that makes of it is the Core's to
 * decide. */
#ifndef FETCHPARSE_ROW_STRUCTURE_H
#define FETCHPARSE_ROW_STRUCTURE_H

#include "reply_tree.h"
#include "row_text.h"

/* The body structure at node `at` of the tree (any node: a string or an empty
 * list has no parts). On ROW_OK *parts is a new list of dictionaries. */
enum row_result row_structure(const reply_tree *tree, size_t at, PyObject **parts);

#endif
