// SPDX-License-Identifier: MIT
#include "platform/threads/forkedchild.h"

#include <pthread.h>

#include <atomic>

namespace platform {
namespace {

// Trivially destructible: it is read by teardowns that run after every other
// object of this library is gone.
constinit std::atomic<bool> g_forkedChild{false};

void MarkForkedChild() { g_forkedChild.store(true); }

// Registered when this library loads, which is before any library that uses it
// can fork or be torn down; this library is never unloaded.
[[maybe_unused]] const int g_registered = pthread_atfork(nullptr, nullptr, MarkForkedChild);

}  // namespace

bool InForkedChild() { return g_forkedChild.load(std::memory_order_relaxed); }

}  // namespace platform
