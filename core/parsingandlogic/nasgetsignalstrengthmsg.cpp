// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/nasgetsignalstrengthmsg.h"

using namespace catalogue;

using Req = NASGetSignalStrengthReq;
using Rsp = NASGetSignalStrengthRsp;

Req::NASGetSignalStrengthReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

// Takes the u16 count first; if even that does not fit, returns false and the TLV counts as not
// given. Otherwise it returns true even when the list is cut short, so the TLV stays given with
// fewer entries.
bool Rsp::SignalStrengthListTlvType::Read(tlv::Value& v) {
    if (!v.Read(NumSignalStrengthListEntries)) return false;
    // The count is replaced by the number of entries read whole. For example, count 3 with 5 value
    // bytes left: two 2-byte entries are read, the third lacks its RadioIf and is dropped, so the
    // count becomes 2 and the value is marked cut.
    NumSignalStrengthListEntries =
        static_cast<uint16_t>(tlv::ReadCountedList(v, NumSignalStrengthListEntries, 2, SignalStrengthList,
                                                   [&](Entry& e) { return v.Read(e.SignalStrength, e.RadioIf); }));
    return true;
}

void Rsp::SignalStrengthListTlvType::Print(std::ostream& os, Message&, EmptyString) const {
    // The TLV's own label line comes from PrintTlv; the unary plus makes the one-byte fields print
    // as numbers rather than characters.
    os << LABELS[1] << NumSignalStrengthListEntries << std::endl;
    for (const Entry& e : SignalStrengthList) {
        os << LABELS[2] << +e.SignalStrength << std::endl;
        os << LABELS[3] << +e.RadioIf << std::endl;
    }
}

Rsp::NASGetSignalStrengthRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Built once on first use and shared by every response object.
const TlvMap& Rsp::GetTlvMap() {
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::SignalStrengthTlv>(),
        Reader<&Rsp::SignalStrengthListTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_NAS_GET_SIGNAL_STRENGTH_RESP", EmptyString::Nothing, ResultCodeTlv, SignalStrengthTlv,
              SignalStrengthListTlv);
}

namespace {
// Registers both classes by name and by key during static initialisation.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
