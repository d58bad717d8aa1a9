// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsgetdevicecapmsg.h"

#include "core/parsingandlogic/radioiflist.h"

#include <algorithm>

using namespace catalogue;

using Req = DMSGetDeviceCapReq;
using Rsp = DMSGetDeviceCapRsp;

// Each of the three header parts handed to Message is derived from KEY by its own Key* helper, so
// editing KEY moves all three together.
Req::DMSGetDeviceCapReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// PackTlvs receives no TLV members here, so the request adds no TLV payload of its own.
bool Req::Pack() { return PackTlvs(*this); }

// The request is printed with EmptyString::Null, while the response passes EmptyString::Nothing;
// PrintTlvs decides what that choice changes.
void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

bool Rsp::DeviceCapabilitiesTlvType::Read(tlv::Value& v) {
    // The five fixed fields are read in declared order; if any read fails, the function returns
    // false before the radio-interface list is touched.
    if (!v.Read(MaxTxChannelRate, MaxRxChannelRate, DataServiceCapability, SimCapability, RadioIfCount)) return false;
    // The count taken from the wire goes in and is replaced by what ReadRadioIfs returns; success
    // is reported whatever that step yields.
    RadioIfCount = ReadRadioIfs(v, RadioIfCount, RadioIfList);
    return true;
}

void Rsp::DeviceCapabilitiesTlvType::Print(std::ostream& os, Message&, EmptyString) const {
    os << LABELS[1] << MaxTxChannelRate << std::endl;
    os << LABELS[2] << MaxRxChannelRate << std::endl;
    os << LABELS[3] << +DataServiceCapability << std::endl;
    os << LABELS[4] << +SimCapability << std::endl;
    // Clamped so a count above the list size never indexes past the vector: a count of 3 with two
    // stored entries prints two RadioIf lines. Unary plus prints the uint8_t codes as numbers, not
    // characters.
    const size_t shown = std::min<size_t>(RadioIfCount, RadioIfList.size());
    for (size_t i = 0; i < shown; ++i) os << LABELS[5] << +RadioIfList[i] << std::endl;
}

Rsp::DMSGetDeviceCapRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // The map is built once, on the first call, and every response object shares it; only the
    // listed members can be filled by decoding.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::DeviceCapabilitiesTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_DMS_GET_DEVICE_CAP_RESP", EmptyString::Nothing, ResultCodeTlv, DeviceCapabilitiesTlv);
}

namespace {
// Each message type is handed to MessageCreator twice, once with NAME and once with KEY, during
// static initialization.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
