#include "core/parsingandlogic/wdsprofileparams.h"

namespace wdsprofile {

void ReadIpv6Groups(MsgBuf& b, uint16_t length, Ipv6& address) {
    std::vector<uint8_t> bytes(length);
    b.CopyRead(bytes.data(), length);
    address.groups.assign(length / 2, 0);
    for (size_t i = 0; i < address.groups.size(); ++i)
        address.groups[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

AttributeMap MakeAttributeMap(const AttributeEntries& entries) {
    AttributeMap map;
    for (const auto& [name, handler] : entries) {
        const bool bSuccess = map.emplace(name, handler).second;
        ZELV_ASSERT(bSuccess);
    }
    return map;
}

TlvMap MakeTlvMap(const ReaderEntries& entries) {
    TlvMap map;
    for (const auto& [type, reader] : entries) {
        const bool bSuccess = map.emplace(type, reader).second;
        ZELV_ASSERT(bSuccess);
    }
    return map;
}

}  // namespace wdsprofile
