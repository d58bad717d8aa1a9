#include "platform/fault/faultinjection.h"

#if defined(ZELV_FAULT_INJECTION)

#include <charconv>
#include <map>
#include <mutex>

namespace platform::fault {
namespace {

struct Plan {
    unsigned calls = 0;    // calls seen since armed or cleared
    unsigned nth = 0;      // 0: not armed
    bool repeat = false;   // fail every call from the nth on
    uint32_t error = ERROR_GEN_FAILURE;
};

// Never destroyed: a detached thread may still reach a fault point while the
// process runs its static destructors.
std::mutex& Lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::map<std::string, Plan, std::less<>>& Plans() {
    static auto* plans = new std::map<std::string, Plan, std::less<>>;
    return *plans;
}

void Arm(std::string_view point, unsigned nth, uint32_t error, bool repeat) {
    std::lock_guard g(Lock());
    Plans()[std::string(point)] = Plan{0, nth == 0 ? 1 : nth, repeat, error};
}

}  // namespace

void FailOnce(std::string_view point, unsigned nth, uint32_t error) { Arm(point, nth, error, false); }
void FailFrom(std::string_view point, unsigned nth, uint32_t error) { Arm(point, nth, error, true); }

void Clear(std::string_view point) {
    std::lock_guard g(Lock());
    auto it = Plans().find(point);
    if (it != Plans().end()) it->second = Plan{};
}

void ClearAll() {
    std::lock_guard g(Lock());
    for (auto& [name, plan] : Plans()) plan = Plan{};
}

unsigned Calls(std::string_view point) {
    std::lock_guard g(Lock());
    auto it = Plans().find(point);
    return it == Plans().end() ? 0 : it->second.calls;
}

bool ShouldFail(std::string_view point) {
    std::lock_guard g(Lock());
    auto it = Plans().find(point);
    if (it == Plans().end()) it = Plans().emplace(std::string(point), Plan{}).first;
    Plan& p = it->second;
    ++p.calls;
    if (p.nth == 0) return false;
    bool fail = p.repeat ? p.calls >= p.nth : p.calls == p.nth;
    if (fail) {
        if (!p.repeat) p.nth = 0;
        SetLastError(p.error);
    }
    return fail;
}

bool ArmFromList(std::string_view list, std::string& error) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry.empty()) continue;
        unsigned nth = 1;
        if (entry.front() >= '0' && entry.front() <= '9') {
            const size_t at = entry.find('@');
            const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), nth);
            if (at == std::string_view::npos || ec != std::errc() || end != entry.data() + at || nth == 0 ||
                at + 1 == entry.size()) {
                error = "\"" + std::string(entry) + "\" is not a fault point nor <n>@<point> with n from 1";
                return false;
            }
            entry.remove_prefix(at + 1);
        }
        FailOnce(entry, nth);
    }
    return true;
}

}  // namespace platform::fault

#endif
