/* A FETCH reply as a flat tree of tokens, read without making Python objects:
 * nodes in reading order, each list followed by its subtree. Strings point
 * into the reply, or into the tree's own buffer for quoted strings whose
 * escapes were resolved. A list that follows the atom ENVELOPE among a
 * response's items is kept empty: no row reads an envelope, and it is the
 * largest part of a sync's reply. */
#ifndef FETCHPARSE_REPLY_TREE_H
#define FETCHPARSE_REPLY_TREE_H

#include <stddef.h>

/* Deeper replies are left to the general parser. */
#define RT_MAX_DEPTH 64

typedef struct rt_node {
    const char *bytes; /* a string's bytes; NULL for a list */
    size_t len;        /* a string's length, or a list's number of children */
    size_t end;        /* index just past this node's subtree */
} rt_node;

typedef struct reply_tree {
    rt_node *nodes; /* nodes[0] is the list of the reply's top-level tokens */
    size_t count, cap;
    char *unescaped; /* resolved quoted strings */
    size_t unescaped_len, unescaped_cap;
    size_t open[RT_MAX_DEPTH + 1];
    size_t depth;
    size_t skipped_depth; /* lists open inside an envelope being passed over */
    int after_envelope;   /* the last item token was the atom ENVELOPE */
} reply_tree;

/* 0 when `data` was read (as far as fetchparse's parser reads it), -1 when it
 * nests deeper than RT_MAX_DEPTH or memory runs out. Free with rt_free also
 * after a failure. */
int rt_build(reply_tree *tree, const char *data, size_t len);
void rt_free(reply_tree *tree);

static inline int rt_is_list(const rt_node *node)
{
    return node->bytes == NULL;
}

/* The i-th child of the list at `at`, or -1 past its end (as a size_t). */
size_t rt_child(const reply_tree *tree, size_t at, size_t i);

#endif
