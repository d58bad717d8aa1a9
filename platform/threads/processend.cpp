// SPDX-License-Identifier: MIT
#include "platform/threads/processend.h"

#include <pthread.h>

#include <atomic>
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

}  // namespace

bool InForkedChild() { return g_forkedChild.load(std::memory_order_relaxed); }

// atexit() called in a shared library registers the handler as that library's
// own (its dlclose would run it): here, this library's, which stays loaded.
void WatchProcessEnd() { std::atexit(MarkProcessEnding); }

bool ProcessEnding() { return g_processEnding.load(); }

void LeaveStaticObjects() { g_staticObjectsLeft.store(true); }

bool StaticObjectsLeft() { return InForkedChild() || g_staticObjectsLeft.load(); }

}  // namespace platform
