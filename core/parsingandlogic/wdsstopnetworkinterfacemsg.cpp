// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsstopnetworkinterfacemsg.h"

using namespace catalogue;

// Splits KEY into the parts MakeMessageKey combined; for 0x01000021 these are service type 1,
// message id 0x21 and control flags 0.
WDSStopNetworkInterfaceReq::WDSStopNetworkInterfaceReq()
    : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

bool WDSStopNetworkInterfaceReq::Build(std::string_view attributes) {
    return CatalogueAccess::BuildWithPreset(*this, "PktDataHandle", attributes);
}

const AttributeMap& WDSStopNetworkInterfaceReq::GetAttributeMap() {
    // A function-local static, built once on the first call and shared by every instance;
    // PktDataHandle is its only attribute name.
    static const AttributeMap map = MakeAttributeMap({
        {"PktDataHandle", Attribute(&WDSStopNetworkInterfaceReq::PacketDataHandleTlv)},
    });
    return map;
}

bool WDSStopNetworkInterfaceReq::Pack() { return PackTlvs(*this, PacketDataHandleTlv); }

void WDSStopNetworkInterfaceReq::Print(std::ostream& os) {
    PrintTlvs(os, *this, NAME, EmptyString::Null, PacketDataHandleTlv);
}

WDSStopNetworkInterfaceRsp::WDSStopNetworkInterfaceRsp()
    : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& WDSStopNetworkInterfaceRsp::GetTlvMap() {
    // Built once, like the attribute map; the result code TLV is the only one this response reads.
    static const TlvMap map = MakeTlvMap({
        Reader<&WDSStopNetworkInterfaceRsp::ResultCodeTlv>(),
    });
    return map;
}

void WDSStopNetworkInterfaceRsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_WDS_STOP_NETWORK_INTERFACE_RESP", EmptyString::Nothing, ResultCodeTlv);
}

namespace {
// Each class is registered twice in this unit, under its NAME text and under its KEY, as these
// objects are constructed during static initialization.
MessageCreator<WDSStopNetworkInterfaceReq> s_reqByName(WDSStopNetworkInterfaceReq::NAME);
MessageCreator<WDSStopNetworkInterfaceReq> s_reqByKey(WDSStopNetworkInterfaceReq::KEY);
MessageCreator<WDSStopNetworkInterfaceRsp> s_rspByName(WDSStopNetworkInterfaceRsp::NAME);
MessageCreator<WDSStopNetworkInterfaceRsp> s_rspByKey(WDSStopNetworkInterfaceRsp::KEY);
}  // namespace
