// SPDX-License-Identifier: MIT
// The whole catalogue as one table: every text name and key is registered with
// the factory, and what each creates is the right class with the right service,
// message id and control flags.
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "core/parsingandlogic/catalogue.h"
#include "core/parsingandlogic/dmsgetdevicecapmsg.h"
#include "core/parsingandlogic/dmsgetdevicemfrmsg.h"
#include "core/parsingandlogic/dmsgetdevicemodelidmsg.h"
#include "core/parsingandlogic/dmsgetdevicerevidmsg.h"
#include "core/parsingandlogic/dmsgetdeviceserialnumbersmsg.h"
#include "core/parsingandlogic/dmsgetmsisdnmsg.h"
#include "core/parsingandlogic/dmsgetpowerstatemsg.h"
#include "core/parsingandlogic/dmsseteventreportmsg.h"
#include "core/parsingandlogic/dmsuimchangepinmsg.h"
#include "core/parsingandlogic/dmsuimgetpinstatusmsg.h"
#include "core/parsingandlogic/dmsuimsetpinprotectionmsg.h"
#include "core/parsingandlogic/dmsuimunblockpinmsg.h"
#include "core/parsingandlogic/dmsuimverifypinmsg.h"
#include "core/parsingandlogic/nasgetservingsystemmsg.h"
#include "core/parsingandlogic/nasgetsignalstrengthmsg.h"
#include "core/parsingandlogic/nasseteventreportmsg.h"
#include "core/parsingandlogic/wdsabortmsg.h"
#include "core/parsingandlogic/wdscreateprofilemsg.h"
#include "core/parsingandlogic/wdsdeleteprofilemsg.h"
#include "core/parsingandlogic/wdsgetcurrentchannelratemsg.h"
#include "core/parsingandlogic/wdsgetdefaultsettingsmsg.h"
#include "core/parsingandlogic/wdsgetpktsrvcstatusmsg.h"
#include "core/parsingandlogic/wdsgetprofilelistmsg.h"
#include "core/parsingandlogic/wdsgetprofilesettingsmsg.h"
#include "core/parsingandlogic/wdsmodifyprofilesettingsmsg.h"
#include "core/parsingandlogic/wdsresetmsg.h"
#include "core/parsingandlogic/wdsseteventreportmsg.h"
#include "core/parsingandlogic/wdsstartnetworkinterfacemsg.h"
#include "core/parsingandlogic/wdsstopnetworkinterfacemsg.h"
#include "tests/support/catalogueharness.h"

