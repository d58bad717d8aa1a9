// SPDX-License-Identifier: MIT
// Each DMS and WDS message no command sends is found by its text name and by its
// key, as the class it names, and is refused in the other direction.
#include <gtest/gtest.h>

#include "core/parsingandlogic/dmsgetdevicecapmsg.h"
#include "core/parsingandlogic/dmsgetdevicemfrmsg.h"
#include "core/parsingandlogic/dmsgetdevicemodelidmsg.h"
#include "core/parsingandlogic/dmsgetdevicerevidmsg.h"
#include "core/parsingandlogic/dmsgetdeviceserialnumbersmsg.h"
#include "core/parsingandlogic/dmsgetmsisdnmsg.h"
#include "core/parsingandlogic/dmsgetpowerstatemsg.h"
#include "core/parsingandlogic/dmsseteventreportmsg.h"
#include "core/parsingandlogic/wdsgetcurrentchannelratemsg.h"
#include "core/parsingandlogic/wdsresetmsg.h"
#include "core/parsingandlogic/wdsseteventreportmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

struct Entry {
    const char* name;
    MessageKey key;
    bool (*is)(const Message&);
};

// Of checks the class's own NAME and KEY constants against the table row, so a typo in either
// place fails here before any creation is tried.
template <class T>
Entry Of(const char* name, MessageKey key) {
    EXPECT_STREQ(T::NAME, name);
    EXPECT_EQ(T::KEY, key);
    // The lambda captures nothing, so it converts to the plain function pointer that Entry holds.
    // The dynamic_cast also accepts subclasses of T.
    return {name, key, [](const Message& m) { return dynamic_cast<const T*>(&m) != nullptr; }};
}

// Makes a message through one creator the way the factory would for its direction.
TRCPointer<Message> Create(IMessageCreator& creator, MessageKey key, bool fromText) {
    // Requests are made from text with no attributes, which every request in this table accepts;
    // that is why the empty string is enough here.
    if (fromText) return TRCPointer<Message>(creator.CreateFromString(""));
    // Builds an SDU that holds only the header for this key's control flags and message id, with
    // no TLVs, so any response or indication that needs no TLV can still be created.
    const Bytes sdu = ReceivedSdu(KeyControlFlags(key), KeyMessageId(key), {});
    MsgBuf b(sdu.data(), static_cast<uint32_t>(sdu.size()));
    // The buffer carries the service type apart from the SDU bytes, so it is set from the key
    // before the creator reads it.
    b.SetServiceType(KeyServiceType(key));
    return TRCPointer<Message>(creator.CreateFromMsgBuf(b));
}

}  // namespace

TEST(PeripheryRegistration, NamesAndKeysCreateTheirClasses) {
    const Entry entries[] = {
        Of<DMSGetDeviceCapReq>("QMI_DMS_GET_DEVICE_CAP_REQ", 0x02000020),
        Of<DMSGetDeviceCapRsp>("QMI_DMS_GET_DEVICE_CAP_RSP", 0x02020020),
        Of<DMSGetDeviceMfrReq>("QMI_DMS_GET_DEVICE_MFR_REQ", 0x02000021),
        Of<DMSGetDeviceMfrRsp>("QMI_DMS_GET_DEVICE_MFR_RSP", 0x02020021),
        Of<DMSGetDeviceModelIdReq>("QMI_DMS_GET_DEVICE_MODEL_ID_REQ", 0x02000022),
        Of<DMSGetDeviceModelIdRsp>("QMI_DMS_GET_DEVICE_MODEL_ID_RSP", 0x02020022),
        Of<DMSGetDeviceRevIdReq>("QMI_DMS_GET_DEVICE_REV_ID_REQ", 0x02000023),
        Of<DMSGetDeviceRevIdRsp>("QMI_DMS_GET_DEVICE_REV_ID_RSP", 0x02020023),
        Of<DMSGetDeviceSerialNumbersReq>("QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ", 0x02000025),
        Of<DMSGetDeviceSerialNumbersRsp>("QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_RSP", 0x02020025),
        Of<DMSGetMsisdnReq>("QMI_DMS_GET_MSISDN_REQ", 0x02000024),
        Of<DMSGetMsisdnRsp>("QMI_DMS_GET_MSISDN_RSP", 0x02020024),
        Of<DMSGetPowerStateReq>("QMI_DMS_GET_POWER_STATE_REQ", 0x02000026),
        Of<DMSGetPowerStateRsp>("QMI_DMS_GET_POWER_STATE_RSP", 0x02020026),
        Of<DMSSetEventReportReq>("QMI_DMS_SET_EVENT_REPORT_REQ", 0x02000001),
        Of<DMSSetEventReportRsp>("QMI_DMS_SET_EVENT_REPORT_RSP", 0x02020001),
        Of<DMSEventReportInd>("QMI_DMS_EVENT_REPORT_IND", 0x02040001),
        Of<WDSGetCurrentChannelRateReq>("QMI_WDS_GET_CURRENT_CHANNEL_RATE_REQ", 0x01000023),
        Of<WDSGetCurrentChannelRateRsp>("QMI_WDS_GET_CURRENT_CHANNEL_RATE_RSP", 0x01020023),
        Of<WDSResetReq>("QMI_WDS_RESET_REQ", 0x01000000),
        Of<WDSResetRsp>("QMI_WDS_RESET_RSP", 0x01020000),
        Of<WDSSetEventReportReq>("QMI_WDS_SET_EVENT_REPORT_REQ", 0x01000001),
        Of<WDSSetEventReportRsp>("QMI_WDS_SET_EVENT_REPORT_RSP", 0x01020001),
        Of<WDSEventReportInd>("QMI_WDS_EVENT_REPORT_IND", 0x01040001),
    };
    // Collects status notices raised while the test runs; the check at the end expects none.
    NoticeCapture capture;
    const auto& factory = MessageFactory::Instance();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        // Each name and each key must be registered exactly once. An ASSERT here returns from the
        // whole test, not just from this loop pass.
        ASSERT_EQ(factory.GetNames().count(e.name), 1u);
        ASSERT_EQ(factory.GetKeys().count(e.key), 1u);
        // Requests are created from text and every other kind from a received SDU. Example:
        // 0x02000020 has request flags, so QMI_DMS_GET_DEVICE_CAP_REQ goes the text way.
        const bool request = KeyControlFlags(e.key) == QMI_MSG_REQUEST;
        // Both the creator found by name and the creator found by key must behave the same way for
        // the entry.
        for (IMessageCreator* creator : {factory.GetNames().at(e.name), factory.GetKeys().at(e.key)}) {
            auto m = Create(*creator, e.key, request);
            ASSERT_TRUE(m);
            EXPECT_TRUE(e.is(*m));
            // Rebuilding the key from the message's own service type, control flags and message id
            // must give back the table's key.
            EXPECT_EQ(MakeMessageKey(m->GetServiceType(), m->GetControlFlags(), m->GetMessageId()), e.key);
            // The same creator must refuse the other direction, for example a response creator
            // given text, by returning null.
            EXPECT_FALSE(Create(*creator, e.key, !request));
        }
        // And through the factory's own entry points.
        auto made = request
                        ? BuildRequest(e.name, "")
                        : Receive(KeyServiceType(e.key), ReceivedSdu(KeyControlFlags(e.key), KeyMessageId(e.key), {}));
        ASSERT_TRUE(made);
        EXPECT_TRUE(e.is(*made));
    }
    // No notices may have been raised by any creation, and that includes the refused ones.
    EXPECT_EQ(capture.StatusTexts(), std::vector<std::string>());
}
