/* SPDX-License-Identifier: MIT */
// Runs short jobs of the simulated driver later (delayed completions and
// deliveries) on one thread of its own. Jobs due at the same time run in the
// order they were scheduled.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::sim {

class Scheduler {
public:
    // The process's one scheduler; its thread starts with the first job.
    static Scheduler& Instance();
    // Runs the job after the time, on the scheduler's thread; at once, on the
    // caller's thread, when that thread cannot be made.
    void After(uint32_t milliseconds, std::function<void()> job);

private:
    Scheduler() = default;
    void Run();
};

}  // namespace platform::sim
