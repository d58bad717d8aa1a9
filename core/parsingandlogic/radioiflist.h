// A list of radio interface codes that a TLV carries after their u8 count.
#pragma once

#include <cstdint>
#include <vector>

#include "core/msgbuf.h"
#include "core/parsingandlogic/tlv.h"

// Reads count codes and appends them, up to the first that is missing. The
// list is not emptied first: a TLV that arrives twice adds its codes after
// those of the first.
template <class List>
void AppendRadioIfs(MsgBuf& b, uint8_t count, List& list) {
    tlv::ReadCountedList(b, count, 1, list, [&](uint8_t& radioIf) { return b.Read(radioIf); });
}
