/* A small cache from column-name objects to their finished dictionary keys.
 *
 * A cursor hands out the same name objects row after row, so a key made once
 * serves every later row of the statement, and the next statement with the
 * same names too. Names and keys are immutable str or bytes objects, so
 * reusing a key changes no result. The cache holds strong references to both,
 * which also keeps a name's address from being reused by another object while
 * it is cached. It lives in the module's state: each module instance (each
 * interpreter) has its own. */
#ifndef ROWSHIM_KEY_CACHE_H
#define ROWSHIM_KEY_CACHE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define KEY_CACHE_SLOTS 128 /* a power of two: 64 pairs */

typedef struct {
    PyObject *name;
    PyObject *key;
    Py_hash_t hash; /* of name */
} key_cache_slot;

typedef struct {
    key_cache_slot slots[KEY_CACHE_SLOTS];
} key_cache;

/* Makes the key of a name: a new reference, or NULL with an exception set. */
typedef PyObject *(*key_maker)(PyObject *name);

/* A new reference to the key of `name`, or NULL with an exception set. Names
 * of exactly str or bytes are looked up: when this object or an equal one of
 * the same type is cached, its key is returned; otherwise make(name) is called
 * and its result takes the slot of the name's hash. Names of other types
 * (subclasses) always go to make. */
PyObject *key_cache_key(key_cache *cache, PyObject *name, key_maker make);

int key_cache_traverse(key_cache *cache, visitproc visit, void *arg);
void key_cache_clear(key_cache *cache);

#endif
