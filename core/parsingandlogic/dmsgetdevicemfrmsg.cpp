// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsgetdevicemfrmsg.h"

using namespace catalogue;

using Req = DMSGetDeviceMfrReq;
using Rsp = DMSGetDeviceMfrRsp;

// The service type, message id and control flags all come from KEY, so these stay consistent with
// the registered key.
Req::DMSGetDeviceMfrReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// No TLV members are passed, so only what PackTlvs writes for the bare message goes out.
bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

Rsp::DMSGetDeviceMfrRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Built on the first call and then shared; it holds the result code reader and the
    // manufacturer text reader.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::DeviceManufacturerTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // Prints the result code and then the manufacturer, in the order given, under a literal title.
    PrintTlvs(os, *this, "QMI_DMS_GET_DEVICE_MFR_RESP", EmptyString::Nothing, ResultCodeTlv, DeviceManufacturerTlv);
}

namespace {
// Registers nothing by itself beyond constructing MessageCreator with NAME and with KEY for each
// type.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
