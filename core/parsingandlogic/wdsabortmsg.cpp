// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsabortmsg.h"

using namespace catalogue;

// Service type, message id and control flags are all taken from the one KEY constant, so changing
// KEY changes all three.
WDSAbortReq::WDSAbortReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

bool WDSAbortReq::Build(std::string_view attributes) {
    // The preset handed to BuildWithPreset is "TxId", the only entry of the attribute map below.
    return CatalogueAccess::BuildWithPreset(*this, "TxId", attributes);
}

const AttributeMap& WDSAbortReq::GetAttributeMap() {
    // Built once, on the first call, as a function-local static; later calls return the same map.
    static const AttributeMap map = MakeAttributeMap({
        {"TxId", Attribute(&WDSAbortReq::TxIdTlv)},
    });
    return map;
}

bool WDSAbortReq::Pack() { return PackTlvs(*this, TxIdTlv); }

void WDSAbortReq::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null, TxIdTlv); }

WDSAbortRsp::WDSAbortRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& WDSAbortRsp::GetTlvMap() {
    static const TlvMap map = MakeTlvMap({
        Reader<&WDSAbortRsp::ResultCodeTlv>(),
    });
    return map;
}

void WDSAbortRsp::Print(std::ostream& os) {
    // The printed title ends in _RESP, while NAME ends in _RSP.
    PrintTlvs(os, *this, "QMI_WDS_ABORT_RESP", EmptyString::Nothing, ResultCodeTlv);
}

namespace {
// Each message type is registered twice, under its name and under its key, by these objects'
// constructors during static initialization.
MessageCreator<WDSAbortReq> s_reqByName(WDSAbortReq::NAME);
MessageCreator<WDSAbortReq> s_reqByKey(WDSAbortReq::KEY);
MessageCreator<WDSAbortRsp> s_rspByName(WDSAbortRsp::NAME);
MessageCreator<WDSAbortRsp> s_rspByKey(WDSAbortRsp::KEY);
}  // namespace
