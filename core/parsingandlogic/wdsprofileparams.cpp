#include "core/parsingandlogic/wdsprofileparams.h"

namespace wdsprofile {

void ReadIpv6Groups(MsgBuf& b, uint16_t length, Ipv6& address) {
    std::vector<uint8_t> bytes(length);
    b.CopyRead(bytes.data(), length);
    address.groups.assign(length / 2, 0);
    for (size_t i = 0; i < address.groups.size(); ++i)
        address.groups[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

}  // namespace wdsprofile
