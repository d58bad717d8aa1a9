/* SPDX-License-Identifier: MIT */
// The child of fork(): it has only the thread that called fork, and the other
// threads' locks, waits and objects are copies that nothing will ever release.
// Whatever is torn down at the end of a process must be left alone there: a
// join, a wait or a lock taken in the child's teardown would wait for good.
#pragma once

#include <utility>

namespace platform {

// True in the child of a fork() from its first step after the fork (a fork
// handler sets it before fork returns there), and in that child's own children.
bool InForkedChild();

// Owns an object built at first use for the rest of the process (a
// function-local static holds the owner): destroyed at the process's end, or
// when its library is unloaded, except in the child of a fork, where its
// teardown could need threads that do not exist there and it is left as it is.
template <class T>
class StaticOwner {
public:
    explicit StaticOwner(T* object) : m_object(object) {}
    ~StaticOwner() {
        if (!InForkedChild()) delete m_object;
    }
    StaticOwner(const StaticOwner&) = delete;
    StaticOwner& operator=(const StaticOwner&) = delete;

    T& Get() const { return *m_object; }

private:
    T* const m_object;
};

}  // namespace platform
