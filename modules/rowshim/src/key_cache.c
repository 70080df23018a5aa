#include "key_cache.h"

#include <string.h>

/* Whether b holds the same text as a, which is exactly str or bytes. A str of
 * a given text has one canonical kind, so equal texts compare bytewise. */
static int same_text(PyObject *a, PyObject *b) {
    if (Py_TYPE(a) != Py_TYPE(b))
        return 0;
    if (PyBytes_CheckExact(a))
        return PyBytes_GET_SIZE(a) == PyBytes_GET_SIZE(b) &&
               memcmp(PyBytes_AS_STRING(a), PyBytes_AS_STRING(b), (size_t)PyBytes_GET_SIZE(a)) == 0;
    Py_ssize_t length = PyUnicode_GET_LENGTH(a);
    int kind = PyUnicode_KIND(a);
    return length == PyUnicode_GET_LENGTH(b) && kind == PyUnicode_KIND(b) &&
           memcmp(PyUnicode_DATA(a), PyUnicode_DATA(b), (size_t)length * (size_t)kind) == 0;
}

PyObject *key_cache_key(key_cache *cache, PyObject *name, key_maker make) {
    if (!PyUnicode_CheckExact(name) && !PyBytes_CheckExact(name))
        return make(name);
    /* Both types keep their hash once computed, and a cursor's names are
     * hashed by their first row, so this is usually a field read. */
    Py_hash_t hash = PyObject_Hash(name);
    if (hash == -1)
        return NULL;
    /* Two slots a hash: two names of one statement that meet in a pair keep
     * their keys instead of pushing each other out row after row. */
    key_cache_slot *pair = &cache->slots[(size_t)hash & (KEY_CACHE_SLOTS - 2)];
    for (int i = 0; i < 2; ++i) {
        if (pair[i].name == name)
            return Py_NewRef(pair[i].key);
    }
    for (int i = 0; i < 2; ++i) {
        if (pair[i].name && pair[i].hash == hash && same_text(pair[i].name, name)) {
            /* A new statement with the same names: keep its object, so that
             * its next rows match by identity. */
            Py_SETREF(pair[i].name, Py_NewRef(name));
            return Py_NewRef(pair[i].key);
        }
    }
    PyObject *key = make(name);
    if (key) {
        /* The newer entry goes first; the older one moves over, and the
         * oldest of the pair leaves. */
        key_cache_slot gone = pair[1];
        pair[1] = pair[0];
        pair[0] = (key_cache_slot){Py_NewRef(name), Py_NewRef(key), hash};
        Py_XDECREF(gone.name);
        Py_XDECREF(gone.key);
    }
    return key;
}

int key_cache_traverse(key_cache *cache, visitproc visit, void *arg) {
    for (size_t i = 0; i < KEY_CACHE_SLOTS; ++i) {
        Py_VISIT(cache->slots[i].name);
        Py_VISIT(cache->slots[i].key);
    }
    return 0;
}

void key_cache_clear(key_cache *cache) {
    for (size_t i = 0; i < KEY_CACHE_SLOTS; ++i) {
        Py_CLEAR(cache->slots[i].name);
        Py_CLEAR(cache->slots[i].key);
    }
}
