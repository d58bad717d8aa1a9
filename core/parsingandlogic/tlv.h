// TLV members of the catalogue's message classes and the one implementation of
// reading, writing and printing their fixed layouts.
//
// A TLV member is a struct derived from Tlv<type> that lists its value fields in
// wire order through Fields() and its print labels in LABELS (the TLV's label,
// then one per field). Fields are integers (written by their width,
// little-endian), Ipv4 and Ipv6 addresses, strings (the TLV's remaining bytes,
// last field only) and Secret strings (printed masked).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/message.h"
#include "core/msgbuf.h"
#include "core/secrettext.h"

inline constexpr uint8_t TLV_ABSENT = 0xFF;

template <uint8_t Type>
struct Tlv {
    static constexpr uint8_t TYPE = Type;
    uint8_t type = TLV_ABSENT;
    uint16_t length = 0;
    bool IsPresent() const { return type == TYPE; }
};

// An IPv4 address: first octet in the most significant byte; a u32 on the wire.
struct Ipv4 {
    uint32_t value = 0;
};

// An IPv6 address: eight groups, element 0 (the text's last group) first on the wire.
struct Ipv6 {
    std::vector<uint16_t> groups = std::vector<uint16_t>(8);
};

// A PIN, PUK or password: travels like a string, never printed.
struct Secret {
    std::string value;
};


// Whether an empty string prints "NULL" or nothing after its label.
enum class EmptyString { Null, Nothing };

namespace tlv {

template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class F>
constexpr uint16_t FixedWidth() {
    if constexpr (Integer<F>) return sizeof(F);
    if constexpr (std::is_same_v<F, Ipv4>) return 4;
    if constexpr (std::is_same_v<F, Ipv6>) return 16;
    return 0;
}

template <class F>
void WriteField(MsgBuf& b, const F& f) {
    if constexpr (Integer<F> && sizeof(F) == 1) {
        b.WriteByte(static_cast<uint8_t>(f));
    } else if constexpr (Integer<F> && sizeof(F) == 2) {
        b.WriteWord(static_cast<uint16_t>(f));
    } else if constexpr (Integer<F> && sizeof(F) == 4) {
        b.WriteDword(static_cast<uint32_t>(f));
    } else if constexpr (std::is_same_v<F, Ipv4>) {
        b.WriteDword(f.value);
    } else if constexpr (std::is_same_v<F, Ipv6>) {
        for (size_t i = 0; i < 8; ++i) b.WriteWord(i < f.groups.size() ? f.groups[i] : 0);
    } else if constexpr (std::is_same_v<F, std::string>) {
        b.CopyWrite(f.data(), static_cast<uint32_t>(f.size()));
    } else if constexpr (std::is_same_v<F, Secret>) {
        const uint32_t begin = b.GetIndex();
        b.CopyWrite(f.value.data(), static_cast<uint32_t>(f.value.size()));
        b.MarkSecret(begin);
    } else {
        static_assert(sizeof(F) == 0, "unsupported TLV field");
    }
}

// remaining: the TLV's bytes not taken by the fields before this one.
template <class F>
void ReadField(MsgBuf& b, F& f, uint16_t remaining) {
    if constexpr (Integer<F> && sizeof(F) == 1) {
        f = static_cast<F>(b.ReadByte());
    } else if constexpr (Integer<F> && sizeof(F) == 2) {
        f = static_cast<F>(b.ReadWord());
    } else if constexpr (Integer<F> && sizeof(F) == 4) {
        f = static_cast<F>(b.ReadDword());
    } else if constexpr (std::is_same_v<F, Ipv4>) {
        f.value = b.ReadDword();
    } else if constexpr (std::is_same_v<F, Ipv6>) {
        f.groups.assign(8, 0);
        for (auto& g : f.groups) g = b.ReadWord();
    } else if constexpr (std::is_same_v<F, std::string>) {
        f.assign(remaining, '\0');
        b.CopyRead(f.data(), remaining);
    } else if constexpr (std::is_same_v<F, Secret>) {
        ReadField(b, f.value, remaining);
    } else {
        static_assert(sizeof(F) == 0, "unsupported TLV field");
    }
}

template <class F>
void PrintField(std::ostream& os, Message& m, const F& f, EmptyString empty) {
    if constexpr (Integer<F>) {
        os << +f;
    } else if constexpr (std::is_same_v<F, Ipv4>) {
        m.PrintIPv4Address(f.value, os);
    } else if constexpr (std::is_same_v<F, Ipv6>) {
        m.PrintIPv6Address(f.groups, os);
        os << std::dec << std::setfill(' ');
    } else if constexpr (std::is_same_v<F, std::string>) {
        if (!f.empty()) {
            os << f;
        } else if (empty == EmptyString::Null) {
            os << "NULL";
        }
    } else if constexpr (std::is_same_v<F, Secret>) {
        os << SECRET_MASK;
    }
}

template <class T>
auto FieldsOf(const T& t) {
    return const_cast<T&>(t).Fields();
}

// Appends up to count entries of a counted list, each taken by readEntry, which
// tells whether all its reads fitted. The first read past the end of the
// buffer ends the list: its entry, with 0 for what was missing, is the last,
// so a count that promises more than the buffer holds costs one warning. The
// list is reserved from the count, bounded by the bytes left.
template <class List, class ReadEntry>
void ReadCountedList(MsgBuf& b, size_t count, size_t entryBytes, List& list, ReadEntry readEntry) {
    const size_t left = b.GetSize() - b.GetIndex();
    list.reserve(list.size() + std::min(count, left / entryBytes + 1));
    for (size_t i = 0; i < count; ++i) {
        typename List::value_type entry{};
        const bool fitted = readEntry(entry);
        list.push_back(std::move(entry));
        if (!fitted) break;
    }
}

}  // namespace tlv

