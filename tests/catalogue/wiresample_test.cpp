// SPDX-License-Identifier: MIT
// One wire sample per catalogue message, written from the message's wire
// layout and not from its class: a request's text form with every attribute
// must pack to exactly the sample's TLVs; a response's or an indication's
// sample, holding every TLV the message carries, must unpack without a
// warning and print as given. So a TLV type, a field width or a reader that
// a message file gets wrong fails here, whatever the message.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/parsingandlogic/catalogue.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

// Little-endian fields and whole TLVs (type, length, value) of a sample.
Bytes U8(uint8_t v) { return {v}; }
// Fields are little-endian, low byte first. U16(258) yields {0x02, 0x01}, and U32(0x0A000001)
// yields {0x01, 0x00, 0x00, 0x0A}, which the profile samples print as 10.0.0.1.
Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes U32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
// A string's bytes with no terminator and no length of its own. The TLV length bounds it, or a U8
// placed before it gives its length, as the PIN requests do with U8(4), Text("1234").
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Concatenates the fields into the value, then puts the type byte and the value's size as a 16-bit
// length in front. For example, T(0x01, {U16(258)}) gives 01 02 00 02 01.
Bytes T(uint8_t type, std::initializer_list<Bytes> fields) {
    const Bytes value = Concat(fields);
    return Concat({{type}, U16(static_cast<uint16_t>(value.size())), value});
}
// Writes the groups in the order given, each as a little-endian 16-bit field. The profile samples
// list them last group first: {8, 7, ..., 1} goes on the wire for the address that the request
// text and the printed response both give as 1:2:...:8.
Bytes Ipv6Groups(std::initializer_list<uint16_t> wireOrder) {
    Bytes b;
    // Each pass rebuilds the buffer with the next group appended, so the groups keep their list
    // order.
    for (uint16_t g : wireOrder) b = Concat({b, U16(g)});
    return b;
}

// One result TLV, type 0x02, holding result code 1 and error code 14, shared by every response
// sample. RESULT_TEXT is how it prints, and each response's expected text puts it first after the
// opening brace.
const Bytes RESULT = T(0x02, {U16(1), U16(14)});
const std::string RESULT_TEXT = "  ResultCodeTlv\n    ResultCode 1\n    ErrorCode 14\n";

// The profile's parameters as a request gives them (after its identifier)
// and as a response carries them (without the password).
const std::string PROFILE_ATTRIBUTES =
    "ProfileName p1 PdpType 1 ApnName apn PrimaryDnsIpv4AddrPref 10.0.0.1 SecondaryDnsIpv4AddrPref 10.0.0.2 "
    "ReqTrafficClass 1 ReqMaxUplinkBitrate 2 ReqMaxDownlinkBitrate 3 ReqGtdUplinkBitrate 4 "
    "ReqGtdDownlinkBitrate 5 ReqQosDeliveryOrder 6 ReqMaxSduSize 7 ReqSduErrorRatio 8 ReqResidualBerRatio 9 "
    "ReqDeliveryErroneousSdu 10 ReqTransferDelay 11 ReqTrafficHandlingPriority 12 "
    "MinTrafficClass 21 MinMaxUplinkBitrate 22 MinMaxDownlinkBitrate 23 MinGtdUplinkBitrate 24 "
    "MinGtdDownlinkBitrate 25 MinQosDeliveryOrder 26 MinMaxSduSize 27 MinSduErrorRatio 28 MinResidualBerRatio 29 "
    "MinDeliveryErroneousSdu 30 MinTransferDelay 31 MinTrafficHandlingPriority 32 "
    "ReqPrecedenceClass 41 ReqDelayClass 42 ReqReliabilityClass 43 ReqPeakThroughputClass 44 "
    "ReqMeanThroughputClass 45 MinPrecedenceClass 51 MinDelayClass 52 MinReliabilityClass 53 "
    "MinPeakThroughputClass 54 MinMeanThroughputClass 55 Username u1 Password pw AuthPref 2 "
    "Ipv4AddrPref 10.1.2.3 PcscfAddrUsingPco 1 PrimaryDnsIpv6AddrPref 1:2:3:4:5:6:7:8 "
    "SecondaryDnsIpv6AddrPref 11:12:13:14:15:16:17:18 Ipv6AddrPref 21:22:23:24:25:26:27:28";
