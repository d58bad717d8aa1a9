/* SPDX-License-Identifier: MIT */
// Checked downcasts of counted pointers: the dispatcher turns notices into
// MsgNotice and DeviceNotice, the handlers turn messages into their classes.
#pragma once

#include <type_traits>

#include "core/rcobject.h"

// Takes over the reference passed in and releases it; returns the object as
// Derived, or null when it is not one. The caller takes its own reference to
// the result (the object lives on while the caller holds another one).
template <class Derived, class Base>
Derived* TRCPointerCast(TRCPointer<Base> pointer) {
    static_assert(std::is_base_of_v<Base, Derived>, "a downcast goes from a base to a class derived from it");
    Derived* result = dynamic_cast<Derived*>(pointer.Get());
    pointer.Reset();
    return result;
}
