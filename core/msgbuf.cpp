// SPDX-License-Identifier: MIT
#include "core/msgbuf.h"

#include <cstring>
#include <iomanip>
#include <string>
#include <utility>

#include "core/statussink.h"

// The trailing () value-initialises the block, so every byte starts as 0.
MsgBuf::MsgBuf(uint32_t size) : m_data(new uint8_t[size]()), m_size(size) {}

// With size 0 the copy is skipped, so bytes is not read.
MsgBuf::MsgBuf(const uint8_t* bytes, uint32_t size) : m_data(new uint8_t[size]), m_size(size) {
    if (size) std::memcpy(m_data.get(), bytes, size);
}

// The secret range comes along, so a dump of the copy hides the same bytes.
MsgBuf::MsgBuf(const MsgBuf& other)
    : m_data(new uint8_t[other.m_size]),
      m_size(other.m_size),
      m_serviceType(other.m_serviceType),
      m_secretBegin(other.m_secretBegin),
      m_secretEnd(other.m_secretEnd) {
    if (m_size) std::memcpy(m_data.get(), other.m_data.get(), m_size);
}

bool MsgBuf::CopyRead(void* destination, uint32_t n) {
    if (n == 0) return true;
    // A read that does not fit zeroes the whole destination, so the caller never sees stale bytes.
    if (!Fits(n)) {
        std::memset(destination, 0, n);
        EndOfBufferWarning("copy read");
        return false;
    }
    std::memcpy(destination, m_data.get() + m_index, n);
    m_index += n;
    return true;
}

void MsgBuf::MarkSecret(uint32_t begin) {
    // The marks merge into one span: [4,8) and then [12,16) leave [4,16), so bytes 8 to 11 are
    // hidden too.
    if (begin >= m_index) return;
    if (m_secretBegin == m_secretEnd) {
        m_secretBegin = begin;
    } else if (begin < m_secretBegin) {
        m_secretBegin = begin;
    }
    if (m_index > m_secretEnd) m_secretEnd = m_index;
}

void MsgBuf::CopyWrite(const void* source, uint32_t n) {
    if (n == 0) return;
    if (!Fits(n)) return EndOfBufferWarning("copy write");
    std::memcpy(m_data.get() + m_index, source, n);
    m_index += n;
}

void MsgBuf::EndOfBufferWarning(const char* operation) {
    // With the index at the end, every later read or write fails too, each with its own warning.
    m_index = m_size;
    std::string text = "Warning: reached end of buffer during ";
    text += operation;
    text += ".\n\n";
    status::Publish(text, 1);
}

void MsgBuf::Dump(std::ostream& os, const MsgBuf& buffer) {
    os << "Buffer (" << buffer.m_size << " bytes): ";
    os << std::uppercase << std::setfill('0');
    for (uint32_t i = 0; i < buffer.m_size; ++i) {
        // Offsets are decimal and four wide, so byte 16 opens the line "0016: ", and a gap follows
        // the eighth byte of each line.
        if (i % 16 == 0) {
            os << '\n' << std::dec << std::setw(4) << i << ": ";
        } else if (i % 8 == 0) {
            os << "   ";
        }
        if (i >= buffer.m_secretBegin && i < buffer.m_secretEnd) {
            os << "** ";
        } else {
            os << std::hex << std::setw(2) << static_cast<unsigned>(buffer.m_data[i]) << ' ';
        }
    }
    os << std::hex << "\n\n";
}