// The UMTS QoS value is laid out as one byte, four 32-bit fields, a byte, a 32-bit field, three
// bytes, then two 32-bit fields, 33 bytes in all. These hold base + 1 to base + 12 in turn, so
// Umts(0) carries 1 to 12 and Umts(20) carries 21 to 32, the Req and Min values of the profile
// text.
Bytes Umts(uint8_t base) {
    return Concat({U8(base + 1), U32(base + 2), U32(base + 3), U32(base + 4), U32(base + 5), U8(base + 6),
                   U32(base + 7), U8(base + 8), U8(base + 9), U8(base + 10), U32(base + 11), U32(base + 12)});
}
// Five 32-bit fields holding base + 1 to base + 5: Gprs(40) carries 41 to 45 and Gprs(50) carries
// 51 to 55, the GPRS classes of the profile text.
Bytes Gprs(uint8_t base) { return Concat({U32(base + 1), U32(base + 2), U32(base + 3), U32(base + 4), U32(base + 5)}); }
// The profile's TLVs are types 0x10 to 0x22, without 0x12 and 0x13, in the order the attributes
// are listed. Password TLV 0x1C goes in only for requests. An empty Bytes adds nothing to Concat,
// so a response's TLVs go from 0x1B straight to 0x1D, matching PROFILE_TEXT, which has no
// password.
Bytes ProfileTlvs(bool withPassword) {
    return Concat({T(0x10, {Text("p1")}), T(0x11, {U8(1)}), T(0x14, {Text("apn")}), T(0x15, {U32(0x0A000001)}),
                   T(0x16, {U32(0x0A000002)}), T(0x17, {Umts(0)}), T(0x18, {Umts(20)}), T(0x19, {Gprs(40)}),
                   T(0x1A, {Gprs(50)}), T(0x1B, {Text("u1")}), withPassword ? T(0x1C, {Text("pw")}) : Bytes(),
                   T(0x1D, {U8(2)}), T(0x1E, {U32(0x0A010203)}), T(0x1F, {U8(1)}),
                   T(0x20, {Ipv6Groups({8, 7, 6, 5, 4, 3, 2, 1})}),
                   T(0x21, {Ipv6Groups({0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11})}),
                   T(0x22, {Ipv6Groups({0x28, 0x27, 0x26, 0x25, 0x24, 0x23, 0x22, 0x21})})});
}

// How a response prints the profile's parameters of ProfileTlvs(false).
const std::string PROFILE_TEXT =
    "  ProfileNameTlv\n"
    "    ProfileName p1\n"
    "  PdpTypeTlv\n"
    "    PdpType 1\n"
    "  ApnNameTlv\n"
    "    ApnName apn\n"
    "  PrimaryDnsIpv4AddrPrefTlv\n"
    "    PrimaryDnsIpv4AddrPref 10.0.0.1\n"
    "  SecondaryDnsIpv4AddrPrefTlv\n"
    "    SecondaryDnsIpv4AddrPref 10.0.0.2\n"
    "  UmtsRequestedQosTlv\n"
    "    ReqTrafficClass 1\n"
    "    ReqMaxUplinkBitrate 2\n"
    "    ReqMaxDownlinkBitrate 3\n"
    "    ReqGtdUplinkBitrate 4\n"
    "    ReqGtdDownlinkBitrate 5\n"
    "    ReqQosDeliveryOrder 6\n"
    "    ReqMaxSduSize 7\n"
    "    ReqSduErrorRatio 8\n"
    "    ReqResidualBerRatio 9\n"
    "    ReqDeliveryErroneousSdu 10\n"
    "    ReqTransferDelay 11\n"
    "    ReqTrafficHandlingPriority 12\n"
    "  UmtsMinimumQosTlv\n"
    "    MinTrafficClass 21\n"
    "    MinMaxUplinkBitrate 22\n"
    "    MinMaxDownlinkBitrate 23\n"
    "    MinGtdUplinkBitrate 24\n"
    "    MinGtdDownlinkBitrate 25\n"
    "    MinQosDeliveryOrder 26\n"
    "    MinMaxSduSize 27\n"
    "    MinSduErrorRatio 28\n"
    "    MinResidualBerRatio 29\n"
    "    MinDeliveryErroneousSdu 30\n"
    "    MinTransferDelay 31\n"
    "    MinTrafficHandlingPriority 32\n"
    "  GprsRequestedQosTlv\n"
    "    ReqPrecedenceClass 41\n"
    "    ReqDelayClass 42\n"
    "    ReqReliabilityClass 43\n"
    "    ReqPeakThroughputClass 44\n"
    "    ReqMeanThroughputClass 45\n"
    "  GprsMinimumQosTlv\n"
    "    MinPrecedenceClass 51\n"
    "    MinDelayClass 52\n"
    "    MinReliabilityClass 53\n"
    "    MinPeakThroughputClass 54\n"
    "    MinMeanThroughputClass 55\n"
    "  UsernameTlv\n"
    "    Username u1\n"
    "  AuthPrefTlv\n"
    "    AuthPref 2\n"
    "  Ipv4AddrPrefTlv\n"
    "    Ipv4AddrPref 10.1.2.3\n"
    "  PcscfAddrUsingPcoTlv\n"
    "    PcscfAddrUsingPco 1\n"
    "  PrimaryDnsIpv6AddrPrefTlv\n"
    "    PrimaryDnsIpv6AddrPref 0001:0002:0003:0004:0005:0006:0007:0008\n"
    "  SecondaryDnsIpv6AddrPrefTlv\n"
    "    SecondaryDnsIpv6AddrPref 0011:0012:0013:0014:0015:0016:0017:0018\n"
    "  Ipv6AddrPrefTlv\n"
    "    Ipv6AddrPref 0021:0022:0023:0024:0025:0026:0027:0028\n";

