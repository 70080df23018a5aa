/*
 * Turns the tokenizer's events into one array of nodes in reading order, so that a list's subtree
 * is an unbroken range of indices. rt_build puts the root in as node 0 and hands the callbacks to
 * fp_parse; they append nodes and use `open` as the stack of lists not yet closed. Escaped strings
 * collect in a side buffer, and their pointers are filled in once the parse is over. After a
 * failure both arrays stay with the tree until rt_free.
 */
#include "reply_tree.h"

#include "paren_reply.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Quoted strings with escapes are resolved into `unescaped`, which may move as
 * it grows: their nodes keep an offset (with this mark) until the parse ends. */
#define RT_PENDING ((const char *)1)

static int grow(void **array, size_t *cap, size_t need, size_t size)
{
    if (need <= *cap)
        return 0;
    size_t new_cap = *cap ? *cap : 64;
    while (new_cap < need)
        new_cap *= 2;
    /* The byte count must not wrap, or realloc would give a block smaller than `cap` claims. */
    if (new_cap > SIZE_MAX / size)
        return -1;
    /* On failure the old block is still in *array, so rt_free can release it. */
    void *grown = realloc(*array, new_cap * size);
    if (grown == NULL)
        return -1;
    *array = grown;
    *cap = new_cap;
    return 0;
}

static int add_node(reply_tree *t, const char *bytes, size_t len)
{
    if (grow((void **)&t->nodes, &t->cap, t->count + 1, sizeof *t->nodes) != 0)
        return -1;
    /* `open` holds indices, not pointers, because the grow above may have moved the array. */
    t->nodes[t->open[t->depth]].len++;
    rt_node *node = &t->nodes[t->count++];
    node->bytes = bytes;
    node->len = len;
    node->end = t->count;
    return 0;
}

static int open_list(void *ctx)
{
    reply_tree *t = ctx;
    if (t->skipped_depth) {
        t->skipped_depth++;
        return 0;
    }
    if (t->depth == RT_MAX_DEPTH || add_node(t, NULL, 0) != 0)
        return -1;
    /* The list's node is already in place with no children and the right `end`, so from here its
       contents just have to be counted through to the matching close. */
    if (t->depth == 1 && t->after_envelope) {
        t->skipped_depth = 1;
        return 0;
    }
    t->after_envelope = 0;
    t->open[++t->depth] = t->count - 1;
    return 0;
}

static int close_list(void *ctx)
{
    reply_tree *t = ctx;
    if (t->skipped_depth) {
        if (--t->skipped_depth == 0)
            t->after_envelope = 0;
        return 0;
    }
    /* Everything appended since the list opened is its subtree, so the current count is its end. */
    t->nodes[t->open[t->depth--]].end = t->count;
    return 0;
}

static int add_string(void *ctx, const char *bytes, size_t len)
{
    reply_tree *t = ctx;
    if (t->skipped_depth)
        return 0;
    t->after_envelope = t->depth == 1 && len == 8 && memcmp(bytes, "ENVELOPE", 8) == 0;
    return add_node(t, bytes, len);
}

static int add_quoted(void *ctx, const char *raw, size_t raw_len, size_t len)
{
    reply_tree *t = ctx;
    if (t->skipped_depth)
        return 0;
    t->after_envelope = 0;
    if (raw_len == len)
        return add_node(t, raw, len);
    if (grow((void **)&t->unescaped, &t->unescaped_cap, t->unescaped_len + len + 1, 1) != 0 ||
        add_node(t, RT_PENDING, len) != 0)
        return -1;
    fp_unescape(raw, raw_len, t->unescaped + t->unescaped_len);
    /* The offset waits in `end` until the buffer has stopped moving. */
    t->nodes[t->count - 1].end = t->unescaped_len;
    t->unescaped_len += len;
    return 0;
}

static const fp_sink tree_sink = {open_list, close_list, add_string, add_quoted};

int rt_build(reply_tree *t, const char *data, size_t len)
{
    memset(t, 0, sizeof *t);
    if (grow((void **)&t->nodes, &t->cap, 1, sizeof *t->nodes) != 0)
        return -1;
    t->nodes[0] = (rt_node){NULL, 0, 1};
    t->count = 1;
    if (fp_parse(data, len, &tree_sink, t) != 0)
        return -1;
    t->nodes[0].end = t->count;
    for (size_t i = 1; i < t->count; i++) {
        rt_node *node = &t->nodes[i];
        /* A string's subtree is itself alone, so once the offset is used, node 5 gets `end` 6. */
        if (node->bytes == RT_PENDING) {
            node->bytes = t->unescaped + node->end;
            node->end = i + 1;
        }
    }
    return 0;
}

void rt_free(reply_tree *t)
{
    free(t->nodes);
    free(t->unescaped);
    t->nodes = NULL;
    t->unescaped = NULL;
}

size_t rt_child(const reply_tree *t, size_t at, size_t i)
{
    const rt_node *list = &t->nodes[at];
    if (!rt_is_list(list) || i >= list->len)
        return (size_t)-1;
    /* Hops from sibling to sibling over whole subtrees, so the cost grows with `i`, not with what
       the children contain. */
    size_t child = at + 1;
    while (i-- > 0)
        child = t->nodes[child].end;
    return child;
}
