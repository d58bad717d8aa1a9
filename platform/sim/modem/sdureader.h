/* SPDX-License-Identifier: MIT */
// Reads one QMI SDU: checks the header and splits the TLV area into TLVs
// without reading outside the bytes given. Layout as in sduwriter.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sim/modem/sduwriter.h"

namespace platform::sim {

struct SduHeader {
    uint8_t controlFlags = 0;
    uint16_t transactionId = 0;
    uint16_t messageId = 0;
    uint16_t length = 0;
};

struct TlvView {
    uint8_t type = 0;
    size_t offset = 0;  // of the value, from the start of the SDU
    std::span<const uint8_t> value;
};

enum class SduFault {
    None,
    TruncatedHeader,  // fewer than 7 bytes
    LengthMismatch,   // the header's length is not the size of the TLV area
    TlvPastEnd,       // a TLV header or value runs past the end
};

// Reads the fields of one TLV value in order; a read past the end fails and
// leaves the reader failed, so a caller checks ok() once at the end.
class ValueReader {
public:
    explicit ValueReader(std::span<const uint8_t> value) : m_value(value) {}

    uint8_t U8() {
        if (!Need(1)) {
            return 0;
        }
        return m_value[m_pos++];
    }
    int8_t S8() { return static_cast<int8_t>(U8()); }
    uint16_t U16() {
        if (!Need(2)) {
            return 0;
        }
        const auto v = static_cast<uint16_t>(m_value[m_pos] | (m_value[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint32_t U32() {
        const uint32_t low = U16();
        const uint32_t high = U16();
        return low | (high << 16);
    }
    // Exactly count bytes as a string (empty when they are not there).
    std::string Text(size_t count) {
        if (!Need(count)) {
            return {};
        }
        std::string text(reinterpret_cast<const char*>(m_value.data() + m_pos), count);
        m_pos += count;
        return text;
    }
    size_t position() const { return m_pos; }
    bool ok() const { return m_ok; }

private:
    bool Need(size_t count) {
        if (!m_ok || m_value.size() - m_pos < count) {
            m_ok = false;
            return false;
        }
        return true;
    }
    std::span<const uint8_t> m_value;
    size_t m_pos = 0;
    bool m_ok = true;
};

class SduReader {
public:
    explicit SduReader(std::span<const uint8_t> sdu) : m_sdu(sdu) {
        if (sdu.size() < SDU_HEADER_BYTES) {
            m_fault = SduFault::TruncatedHeader;
            // Whatever header fields are whole are still known.
            ValueReader r(sdu);
            m_header.controlFlags = r.U8();
            m_header.transactionId = r.U16();
            m_header.messageId = r.U16();
            return;
        }
        ValueReader r(sdu);
        m_header.controlFlags = r.U8();
        m_header.transactionId = r.U16();
        m_header.messageId = r.U16();
        m_header.length = r.U16();
        size_t pos = SDU_HEADER_BYTES;
        // Room for the TLVs of the longest request (the start request's 13) at once.
        if (sdu.size() > pos) m_tlvs.reserve(16);
        while (pos < sdu.size()) {
            if (sdu.size() - pos < 3) {
                m_fault = SduFault::TlvPastEnd;
                return;
            }
            const uint8_t type = sdu[pos];
            const size_t length = static_cast<size_t>(sdu[pos + 1] | (sdu[pos + 2] << 8));
            pos += 3;
            if (sdu.size() - pos < length) {
                m_fault = SduFault::TlvPastEnd;
                return;
            }
            m_tlvs.push_back({type, pos, sdu.subspan(pos, length)});
            pos += length;
        }
        if (m_header.length != sdu.size() - SDU_HEADER_BYTES) {
            m_fault = SduFault::LengthMismatch;
        }
    }

    SduFault fault() const { return m_fault; }
    const SduHeader& header() const { return m_header; }
    // True when the header's transaction id and message id were whole.
    bool HasMessageId() const { return m_sdu.size() >= 5; }
    const std::vector<TlvView>& tlvs() const { return m_tlvs; }
    // The last TLV of that type (a later one replaces an earlier one).
    const TlvView* Find(uint8_t type) const {
        const TlvView* found = nullptr;
        for (const auto& tlv : m_tlvs) {
            if (tlv.type == type) {
                found = &tlv;
            }
        }
        return found;
    }

private:
    std::span<const uint8_t> m_sdu;
    SduHeader m_header;
    std::vector<TlvView> m_tlvs;
    SduFault m_fault = SduFault::None;
};

}  // namespace platform::sim
