/* SPDX-License-Identifier: MIT */
// TLV members of the catalogue's message classes and the one implementation of
// reading, writing and printing their fixed layouts.
//
// A TLV member is a struct derived from Tlv<type> that lists its value fields in
// wire order through Fields() and its print labels in LABELS (the TLV's label,
// then one per field). Fields are integers (written by their width,
// little-endian), Ipv4 and Ipv6 addresses, strings (the TLV's remaining bytes,
// last field only) and Secret strings (printed masked).
//
// A received TLV whose value, as far as the SDU holds it, is too short for its
// fields counts as not given: its member keeps the values it has before any
// TLV is read. A counted list keeps the entries read whole, and its count
// says how many. Each damaged TLV costs one warning. A TLV that arrives again
// replaces the earlier one whole.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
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

template <class Fields, size_t I>
constexpr uint16_t WidthOf() {
    return FixedWidth<std::remove_cvref_t<std::tuple_element_t<I, Fields>>>();
}
template <class Fields, size_t... I>
constexpr uint16_t FieldBytesOf(std::index_sequence<I...>) {
    return static_cast<uint16_t>((0 + ... + WidthOf<Fields, I>()));
}
template <class Fields, size_t... I>
constexpr bool FillsTlvOf(std::index_sequence<I...>) {
    return ((WidthOf<Fields, I>() == 0) || ...);
}
template <class T>
using FieldsOfType = decltype(std::declval<T&>().Fields());

// The sum of the fixed widths of a TLV member's fields (a string adds none).
template <class T>
constexpr uint16_t FieldBytes() {
    return FieldBytesOf<FieldsOfType<T>>(std::make_index_sequence<std::tuple_size_v<FieldsOfType<T>>>());
}

// Whether a TLV member's last field takes the rest of the value (a string).
template <class T>
constexpr bool FillsTlv() {
    return FillsTlvOf<FieldsOfType<T>>(std::make_index_sequence<std::tuple_size_v<FieldsOfType<T>>>());
}

// The value bytes of one received TLV, as far as the SDU holds them, for a
// member with its own Read: little-endian reads that tell whether they fitted
// and never pass the value's end (one that does not fit reads nothing).
class Value {
public:
    // endsEarly: the SDU ended before the TLV's length did.
    Value(const uint8_t* data, uint16_t size, bool endsEarly = false)
        : m_data(data), m_size(size), m_endsEarly(endsEarly) {}

    uint16_t Used() const { return m_used; }
    uint16_t Left() const { return static_cast<uint16_t>(m_size - m_used); }
    // Whether the SDU ended inside the value: a field filling the TLV cannot be whole.
    bool EndsEarly() const { return m_endsEarly; }

    template <Integer I>
    bool Read(I& value) {
        if (Left() < sizeof(I)) return false;
        uint32_t bits = 0;
        for (size_t k = 0; k < sizeof(I); ++k) bits |= uint32_t{m_data[m_used + k]} << (8 * k);
        value = static_cast<I>(static_cast<std::make_unsigned_t<I>>(bits));
        m_used = static_cast<uint16_t>(m_used + sizeof(I));
        return true;
    }
    // Several integers in wire order; false at the first that does not fit.
    template <Integer... I>
    bool Read(I&... values) {
        return (Read(values) && ...);
    }
    // n bytes into destination.
    bool Copy(void* destination, size_t n) {
        if (Left() < n) return false;
        if (n) std::memcpy(destination, m_data + m_used, n);
        m_used = static_cast<uint16_t>(m_used + n);
        return true;
    }
    // A string of n bytes (a length the TLV gave before it).
    bool ReadString(std::string& s, size_t n) {
        if (Left() < n) return false;
        s.assign(reinterpret_cast<const char*>(m_data + m_used), n);
        m_used = static_cast<uint16_t>(m_used + n);
        return true;
    }

    // A counted list that ended before its count: the entries the count gave
    // and those read whole.
    void MarkListCut(size_t promised, size_t kept) {
        m_promised = promised;
        m_kept = kept;
        m_listCut = true;
    }
    bool IsListCut() const { return m_listCut; }
    size_t Promised() const { return m_promised; }
    size_t Kept() const { return m_kept; }

private:
    const uint8_t* m_data;
    uint16_t m_size;
    bool m_endsEarly;
    uint16_t m_used = 0;
    bool m_listCut = false;
    size_t m_promised = 0;
    size_t m_kept = 0;
};

// Reads up to count entries of a counted list into the empty list, each taken
// by readEntry, which tells whether the entry was read whole. The list holds
// only whole entries: the first that is not ends it and marks the value's
// list cut. Returns the number of entries read, which the member keeps as its
// count. The list is reserved from the count, bounded by the bytes left.
template <class List, class ReadEntry>
size_t ReadCountedList(Value& v, size_t count, size_t entryBytes, List& list, ReadEntry readEntry) {
    list.reserve(std::min<size_t>(count, v.Left() / entryBytes));
    for (size_t i = 0; i < count; ++i) {
        typename List::value_type entry{};
        if (!readEntry(entry)) {
            v.MarkListCut(count, i);
            break;
        }
        list.push_back(std::move(entry));
    }
    return list.size();
}

