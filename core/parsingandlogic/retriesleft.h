/* SPDX-License-Identifier: MIT */
// The retries-left TLV that the four SIM PIN operation responses (set
// protection, verify, unblock, change) carry after their result TLV: the verify
// and unblock attempts left, one byte each. Its getters are written once here.
#pragma once

#include <cstdint>
#include <tuple>

#include "core/parsingandlogic/tlv.h"

// The responses differ only in whether the TLV's print label ends in a blank.
template <bool BlankAfterLabel>
struct RetriesLeftTlvType : Tlv<0x10> {
    uint8_t VerifyRetriesLeft = 0xFF;
    uint8_t UnblockRetriesLeft = 0xFF;
    auto Fields() { return std::tie(VerifyRetriesLeft, UnblockRetriesLeft); }
    static constexpr const char* LABELS[] = {BlankAfterLabel ? "  RetriesLeftTlv " : "  RetriesLeftTlv",
                                             "    VerifyRetriesLeft ", "    UnblockRetriesLeft "};
};

// The getters of a response with a RetriesLeftTlv member; 0xFF while the TLV
// has not been read.
template <class Rsp>
class RetriesLeftGetters {
public:
    virtual ~RetriesLeftGetters() = default;
    virtual bool IsRetriesLeft() const { return Self().RetriesLeftTlv.IsPresent(); }
    virtual uint8_t GetVerifyRetriesLeft() const { return Self().RetriesLeftTlv.VerifyRetriesLeft; }
    virtual uint8_t GetUnblockRetriesLeft() const { return Self().RetriesLeftTlv.UnblockRetriesLeft; }

private:
    const Rsp& Self() const { return static_cast<const Rsp&>(*this); }
};
