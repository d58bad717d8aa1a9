// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsgetdeviceserialnumbersmsg.h"

using namespace catalogue;

using Req = DMSGetDeviceSerialNumbersReq;
using Rsp = DMSGetDeviceSerialNumbersRsp;

// Service type, message id and control flags are all derived from KEY.
Req::DMSGetDeviceSerialNumbersReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// The request packs no TLV members.
bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

Rsp::DMSGetDeviceSerialNumbersRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Four readers: the result code and the three serial-number TLVs. Each has its own type, so
    // they are told apart by type rather than by position.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::EsnTlv>(),
        Reader<&Rsp::ImeiTlv>(),
        Reader<&Rsp::MeidTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // Output follows the argument order: result code, ESN, IMEI, then MEID.
    PrintTlvs(os, *this, "QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_RESP", EmptyString::Nothing, ResultCodeTlv, EsnTlv, ImeiTlv,
              MeidTlv);
}

namespace {
// Both types are handed to MessageCreator by NAME and again by KEY.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
