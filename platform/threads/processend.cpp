// SPDX-License-Identifier: MIT
#include "platform/threads/processend.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace platform {
namespace {

// Trivially destructible: they are read by teardowns that run after every
// other object of this library is gone.
constinit std::atomic<bool> g_forkedChild{false};
constinit std::atomic<bool> g_processEnding{false};
constinit std::atomic<bool> g_staticObjectsLeft{false};

void MarkForkedChild() { g_forkedChild.store(true); }

// Registered when this library loads, which is before any library that uses it
// can fork or be torn down; this library is never unloaded.
[[maybe_unused]] const int g_registered = pthread_atfork(nullptr, nullptr, MarkForkedChild);

void MarkProcessEnding() { g_processEnding.store(true); }

// The uncut work under way; BARRED once BarUncutWork took the process's end.
constexpr int BARRED = INT_MIN;
constinit std::atomic<int> g_uncutWork{0};

}  // namespace

bool InForkedChild() { return g_forkedChild.load(std::memory_order_relaxed); }

// atexit() called in a shared library registers the handler as that library's
// own (its dlclose would run it): here, this library's, which stays loaded.
void WatchProcessEnd() { std::atexit(MarkProcessEnding); }

bool ProcessEnding() { return g_processEnding.load(); }

UncutWork::UncutWork() {
    int running = g_uncutWork.load();
    for (;;) {
        if (running == BARRED) {
            // The process is ending this moment, by its own hand: this work
            // must not begin, and there is nothing to come back to.
            for (;;) ::pause();
        }
        if (g_uncutWork.compare_exchange_weak(running, running + 1)) return;
    }
}

UncutWork::~UncutWork() { g_uncutWork.fetch_sub(1); }

bool BarUncutWork() {
    int none = 0;
    return g_uncutWork.compare_exchange_strong(none, BARRED) || none == BARRED;
}

void LeaveStaticObjects() { g_staticObjectsLeft.store(true); }

bool StaticObjectsLeft() { return InForkedChild() || g_staticObjectsLeft.load(); }

}  // namespace platform
