/* SPDX-License-Identifier: MIT */
// The PIN TLV of the SIM PIN requests (set protection, verify, unblock, change):
// one mandatory TLV 0x01 that a fixed chain of attributes fills field by field,
// always beginning with "PinId". PINs and PUKs travel behind a u8 length byte
// and are printed masked.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>

#include "core/parsingandlogic/catalogue.h"

// A PIN or PUK inside the PIN TLV: a u8 length byte, then its characters.
struct CountedSecret : Secret {};

inline constexpr size_t COUNTED_SECRET_MAX = 0xFF;

namespace pinchain {

template <class F>
inline constexpr bool IsCountedSecret = std::is_same_v<F, CountedSecret>;

// The bytes a field adds to the TLV's value.
template <class F>
uint16_t WireLength(const F& f) {
    if constexpr (IsCountedSecret<F>) {
        return static_cast<uint16_t>(1 + f.value.size());
    } else {
        return tlv::FixedWidth<F>();
    }
}

template <class F>
void WriteField(MsgBuf& b, const F& f) {
    if constexpr (IsCountedSecret<F>) {
        b.WriteByte(static_cast<uint8_t>(f.value.size()));
        tlv::WriteField(b, static_cast<const Secret&>(f));
    } else {
        tlv::WriteField(b, f);
    }
}

template <class F>
void PrintField(std::ostream& os, Message& m, const F& f, EmptyString empty) {
    if constexpr (IsCountedSecret<F>) {
        tlv::PrintField(os, m, static_cast<const Secret&>(f), empty);
    } else {
        tlv::PrintField(os, m, f, empty);
    }
}

}  // namespace pinchain

// Base of a PIN TLV member: Self lists its fields (u8 integers and
// CountedSecrets) in wire order through Fields() and its labels in LABELS.
template <class Self>
struct PinChainTlv : Tlv<0x01> {
    void Write(MsgBuf& b) const {
        std::apply([&](const auto&... f) { (pinchain::WriteField(b, f), ...); }, tlv::FieldsOf(AsSelf()));
    }
    void Print(std::ostream& os, Message& m, EmptyString empty) const {
        size_t i = 1;
        std::apply(
            [&](const auto&... f) {
                ((os << Self::LABELS[i++], pinchain::PrintField(os, m, f, empty), os << std::endl), ...);
            },
            tlv::FieldsOf(AsSelf()));
    }

private:
    const Self& AsSelf() const { return static_cast<const Self&>(*this); }
};

namespace pinchain {

inline constexpr const char* FIRST = "PinId";

// The one Build of the four requests: the chain must begin with "PinId".
inline bool Build(Message& m, std::string_view attributes) {
    return CatalogueAccess::BuildWithPreset(m, FIRST, attributes);
}

// The handler of one link of the chain, filling field of the TLV member.
// required: the attribute that must come just before (null for "PinId", which
// the preset puts first); next: the attribute that must follow, empty for the
// last link, which counts the whole TLV into the message length.
//
// "PinId" given again after a complete chain is refused, so the TLV holds one
// set of values and is counted once; a PIN or PUK longer than its length byte
// can count is refused, never cut.
template <class C, class T, class F>
AttributeHandler Link(T C::*member, F T::*field, const char* required, const char* next) {
    return [member, field, required, next](Message& m, std::string_view text) {
        T& tlv = static_cast<C&>(m).*member;
        if (required == nullptr) {
            if (tlv.IsPresent()) return CatalogueAccess::Refuse(m, "is given more than once.");
        } else if (!CatalogueAccess::Follows(m, required)) {
            return false;
        }
        F value{};
        if constexpr (IsCountedSecret<F>) {
            if (text.size() > COUNTED_SECRET_MAX) return CatalogueAccess::Refuse(m, "is longer than 255 characters.");
            if (!catalogue::ConvertValue(m, text, static_cast<Secret&>(value))) return false;
        } else {
            if (!catalogue::ConvertValue(m, text, value)) return false;
        }
        const uint16_t length = static_cast<uint16_t>(tlv.length + WireLength(value));
        if (*next == '\0' && !CatalogueAccess::AddLength(m, uint32_t{length} + 3)) return false;
        tlv.*field = std::move(value);
        tlv.length = length;
        tlv.type = T::TYPE;
        CatalogueAccess::Accept(m, next);
        return true;
    };
}

}  // namespace pinchain
