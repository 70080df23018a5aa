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
    key_cache_slot *slot = &cache->slots[(size_t)hash & (KEY_CACHE_SLOTS - 1)];
    if (slot->name == name)
        return Py_NewRef(slot->key);
    if (slot->name && slot->hash == hash && same_text(slot->name, name)) {
        /* A new statement with the same names: keep its object, so that its
         * next rows match by identity. */
        Py_SETREF(slot->name, Py_NewRef(name));
        return Py_NewRef(slot->key);
    }
    PyObject *key = make(name);
    if (key) {
        Py_XSETREF(slot->name, Py_NewRef(name));
        Py_XSETREF(slot->key, Py_NewRef(key));
        slot->hash = hash;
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
