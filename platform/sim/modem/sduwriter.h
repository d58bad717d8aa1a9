// Writes one QMI SDU byte by byte: the 7-byte header (u8 control flags, u16
// transaction id, u16 message id, u16 length of the TLV area), then TLVs of
// u8 type, u16 length and value. Every multi-byte field is little-endian.
#pragma once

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

// The value of one TLV, filled field by field.
class TlvValue {
public:
    TlvValue& U8(uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    TlvValue& S8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
    TlvValue& U16(uint16_t v) {
        m_bytes.push_back(static_cast<uint8_t>(v));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    TlvValue& U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        return U16(static_cast<uint16_t>(v >> 16));
    }
    TlvValue& Bytes(std::span<const uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    TlvValue& Text(std::string_view text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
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
        const auto& bytes = value.bytes();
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
