// SPDX-License-Identifier: MIT
#include "platform/sim/scheduler.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <system_error>
#include <thread>

#include "platform/base/threadsafety.h"
#include "platform/fault/faultinjection.h"
#include "platform/sync/lock.h"
#include "platform/threads/thread.h"

namespace platform::sim {
namespace {

using Clock = std::chrono::steady_clock;

struct State {
    Lock mutex;
    std::condition_variable wake;
    std::multimap<Clock::time_point, std::function<void()>> jobs GUARDED_BY(mutex);  // equal times keep their order
    bool started GUARDED_BY(mutex) = false;
};

// Never destroyed: the thread may still wait on it when the process ends.
State& TheState() {
    static auto* state = new State();
    return *state;
}

}  // namespace

Scheduler& Scheduler::Instance() {
    static auto* scheduler = new Scheduler();
    return *scheduler;
}

void Scheduler::After(uint32_t milliseconds, std::function<void()> job) {
    State& s = TheState();
    {
        LockGuard g(s.mutex);
        if (!s.started && !fault::ShouldFail(FAULT_CREATE_THREAD)) {
            try {
                StartThread([this] { Run(); }).detach();
                s.started = true;
            } catch (const std::system_error&) {
            }
        }
        if (s.started) {
            s.jobs.emplace(Clock::now() + std::chrono::milliseconds(milliseconds), std::move(job));
            s.wake.notify_one();
            return;
        }
    }
    // No thread to run it later (the next job tries again to make one): it
    // runs now, as a job without a delay does.
    job();
}

void Scheduler::Run() {
    State& s = TheState();
    UniqueLock lock(s.mutex);
    for (;;) {
        if (s.jobs.empty()) {
            s.wake.wait(lock);
            continue;
        }
        auto first = s.jobs.begin();
        if (Clock::now() < first->first) {
            s.wake.wait_until(lock, first->first);
            continue;
        }
        auto job = std::move(first->second);
        s.jobs.erase(first);
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

}  // namespace platform::sim