namespace {

using IsClass = bool (*)(const Message&);

// Is<T> gives each row a plain function that reports whether a message is a T or a subclass of T.
template <class T>
bool Is(const Message& m) {
    return dynamic_cast<const T*>(&m) != nullptr;
}

struct Row {
    const char* name;
    IsClass isClass;
    MessageKey key;
    // The base name of the header declaring the row's classes, matching the includes above.
    const char* file;
    // Requests: the attributes of a text form that builds (most take none).
    const char* attributes = "";
};

// gtest finds this through argument-dependent lookup and prints a Row as its name in parameter and
// failure output, instead of raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// One row per message. Requests whose text form needs attributes carry a sample that builds.
// Responses and indications leave attributes empty because they are only ever received.
const Row CATALOGUE[] = {
    {"QMI_DMS_GET_DEVICE_CAP_REQ", Is<DMSGetDeviceCapReq>, 0x02000020, "dmsgetdevicecapmsg"},
    {"QMI_DMS_GET_DEVICE_CAP_RSP", Is<DMSGetDeviceCapRsp>, 0x02020020, "dmsgetdevicecapmsg"},
    {"QMI_DMS_GET_DEVICE_MFR_REQ", Is<DMSGetDeviceMfrReq>, 0x02000021, "dmsgetdevicemfrmsg"},
    {"QMI_DMS_GET_DEVICE_MFR_RSP", Is<DMSGetDeviceMfrRsp>, 0x02020021, "dmsgetdevicemfrmsg"},
    {"QMI_DMS_GET_DEVICE_MODEL_ID_REQ", Is<DMSGetDeviceModelIdReq>, 0x02000022, "dmsgetdevicemodelidmsg"},
    {"QMI_DMS_GET_DEVICE_MODEL_ID_RSP", Is<DMSGetDeviceModelIdRsp>, 0x02020022, "dmsgetdevicemodelidmsg"},
    {"QMI_DMS_GET_DEVICE_REV_ID_REQ", Is<DMSGetDeviceRevIdReq>, 0x02000023, "dmsgetdevicerevidmsg"},
    {"QMI_DMS_GET_DEVICE_REV_ID_RSP", Is<DMSGetDeviceRevIdRsp>, 0x02020023, "dmsgetdevicerevidmsg"},
    {"QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ", Is<DMSGetDeviceSerialNumbersReq>, 0x02000025,
     "dmsgetdeviceserialnumbersmsg"},
    {"QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_RSP", Is<DMSGetDeviceSerialNumbersRsp>, 0x02020025,
     "dmsgetdeviceserialnumbersmsg"},
    {"QMI_DMS_GET_MSISDN_REQ", Is<DMSGetMsisdnReq>, 0x02000024, "dmsgetmsisdnmsg"},
    {"QMI_DMS_GET_MSISDN_RSP", Is<DMSGetMsisdnRsp>, 0x02020024, "dmsgetmsisdnmsg"},
    {"QMI_DMS_GET_POWER_STATE_REQ", Is<DMSGetPowerStateReq>, 0x02000026, "dmsgetpowerstatemsg"},
    {"QMI_DMS_GET_POWER_STATE_RSP", Is<DMSGetPowerStateRsp>, 0x02020026, "dmsgetpowerstatemsg"},
    {"QMI_DMS_SET_EVENT_REPORT_REQ", Is<DMSSetEventReportReq>, 0x02000001, "dmsseteventreportmsg"},
    {"QMI_DMS_SET_EVENT_REPORT_RSP", Is<DMSSetEventReportRsp>, 0x02020001, "dmsseteventreportmsg"},
    {"QMI_DMS_EVENT_REPORT_IND", Is<DMSEventReportInd>, 0x02040001, "dmsseteventreportmsg"},
    {"QMI_DMS_UIM_CHANGE_PIN_REQ", Is<DMSUimChangePinReq>, 0x0200002A, "dmsuimchangepinmsg",
     "PinId 1 OldPinValue 1234 NewPinValue 4321"},
    {"QMI_DMS_UIM_CHANGE_PIN_RSP", Is<DMSUimChangePinRsp>, 0x0202002A, "dmsuimchangepinmsg"},
    {"QMI_DMS_UIM_GET_PIN_STATUS_REQ", Is<DMSUimGetPinStatusReq>, 0x0200002B, "dmsuimgetpinstatusmsg"},
    {"QMI_DMS_UIM_GET_PIN_STATUS_RSP", Is<DMSUimGetPinStatusRsp>, 0x0202002B, "dmsuimgetpinstatusmsg"},
    {"QMI_DMS_UIM_SET_PIN_PROTECTION_REQ", Is<DMSUimSetPinProtectionReq>, 0x02000027, "dmsuimsetpinprotectionmsg",
     "PinId 1 ProtectionSetting 1 PinValue 1234"},
    {"QMI_DMS_UIM_SET_PIN_PROTECTION_RSP", Is<DMSUimSetPinProtectionRsp>, 0x02020027, "dmsuimsetpinprotectionmsg"},
    {"QMI_DMS_UIM_UNBLOCK_PIN_REQ", Is<DMSUimUnblockPinReq>, 0x02000029, "dmsuimunblockpinmsg",
     "PinId 1 PukValue 12345678 NewPinValue 1234"},
    {"QMI_DMS_UIM_UNBLOCK_PIN_RSP", Is<DMSUimUnblockPinRsp>, 0x02020029, "dmsuimunblockpinmsg"},
    {"QMI_DMS_UIM_VERIFY_PIN_REQ", Is<DMSUimVerifyPinReq>, 0x02000028, "dmsuimverifypinmsg", "PinId 1 PinValue 1234"},
    {"QMI_DMS_UIM_VERIFY_PIN_RSP", Is<DMSUimVerifyPinRsp>, 0x02020028, "dmsuimverifypinmsg"},
    {"QMI_NAS_GET_SERVING_SYSTEM_REQ", Is<NASGetServingSystemReq>, 0x03000024, "nasgetservingsystemmsg"},
    {"QMI_NAS_GET_SERVING_SYSTEM_RSP", Is<NASGetServingSystemRsp>, 0x03020024, "nasgetservingsystemmsg"},
    {"QMI_NAS_GET_SERVING_SYSTEM_IND", Is<NASServingSystemInd>, 0x03040024, "nasgetservingsystemmsg"},
    {"QMI_NAS_GET_SIGNAL_STRENGTH_REQ", Is<NASGetSignalStrengthReq>, 0x03000020, "nasgetsignalstrengthmsg"},
    {"QMI_NAS_GET_SIGNAL_STRENGTH_RSP", Is<NASGetSignalStrengthRsp>, 0x03020020, "nasgetsignalstrengthmsg"},
    {"QMI_NAS_SET_EVENT_REPORT_REQ", Is<NASSetEventReportReq>, 0x03000002, "nasseteventreportmsg"},
    {"QMI_NAS_SET_EVENT_REPORT_RSP", Is<NASSetEventReportRsp>, 0x03020002, "nasseteventreportmsg"},
    {"QMI_NAS_EVENT_REPORT_IND", Is<NASEventReportInd>, 0x03040002, "nasseteventreportmsg"},
    {"QMI_WDS_ABORT_REQ", Is<WDSAbortReq>, 0x01000002, "wdsabortmsg", "TxId 1"},
    {"QMI_WDS_ABORT_RSP", Is<WDSAbortRsp>, 0x01020002, "wdsabortmsg"},
    {"QMI_WDS_CREATE_PROFILE_REQ", Is<WDSCreateProfileReq>, 0x01000027, "wdscreateprofilemsg", "ProfileType 0"},
    {"QMI_WDS_CREATE_PROFILE_RSP", Is<WDSCreateProfileRsp>, 0x01020027, "wdscreateprofilemsg"},
    {"QMI_WDS_DELETE_PROFILE_REQ", Is<WDSDeleteProfileReq>, 0x01000029, "wdsdeleteprofilemsg",
     "ProfileType 0 ProfileIndex 1"},
    {"QMI_WDS_DELETE_PROFILE_RSP", Is<WDSDeleteProfileRsp>, 0x01020029, "wdsdeleteprofilemsg"},
    {"QMI_WDS_GET_CURRENT_CHANNEL_RATE_REQ", Is<WDSGetCurrentChannelRateReq>, 0x01000023,
     "wdsgetcurrentchannelratemsg"},
    {"QMI_WDS_GET_CURRENT_CHANNEL_RATE_RSP", Is<WDSGetCurrentChannelRateRsp>, 0x01020023,
     "wdsgetcurrentchannelratemsg"},
    {"QMI_WDS_GET_DEFAULT_SETTINGS_REQ", Is<WDSGetDefaultSettingsReq>, 0x0100002C, "wdsgetdefaultsettingsmsg",
     "ProfileType 0"},
    {"QMI_WDS_GET_DEFAULT_SETTINGS_RSP", Is<WDSGetDefaultSettingsRsp>, 0x0102002C, "wdsgetdefaultsettingsmsg"},
    {"QMI_WDS_GET_PKT_SRVC_STATUS_REQ", Is<WDSGetPktSrvcStatusReq>, 0x01000022, "wdsgetpktsrvcstatusmsg"},
    {"QMI_WDS_GET_PKT_SRVC_STATUS_RSP", Is<WDSGetPktSrvcStatusRsp>, 0x01020022, "wdsgetpktsrvcstatusmsg"},
    {"QMI_WDS_PKT_SRVC_STATUS_IND", Is<WDSPktSrvcStatusInd>, 0x01040022, "wdsgetpktsrvcstatusmsg"},
    {"QMI_WDS_GET_PROFILE_LIST_REQ", Is<WDSGetProfileListReq>, 0x0100002A, "wdsgetprofilelistmsg"},
    {"QMI_WDS_GET_PROFILE_LIST_RSP", Is<WDSGetProfileListRsp>, 0x0102002A, "wdsgetprofilelistmsg"},
    {"QMI_WDS_GET_PROFILE_SETTINGS_REQ", Is<WDSGetProfileSettingsReq>, 0x0100002B, "wdsgetprofilesettingsmsg",
     "ProfileType 0 ProfileIndex 1"},
    {"QMI_WDS_GET_PROFILE_SETTINGS_RSP", Is<WDSGetProfileSettingsRsp>, 0x0102002B, "wdsgetprofilesettingsmsg"},
    {"QMI_WDS_MODIFY_PROFILE_SETTINGS_REQ", Is<WDSModifyProfileSettingsReq>, 0x01000028, "wdsmodifyprofilesettingsmsg",
     "ProfileType 0 ProfileIndex 1"},
    {"QMI_WDS_MODIFY_PROFILE_SETTINGS_RSP", Is<WDSModifyProfileSettingsRsp>, 0x01020028, "wdsmodifyprofilesettingsmsg"},
    {"QMI_WDS_RESET_REQ", Is<WDSResetReq>, 0x01000000, "wdsresetmsg"},
    {"QMI_WDS_RESET_RSP", Is<WDSResetRsp>, 0x01020000, "wdsresetmsg"},
    {"QMI_WDS_SET_EVENT_REPORT_REQ", Is<WDSSetEventReportReq>, 0x01000001, "wdsseteventreportmsg"},
    {"QMI_WDS_SET_EVENT_REPORT_RSP", Is<WDSSetEventReportRsp>, 0x01020001, "wdsseteventreportmsg"},
    {"QMI_WDS_EVENT_REPORT_IND", Is<WDSEventReportInd>, 0x01040001, "wdsseteventreportmsg"},
    {"QMI_WDS_START_NETWORK_INTERFACE_REQ", Is<WDSStartNetworkInterfaceReq>, 0x01000020, "wdsstartnetworkinterfacemsg"},
    {"QMI_WDS_START_NETWORK_INTERFACE_RSP", Is<WDSStartNetworkInterfaceRsp>, 0x01020020, "wdsstartnetworkinterfacemsg"},
    {"QMI_WDS_STOP_NETWORK_INTERFACE_REQ", Is<WDSStopNetworkInterfaceReq>, 0x01000021, "wdsstopnetworkinterfacemsg",
     "PktDataHandle 1"},
    {"QMI_WDS_STOP_NETWORK_INTERFACE_RSP", Is<WDSStopNetworkInterfaceRsp>, 0x01020021, "wdsstopnetworkinterfacemsg"},
};

// The header of a received SDU with this key's flags and id, without TLVs.
Bytes HeaderOnly(MessageKey key) { return ReceivedSdu(KeyControlFlags(key), KeyMessageId(key), {}); }

// Creates a message straight from one creator, as the factory would on receipt, from a header-only
// SDU whose service type comes from the key.
TRCPointer<Message> FromCreator(IMessageCreator& creator, MessageKey key) {
    const Bytes sdu = HeaderOnly(key);
    MsgBuf b(sdu.data(), static_cast<uint32_t>(sdu.size()));
    b.SetServiceType(KeyServiceType(key));
    return TRCPointer<Message>(creator.CreateFromMsgBuf(b));
}

// The fixture holds no state; each instance receives one CATALOGUE row through GetParam.
class Registration : public testing::TestWithParam<Row> {};

}  // namespace

