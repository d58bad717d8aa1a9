// SPDX-License-Identifier: MIT
#include "platform/sim/modem/simpin.h"

#include <utility>

#include "platform/sim/modem/qmierror.h"

namespace platform::sim {

SimPin::SimPin(PinSetup setup) { Reset(std::move(setup)); }

SimPin::~SimPin() {
    Wipe(m_pin);
    Wipe(m_puk);
}

void SimPin::Wipe(std::string& secret) {
    // The stores go through a volatile pointer so the compiler cannot drop the zeroing as dead
    // writes before clear() runs.
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) {
        p[i] = 0;
    }
    secret.clear();
}

void SimPin::Reset(PinSetup setup) {
    Wipe(m_pin);
    Wipe(m_puk);
    m_pin = std::move(setup.pin);
    m_puk = std::move(setup.puk);
    // A moved-from string is valid but unspecified and may still hold the secret's bytes, so both
    // are wiped after the move.
    Wipe(setup.pin);
    Wipe(setup.puk);
    m_enabled = setup.enabled;
    m_verified = false;
    m_verifyMax = m_verifyLeft = setup.verifyRetries;
    m_unblockMax = m_unblockLeft = setup.unblockRetries;
}

PinStatus SimPin::Status() const {
    PinState state;
    // Checks run in priority order: with no unblock attempts and no verify attempts left, the
    // state is PermanentlyBlocked, not Blocked.
    if (m_unblockLeft == 0) {
        state = PinState::PermanentlyBlocked;
    } else if (m_verifyLeft == 0) {
        state = PinState::Blocked;
    } else if (!m_enabled) {
        state = PinState::Disabled;
    } else {
        state = m_verified ? PinState::EnabledVerified : PinState::EnabledNotVerified;
    }
    return {state, m_verifyLeft, m_unblockLeft};
}

// Shared by Verify, SetProtection and Change. With 3 retries, two wrong PINs give Incorrect Pin (1
// left), a third gives Pin Blocked, and a right one restores all 3.
uint16_t SimPin::Check(std::string_view pin) {
    if (m_unblockLeft == 0) {
        return QMI_ERR_PIN_PERMANENTLY_BLOCKED;
    }
    if (m_verifyLeft == 0) {
        return QMI_ERR_PIN_BLOCKED;
    }
    if (pin == m_pin) {
        m_verifyLeft = m_verifyMax;
        return QMI_ERR_NONE;
    }
    --m_verifyLeft;
    return m_verifyLeft == 0 ? QMI_ERR_PIN_BLOCKED : QMI_ERR_INCORRECT_PIN;
}

uint16_t SimPin::Verify(std::string_view pin) {
    const uint16_t error = Check(pin);
    if (error == QMI_ERR_NONE) {
        m_verified = true;
    }
    return error;
}

uint16_t SimPin::SetProtection(bool enable, std::string_view pin) {
    const uint16_t error = Check(pin);
    if (error == QMI_ERR_NONE) {
        // A correct PIN also counts as a verification, even when protection is being switched off.
        m_enabled = enable;
        m_verified = true;
    }
    return error;
}

// Does not go through Check, so a correct PUK works whether or not the PIN is blocked. It installs
// the new PIN, turns protection on and restores both attempt counts.
uint16_t SimPin::Unblock(std::string_view puk, std::string_view newPin) {
    if (m_unblockLeft == 0) {
        return QMI_ERR_PIN_PERMANENTLY_BLOCKED;
    }
    if (puk != m_puk) {
        --m_unblockLeft;
        return m_unblockLeft == 0 ? QMI_ERR_PIN_PERMANENTLY_BLOCKED : QMI_ERR_INCORRECT_PIN;
    }
    Wipe(m_pin);
    m_pin = std::string(newPin);
    m_enabled = true;
    m_verified = true;
    m_verifyLeft = m_verifyMax;
    m_unblockLeft = m_unblockMax;
    return QMI_ERR_NONE;
}

uint16_t SimPin::Change(std::string_view oldPin, std::string_view newPin) {
    const uint16_t error = Check(oldPin);
    if (error == QMI_ERR_NONE) {
        Wipe(m_pin);
        m_pin = std::string(newPin);
        m_verified = true;
    }
    return error;
}

}  // namespace platform::sim
