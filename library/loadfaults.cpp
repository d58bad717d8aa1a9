#include "library/loadfaults.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fault/faultinjection.h"

void ArmLoadFaults() {
    const char* value = std::getenv(LOAD_FAULTS_VARIABLE);
    if (value == nullptr) return;
    std::string_view list(value);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        unsigned nth = 1;
        if (const size_t colon = entry.find(':'); colon != std::string_view::npos) {
            nth = static_cast<unsigned>(std::strtoul(std::string(entry.substr(colon + 1)).c_str(), nullptr, 10));
            entry = entry.substr(0, colon);
        }
        if (!entry.empty()) platform::fault::FailOnce(entry, nth);
    }
}
