/* SPDX-License-Identifier: MIT */
// The bytes of one QMI SDU with their size, one read/write index and the QMI
// service type of the device file they belong to. Multi-byte values are
// little-endian. No operation reads or writes outside the buffer: one that would
// pass the end touches nothing, moves the index to the end and publishes a warning.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>

#include "core/qmitypes.h"

class MsgBuf {
public:
    // No bytes at all.
    MsgBuf() = default;
    explicit MsgBuf(uint32_t size);
    MsgBuf(const uint8_t* bytes, uint32_t size);
    // Same bytes, size, service type and secret bytes; the index starts at 0.
    MsgBuf(const MsgBuf& other);
    MsgBuf& operator=(const MsgBuf&) = delete;
    // Takes the bytes, index and service type over and leaves other without bytes.
    // Inline: every unpacked message takes its received buffer over so.
    MsgBuf(MsgBuf&& other) noexcept { *this = std::move(other); }
    MsgBuf& operator=(MsgBuf&& other) noexcept {
        if (this != &other) {
            m_data = std::move(other.m_data);
            m_size = std::exchange(other.m_size, 0);
            m_index = std::exchange(other.m_index, 0);
            m_serviceType = other.m_serviceType;
            m_secretBegin = std::exchange(other.m_secretBegin, 0);
            m_secretEnd = std::exchange(other.m_secretEnd, 0);
        }
        return *this;
    }
    ~MsgBuf() = default;

    // Reads and writes are inline: packing and unpacking are made of them.
    uint8_t ReadByte() {
        if (!Fits(1)) return EndOfBufferWarning("byte read"), 0;
        return m_data[m_index++];
    }
    uint16_t ReadWord() {
        if (!Fits(2)) return EndOfBufferWarning("word read"), 0;
        uint16_t v = static_cast<uint16_t>(m_data[m_index] | m_data[m_index + 1] << 8);
        m_index += 2;
        return v;
    }
    uint32_t ReadDword() {
        if (!Fits(4)) return EndOfBufferWarning("dword read"), 0;
        uint32_t v = static_cast<uint32_t>(m_data[m_index]) | static_cast<uint32_t>(m_data[m_index + 1]) << 8 |
                     static_cast<uint32_t>(m_data[m_index + 2]) << 16 |
                     static_cast<uint32_t>(m_data[m_index + 3]) << 24;
        m_index += 4;
        return v;
    }
    // False when it did not fit (then it filled the destination with 0).
    bool CopyRead(void* destination, uint32_t n);

    // The same reads, telling whether the value fitted; one that did not gives
    // 0 and publishes the same warning.
    bool Read(uint8_t& value) {
        const bool fits = Fits(1);
        value = ReadByte();
        return fits;
    }
    bool Read(uint16_t& value) {
        const bool fits = Fits(2);
        value = ReadWord();
        return fits;
    }

    // Each write stores its bytes before the new index: the bytes may alias
    // any field, the index store may not, so a run of writes keeps the index
    // in a register.
    void WriteByte(uint8_t value) {
        if (!Fits(1)) return EndOfBufferWarning("byte write");
        const uint32_t i = m_index;
        m_data[i] = value;
        m_index = i + 1;
    }
    void WriteWord(uint16_t value) {
        if (!Fits(2)) return EndOfBufferWarning("word write");
        const uint32_t i = m_index;
        uint8_t* const d = m_data.get() + i;
        d[0] = static_cast<uint8_t>(value);
        d[1] = static_cast<uint8_t>(value >> 8);
        m_index = i + 2;
    }
    void WriteDword(uint32_t value) {
        if (!Fits(4)) return EndOfBufferWarning("dword write");
        const uint32_t i = m_index;
        uint8_t* const d = m_data.get() + i;
        for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(value >> (8 * k));
        m_index = i + 4;
    }
    void CopyWrite(const void* source, uint32_t n);

    uint32_t GetIndex() const { return m_index; }
    void SetIndex(uint32_t index) {
        if (index <= m_size) {
            m_index = index;
        } else {
            EndOfBufferWarning("index set");
        }
    }
    uint32_t GetSize() const { return m_size; }
    const uint8_t* GetData() const { return m_data.get(); }
    uint8_t GetServiceType() const { return m_serviceType; }
    void SetServiceType(uint8_t serviceType) { m_serviceType = serviceType; }

    // Moves the index to the end and publishes "Warning: reached end of buffer
    // during <operation>." as a warning.
    void EndOfBufferWarning(const char* operation);

    // Marks the bytes from begin up to the index as a PIN, PUK or password:
    // the dump shows them as "**". The marks of one buffer cover one range.
    void MarkSecret(uint32_t begin);

    // Writes the buffer as text: a head line, 16 bytes per line in upper-case
    // hexadecimal, secret bytes as "**". Leaves the stream in upper-case
    // hexadecimal with fill '0'.
    static void Dump(std::ostream& os, const MsgBuf& buffer);

private:
    bool Fits(uint32_t n) const { return n <= m_size - m_index; }

    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_size = 0;
    uint32_t m_index = 0;
    uint8_t m_serviceType = QMI_SERVICE_NONE;
    // Secret bytes: [m_secretBegin, m_secretEnd); empty when equal.
    uint32_t m_secretBegin = 0;
    uint32_t m_secretEnd = 0;
};
