"""Calls that block in the kit, run on a long-lived worker thread while the
main thread waits, so that Ctrl-C still reaches it.

Python runs signal handlers in the main thread only, and not while that
thread is inside a foreign call. A wait on a plain lock, though, is broken
off by a signal: the main thread hands its call to a worker and waits on
the call's lock. The workers are few and live as long as the process, so
that no thread is started, and no start can be interrupted, for each call.
Every step of an interrupted wait can be taken again, so a second Ctrl-C
during it repeats the step instead of leaving a call running unseen.
"""
from __future__ import annotations

import _thread
import functools
import os
import queue
import threading
import weakref
from collections.abc import Callable
from typing import Generic, TypeVar

_T = TypeVar("_T")


class _Call(Generic[_T]):
    """One call handed to the workers, and how it ended."""

    __slots__ = ("function", "taken", "done", "finished", "result", "error")

    def __init__(self, function: Callable[[], _T]) -> None:
        self.function = function
        # Taken by the worker that runs the call: a call handed over twice runs once.
        self.taken = _thread.allocate_lock()
        # Held until the call has returned; the waiting thread acquires it.
        self.done = _thread.allocate_lock()
        self.done.acquire()
        self.finished = False  # set before done is released
        self.result: _T | None = None
        self.error: BaseException | None = None

    def outcome(self) -> _T:
        # The error is let go first: its traceback holds the worker's frame,
        # which holds this call, and the cycle would keep the call's scan
        # open until the collector found it.
        error, self.error = self.error, None
        if error is not None:
            raise error
        return self.result  # type: ignore[return-value]


_WAKE_SECONDS = 0.05
_calls: queue.SimpleQueue[_Call] = queue.SimpleQueue()
_workers = 0
# Calls that Ctrl-C left to end by themselves, each keeping a worker busy.
_left_running: list[_Call] = []


def _serve(calls: queue.SimpleQueue[_Call]) -> None:
    while True:
        _run(calls.get())


# In a function of its own, so that the worker keeps nothing of a call
# (and of the scan it uses) while it waits for the next.
def _run(call: _Call) -> None:
    if not call.taken.acquire(False):
        return
    try:
        call.result = call.function()
    except BaseException as error:  # handed to the waiting thread
        call.error = error
    call.finished = True
    call.done.release()


def _free_worker() -> None:
    """Starts a worker unless one is free to take a call."""
    global _workers
    _left_running[:] = [c for c in _left_running if not c.finished]
    while _workers <= len(_left_running):
        # Counted once started: a start broken off at worst leaves one
        # worker more, never a call without one.
        threading.Thread(target=_serve, args=(_calls,), name="fleetscan", daemon=True).start()
        _workers += 1


def _hand_over(call: _Call) -> None:
    """Queues `call`, with a worker free to take it."""
    _free_worker()
    _calls.put(call)


# The weak references of when_collected, kept until their call has run.
_watched: set[weakref.ref] = set()


def when_collected(owner: object, function: Callable[[], None]) -> None:
    """Runs function() on a worker once `owner` is collected.

    The collection only queues the call, with no Python step of its own
    (weakref.finalize's would run one), so that a signal handler raising in
    the collecting thread can neither stop the call nor be lost in it. A
    child made by fork runs none of its parent's: their queue is not the
    child's.
    """
    _free_worker()
    call = _Call(function)
    watch = weakref.ref(owner, functools.partial(_calls.put, call))
    _watched.add(watch)

    def run() -> None:
        _watched.discard(watch)
        function()

    call.function = run


def _forget_workers() -> None:
    # A child made by fork has none of the parent's threads.
    global _calls, _workers
    _calls, _workers = queue.SimpleQueue(), 0
    _left_running.clear()
    _watched.clear()


os.register_at_fork(after_in_child=_forget_workers)


def run(function: Callable[[], _T], cancel: Callable[[], None] | None,
        after_cancel: Callable[[], None] = lambda: None) -> _T:
    """function(), which may block in the kit, so that Ctrl-C comes through.

    On KeyboardInterrupt (or any exception a signal handler raises) in the
    waiting main thread, cancel() stops the call, which then returns soon;
    once it has, after_cancel() runs and the exception goes on. A call
    without a cancel is left to end by itself on its worker. Off the main
    thread no signal handler runs: the call runs in place.
    """
    if threading.current_thread() is not threading.main_thread():
        return function()
    call = _Call(function)
    try:
        _hand_over(call)
        # A signal that comes just before the lock's wait begins does not
        # break it off: the wait wakes now and then, and the handler runs.
        while not call.done.acquire(timeout=_WAKE_SECONDS):
            pass
    except BaseException:
        if cancel is None:
            _left_running.append(call)
            _hand_over(call)  # if it was not yet: it then ends, and frees its worker
            raise
        while not call.finished:
            try:
                cancel()
                _hand_over(call)  # if the interrupt came before it was handed over
                call.done.acquire()
            except BaseException:  # a further interrupt while the call stops
                pass
        after_cancel()
        raise
    return call.outcome()