TEST_P(Registration, NameAndKeyCreateTheirClass) {
    const Row& row = GetParam();
    const MessageFactory& factory = MessageFactory::Instance();
    // Presence is checked with count first, so a missing name or key is reported by value (the key
    // in hex) instead of failing inside at().
    const bool named = factory.GetNames().count(row.name) != 0;
    const bool keyed = factory.GetKeys().count(row.key) != 0;
    ASSERT_TRUE(named) << row.name;
    ASSERT_TRUE(keyed) << std::hex << row.key;
    IMessageCreator& byName = *factory.GetNames().at(row.name);
    IMessageCreator& byKey = *factory.GetKeys().at(row.key);
    // The name lookup and the key lookup must hand back two distinct creator objects, not one
    // shared instance.
    EXPECT_NE(&byName, &byKey);

    std::vector<TRCPointer<Message>> made;
    // Each branch goes through the factory entry point once and through one creator directly.
    // Requests use the key's creator for text and non-requests use the name's creator for bytes,
    // so both lookups are exercised in every row.
    if (KeyControlFlags(row.key) == QMI_MSG_REQUEST) {
        // Uses the row's attributes, so a request whose text form needs attributes is built with a
        // form that is valid for it.
        made.push_back(BuildRequest(row.name, row.attributes));
        made.push_back(TRCPointer<Message>(byKey.CreateFromString(row.attributes)));
        // A request must not be accepted as a received message; a header-only SDU with request
        // flags has to come back null.
        EXPECT_FALSE(Receive(KeyServiceType(row.key), HeaderOnly(row.key))) << row.name << " unpacked";
    } else {
        made.push_back(Receive(KeyServiceType(row.key), HeaderOnly(row.key)));
        made.push_back(FromCreator(byName, row.key));
        // A response or indication must not build from text, even with no attributes given.
        EXPECT_FALSE(BuildRequest(row.name, "")) << row.name << " built";
    }
    // Every message made in either branch must be the row's class and carry all three parts of the
    // row's key.
    for (const TRCPointer<Message>& m : made) {
        ASSERT_TRUE(m) << row.name;
        EXPECT_TRUE(row.isClass(*m)) << row.name;
        EXPECT_EQ(m->GetServiceType(), KeyServiceType(row.key)) << row.name;
        EXPECT_EQ(m->GetMessageId(), KeyMessageId(row.key)) << row.name;
        EXPECT_EQ(m->GetControlFlags(), KeyControlFlags(row.key)) << row.name;
    }
}

