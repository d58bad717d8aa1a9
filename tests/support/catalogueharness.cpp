// SPDX-License-Identifier: MIT
#include "tests/support/catalogueharness.h"

// Joins the parts end to end in the order given; no parts yields empty bytes.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
