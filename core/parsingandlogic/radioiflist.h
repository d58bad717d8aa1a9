/* SPDX-License-Identifier: MIT */
// A list of radio interface codes that a TLV carries after their u8 count.
#pragma once

#include <cstdint>

#include "core/parsingandlogic/tlv.h"

// Reads up to count codes into the empty list, as many as the value holds;
// returns the number read, the count the member keeps.
template <class List>
uint8_t ReadRadioIfs(tlv::Value& v, uint8_t count, List& list) {
    return static_cast<uint8_t>(tlv::ReadByteList(v, count, list));
}
