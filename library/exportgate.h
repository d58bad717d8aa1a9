/* SPDX-License-Identifier: MIT */
// Counts the calls inside the exports and refuses new ones once the library's
// teardown (unload, or the end of the process) has begun, so that the teardown
// destroys nothing that a call still uses. It is trivially destructible and
// built at compile time: it outlives every other object of the library, and a
// call that comes after the teardown still finds it and is refused.
//
// It also refuses every call of a library whose load failed (Refuse), and
// every call in the child of a fork, where the library's threads do not exist.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads/processend.h"

class ExportGate {
public:
    // False once the teardown has begun, after a failed load and in the child
    // of a fork: the call must then touch nothing else. alsoWhenRefused admits
    // a call after a failed load (one that reports the failure).
    bool Enter(bool alsoWhenRefused = false) {
        if (platform::InForkedChild()) return false;
        const uint32_t refusing = alsoWhenRefused ? CLOSING : CLOSING | REFUSED;
        uint32_t state = m_state.load();
        do {
            if ((state & refusing) != 0) return false;
        } while (!m_state.compare_exchange_weak(state, state + 1));
        return true;
    }
    void Leave() {
        const uint32_t before = m_state.fetch_sub(1);
        if ((before & CLOSING) != 0 && (before & CALLS) == 1) m_state.notify_all();
    }
    bool IsClosing() const { return (m_state.load() & CLOSING) != 0; }

    // The load failed: every later call is refused (but those that Enter
    // admits when refused).
    void Refuse() { m_state.fetch_or(REFUSED); }
    bool IsRefused() const { return (m_state.load() & REFUSED) != 0; }

    // Refuses every later call.
    void BeginClosing() { m_state.fetch_or(CLOSING); }
    // Returns once every call that had entered has left.
    void WaitUntilEmpty() {
        for (uint32_t state = m_state.load(); (state & CALLS) != 0; state = m_state.load()) m_state.wait(state);
    }

private:
    static constexpr uint32_t CLOSING = 0x80000000u;
    static constexpr uint32_t REFUSED = 0x40000000u;
    static constexpr uint32_t CALLS = REFUSED - 1;
    // CLOSING, REFUSED and the number of calls inside.
    std::atomic<uint32_t> m_state{0};
};

// One call's passage through the gate.
class ExportCall {
public:
    explicit ExportCall(ExportGate& gate, bool alsoWhenRefused = false)
        : m_gate(gate), m_entered(gate.Enter(alsoWhenRefused)) {}
    ~ExportCall() {
        if (m_entered) m_gate.Leave();
    }
    ExportCall(const ExportCall&) = delete;
    ExportCall& operator=(const ExportCall&) = delete;

    // False: refused, the library is being torn down, its load failed or this
    // is the child of a fork.
    explicit operator bool() const { return m_entered; }

private:
    ExportGate& m_gate;
    const bool m_entered;
};
