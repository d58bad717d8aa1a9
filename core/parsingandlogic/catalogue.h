/* SPDX-License-Identifier: MIT */
// The conventions every catalogue message class follows, in one place: the
// attribute handlers of requests, the TLV and attribute maps, Pack, the preset
// first attribute, Print. A message file declares its TLV members and lists
// them in its maps, its Pack and its Print; these templates do the work.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/assertion.h"
#include "core/message.h"
#include "core/parsingandlogic/messagefactory.h"
#include "core/parsingandlogic/tlv.h"
#include "core/qmitypes.h"

constexpr uint8_t KeyServiceType(MessageKey key) { return static_cast<uint8_t>(key >> 24); }
constexpr uint8_t KeyControlFlags(MessageKey key) { return static_cast<uint8_t>(key >> 16); }
constexpr uint16_t KeyMessageId(MessageKey key) { return static_cast<uint16_t>(key); }

// What the catalogue's shared code needs of a message's build state.
class CatalogueAccess {
public:
    static uint16_t& Length(Message& m) { return m.m_length; }
    static MsgBuf& NewBuffer(Message& m, uint32_t size) { return m.NewMsgBuf(size); }
    static std::string_view Current(const Message& m) { return m.m_currentAttribute; }
    static std::string_view Previous(const Message& m) { return m.m_previousAttribute; }
    static AttributeName& Expected(Message& m) { return m.m_expectedAttribute; }

    // The handler accepted its attribute: it becomes the previous one, and
    // next (empty: any) must come after it.
    static void Accept(Message& m, const char* next = "") {
        m.m_previousAttribute = m.m_currentAttribute;
        m.m_expectedAttribute = next;
    }
    // The chain demands that required came just before; reports the order
    // warning when it did not.
    static bool Follows(Message& m, const char* required) {
        if (m.m_previousAttribute == required) return true;
        m.ReportAttributeOrderError(required);
        return false;
    }
    // Publishes a warning as the message classes do.
    static void Warn(const std::string& text) { Message::Warn(text); }
    // Refuses the attribute under build with a warning naming it and the reason.
    static bool Refuse(Message& m, std::string_view reason) {
        std::string text = "Warning: unable to build message:\nAttribute '";
        text.append(m.m_currentAttribute).append("' ").append(reason).append("\n\n");
        Message::Warn(text);
        return false;
    }
    // Adds bytes to the TLV area, refusing what would pass its 65535 bytes.
    static bool AddLength(Message& m, uint32_t bytes) {
        if (bytes > 0xFFFFu - m.m_length) return Refuse(m, "would make the message longer than 65535 bytes.");
        m.m_length = static_cast<uint16_t>(m.m_length + bytes);
        return true;
    }
    // Starts the build with a mandatory first attribute.
    static bool BuildWithPreset(Message& m, const char* first, std::string_view attributes) {
        m.m_expectedAttribute = first;
        return m.Message::Build(attributes);
    }
};

