// A list of radio interface codes that a TLV carries after their u8 count.
#pragma once

#include <cstdint>
#include <vector>

#include "core/msgbuf.h"

// Reads count codes and appends them. The list is not emptied first: a TLV
// that arrives twice adds its codes after those of the first.
inline void AppendRadioIfs(MsgBuf& b, uint8_t count, std::vector<uint8_t>& list) {
    for (unsigned i = 0; i < count; ++i) list.push_back(b.ReadByte());
}
