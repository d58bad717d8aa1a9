/* SPDX-License-Identifier: MIT */
// The PIN1 and PIN2 status TLVs (0x11 and 0x12): the PIN's state, then its
// verify and unblock attempts left, one byte each. The PIN status response and
// the DMS event-report indication carry both; their getters are written once here.
#pragma once

#include <cstdint>
#include <tuple>

#include "core/parsingandlogic/tlv.h"

// The messages differ only in whether the TLVs' print labels end in a blank.
template <bool BlankAfterLabel>
struct Pin1StatusTlvType : Tlv<0x11> {
    uint8_t Pin1Status = 0xFF;
    uint8_t Pin1VerifyRetriesLeft = 0xFF;
    uint8_t Pin1UnblockRetriesLeft = 0xFF;
    auto Fields() { return std::tie(Pin1Status, Pin1VerifyRetriesLeft, Pin1UnblockRetriesLeft); }
    static constexpr const char* LABELS[] = {BlankAfterLabel ? "  Pin1StatusTlv " : "  Pin1StatusTlv",
                                             "    Pin1Status ", "    Pin1VerifyRetriesLeft ",
                                             "    Pin1UnblockRetriesLeft "};
};

template <bool BlankAfterLabel>
struct Pin2StatusTlvType : Tlv<0x12> {
    uint8_t Pin2Status = 0xFF;
    uint8_t Pin2VerifyRetriesLeft = 0xFF;
    uint8_t Pin2UnblockRetriesLeft = 0xFF;
    auto Fields() { return std::tie(Pin2Status, Pin2VerifyRetriesLeft, Pin2UnblockRetriesLeft); }
    static constexpr const char* LABELS[] = {BlankAfterLabel ? "  Pin2StatusTlv " : "  Pin2StatusTlv",
                                             "    Pin2Status ", "    Pin2VerifyRetriesLeft ",
                                             "    Pin2UnblockRetriesLeft "};
};

// The getters of a message with Pin1StatusTlv and Pin2StatusTlv members; 0xFF
// while a TLV has not been read.
template <class Msg>
class PinStatusGetters {
public:
    virtual ~PinStatusGetters() = default;
    virtual bool IsPin1Status() const { return Self().Pin1StatusTlv.IsPresent(); }
    virtual uint8_t GetPin1Status() const { return Self().Pin1StatusTlv.Pin1Status; }
    virtual uint8_t GetPin1VerifyRetriesLeft() const { return Self().Pin1StatusTlv.Pin1VerifyRetriesLeft; }
    virtual uint8_t GetPin1UnblockRetriesLeft() const { return Self().Pin1StatusTlv.Pin1UnblockRetriesLeft; }
    virtual bool IsPin2Status() const { return Self().Pin2StatusTlv.IsPresent(); }
    virtual uint8_t GetPin2Status() const { return Self().Pin2StatusTlv.Pin2Status; }
    virtual uint8_t GetPin2VerifyRetriesLeft() const { return Self().Pin2StatusTlv.Pin2VerifyRetriesLeft; }
    virtual uint8_t GetPin2UnblockRetriesLeft() const { return Self().Pin2StatusTlv.Pin2UnblockRetriesLeft; }

private:
    const Msg& Self() const { return static_cast<const Msg&>(*this); }
};
