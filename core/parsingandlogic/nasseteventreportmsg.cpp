// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/nasseteventreportmsg.h"

using namespace catalogue;

using Req = NASSetEventReportReq;
using Rsp = NASSetEventReportRsp;
using Ind = NASEventReportInd;

namespace {
const char* const REPORT = "ReportSigStrength";
const char* const THRESHOLD = "SignalStrengthThreshold";
constexpr size_t MAX_THRESHOLDS = 255;  // the count is one byte
}  // namespace

// Writes the value only; the flag and count take 2 bytes and each threshold takes 1, matching the
// length the setters build up.
void Req::SignalStrengthIndicatorTlvType::Write(MsgBuf& b) const {
    b.WriteByte(ReportSignalStrength);
    b.WriteByte(NumThresholds);
    for (int8_t t : Thresholds) b.WriteByte(static_cast<uint8_t>(t));
}

// The count is not printed: one threshold line per entry stands for it.
void Req::SignalStrengthIndicatorTlvType::Print(std::ostream& os, Message&, EmptyString) const {
    os << LABELS[1] << +ReportSignalStrength << std::endl;
    for (int8_t t : Thresholds) os << LABELS[2] << +t << std::endl;
}

Req::NASSetEventReportReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const AttributeMap& Req::GetAttributeMap() {
    static const AttributeMap map = MakeAttributeMap({
        {REPORT, Handler(&Req::SetReportSigStrength)},
        {THRESHOLD, Handler(&Req::SetSignalStrengthThreshold)},
    });
    return map;
}

// Opens the TLV and reserves 5 message bytes: 1 type, 2 length, 1 flag and 1 count. A second
// "ReportSigStrength" is refused, so the TLV is counted only once.
bool Req::SetReportSigStrength(std::string_view value) {
    SignalStrengthIndicatorTlvType& tlv = SignalStrengthIndicatorTlv;
    if (tlv.IsPresent()) return CatalogueAccess::Refuse(*this, "is given more than once.");
    uint8_t flag = 0;
    if (!ConvertValue(*this, value, flag)) return false;
    if (!CatalogueAccess::AddLength(*this, 5)) return false;  // type, length, flag, count
    tlv.type = tlv.TYPE;
    tlv.length = 2;
    tlv.ReportSignalStrength = flag;
    // Names "SignalStrengthThreshold" as the attribute that must come next.
    CatalogueAccess::Accept(*this, THRESHOLD);
    return true;
}

// Each threshold adds 1 byte both to the message and to the TLV length. For example, a flag with
// two thresholds gives a TLV length of 4 and 7 message bytes in total.
bool Req::SetSignalStrengthThreshold(std::string_view value) {
    SignalStrengthIndicatorTlvType& tlv = SignalStrengthIndicatorTlv;
    // A threshold with no "ReportSigStrength" before it has no TLV to join, so it is rejected as
    // out of order.
    if (!tlv.IsPresent()) {
        ReportAttributeOrderError(REPORT);
        return false;
    }
    // Checked before converting the value, so the 256th threshold is refused whatever its text is.
    if (tlv.Thresholds.size() >= MAX_THRESHOLDS) return CatalogueAccess::Refuse(*this, "is given more than 255 times.");
    int8_t threshold = 0;
    if (!ConvertValue(*this, value, threshold)) return false;
    if (!CatalogueAccess::AddLength(*this, 1)) return false;
    tlv.Thresholds.push_back(threshold);
    tlv.NumThresholds = static_cast<uint8_t>(tlv.Thresholds.size());
    tlv.length = static_cast<uint16_t>(tlv.length + 1);
    CatalogueAccess::Accept(*this);
    return true;
}

// An absent TLV writes nothing, so only the message header is packed.
bool Req::Pack() { return PackTlvs(*this, SignalStrengthIndicatorTlv); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null, SignalStrengthIndicatorTlv); }

Rsp::NASSetEventReportRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// The response carries only the result TLV, read through the shared map built on first use.
const TlvMap& Rsp::GetTlvMap() {
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_NAS_SET_EVENT_REPORT_RESP", EmptyString::Nothing, ResultCodeTlv);
}

Ind::NASEventReportInd() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// The indication reads only the signal-strength TLV 0x10; its reader leaves defaults of -1 and
// 0xFF when the TLV is missing or too short.
const TlvMap& Ind::GetTlvMap() {
    static const TlvMap map = MakeTlvMap({
        Reader<&Ind::SignalStrengthTlv>(),
    });
    return map;
}

void Ind::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Nothing, SignalStrengthTlv); }

namespace {
// Registers all three classes by name and key, so lookups by either one can create them.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
MessageCreator<Ind> s_indByName(Ind::NAME);
MessageCreator<Ind> s_indByKey(Ind::KEY);
}  // namespace