namespace catalogue {

// The integer syntax: optional white space and sign, then decimal, "0x"/"0X"
// hexadecimal or "0" octal digits; reading stops at the first character that
// does not fit. Gives the number's low 32 bits; false when no digit starts it.
bool ParseInteger(std::string_view text, uint32_t& value);

// Value conversions by field type, each refusing (with a warning) what its
// syntax does not accept.
bool ConvertValue(Message& m, std::string_view text, uint8_t& field);
bool ConvertValue(Message& m, std::string_view text, int8_t& field);
bool ConvertValue(Message& m, std::string_view text, uint16_t& field);
bool ConvertValue(Message& m, std::string_view text, int16_t& field);
bool ConvertValue(Message& m, std::string_view text, uint32_t& field);
bool ConvertValue(Message& m, std::string_view text, int32_t& field);
bool ConvertValue(Message& m, std::string_view text, Ipv4& field);
bool ConvertValue(Message& m, std::string_view text, Ipv6& field);
bool ConvertValue(Message& m, std::string_view text, std::string& field);
bool ConvertValue(Message& m, std::string_view text, Secret& field);

template <class F>
uint16_t ValueLength(const F& f) {
    if constexpr (std::is_same_v<F, std::string>) {
        return static_cast<uint16_t>(f.size());
    } else if constexpr (std::is_same_v<F, Secret>) {
        return static_cast<uint16_t>(f.value.size());
    } else {
        return tlv::FixedWidth<F>();
    }
}

// The handler of an attribute that fills a one-field TLV by itself: converts
// the value, marks the TLV present and counts it. An attribute given twice is
// refused, so every TLV holds one value and is counted once.
template <class C, class T>
AttributeHandler Attribute(T C::*member) {
    return [member](Message& m, std::string_view text) {
        T& tlv = static_cast<C&>(m).*member;
        if (tlv.IsPresent()) return CatalogueAccess::Refuse(m, "is given more than once.");
        // A refused value leaves the TLV absent; the build then fails.
        auto& field = std::get<0>(tlv.Fields());
        if (!ConvertValue(m, text, field)) return false;
        const uint16_t length = ValueLength(field);
        if (!CatalogueAccess::AddLength(m, uint32_t{length} + 3)) return false;
        tlv.length = length;
        tlv.type = T::TYPE;
        CatalogueAccess::Accept(m);
        return true;
    };
}

// The handler that calls a member operation of the class.
template <class C>
AttributeHandler Handler(bool (C::*operation)(std::string_view)) {
    return [operation](Message& m, std::string_view text) { return (static_cast<C&>(m).*operation)(text); };
}

template <class>
struct MemberOf;
template <class T, class C>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

// Reads the TLV member of the message class C (by default the class that
// declares the member) with the shared layout code.
template <auto Member, class C = typename MemberOf<decltype(Member)>::Class>
bool ReadMember(Message& m, MsgBuf& b) {
    return ReadTlv(b, static_cast<C&>(m).*Member, C::NAME);
}

// The TLV map entry of a member: its type and its reader.
template <auto Member, class C = typename MemberOf<decltype(Member)>::Class>
std::pair<uint8_t, TlvReader> Reader() {
    return {MemberOf<decltype(Member)>::Type::TYPE, &ReadMember<Member, C>};
}

// Fills a map once, one insert per entry in the order given; an insert that
// fails is a defect of the message file that calls (where).
AttributeMap MakeAttributeMap(std::span<const std::pair<const char*, AttributeHandler>> entries,
                              SourceLocation where = SourceLocation::current());
AttributeMap MakeAttributeMap(std::initializer_list<std::pair<const char*, AttributeHandler>> entries,
                              SourceLocation where = SourceLocation::current());
TlvMap MakeTlvMap(std::span<const std::pair<uint8_t, TlvReader>> entries,
                  SourceLocation where = SourceLocation::current());
TlvMap MakeTlvMap(std::initializer_list<std::pair<uint8_t, TlvReader>> entries,
                  SourceLocation where = SourceLocation::current());

// The message a Pack writes, with the place of the Pack that writes it.
struct PackedAt {
    PackedAt(Message& message, SourceLocation at = SourceLocation::current()) : m(message), where(at) {}
    Message& m;
    SourceLocation where;
};

// Packs the header and every present TLV in the order given.
template <class... T>
bool PackTlvs(PackedAt packed, const T&... tlvs) {
    Message& m = packed.m;
    const uint16_t length = m.GetLength();
    MsgBuf& buffer = CatalogueAccess::NewBuffer(m, uint32_t{length} + QMI_SDU_HEADER_BYTES);
    buffer.WriteByte(QMI_MSG_REQUEST);
    buffer.WriteWord(m.GetTransactionId());
    buffer.WriteWord(m.GetMessageId());
    buffer.WriteWord(length);
    (WriteTlv(buffer, tlvs), ...);
    AssertAt(length == buffer.GetIndex() - QMI_SDU_HEADER_BYTES,
             "m_length == m_pMsgBuf->GetIndex() - QMI_SDU_HEADER_BYTES", packed.where);
    return true;
}

// Prints the message: its name, then "{}" for a class without TLV members, or
// the present TLVs in braces; then an empty line.
template <class... T>
void PrintTlvs(std::ostream& os, Message& m, const char* name, EmptyString empty, const T&... tlvs) {
    os << name << std::endl;
    if constexpr (sizeof...(T) == 0) {
        os << "{}" << std::endl;
    } else {
        os << "{" << std::endl;
        (PrintTlv(os, m, tlvs, empty), ...);
        os << "}" << std::endl;
    }
    os << std::endl;
}

}  // namespace catalogue
