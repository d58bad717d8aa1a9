/* SPDX-License-Identifier: MIT */
// Writes one QMI SDU byte by byte: the 7-byte header (u8 control flags, u16
// transaction id, u16 message id, u16 length of the TLV area), then TLVs of
// u8 type, u16 length and value. Every multi-byte field is little-endian.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/sim/modemlink.h"

namespace platform::sim {

inline constexpr size_t SDU_HEADER_BYTES = 7;
inline constexpr uint8_t CONTROL_REQUEST = 0;
inline constexpr uint8_t CONTROL_RESPONSE = 2;
inline constexpr uint8_t CONTROL_INDICATION = 4;

// The value of one TLV, filled field by field. Short values (all the modem's
// fixed-size fields) stay in the object; longer ones move to the heap.
class TlvValue {
public:
    TlvValue() = default;
    TlvValue(const TlvValue&) = delete;
    TlvValue& operator=(const TlvValue&) = delete;

    TlvValue& U8(uint8_t v) { return Append(&v, 1); }
    TlvValue& S8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
    TlvValue& U16(uint16_t v) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        return Append(bytes, 2);
    }
    TlvValue& U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        return U16(static_cast<uint16_t>(v >> 16));
    }
    TlvValue& Bytes(std::span<const uint8_t> bytes) { return Append(bytes.data(), bytes.size()); }
    TlvValue& Text(std::string_view text) { return Append(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
    std::span<const uint8_t> bytes() const {
        return m_heap.empty() ? std::span<const uint8_t>(m_inline.data(), m_size) : std::span<const uint8_t>(m_heap);
    }

private:
    static constexpr size_t INLINE_BYTES = 32;

    TlvValue& Append(const uint8_t* bytes, size_t count) {
        if (count == 0) return *this;
        if (m_heap.empty() && m_size + count <= INLINE_BYTES) {
            std::copy_n(bytes, count, m_inline.data() + m_size);
            m_size += count;
            return *this;
        }
        if (m_heap.empty()) m_heap.assign(m_inline.data(), m_inline.data() + m_size);
        m_heap.insert(m_heap.end(), bytes, bytes + count);
        m_size = m_heap.size();
        return *this;
    }

    std::array<uint8_t, INLINE_BYTES> m_inline{};
    size_t m_size = 0;
    std::vector<uint8_t> m_heap;  // the whole value once it outgrew m_inline
};

class SduWriter {
public:
    SduWriter(uint8_t controlFlags, uint16_t transactionId, uint16_t messageId) {
        m_sdu.reserve(64);
        m_sdu.push_back(controlFlags);
        PutU16(transactionId);
        PutU16(messageId);
        PutU16(0);
    }

    // Appends one TLV. A value or TLV area beyond 65535 bytes cannot be framed
    // and is refused with std::length_error.
    SduWriter& Tlv(uint8_t type, const TlvValue& value) {
        const std::span<const uint8_t> bytes = value.bytes();
        if (bytes.size() > 0xFFFF || m_sdu.size() - SDU_HEADER_BYTES + 3 + bytes.size() > 0xFFFF) {
            throw std::length_error("TLV does not fit an SDU");
        }
        m_sdu.push_back(type);
        PutU16(static_cast<uint16_t>(bytes.size()));
        m_sdu.insert(m_sdu.end(), bytes.begin(), bytes.end());
        const auto length = static_cast<uint16_t>(m_sdu.size() - SDU_HEADER_BYTES);
        m_sdu[5] = static_cast<uint8_t>(length);
        m_sdu[6] = static_cast<uint8_t>(length >> 8);
        return *this;
    }

    // The result TLV (type 0x02) that opens every response.
    SduWriter& Result(uint16_t result, uint16_t error) { return Tlv(0x02, TlvValue().U16(result).U16(error)); }

    Sdu Take() { return std::move(m_sdu); }

private:
    void PutU16(uint16_t v) {
        m_sdu.push_back(static_cast<uint8_t>(v));
        m_sdu.push_back(static_cast<uint8_t>(v >> 8));
    }
    Sdu m_sdu;
};

}  // namespace platform::sim
