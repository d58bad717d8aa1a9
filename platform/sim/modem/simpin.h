/* SPDX-License-Identifier: MIT */
// One PIN of the simulated SIM (PIN1 or PIN2) as a small state machine:
// protection on or off, verified or not, verify attempts left (0: blocked),
// unblock attempts left (0: permanently blocked).
//
// The PIN and PUK are held only here, never returned, and wiped when the
// object goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::sim {

// QMI PIN states as the PIN status query reports them.
enum class PinState : uint8_t {
    NotInitialized = 0,
    EnabledNotVerified = 1,
    EnabledVerified = 2,
    Disabled = 3,
    Blocked = 4,
    PermanentlyBlocked = 5,
};

// How one SIM PIN starts out.
struct PinSetup {
    std::string pin;
    std::string puk;
    bool enabled = true;
    uint8_t verifyRetries = 3;    // attempts left, also the count restored on success
    uint8_t unblockRetries = 10;  // PUK attempts left, also the count restored
};

// What the PIN status query reports for one PIN.
struct PinStatus {
    PinState state = PinState::NotInitialized;
    uint8_t verifyRetriesLeft = 0;
    uint8_t unblockRetriesLeft = 0;
    bool operator==(const PinStatus&) const = default;
};

// Each operation returns QMI_ERR_NONE or the QMI error of its refusal:
// "Incorrect Pin" while attempts remain, "Pin Blocked" when the attempts
// are used up (also by this attempt), "Pin Permanently Blocked" once the
// unblock attempts are used up.
class SimPin {
public:
    explicit SimPin(PinSetup setup);
    ~SimPin();
    SimPin(const SimPin&) = delete;
    SimPin& operator=(const SimPin&) = delete;

    void Reset(PinSetup setup);
    PinStatus Status() const;

    uint16_t Verify(std::string_view pin);
    uint16_t SetProtection(bool enable, std::string_view pin);
    uint16_t Unblock(std::string_view puk, std::string_view newPin);
    uint16_t Change(std::string_view oldPin, std::string_view newPin);
    // The SIM lost power: a verification does not survive it.
    void PowerCycle() { m_verified = false; }

private:
    uint16_t Check(std::string_view pin);
    static void Wipe(std::string& secret);

    std::string m_pin;
    std::string m_puk;
    bool m_enabled = true;
    bool m_verified = false;
    uint8_t m_verifyMax = 3;
    uint8_t m_unblockMax = 10;
    uint8_t m_verifyLeft = 3;
    uint8_t m_unblockLeft = 10;
};

}  // namespace platform::sim
