// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsgetdevicemodelidmsg.h"

using namespace catalogue;

using Req = DMSGetDeviceModelIdReq;
using Rsp = DMSGetDeviceModelIdRsp;

// All three header values handed to Message are taken from KEY.
Req::DMSGetDeviceModelIdReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Nothing beyond the message itself is packed, since no TLV members are passed.
bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

Rsp::DMSGetDeviceModelIdRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Created once on first use and shared by all instances; it lists the result code and the
    // model text.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::DeviceModelTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // ResultCodeTlv is printed before DeviceModelTlv, following the argument order.
    PrintTlvs(os, *this, "QMI_DMS_GET_DEVICE_MODEL_ID_RESP", EmptyString::Nothing, ResultCodeTlv, DeviceModelTlv);
}

namespace {
// NAME and KEY are each handed to their own MessageCreator, for both types.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