// A TLV member may replace any of the three steps with its own Read, Write or
// Print (for counted lists, for instance).
template <class T>
concept CustomRead = requires(T t, MsgBuf& b) { t.Read(b); };
template <class T>
concept CustomWrite = requires(const T t, MsgBuf& b) { t.Write(b); };
template <class T>
concept CustomPrint = requires(const T t, std::ostream& os, Message& m, EmptyString e) { t.Print(os, m, e); };

// Reads the TLV whose type byte was just taken: type := its own, u16 length,
// then its fields with the buffer's bounded reads.
template <class T>
bool ReadTlv(MsgBuf& b, T& tlv) {
    tlv.type = T::TYPE;
    tlv.length = b.ReadWord();
    if constexpr (CustomRead<T>) {
        tlv.Read(b);
    } else {
        uint16_t used = 0;
        std::apply(
            [&](auto&... f) {
                ((tlv::ReadField(b, f, static_cast<uint16_t>(tlv.length > used ? tlv.length - used : 0)),
                  used = static_cast<uint16_t>(used + tlv::FixedWidth<std::remove_cvref_t<decltype(f)>>())),
                 ...);
            },
            tlv.Fields());
    }
    return true;
}

// Writes a present TLV: type, length, fields.
template <class T>
void WriteTlv(MsgBuf& b, const T& tlv) {
    if (!tlv.IsPresent()) return;
    b.WriteByte(tlv.type);
    b.WriteWord(tlv.length);
    if constexpr (CustomWrite<T>) {
        tlv.Write(b);
    } else {
        std::apply([&](const auto&... f) { (tlv::WriteField(b, f), ...); }, tlv::FieldsOf(tlv));
    }
}

// Prints a present TLV: its label line, then one line per field.
template <class T>
void PrintTlv(std::ostream& os, Message& m, const T& tlv, EmptyString empty) {
    if (!tlv.IsPresent()) return;
    os << T::LABELS[0] << std::endl;
    if constexpr (CustomPrint<T>) {
        tlv.Print(os, m, empty);
    } else {
        size_t i = 1;
        std::apply(
            [&](const auto&... f) {
                ((os << T::LABELS[i++], tlv::PrintField(os, m, f, empty), os << std::endl), ...);
            },
            tlv::FieldsOf(tlv));
    }
}

// The result TLV that every response carries first.
struct ResultCodeTlvType : Tlv<0x02> {
    uint16_t ResultCode = 0xFFFF;
    uint16_t ErrorCode = 0xFFFF;
    auto Fields() { return std::tie(ResultCode, ErrorCode); }
    static constexpr const char* LABELS[] = {"  ResultCodeTlv", "    ResultCode ", "    ErrorCode "};
};
