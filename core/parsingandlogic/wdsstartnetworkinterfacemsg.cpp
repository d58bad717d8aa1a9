// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsstartnetworkinterfacemsg.h"

using namespace catalogue;

using Req = WDSStartNetworkInterfaceReq;
using Rsp = WDSStartNetworkInterfaceRsp;

// As in the other messages, service type, message id and control flags are all taken from KEY.
Req::WDSStartNetworkInterfaceReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const AttributeMap& Req::GetAttributeMap() {
    // Thirteen names, each set through a single TLV member; several names are shorter than their
    // member, so ProfileId3gpp sets ConfiguredProfileId3gppTlv and PrimaryDnsPref sets
    // PrimaryDnsIpv4AddrPrefTlv.
    static const AttributeMap map = MakeAttributeMap({
        {"TechPref", Attribute(&Req::TechPrefTlv)},
        {"ProfileId3gpp", Attribute(&Req::ConfiguredProfileId3gppTlv)},
        {"ProfileId3gpp2", Attribute(&Req::ConfiguredProfileId3gpp2Tlv)},
        {"PrimaryDnsPref", Attribute(&Req::PrimaryDnsIpv4AddrPrefTlv)},
        {"SecondaryDnsPref", Attribute(&Req::SecondaryDnsIpv4AddrPrefTlv)},
        {"PrimaryNbnsPref", Attribute(&Req::PrimaryNbnsAddrPrefTlv)},
        {"SecondaryNbnsPref", Attribute(&Req::SecondaryNbnsAddrPrefTlv)},
        {"ApnName", Attribute(&Req::ApnNameTlv)},
        {"Ipv4AddrPref", Attribute(&Req::Ipv4AddrPrefTlv)},
        {"AuthPref", Attribute(&Req::AuthPrefTlv)},
        {"Username", Attribute(&Req::UsernameTlv)},
        {"Password", Attribute(&Req::PasswordTlv)},
        {"IpFamilyPref", Attribute(&Req::IpFamilyPrefTlv)},
    });
    return map;
}

bool Req::Pack() {
    // Packs all thirteen TLVs in the order the attribute map lists them, and Print uses the same
    // order.
    return PackTlvs(*this, TechPrefTlv, ConfiguredProfileId3gppTlv, ConfiguredProfileId3gpp2Tlv,
                    PrimaryDnsIpv4AddrPrefTlv, SecondaryDnsIpv4AddrPrefTlv, PrimaryNbnsAddrPrefTlv,
                    SecondaryNbnsAddrPrefTlv, ApnNameTlv, Ipv4AddrPrefTlv, AuthPrefTlv, UsernameTlv, PasswordTlv,
                    IpFamilyPrefTlv);
}

void Req::Print(std::ostream& os) {
    // Requests print with EmptyString::Null, as the other request classes do.
    PrintTlvs(os, *this, NAME, EmptyString::Null, TechPrefTlv, ConfiguredProfileId3gppTlv, ConfiguredProfileId3gpp2Tlv,
              PrimaryDnsIpv4AddrPrefTlv, SecondaryDnsIpv4AddrPrefTlv, PrimaryNbnsAddrPrefTlv, SecondaryNbnsAddrPrefTlv,
              ApnNameTlv, Ipv4AddrPrefTlv, AuthPrefTlv, UsernameTlv, PasswordTlv, IpFamilyPrefTlv);
}

Rsp::WDSStartNetworkInterfaceRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Three readers: the result code, the packet data handle and the call end reason. No other
    // response TLV is mapped.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::PacketDataHandleTlv>(),
        Reader<&Rsp::CallEndReasonTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // The printed label ends in RESP, while NAME ends in RSP.
    PrintTlvs(os, *this, "QMI_WDS_START_NETWORK_INTERFACE_RESP", EmptyString::Nothing, ResultCodeTlv,
              PacketDataHandleTlv, CallEndReasonTlv);
}

namespace {
// The request and the response each get one creator built from NAME and one from KEY, both
// constructed during static initialization.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
