// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/nasgetservingsystemmsg.h"

#include "core/parsingandlogic/radioiflist.h"

using namespace catalogue;

using Req = NASGetServingSystemReq;
using Rsp = NASGetServingSystemRsp;
using Ind = NASServingSystemInd;

Req::NASGetServingSystemReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

bool Rsp::ServingSystemTlvType::Read(tlv::Value& v) {
    // All five leading bytes must read, or the TLV fails. NumRadioIfs then takes whatever
    // ReadRadioIfs returns, and the TLV succeeds regardless of that value.
    if (!v.Read(RegistrationState, CsAttachState, PsAttachState, RegisteredNetwork, NumRadioIfs)) return false;
    NumRadioIfs = ReadRadioIfs(v, NumRadioIfs, RadioIfs);
    return true;
}

void Rsp::ServingSystemTlvType::Print(std::ostream& os, Message&, EmptyString) const {
    // Unary + promotes each uint8_t to int so it prints as a number: a state of 1 prints as 1, not
    // as control character 1. A field left at 0xFF prints as 255.
    os << LABELS[1] << +RegistrationState << std::endl;
    os << LABELS[2] << +CsAttachState << std::endl;
    os << LABELS[3] << +PsAttachState << std::endl;
    os << LABELS[4] << +RegisteredNetwork << std::endl;
    os << LABELS[5] << +NumRadioIfs << std::endl;
    // One line per radio interface, each under the same RadioIf label.
    for (uint8_t radioIf : RadioIfs) os << LABELS[6] << +radioIf << std::endl;
}

bool Rsp::DataServiceCapTlvType::Read(tlv::Value& v) {
    if (!v.Read(NumDataServiceCaps)) return false;
    // The count is replaced by ReadByteList's return, narrowed back to uint8_t. Only a missing
    // count byte makes this Read fail.
    NumDataServiceCaps = static_cast<uint8_t>(tlv::ReadByteList(v, NumDataServiceCaps, DataServiceCaps));
    return true;
}

void Rsp::DataServiceCapTlvType::Print(std::ostream& os, Message&, EmptyString) const {
    os << LABELS[1] << +NumDataServiceCaps << std::endl;
    for (uint8_t cap : DataServiceCaps) os << LABELS[2] << +cap << std::endl;
}

bool Rsp::CurrentPlmnTlvType::Read(tlv::Value& v) {
    // Short-circuits: the description is read only after both codes and its length byte have been
    // read, and that length byte is passed to ReadString.
    return v.Read(MobileCountryCode, MobileNetworkCode, NetworkDescLength) &&
           v.ReadString(NetworkDesc, NetworkDescLength);
}

void Rsp::CurrentPlmnTlvType::Print(std::ostream& os, Message&, EmptyString) const {
    // uint16_t fields print as numbers without +. NetworkDescLength is read but never printed.
    os << LABELS[1] << MobileCountryCode << std::endl;
    os << LABELS[2] << MobileNetworkCode << std::endl;
    os << LABELS[3] << NetworkDesc << std::endl;
}

Rsp::NASGetServingSystemRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Adds ResultCodeTlv to the four TLVs that the indication shares with this response.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::ServingSystemTlv>(),
        Reader<&Rsp::RoamingIndicatorTlv>(),
        Reader<&Rsp::DataServiceCapTlv>(),
        Reader<&Rsp::CurrentPlmnTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_NAS_GET_SERVING_SYSTEM_RESP", EmptyString::Nothing, ResultCodeTlv, ServingSystemTlv,
              RoamingIndicatorTlv, DataServiceCapTlv, CurrentPlmnTlv);
}

Ind::NASServingSystemInd() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Ind::GetTlvMap() {
    // No ResultCodeTlv entry, because the indication carries only the four shared TLVs.
    static const TlvMap map = MakeTlvMap({
        Reader<&Ind::ServingSystemTlv>(),
        Reader<&Ind::RoamingIndicatorTlv>(),
        Reader<&Ind::DataServiceCapTlv>(),
        Reader<&Ind::CurrentPlmnTlv>(),
    });
    return map;
}

void Ind::Print(std::ostream& os) {
    // The printed title drops the GET_ that NAME contains.
    PrintTlvs(os, *this, "QMI_NAS_SERVING_SYSTEM_IND", EmptyString::Nothing, ServingSystemTlv, RoamingIndicatorTlv,
              DataServiceCapTlv, CurrentPlmnTlv);
}

namespace {
// Six creators: the request, the response and the indication, each registered by NAME and by KEY.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
MessageCreator<Ind> s_indByName(Ind::NAME);
MessageCreator<Ind> s_indByKey(Ind::KEY);
}  // namespace