// A counted list of one-byte entries into the empty list, taken in one copy:
// as many as the value holds, up to count. Returns the number read.
template <class List>
size_t ReadByteList(Value& v, size_t count, List& list) {
    const size_t n = std::min<size_t>(count, v.Left());
    list.assign(n, 0);
    v.Copy(list.data(), n);
    if (n < count) v.MarkListCut(count, n);
    return n;
}

// How a received TLV was cut short; first and second, the numbers its
// warning gives.
enum class Cut {
    None,
    Length,  // the SDU ends inside the TLV's length: not given
    Fields,  // the length (first) is too short for the fields: not given
    Value,   // the SDU ends after second of the length's (first) bytes, inside the fields: not given
    Tail,    // the same, after the fields: read
    List,    // the list holds second whole entries of the first its count gives: read, count second
};

// Publishes the warning that a TLV of the message named was cut short, one
// whole text for each case (written in catalogue.cpp alone).
void ReportCutShort(const char* message, uint8_t type, Cut cut, size_t first = 0, size_t second = 0);

}  // namespace tlv

// A TLV member may replace any of the three steps with its own Read, Write or
// Print (for counted lists, for instance). Its Read takes the TLV's value and
// returns false when the value is too short for its fields.
template <class T>
concept CustomRead = requires(T t, tlv::Value& v) {
    { t.Read(v) } -> std::same_as<bool>;
};
template <class T>
concept CustomWrite = requires(const T t, MsgBuf& b) {
    t.Write(b);
};
template <class T>
concept CustomPrint = requires(const T t, std::ostream& os, Message& m, EmptyString e) {
    t.Print(os, m, e);
};

// Reads the TLV of the message named whose type byte was just taken: the u16
// length, then its fields from the value, the bytes the SDU holds of it up to
// its length. A field that does not fit (a string or address filling the TLV
// fits only when the whole length is there) makes the TLV not given: the
// member stays as before any TLV was read. A counted list ends at its first
// entry that does not fit. A damaged TLV costs one warning and leaves the
// index after what the SDU holds of it; a whole one leaves the index after
// its fields (bytes beyond them are read as the next TLV).
template <class T>
bool ReadTlv(MsgBuf& b, T& tlv, const char* message) {
    if (tlv.IsPresent()) tlv = T{};
    const uint32_t left = b.GetSize() - b.GetIndex();
    if (left < 2) {
        b.SetIndex(b.GetSize());
        tlv::ReportCutShort(message, T::TYPE, tlv::Cut::Length);
        return true;
    }
    const uint16_t length = b.ReadWord();
    const uint32_t begin = b.GetIndex();
    const uint16_t held = length <= left - 2 ? length : static_cast<uint16_t>(left - 2);
    bool fits = true;
    tlv::Cut damage = held < length ? tlv::Cut::Tail : tlv::Cut::None;
    size_t promised = 0, kept = 0;
    if constexpr (CustomRead<T>) {
        tlv::Value value(b.GetData() + begin, held, held < length);
        fits = tlv.Read(value);
        if (fits && value.IsListCut()) {
            damage = tlv::Cut::List;
            promised = value.Promised();
            kept = value.Kept();
        }
        if (damage == tlv::Cut::None) b.SetIndex(begin + value.Used());
    } else {
        fits = held >= tlv::FieldBytes<T>() && (held == length || !tlv::FillsTlv<T>());
        if (fits) {
            uint16_t used = 0;
            std::apply(
                [&](auto&... f) {
                    ((tlv::ReadField(b, f, static_cast<uint16_t>(length - used)),
                      used = static_cast<uint16_t>(used + tlv::FixedWidth<std::remove_cvref_t<decltype(f)>>())),
                     ...);
                },
                tlv.Fields());
        }
    }
    if (!fits) {
        tlv = T{};
        b.SetIndex(begin + held);
        tlv::ReportCutShort(message, T::TYPE, held < length ? tlv::Cut::Value : tlv::Cut::Fields, length, held);
        return true;
    }
    tlv.type = T::TYPE;
    tlv.length = length;
    if (damage == tlv::Cut::List) {
        b.SetIndex(begin + held);
        tlv::ReportCutShort(message, T::TYPE, damage, promised, kept);
    } else if (damage == tlv::Cut::Tail) {
        b.SetIndex(begin + held);
        tlv::ReportCutShort(message, T::TYPE, damage, length, held);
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
            [&](const auto&... f) { ((os << T::LABELS[i++], tlv::PrintField(os, m, f, empty), os << std::endl), ...); },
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
