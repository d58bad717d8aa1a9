/* SPDX-License-Identifier: MIT */
// The end of a process, where what is torn down may have to be left alone:
//
// - The child of fork() has only the thread that called fork, and the other
//   threads' locks, waits and objects are copies that nothing will ever
//   release. A join, a wait or a lock taken in the child's teardown would wait
//   for good.
// - At exit() a library may meet a thread of its own that it cannot end: one
//   running the program's code (a callback) that waits for the very thread
//   that is ending the process. What that thread still uses must outlive it,
//   so it is left as it is; the process's end takes the thread with it.
//
// An unload (dlclose) is not the end of the process: ProcessEnding() tells the
// two apart.
#pragma once

namespace platform {

// True in the child of a fork() from its first step after the fork (a fork
// handler sets it before fork returns there), and in that child's own children.
bool InForkedChild();

// Registers an exit handler of this library that makes ProcessEnding() true.
// exit() runs its handlers in the reverse order of their registration, and the
// static destructors of the libraries a program was linked with from a handler
// the loader registers before main: a handler registered once main has begun
// runs before the static destructors of every library loaded by then (linked,
// or loaded with dlopen). This library is never unloaded, so an unload
// (dlclose) never runs it. Each call registers one more handler: a library
// calls it once per load, from a call the program makes (not at its load).
void WatchProcessEnd();
// Whether the process has begun to end through exit() (or a return from
// main) and run a handler of WatchProcessEnd.
bool ProcessEnding();

// Work that an end the program forces must not cut short (a settings file
// being written in place of the one before): held for the time of the work,
// on any thread, nested or not.
class UncutWork {
public:
    UncutWork();
    ~UncutWork();
    UncutWork(const UncutWork&) = delete;
    UncutWork& operator=(const UncutWork&) = delete;
};
// For a program about to end itself at once (a signal's default action, with
// nothing saved): true when no UncutWork is under way, and from then on none
// begins (a thread that comes to one waits there for the process to be gone).
// False, changing nothing, while one is under way.
bool BarUncutWork();

// At the end of the process: from now on the objects held by StaticOwner are
// left as they are, for a thread that could not be ended and still uses them.
void LeaveStaticObjects();
// Whether StaticOwner leaves its object: in the child of a fork, and once
// LeaveStaticObjects() was called.
bool StaticObjectsLeft();

// Owns an object built at first use for the rest of the process (a
// function-local static holds the owner): destroyed at the process's end, or
// when its library is unloaded, except in the child of a fork, where its
// teardown could need threads that do not exist there, and at an end that
// LeaveStaticObjects() asked to leave it. An object left is still reachable
// through its owner until the process is gone.
template <class T>
class StaticOwner {
public:
    explicit StaticOwner(T* object) : m_object(object) {}
    ~StaticOwner() {
        if (!StaticObjectsLeft()) delete m_object;
    }
    StaticOwner(const StaticOwner&) = delete;
    StaticOwner& operator=(const StaticOwner&) = delete;

    T& Get() const { return *m_object; }

private:
    T* const m_object;
};

}  // namespace platform
