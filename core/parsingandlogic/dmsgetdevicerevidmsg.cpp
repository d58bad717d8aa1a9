// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsgetdevicerevidmsg.h"

using namespace catalogue;

using Req = DMSGetDeviceRevIdReq;
using Rsp = DMSGetDeviceRevIdRsp;

// The header parts come from KEY through the Key* helpers.
Req::DMSGetDeviceRevIdReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Packs no TLVs: none are passed after the message.
bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

Rsp::DMSGetDeviceRevIdRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // The static map is built on the first call; after that every response object reuses the same
    // readers.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::DeviceRevisionTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // Prints the result code, then the revision text, under a literal title.
    PrintTlvs(os, *this, "QMI_DMS_GET_DEVICE_REV_ID_RESP", EmptyString::Nothing, ResultCodeTlv, DeviceRevisionTlv);
}

namespace {
// Each type gets two MessageCreator objects, one for NAME and one for KEY.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
