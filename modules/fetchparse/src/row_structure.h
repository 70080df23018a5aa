/* A BODYSTRUCTURE's leaf parts as the store's two JSON texts: the attachment
 * list and the whole structure, in the Core's key order and compact form. */
#ifndef FETCHPARSE_ROW_STRUCTURE_H
#define FETCHPARSE_ROW_STRUCTURE_H

#include "reply_tree.h"
#include "row_text.h"

/* The body structure at node `at` of the tree (any node: a string or an empty
 * list has no parts). On ROW_OK *attachments and *structure are new str. */
enum row_result row_structure(const reply_tree *tree, size_t at, PyObject **attachments,
                              PyObject **structure);

#endif
