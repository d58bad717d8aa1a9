// Counts the calls inside the exports and refuses new ones once the library's
// teardown (unload, or the end of the process) has begun, so that the teardown
// destroys nothing that a call still uses. It is trivially destructible and
// built at compile time: it outlives every other object of the library, and a
// call that comes after the teardown still finds it and is refused.
#pragma once

#include <atomic>
#include <cstdint>

class ExportGate {
public:
    // False once the teardown has begun: the call must then touch nothing else.
    bool Enter() {
        uint32_t state = m_state.load();
        do {
            if ((state & CLOSING) != 0) return false;
        } while (!m_state.compare_exchange_weak(state, state + 1));
        return true;
    }
    void Leave() {
        if (m_state.fetch_sub(1) == (CLOSING | 1)) m_state.notify_all();
    }
    bool IsClosing() const { return (m_state.load() & CLOSING) != 0; }

    // Refuses every later call.
    void BeginClosing() { m_state.fetch_or(CLOSING); }
    // Returns once every call that had entered has left.
    void WaitUntilEmpty() {
        for (uint32_t state = m_state.load(); state != CLOSING; state = m_state.load()) m_state.wait(state);
    }

private:
    static constexpr uint32_t CLOSING = 0x80000000u;
    // CLOSING, and the number of calls inside.
    std::atomic<uint32_t> m_state{0};
};

// One call's passage through the gate.
class ExportCall {
public:
    explicit ExportCall(ExportGate& gate) : m_gate(gate), m_entered(gate.Enter()) {}
    ~ExportCall() {
        if (m_entered) m_gate.Leave();
    }
    ExportCall(const ExportCall&) = delete;
    ExportCall& operator=(const ExportCall&) = delete;

    // False: refused, the library is being torn down.
    explicit operator bool() const { return m_entered; }

private:
    ExportGate& m_gate;
    const bool m_entered;
};
