"""Allocator contexts for tests, made with ctypes.

A context's memory comes from libc and is never freed: the queue library keeps
the address for the rest of the process, past the end of any Python object.
"""
import ctypes

libc = ctypes.CDLL(None)
libc.malloc.restype = ctypes.c_void_p
libc.malloc.argtypes = [ctypes.c_size_t]


class Context(ctypes.Structure):
    # The queue library's a_context_t.
    _fields_ = [
        ("version", ctypes.c_int32),
        ("allocate", ctypes.c_void_p),
        ("allocate_zeroed", ctypes.c_void_p),
        ("release", ctypes.c_void_p),
    ]


def function_address(function):
    return ctypes.cast(function, ctypes.c_void_p).value


def make_context(version=1, allocate=None):
    """The address of a new context over libc's allocator, or over `allocate`
    (a ctypes function pointer) for the plain allocations."""
    address = libc.malloc(ctypes.sizeof(Context))
    context = Context.from_address(address)
    context.version = version
    context.allocate = function_address(allocate or libc.malloc)
    context.allocate_zeroed = function_address(libc.calloc)
    context.release = function_address(libc.free)
    return address
