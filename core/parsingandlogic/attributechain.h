/* SPDX-License-Identifier: MIT */
// A TLV of fixed-width fields given by a chain of attributes, each directly
// after the one before it: the first attribute marks the TLV present, counts
// it whole and names the attribute that must follow; each later attribute
// demands its predecessor and fills its own field.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/parsingandlogic/catalogue.h"

namespace catalogue {

template <class T, size_t... I>
constexpr uint16_t FixedLengthOf(std::index_sequence<I...>) {
    using Fields = decltype(std::declval<T&>().Fields());
    static_assert(((tlv::FixedWidth<std::remove_cvref_t<std::tuple_element_t<I, Fields>>>() > 0) && ...),
                  "a chained TLV holds fixed-width fields only");
    return static_cast<uint16_t>((0 + ... + tlv::FixedWidth<std::remove_cvref_t<std::tuple_element_t<I, Fields>>>()));
}

// The value length of a TLV member whose fields all have a fixed width.
template <class T>
constexpr uint16_t FixedLength() {
    using Fields = decltype(std::declval<T&>().Fields());
    return FixedLengthOf<T>(std::make_index_sequence<std::tuple_size_v<Fields>>());
}

// The first attribute of the chain: fills the first field. The chain starts
// once per text; a second start is refused.
template <class C, class T>
AttributeHandler ChainStart(T C::*member, const char* next) {
    return [member, next](Message& m, std::string_view text) {
        T& tlv = static_cast<C&>(m).*member;
        if (tlv.IsPresent()) return CatalogueAccess::Refuse(m, "is given more than once.");
        auto& field = std::get<0>(tlv.Fields());
        std::remove_reference_t<decltype(field)> value{};
        if (!ConvertValue(m, text, value)) return false;
        constexpr uint16_t length = FixedLength<T>();
        if (!CatalogueAccess::AddLength(m, uint32_t{length} + 3)) return false;
        field = value;
        tlv.length = length;
        tlv.type = T::TYPE;
        CatalogueAccess::Accept(m, next);
        return true;
    };
}

// A later attribute of the chain: fills field I when previous came directly
// before it; next, if any, must follow.
template <size_t I, class C, class T>
AttributeHandler ChainLink(T C::*member, const char* previous, const char* next = "") {
    return [member, previous, next](Message& m, std::string_view text) {
        if (!CatalogueAccess::Follows(m, previous)) return false;
        auto& field = std::get<I>((static_cast<C&>(m).*member).Fields());
        if (!ConvertValue(m, text, field)) return false;
        CatalogueAccess::Accept(m, next);
        return true;
    };
}

}  // namespace catalogue
