// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsprofileparams.h"

namespace wdsprofile {

bool ReadIpv6Groups(tlv::Value& v, Ipv6& address) {
    if (v.EndsEarly()) return false;
    // One zeroed group per whole byte pair left: 16 bytes give 8 groups, and 17 give 8 plus a
    // dropped byte.
    address.groups.assign(v.Left() / 2, 0);
    for (uint16_t& group : address.groups) v.Read(group);
    uint8_t odd = 0;
    v.Read(odd);
    return true;
}

}  // namespace wdsprofile