// The test names come from the message names. These use only letters, digits and underscores and
// are unique, as gtest requires of generated names.
INSTANTIATE_TEST_SUITE_P(Catalogue, Registration, testing::ValuesIn(CATALOGUE),
                         [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// The table is the catalogue: its rows name distinct messages and keys, and
// the factory knows exactly what the table holds, so a message is added with
// its row alone.
TEST(RegistrationTable, HoldsTheWholeCatalogue) {
    // Comparing set sizes with the row count finds duplicates. For example, two rows that share a
    // key give a key set one smaller than CATALOGUE_SIZE.
    constexpr size_t CATALOGUE_SIZE = std::size(CATALOGUE);
    std::set<std::string> names;
    std::set<MessageKey> keys;
    for (const Row& row : CATALOGUE) {
        names.insert(row.name);
        keys.insert(row.key);
    }
    EXPECT_EQ(names.size(), CATALOGUE_SIZE);
    EXPECT_EQ(keys.size(), CATALOGUE_SIZE);
    // Every name the factory registered must have a row. An entry with no row fails here and names
    // itself.
    for (const auto& [name, creator] : MessageFactory::Instance().GetNames()) EXPECT_TRUE(names.count(name)) << name;
    for (const auto& [key, creator] : MessageFactory::Instance().GetKeys())
        EXPECT_TRUE(keys.count(key)) << std::hex << key;
    // With no duplicates in the table and every factory entry found in it, equal sizes mean the
    // factory holds exactly the table's names and keys, no more and no fewer.
    EXPECT_EQ(MessageFactory::Instance().GetNames().size(), CATALOGUE_SIZE);
    EXPECT_EQ(MessageFactory::Instance().GetKeys().size(), CATALOGUE_SIZE);
}
