#include "windows1252.h"

/* The code points of 0x80-0x9F as the Encoding Standard's index gives them;
 * its five undefined bytes map to the C1 control of the same value. Every
 * other byte is the code point of its value. */
static const Py_UCS2 c1_bytes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

PyObject *w1252_decode(const char *s, size_t len)
{
    Py_UCS2 *points = PyMem_Malloc((len ? len : 1) * sizeof *points);
    if (points == NULL)
        return PyErr_NoMemory();
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)s[i];
        points[i] = c >= 0x80 && c < 0xA0 ? c1_bytes[c - 0x80] : c;
    }
    PyObject *text = PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, points, (Py_ssize_t)len);
    PyMem_Free(points);
    return text;
}
