// SPDX-License-Identifier: MIT
#include "platform/fault/faultinjection.h"

#if defined(ZELV_FAULT_INJECTION)

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <map>

#include "platform/base/threadsafety.h"
#include "platform/debug/debugoutput.h"
#include "platform/sync/lock.h"

namespace platform::fault {
namespace {

Lock& PlansLock();

struct Plan {
    std::atomic<unsigned> calls{0};               // calls seen since armed or cleared
    unsigned nth GUARDED_BY(PlansLock()) = 0;     // 0: not armed
    bool repeat GUARDED_BY(PlansLock()) = false;  // fail every call from the nth on
    uint32_t error GUARDED_BY(PlansLock()) = ERROR_GEN_FAILURE;
    std::string release GUARDED_BY(PlansLock());  // a hold's FIFO; empty for a failure
};

// Never destroyed: a detached thread may still reach a fault point while the
// process runs its static destructors. A plan, once made, is never removed, so
// a pointer to it stays good.
Lock& PlansLock() {
    static Lock* m = new Lock;
    return *m;
}
std::map<std::string, Plan, std::less<>>& Plans() REQUIRES(PlansLock()) {
    static auto* plans = new std::map<std::string, Plan, std::less<>>;
    return *plans;
}

// How many points are armed now. While none is, a call only counts itself,
// without the lock.
std::atomic<unsigned> g_armed{0};

Plan& PlanOf(std::string_view point) REQUIRES(PlansLock()) {
    auto it = Plans().find(point);
    if (it == Plans().end()) it = Plans().try_emplace(std::string(point)).first;
    return it->second;
}

// Disarms the plan and restarts its count.
void Disarm(Plan& p) REQUIRES(PlansLock()) {
    if (p.nth != 0) g_armed.fetch_sub(1, std::memory_order_relaxed);
    p.calls.store(0, std::memory_order_relaxed);
    p.nth = 0;
    p.repeat = false;
    p.error = ERROR_GEN_FAILURE;
    p.release.clear();
}

void Arm(std::string_view point, unsigned nth, uint32_t error, bool repeat, std::string release = {}) {
    LockGuard g(PlansLock());
    Plan& p = PlanOf(point);
    Disarm(p);
    p.nth = nth == 0 ? 1 : nth;
    p.repeat = repeat;
    p.error = error;
    p.release = std::move(release);
    g_armed.fetch_add(1, std::memory_order_relaxed);
}

// A held call: waits until a writer has opened the FIFO and closed it again.
void Hold(std::string_view point, const std::string& release) {
    const int saved = errno;
    OutputDebugLine("fault: held at " + std::string(point) + "\n");
    int fd = -1;
    do {
        fd = ::open(release.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        OutputDebugLine("fault: " + release + " cannot be opened; " + std::string(point) + " goes on\n");
    } else {
        char bytes[64];
        ssize_t n = 0;
        while ((n = ::read(fd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
        }
        ::close(fd);
        OutputDebugLine("fault: released at " + std::string(point) + "\n");
    }
    errno = saved;
}

// Each thread's memory of the plans it reached, by the point's name: after
// the first call of a point on a thread, finding its plan takes no lock.
class PlanCache {
public:
    Plan* Find(std::string_view point, size_t hash) const {
        for (size_t i = 0; i < SLOTS; ++i) {
            const Slot& s = m_slots[(hash + i) % SLOTS];
            if (s.plan == nullptr) return nullptr;
            if (s.hash == hash && s.name == point) return s.plan;
        }
        return nullptr;
    }
    void Add(std::string_view name, size_t hash, Plan* plan) {
        for (size_t i = 0; i < SLOTS; ++i) {
            Slot& s = m_slots[(hash + i) % SLOTS];
            if (s.plan == nullptr) {
                s = Slot{hash, name, plan};
                return;
            }
        }
        // Full: that point keeps taking the lock on this thread.
    }

private:
    static constexpr size_t SLOTS = 256;
    struct Slot {
        size_t hash = 0;
        std::string_view name;  // the plan's own key, which never goes
        Plan* plan = nullptr;
    };
    std::array<Slot, SLOTS> m_slots{};
};

size_t HashOf(std::string_view point) {
    size_t h = 14695981039346656037ull;
    for (const char c : point) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

}  // namespace

void FailOnce(std::string_view point, unsigned nth, uint32_t error) { Arm(point, nth, error, false); }
void FailFrom(std::string_view point, unsigned nth, uint32_t error) { Arm(point, nth, error, true); }
void HoldOnce(std::string_view point, std::string release, unsigned nth) {
    Arm(point, nth, ERROR_SUCCESS, false, std::move(release));
}

void Clear(std::string_view point) {
    LockGuard g(PlansLock());
    auto it = Plans().find(point);
    if (it != Plans().end()) Disarm(it->second);
}

void ClearAll() {
    LockGuard g(PlansLock());
    for (auto& [name, plan] : Plans()) Disarm(plan);
}

unsigned Calls(std::string_view point) {
    LockGuard g(PlansLock());
    auto it = Plans().find(point);
    return it == Plans().end() ? 0 : it->second.calls.load(std::memory_order_relaxed);
}

bool ShouldFail(std::string_view point) {
    if (g_armed.load(std::memory_order_relaxed) == 0) {
        thread_local PlanCache cache;
        const size_t hash = HashOf(point);
        Plan* plan = cache.Find(point, hash);
        if (plan == nullptr) {
            LockGuard g(PlansLock());
            auto it = Plans().find(point);
            if (it == Plans().end()) it = Plans().try_emplace(std::string(point)).first;
            plan = &it->second;
            cache.Add(it->first, hash, plan);
        }
        plan->calls.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::string release;
    {
        LockGuard g(PlansLock());
        Plan& p = PlanOf(point);
        const unsigned calls = p.calls.fetch_add(1, std::memory_order_relaxed) + 1;
        if (p.nth == 0) return false;
        const bool reached = p.repeat ? calls >= p.nth : calls == p.nth;
        if (!reached) return false;
        if (!p.repeat) {
            // Spent; the count goes on.
            p.nth = 0;
            g_armed.fetch_sub(1, std::memory_order_relaxed);
        }
        if (p.release.empty()) {
            SetLastError(p.error);
            return true;
        }
        release = std::move(p.release);
        p.release.clear();
    }
    // Held outside the lock: other points go on meanwhile.
    Hold(point, release);
    return false;
}

bool ArmFromList(std::string_view list, std::string& error) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry.empty()) continue;
        const std::string_view whole = entry;
        unsigned nth = 1;
        if (entry.front() >= '0' && entry.front() <= '9') {
            const size_t at = entry.find('@');
            const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), nth);
            if (at == std::string_view::npos || ec != std::errc() || end != entry.data() + at || nth == 0 ||
                at + 1 == entry.size()) {
                // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on the chain of '+'.
                error.assign(1, '"').append(entry).append("\" is not a fault point nor <n>@<point> with n from 1");
                return false;
            }
            entry.remove_prefix(at + 1);
        }
        if (!entry.empty() && entry.front() == '/') {
            const size_t at = entry.find('@');
            if (at == std::string_view::npos || at + 1 == entry.size()) {
                error.assign(1, '"').append(whole).append("\" is not [<n>@]<FIFO>@<point>");
                return false;
            }
            HoldOnce(entry.substr(at + 1), std::string(entry.substr(0, at)), nth);
            continue;
        }
        FailOnce(entry, nth);
    }
    return true;
}

}  // namespace platform::fault

#endif
