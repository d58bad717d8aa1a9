/* SPDX-License-Identifier: MIT */
// A ModemPort that records what the modem delivers, for the simulated modem's tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/modemlink.h"

namespace simtest {

using platform::sim::Sdu;

// "02 05 00" -> {0x02, 0x05, 0x00}; text in single quotes is taken as its characters.
inline Sdu Bytes(const std::string& text) {
    Sdu out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '\'') {
            const size_t end = text.find('\'', i + 1);
            out.insert(out.end(), text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(end));
            i = end + 1;
        } else {
            out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

struct Delivered {
    uint8_t service;
    Sdu sdu;
    bool operator==(const Delivered&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Delivered& d) {
    os << "service " << int(d.service) << ":";
    for (uint8_t b : d.sdu) {
        static const char* hex = "0123456789ABCDEF";
        os << ' ' << hex[b >> 4] << hex[b & 15];
    }
    return os;
}

class FakeModemPort : public platform::sim::ModemPort {
public:
    void Deliver(uint8_t serviceType, Sdu sdu) override {
        {
            std::lock_guard lock(m_mutex);
            m_delivered.push_back({serviceType, std::move(sdu)});
        }
        m_changed.notify_all();
    }

    std::vector<Delivered> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_delivered, {});
    }

    size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_delivered.size();
    }

    // Waits until at least count SDUs have arrived (bounded, so a lost answer
    // fails the test instead of hanging it).
    bool WaitFor(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_delivered.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Delivered> m_delivered;
};

}  // namespace simtest