// One catalogue message's sample; the parameterised test runs once per element of SAMPLES.
struct Sample {
    const char* name;
    // In the keys below, the byte after the service byte is 0x00 for requests, 0x02 for responses
    // and 0x04 for indications, which KeyControlFlags reads back. The low 16 bits are the message
    // id, as KeyMessageId returns it.
    MessageKey key;  // service, control flags, message id
    // A request: its attributes. A response or an indication: its printed form.
    std::string text;
    Bytes tlvs;  // the TLVs after the SDU's header
};

// gtest calls this to print a parameter, so listings and failures show the message name rather
// than a dump of the struct's bytes.
void PrintTo(const Sample& sample, std::ostream* os) { *os << sample.name; }

// Names follow the registered spelling (_RSP), which can differ from the printed heading (_RESP).
// Expected texts are compared byte for byte, so a blank after some TLV names is part of the form.
// A byte such as 0xB5 prints -75 and 0xC4 prints -60 as signed values, and 0xB0 packs from -80. A
// list's count byte, as U8(2) before RadioIf 4 and 5, prints only where the message prints one:
// NumRadioIfs in the serving system, nothing in the device capabilities.
const Sample SAMPLES[] = {
    {"QMI_DMS_GET_DEVICE_CAP_REQ", 0x02000020, "", {}},
    {"QMI_DMS_GET_DEVICE_CAP_RSP", 0x02020020,
     std::string("QMI_DMS_GET_DEVICE_CAP_RESP\n{\n") + RESULT_TEXT +
         "  DeviceCapabilitiesTlv\n"
         "    MaxTxChannelRate 1000\n"
         "    MaxRxChannelRate 2000\n"
         "    DataServiceCapability 1\n"
         "    SimCapability 2\n"
         "    RadioIf 4\n"
         "    RadioIf 5\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U32(1000), U32(2000), U8(1), U8(2), U8(2), U8(4), U8(5)})})},
    {"QMI_DMS_GET_DEVICE_MFR_REQ", 0x02000021, "", {}},
    {"QMI_DMS_GET_DEVICE_MFR_RSP", 0x02020021,
     std::string("QMI_DMS_GET_DEVICE_MFR_RESP\n{\n") + RESULT_TEXT +
         "  DeviceManufacturerTlv\n"
         "    DeviceManufacturer Maker\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {Text("Maker")})})},
    {"QMI_DMS_GET_DEVICE_MODEL_ID_REQ", 0x02000022, "", {}},
    {"QMI_DMS_GET_DEVICE_MODEL_ID_RSP", 0x02020022,
     std::string("QMI_DMS_GET_DEVICE_MODEL_ID_RESP\n{\n") + RESULT_TEXT +
         "  DeviceModelTlv\n"
         "    DeviceModelId Model\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {Text("Model")})})},
    {"QMI_DMS_GET_DEVICE_REV_ID_REQ", 0x02000023, "", {}},
    {"QMI_DMS_GET_DEVICE_REV_ID_RSP", 0x02020023,
     std::string("QMI_DMS_GET_DEVICE_REV_ID_RESP\n{\n") + RESULT_TEXT +
         "  DeviceRevisionTlv\n"
         "    DeviceRevId Rev 1\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {Text("Rev 1")})})},
    {"QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ", 0x02000025, "", {}},
    {"QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_RSP", 0x02020025,
     std::string("QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_RESP\n{\n") + RESULT_TEXT +
         "  EsnTlv\n"
         "    Esn esn\n"
         "  ImeiTlv\n"
         "    Imei imei\n"
         "  MeidTlv\n"
         "    Meid meid\n" +
         "}\n\n",
     Concat({RESULT, T(0x10, {Text("esn")}), T(0x11, {Text("imei")}), T(0x12, {Text("meid")})})},
    {"QMI_DMS_GET_MSISDN_REQ", 0x02000024, "", {}},
    {"QMI_DMS_GET_MSISDN_RSP", 0x02020024,
     std::string("QMI_DMS_GET_MSISDN_RESP\n{\n") + RESULT_TEXT +
         "  VoiceNumberTlv\n"
         "    VoiceNumber 5550100\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {Text("5550100")})})},
    {"QMI_DMS_GET_POWER_STATE_REQ", 0x02000026, "", {}},
    {"QMI_DMS_GET_POWER_STATE_RSP", 0x02020026,
     std::string("QMI_DMS_GET_POWER_STATE_RESP\n{\n") + RESULT_TEXT +
         "  PowerStateTlv\n"
         "    PowerStatus 1\n"
         "    BatteryLvl 80\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U8(1), U8(80)})})},
    {"QMI_DMS_SET_EVENT_REPORT_REQ", 0x02000001,
     "PowerStateReportMode 1 BatteryLvlLowerLimit 10 BatteryLvlUpperLimit 90 ReportPinState 1",
     Concat({T(0x10, {U8(1)}), T(0x11, {U8(10), U8(90)}), T(0x12, {U8(1)})})},
    {"QMI_DMS_SET_EVENT_REPORT_RSP", 0x02020001,
     std::string("QMI_DMS_SET_EVENT_REPORT_RESP\n{\n") + RESULT_TEXT + "}\n\n", RESULT},
    {"QMI_DMS_EVENT_REPORT_IND", 0x02040001,
     std::string("QMI_DMS_EVENT_REPORT_IND\n{\n") +
         "  PowerStateTlv\n"
         "    PowerStatus 1\n"
         "    BatteryLvl 80\n"
         "  Pin1StatusTlv\n"
         "    Pin1Status 2\n"
         "    Pin1VerifyRetriesLeft 3\n"
         "    Pin1UnblockRetriesLeft 10\n"
         "  Pin2StatusTlv\n"
         "    Pin2Status 4\n"
         "    Pin2VerifyRetriesLeft 1\n"
         "    Pin2UnblockRetriesLeft 9\n" +
         "}\n\n",
     Concat({T(0x10, {U8(1), U8(80)}), T(0x11, {U8(2), U8(3), U8(10)}), T(0x12, {U8(4), U8(1), U8(9)})})},
    {"QMI_DMS_UIM_CHANGE_PIN_REQ", 0x0200002A, "PinId 1 OldPinValue 1234 NewPinValue 43210",
     T(0x01, {U8(1), U8(4), Text("1234"), U8(5), Text("43210")})},
    {"QMI_DMS_UIM_CHANGE_PIN_RSP", 0x0202002A,
     std::string("QMI_DMS_UIM_CHANGE_PIN_RESP\n{\n") + RESULT_TEXT +
         "  RetriesLeftTlv \n"
         "    VerifyRetriesLeft 2\n"
         "    UnblockRetriesLeft 10\n" +
         "}\n\n",
     Concat({RESULT, T(0x10, {U8(2), U8(10)})})},
    {"QMI_DMS_UIM_GET_PIN_STATUS_REQ", 0x0200002B, "", {}},
    {"QMI_DMS_UIM_GET_PIN_STATUS_RSP", 0x0202002B,
     std::string("QMI_DMS_UIM_GET_PIN_STATUS_RESP\n{\n") + RESULT_TEXT +
         "  Pin1StatusTlv \n"
         "    Pin1Status 2\n"
         "    Pin1VerifyRetriesLeft 3\n"
         "    Pin1UnblockRetriesLeft 10\n"
         "  Pin2StatusTlv \n"
         "    Pin2Status 4\n"
         "    Pin2VerifyRetriesLeft 1\n"
         "    Pin2UnblockRetriesLeft 9\n" +
         "}\n\n",
     Concat({RESULT, T(0x11, {U8(2), U8(3), U8(10)}), T(0x12, {U8(4), U8(1), U8(9)})})},
    {"QMI_DMS_UIM_SET_PIN_PROTECTION_REQ", 0x02000027, "PinId 2 ProtectionSetting 1 PinValue 1234",
     T(0x01, {U8(2), U8(1), U8(4), Text("1234")})},
    {"QMI_DMS_UIM_SET_PIN_PROTECTION_RSP", 0x02020027,
     std::string("QMI_DMS_UIM_SET_PIN_PROTECTION_RESP\n{\n") + RESULT_TEXT +
         "  RetriesLeftTlv\n"
         "    VerifyRetriesLeft 2\n"
         "    UnblockRetriesLeft 10\n" +
         "}\n\n",
     Concat({RESULT, T(0x10, {U8(2), U8(10)})})},
    {"QMI_DMS_UIM_UNBLOCK_PIN_REQ", 0x02000029, "PinId 1 PukValue 12345678 NewPinValue 1234",
     T(0x01, {U8(1), U8(8), Text("12345678"), U8(4), Text("1234")})},
    {"QMI_DMS_UIM_UNBLOCK_PIN_RSP", 0x02020029,
     std::string("QMI_DMS_UIM_UNBLOCK_PIN_RESP\n{\n") + RESULT_TEXT +
         "  RetriesLeftTlv\n"
         "    VerifyRetriesLeft 2\n"
         "    UnblockRetriesLeft 10\n" +
         "}\n\n",
     Concat({RESULT, T(0x10, {U8(2), U8(10)})})},
    {"QMI_DMS_UIM_VERIFY_PIN_REQ", 0x02000028, "PinId 1 PinValue 1234", T(0x01, {U8(1), U8(4), Text("1234")})},
    {"QMI_DMS_UIM_VERIFY_PIN_RSP", 0x02020028,
     std::string("QMI_DMS_UIM_VERIFY_PIN_RESP\n{\n") + RESULT_TEXT +
         "  RetriesLeftTlv \n"
         "    VerifyRetriesLeft 2\n"
         "    UnblockRetriesLeft 10\n" +
         "}\n\n",
     Concat({RESULT, T(0x10, {U8(2), U8(10)})})},
    {"QMI_NAS_GET_SERVING_SYSTEM_REQ", 0x03000024, "", {}},
    {"QMI_NAS_GET_SERVING_SYSTEM_RSP", 0x03020024,
     std::string("QMI_NAS_GET_SERVING_SYSTEM_RESP\n{\n") + RESULT_TEXT +
         "  ServingSystemTlv \n"
         "    RegistrationState 1\n"
         "    CsAttachState 1\n"
         "    PsAttachState 2\n"
         "    RegisteredNetwork 3\n"
         "    NumRadioIfs 2\n"
         "    RadioIf 4\n"
         "    RadioIf 5\n"
         "  RoamingIndicatorTlv \n"
         "    RoamingIndicator 1\n"
         "  DataServiceCapTlv \n"
         "    NumDataServiceCaps 2\n"
         "    DataServiceCap 1\n"
         "    DataServiceCap 2\n"
         "  CurrentPlmnTlv \n"
         "    MobileCountryCode 310\n"
         "    MobileNetworkCode 260\n"
         "    NetworkDesc ab\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U8(1), U8(1), U8(2), U8(3), U8(2), U8(4), U8(5)}), T(0x10, {U8(1)}),
             T(0x11, {U8(2), U8(1), U8(2)}), T(0x12, {U16(310), U16(260), U8(2), Text("ab")})})},
    {"QMI_NAS_GET_SERVING_SYSTEM_IND", 0x03040024,
     std::string("QMI_NAS_SERVING_SYSTEM_IND\n{\n") +
         "  ServingSystemTlv \n"
         "    RegistrationState 1\n"
         "    CsAttachState 1\n"
         "    PsAttachState 2\n"
         "    RegisteredNetwork 3\n"
         "    NumRadioIfs 2\n"
         "    RadioIf 4\n"
         "    RadioIf 5\n"
         "  RoamingIndicatorTlv \n"
         "    RoamingIndicator 1\n"
         "  DataServiceCapTlv \n"
         "    NumDataServiceCaps 2\n"
         "    DataServiceCap 1\n"
         "    DataServiceCap 2\n"
         "  CurrentPlmnTlv \n"
         "    MobileCountryCode 310\n"
         "    MobileNetworkCode 260\n"
         "    NetworkDesc ab\n" +
         "}\n\n",
     Concat({T(0x01, {U8(1), U8(1), U8(2), U8(3), U8(2), U8(4), U8(5)}), T(0x10, {U8(1)}),
             T(0x11, {U8(2), U8(1), U8(2)}), T(0x12, {U16(310), U16(260), U8(2), Text("ab")})})},
    {"QMI_NAS_GET_SIGNAL_STRENGTH_REQ", 0x03000020, "", {}},
    {"QMI_NAS_GET_SIGNAL_STRENGTH_RSP", 0x03020020,
     std::string("QMI_NAS_GET_SIGNAL_STRENGTH_RESP\n{\n") + RESULT_TEXT +
         "  SignalStrengthTlv\n"
         "    SignalStrength -75\n"
         "    RadioIf 4\n"
         "  SignalStrengthListTlv \n"
         "    NumSignalStrengthListEntries 2\n"
         "    SignalStrength -75\n"
         "    RadioIf 4\n"
         "    SignalStrength -60\n"
         "    RadioIf 5\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U8(0xB5), U8(4)}), T(0x10, {U16(2), U8(0xB5), U8(4), U8(0xC4), U8(5)})})},
    {"QMI_NAS_SET_EVENT_REPORT_REQ", 0x03000002,
     "ReportSigStrength 1 SignalStrengthThreshold -80 SignalStrengthThreshold -60",
     T(0x10, {U8(1), U8(2), U8(0xB0), U8(0xC4)})},
    {"QMI_NAS_SET_EVENT_REPORT_RSP", 0x03020002,
     std::string("QMI_NAS_SET_EVENT_REPORT_RESP\n{\n") + RESULT_TEXT + "}\n\n", RESULT},
    {"QMI_NAS_EVENT_REPORT_IND", 0x03040002,
     std::string("QMI_NAS_EVENT_REPORT_IND\n{\n") +
         "  SignalStrengthTlv \n"
         "    SignalStrength -75\n"
         "    RadioIf 4\n" +
         "}\n\n",
     T(0x10, {U8(0xB5), U8(4)})},
    {"QMI_WDS_ABORT_REQ", 0x01000002, "TxId 258", T(0x01, {U16(258)})},
    {"QMI_WDS_ABORT_RSP", 0x01020002, std::string("QMI_WDS_ABORT_RESP\n{\n") + RESULT_TEXT + "}\n\n", RESULT},
    {"QMI_WDS_CREATE_PROFILE_REQ", 0x01000027, "ProfileType 0 " + PROFILE_ATTRIBUTES,
     Concat({T(0x01, {U8(0)}), ProfileTlvs(true)})},
    {"QMI_WDS_CREATE_PROFILE_RSP", 0x01020027,
     std::string("QMI_WDS_CREATE_PROFILE_RESP\n{\n") + RESULT_TEXT +
         "  ProfileIdentifierTlv\n"
         "    ProfileType 0\n"
         "    ProfileIndex 3\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U8(0), U8(3)})})},
    {"QMI_WDS_DELETE_PROFILE_REQ", 0x01000029, "ProfileType 0 ProfileIndex 3", T(0x01, {U8(0), U8(3)})},
    {"QMI_WDS_DELETE_PROFILE_RSP", 0x01020029, std::string("QMI_WDS_DELETE_PROFILE_RESP\n{\n") + RESULT_TEXT + "}\n\n",
     RESULT},
    {"QMI_WDS_GET_CURRENT_CHANNEL_RATE_REQ", 0x01000023, "", {}},
    {"QMI_WDS_GET_CURRENT_CHANNEL_RATE_RSP", 0x01020023,
     std::string("QMI_WDS_GET_CURRENT_CHANNEL_RATE_RESP\n{\n") + RESULT_TEXT +
         "  ChannelRateTlv\n"
         "    CurrentChannelTXRate 1000\n"
         "    CurrentChannelRXRate 2000\n"
         "    MaxChannelTXRate 3000\n"
         "    MaxChannelRXRate 4000\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U32(1000), U32(2000), U32(3000), U32(4000)})})},
    {"QMI_WDS_GET_DEFAULT_SETTINGS_REQ", 0x0100002C, "ProfileType 0", T(0x01, {U8(0)})},
    {"QMI_WDS_GET_DEFAULT_SETTINGS_RSP", 0x0102002C,
     std::string("QMI_WDS_GET_DEFAULT_SETTINGS_RESP\n{\n") + RESULT_TEXT + PROFILE_TEXT + "}\n\n",
     Concat({RESULT, ProfileTlvs(false)})},
    {"QMI_WDS_GET_PKT_SRVC_STATUS_REQ", 0x01000022, "", {}},
    {"QMI_WDS_GET_PKT_SRVC_STATUS_RSP", 0x01020022,
     std::string("QMI_WDS_GET_PKT_SRVC_STATUS_RESP\n{\n") + RESULT_TEXT +
         "  ConnectionStatusTlv\n"
         "    ConnectionStatus 2\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U8(2)})})},
    {"QMI_WDS_PKT_SRVC_STATUS_IND", 0x01040022,
     std::string("QMI_WDS_PKT_SRVC_STATUS_IND\n{\n") +
         "  PacketServiceStatusTlv\n"
         "    ConnectionStatus 1\n"
         "    ReconfigurationRequired 0\n"
         "  CallEndReasonTlv\n"
         "    CallEndReason 1002\n" +
         "}\n\n",
     Concat({T(0x01, {U8(1), U8(0)}), T(0x10, {U16(1002)})})},
    {"QMI_WDS_GET_PROFILE_LIST_REQ", 0x0100002A, "", {}},
    {"QMI_WDS_GET_PROFILE_LIST_RSP", 0x0102002A,
     std::string("QMI_WDS_GET_PROFILE_LIST_RESP\n{\n") + RESULT_TEXT +
         "  ProfileListTlv\n"
         "    NumInstances 2\n"
         "    ProfileType 0\n"
         "    ProfileIndex 1\n"
         "    ProfileNameLen 2\n"
         "    ProfileName p1\n"
         "    ProfileType 0\n"
         "    ProfileIndex 3\n"
         "    ProfileNameLen 0\n"
         "    ProfileName \n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U8(2), U8(0), U8(1), U8(2), Text("p1"), U8(0), U8(3), U8(0)})})},
    {"QMI_WDS_GET_PROFILE_SETTINGS_REQ", 0x0100002B, "ProfileType 0 ProfileIndex 3", T(0x01, {U8(0), U8(3)})},
    {"QMI_WDS_GET_PROFILE_SETTINGS_RSP", 0x0102002B,
     std::string("QMI_WDS_GET_PROFILE_SETTINGS_RESP\n{\n") + RESULT_TEXT + PROFILE_TEXT + "}\n\n",
     Concat({RESULT, ProfileTlvs(false)})},
    {"QMI_WDS_MODIFY_PROFILE_SETTINGS_REQ", 0x01000028, "ProfileType 0 ProfileIndex 3 " + PROFILE_ATTRIBUTES,
     Concat({T(0x01, {U8(0), U8(3)}), ProfileTlvs(true)})},
    {"QMI_WDS_MODIFY_PROFILE_SETTINGS_RSP", 0x01020028,
     std::string("QMI_WDS_MODIFY_PROFILE_SETTINGS_RESP\n{\n") + RESULT_TEXT + "}\n\n", RESULT},
    {"QMI_WDS_RESET_REQ", 0x01000000, "", {}},
    {"QMI_WDS_RESET_RSP", 0x01020000, std::string("QMI_WDS_RESET_RESP\n{\n") + RESULT_TEXT + "}\n\n", RESULT},
    {"QMI_WDS_SET_EVENT_REPORT_REQ", 0x01000001,
     "ReportChannelRate 1 StatsPeriod 10 StatsMask 63 ReportDataBearerTech 1 ReportDormancyStatus 1 "
     "ReportCurrentDataBearerTech 1",
     Concat({T(0x10, {U8(1)}), T(0x11, {U8(10), U32(63)}), T(0x12, {U8(1)}), T(0x13, {U8(1)}), T(0x14, {U8(1)})})},
    {"QMI_WDS_SET_EVENT_REPORT_RSP", 0x01020001,
     std::string("QMI_WDS_SET_EVENT_REPORT_RESP\n{\n") + RESULT_TEXT + "}\n\n", RESULT},
    {"QMI_WDS_EVENT_REPORT_IND", 0x01040001,
     std::string("QMI_WDS_EVENT_REPORT_IND\n{\n") +
         "  TxOkCountTlv\n"
         "    TxOkCount 1\n"
         "  RxOkCountTlv\n"
         "    RxOkCount 2\n"
         "  TxErrCountTlv\n"
         "    TxErrCount 3\n"
         "  RxErrCountTlv\n"
         "    RxErrCount 4\n"
         "  TxOflCountTlv\n"
         "    TxOflCount 5\n"
         "  RxOflCountTlv\n"
         "    RxOflCount 6\n"
         "  CurrentChannelRateTlv\n"
         "    CurrentChannelTXRate 7000\n"
         "    CurrentChannelRXRate 8000\n"
         "  DataBearerTechTlv\n"
         "    DataBearerTech 3\n"
         "  DormancyStatusTlv\n"
         "    DormancyStatus 2\n"
         "  CurrentDataBearerTechTlv\n"
         "    CurrentNw 1\n"
         "    RatMask 32768\n"
         "    SoMask 16\n" +
         "}\n\n",
     Concat({T(0x10, {U32(1)}), T(0x11, {U32(2)}), T(0x12, {U32(3)}), T(0x13, {U32(4)}), T(0x14, {U32(5)}),
             T(0x15, {U32(6)}), T(0x16, {U32(7000), U32(8000)}), T(0x17, {U8(3)}), T(0x18, {U8(2)}),
             T(0x1D, {U8(1), U32(0x8000), U32(0x10)})})},
    {"QMI_WDS_START_NETWORK_INTERFACE_REQ", 0x01000020,
     "TechPref 1 ProfileId3gpp 2 ProfileId3gpp2 3 PrimaryDnsPref 10.0.0.1 SecondaryDnsPref 10.0.0.2 "
     "PrimaryNbnsPref 10.0.0.3 SecondaryNbnsPref 10.0.0.4 ApnName internet Ipv4AddrPref 10.1.2.3 AuthPref 2 "
     "Username user Password secret IpFamilyPref 4",
     Concat({T(0x30, {U8(1)}), T(0x31, {U8(2)}), T(0x32, {U8(3)}), T(0x10, {U32(0x0A000001)}),
             T(0x11, {U32(0x0A000002)}), T(0x12, {U32(0x0A000003)}), T(0x13, {U32(0x0A000004)}),
             T(0x14, {Text("internet")}), T(0x15, {U32(0x0A010203)}), T(0x16, {U8(2)}), T(0x17, {Text("user")}),
             T(0x18, {Text("secret")}), T(0x19, {U8(4)})})},
    {"QMI_WDS_START_NETWORK_INTERFACE_RSP", 0x01020020,
     std::string("QMI_WDS_START_NETWORK_INTERFACE_RESP\n{\n") + RESULT_TEXT +
         "  PacketDataHandleTlv\n"
         "    PktDataHandle 305419896\n"
         "  CallEndReasonTlv\n"
         "    CallEndReason 1002\n" +
         "}\n\n",
     Concat({RESULT, T(0x01, {U32(0x12345678)}), T(0x10, {U16(1002)})})},
    {"QMI_WDS_STOP_NETWORK_INTERFACE_REQ", 0x01000021, "PktDataHandle 305419896", T(0x01, {U32(0x12345678)})},
    {"QMI_WDS_STOP_NETWORK_INTERFACE_RSP", 0x01020021,
     std::string("QMI_WDS_STOP_NETWORK_INTERFACE_RESP\n{\n") + RESULT_TEXT + "}\n\n", RESULT},
};

// Linear search by name; the first match wins. It returns nullptr when no sample has that name,
// which the registry test reports.
const Sample* SampleOf(const std::string& name) {
    for (const Sample& s : SAMPLES)
        if (name == s.name) return &s;
    return nullptr;
}

// The TLV types a sample carries.
std::set<uint8_t> TypesOf(const Bytes& tlvs) {
    std::set<uint8_t> types;
    // Each step reads the 16-bit little-endian length at i + 1 and i + 2 and skips the 3 header
    // bytes plus that length, stopping when fewer than 3 bytes remain. For RESULT followed by
    // T(0x01, {U8(2)}) it visits offsets 0 (length 4) and 7, giving {0x02, 0x01}. An empty sample
    // gives an empty set.
    for (size_t i = 0; i + 3 <= tlvs.size(); i += 3 + (tlvs[i + 1] | tlvs[i + 2] << 8)) types.insert(tlvs[i]);
    return types;
}

// Whether the attribute is a word of the text form.
bool Names(const std::string& text, const std::string& attribute) {
    // Padding both ends lets the search match whole words only, the first and last included. So "
    // PinValue " is not found in "PinId 1 OldPinValue 1234 NewPinValue 43210".
    const std::string spaced = " " + text + " ";
    return spaced.find(" " + attribute + " ") != std::string::npos;
}

// Parameterised over Sample with no fixture state; each test reads its sample through GetParam.
class WireSample : public testing::TestWithParam<Sample> {};

}  // namespace

TEST_P(WireSample, PacksOrUnpacksAsTheWireLayoutSays) {
    const Sample& sample = GetParam();
    const MessageKey key = sample.key;
    NoticeCapture capture;
    // Requests are built from the sample's text and compared as bytes. Responses and indications
    // are fed the sample's bytes and compared as printed text.
    if (KeyControlFlags(key) == QMI_MSG_REQUEST) {
        auto m = BuildRequest(sample.name, sample.text);
        // If building fails, the first captured notice is streamed into the failure message to say
        // why.
        ASSERT_TRUE(m) << (capture.StatusTexts().empty() ? "" : capture.StatusTexts().front());
        // The expected SDU is the header, then the sample's TLVs. The header carries the
        // transaction id the message chose, the key's message id and the sample's TLV byte count.
        // QMI_WDS_ABORT_REQ thus expects a header with length 5, then 01 02 00 02 01. A wrong
        // type, width or order changes these bytes.
        EXPECT_EQ(
            SduOf(*m),
            Concat({RequestHeader(m->GetTransactionId(), KeyMessageId(key), static_cast<uint16_t>(sample.tlvs.size())),
                    sample.tlvs}));
        // The message's own service must match the key's, so a request filed under another service
        // fails even when its bytes match.
        EXPECT_EQ(m->GetServiceType(), KeyServiceType(key));
        // Every attribute the request takes is in its sample.
        for (const auto& [attribute, handler] : m->GetAttributeMap())
            EXPECT_TRUE(Names(sample.text, attribute)) << "the sample lacks " << attribute;
    } else {
        // The SDU wraps the sample's TLVs in a header made from the key's control flags and
        // message id.
        auto m = Receive(KeyServiceType(key), ReceivedSdu(KeyControlFlags(key), KeyMessageId(key), sample.tlvs));
        ASSERT_TRUE(m);
        // No notice may be raised while unpacking; the cut-short warning checked in the status
        // test is one such notice.
        EXPECT_EQ(capture.StatusTexts(), std::vector<std::string>{});
        // Since every field of every carried TLV is printed, this shows each value landed in its
        // own field at its own width.
        EXPECT_EQ(Printed(*m), sample.text);
        // Every TLV the message reads is in its sample.
        const std::set<uint8_t> carried = TypesOf(sample.tlvs);
        // GetTlvMap's keys are the TLV types the message has readers for. The +type widens the
        // byte to an int so std::hex prints a number, not a character.
        for (const auto& [type, reader] : m->GetTlvMap())
            EXPECT_TRUE(carried.count(type)) << "the sample lacks TLV " << std::hex << +type;
    }
}

// The generator names each instance after its sample, for example
// Catalogue/WireSample.PacksOrUnpacksAsTheWireLayoutSays/QMI_WDS_ABORT_REQ. gtest accepts these
// names because they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Catalogue, WireSample, testing::ValuesIn(SAMPLES),
                         [](const testing::TestParamInfo<Sample>& s) { return std::string(s.param.name); });

// A message without a sample is a message nothing above checks.
TEST(WireSamples, EveryRegisteredMessageHasOne) {
    // Each registered name is looked up in SAMPLES, so a sample must spell its name as registered;
    // the printed heading does not count.
    for (const auto& [name, creator] : MessageFactory::Instance().GetNames())
        EXPECT_NE(SampleOf(name), nullptr) << name << " has no wire sample";
    std::set<std::string> names;
    // insert's second member is false when the name is already in the set, which flags a name used
    // twice; SampleOf would only ever find the first of such samples.
    for (const Sample& s : SAMPLES) EXPECT_TRUE(names.insert(s.name).second) << s.name << " has two samples";
}
