"""What every sweep sends: the function and each item as bytes made by
cloudpickle, and what a worker does with them.

Pickling every item gives func a copy of its own on every executor, threads
and in-process workers included, so that a func that changes its item (an
ensemble it runs) gives the same results everywhere. cloudpickle sends a
function defined in __main__ (a script, python -c, stdin, a notebook) by
value, so the workers need not import it by name.
"""

import threading

from . import _orvanta

try:
    import cloudpickle
except ImportError:  # pragma: no cover - a package dependency
    cloudpickle = None

# The law's threads of a run with threads=None inside an item: one, so that
# the workers of a sweep together use each CPU once.
ITEM_LAW_THREADS = 1


def require_cloudpickle():
    if cloudpickle is None:
        raise ImportError("orvanta.sweep needs cloudpickle (the Debian package "
                          "python3-cloudpickle)")


def dumps(value):
    return cloudpickle.dumps(value)


def loads(data):
    return cloudpickle.loads(data)


_loaded = threading.local()


def _function(func_bytes):
    """func_bytes loaded once per thread, not once per item."""
    cached = getattr(_loaded, "function", None)
    if cached is not None and cached[0] == func_bytes:
        return cached[1]
    func = loads(func_bytes)
    _loaded.function = (func_bytes, func)
    return func


def call(func, item_bytes):
    """func on its own copy of the item, the law on one thread unless the
    item's runs ask for more; the result as bytes."""
    item = loads(item_bytes)
    previous = _orvanta._set_default_threads(ITEM_LAW_THREADS)
    try:
        result = func(item)
    finally:
        _orvanta._set_default_threads(previous)
    return dumps(result)


def run_item(func_bytes, item_bytes):
    """What an executor runs for one item."""
    return call(_function(func_bytes), item_bytes)
