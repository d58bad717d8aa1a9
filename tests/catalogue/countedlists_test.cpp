// SPDX-License-Identifier: MIT
// Every counted list of the catalogue, with a count that promises far more
// entries than the SDU holds: the list keeps the entries read whole (none here)
// and its count says so, and one short SDU costs one warning, not one per
// promised entry.
#include <gtest/gtest.h>

#include <functional>

#include "core/parsingandlogic/dmsgetdevicecapmsg.h"
#include "core/parsingandlogic/nasgetservingsystemmsg.h"
#include "core/parsingandlogic/nasgetsignalstrengthmsg.h"
#include "core/parsingandlogic/wdsgetprofilelistmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

TEST(CountedLists, AShortSduEndsTheListAtTheFirstMissingEntry) {
    // listSize and count take the parsed message and read the list and its count field from the
    // concrete class named in each case.
    struct Case {
        const char* what;
        uint8_t service, flags;
        uint16_t messageId;
        Bytes tlvs;
        std::function<size_t(Message&)> listSize;
        std::function<size_t(Message&)> count;
        std::string warning;
    };
    // Each TLV is a type byte, a two-byte little-endian length and a value whose count asks for
    // more entries than follow: in the first case, length 2 holds only the count 0xFF 0xFF, that
    // is 65535, the number in its warning; in the device-capabilities case, length 11 holds eight
    // rate bytes, two capability bytes and the count 0xFF.
    const Case cases[] = {
        // The whole SDU is 12 bytes: the header and a TLV holding the count alone.
        {"signal strength list of 0xFFFF",
         QMI_SERVICE_NAS,
         QMI_MSG_RESPONSE,
         0x0020,
         {0x10, 0x02, 0x00, 0xFF, 0xFF},
         [](Message& m) {
             // A dynamic_cast to a reference throws std::bad_cast if the factory built another
             // class, which fails the test under that case's trace.
             return dynamic_cast<NASGetSignalStrengthRsp&>(m).SignalStrengthListTlv.SignalStrengthList.size();
         },
         [](Message& m) {
             return size_t{
                 dynamic_cast<NASGetSignalStrengthRsp&>(m).SignalStrengthListTlv.NumSignalStrengthListEntries};
         },
         "Warning: tlv cut short:\nTlv type '0x10' of QMI_NAS_GET_SIGNAL_STRENGTH_RSP holds 0 whole entries of the "
         "65535 its count gives; the count is taken as 0.\n\n"},
        {"profile list of 255",
         QMI_SERVICE_WDS,
         QMI_MSG_RESPONSE,
         0x002A,
         {0x01, 0x01, 0x00, 0xFF},
         [](Message& m) { return dynamic_cast<WDSGetProfileListRsp&>(m).GetProfileList().size(); },
         [](Message& m) { return size_t{dynamic_cast<WDSGetProfileListRsp&>(m).GetNumInstances()}; },
         "Warning: tlv cut short:\nTlv type '0x1' of QMI_WDS_GET_PROFILE_LIST_RSP holds 0 whole entries of the 255 "
         "its count gives; the count is taken as 0.\n\n"},
        {"device capabilities with 255 radio interfaces",
         QMI_SERVICE_DMS,
         QMI_MSG_RESPONSE,
         0x0020,
         {0x01, 0x0B, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0xFF},
         [](Message& m) { return dynamic_cast<DMSGetDeviceCapRsp&>(m).DeviceCapabilitiesTlv.RadioIfList.size(); },
         [](Message& m) { return size_t{dynamic_cast<DMSGetDeviceCapRsp&>(m).DeviceCapabilitiesTlv.RadioIfCount}; },
         "Warning: tlv cut short:\nTlv type '0x1' of QMI_DMS_GET_DEVICE_CAP_RSP holds 0 whole entries of the 255 "
         "its count gives; the count is taken as 0.\n\n"},
        {"serving system with 255 radio interfaces",
         QMI_SERVICE_NAS,
         QMI_MSG_RESPONSE,
         0x0024,
         {0x01, 0x05, 0x00, 0x01, 0x01, 0x01, 0x01, 0xFF},
         [](Message& m) { return dynamic_cast<NASGetServingSystemRsp&>(m).ServingSystemTlv.RadioIfs.size(); },
         [](Message& m) { return size_t{dynamic_cast<NASGetServingSystemRsp&>(m).ServingSystemTlv.NumRadioIfs}; },
         "Warning: tlv cut short:\nTlv type '0x1' of QMI_NAS_GET_SERVING_SYSTEM_RSP holds 0 whole entries of the "
         "255 its count gives; the count is taken as 0.\n\n"},
        {"serving-system indication with 255 radio interfaces",
         QMI_SERVICE_NAS,
         QMI_MSG_INDICATION,
         0x0024,
         {0x01, 0x05, 0x00, 0x01, 0x01, 0x01, 0x01, 0xFF},
         [](Message& m) { return dynamic_cast<NASServingSystemInd&>(m).ServingSystemTlv.RadioIfs.size(); },
         [](Message& m) { return size_t{dynamic_cast<NASServingSystemInd&>(m).ServingSystemTlv.NumRadioIfs}; },
         "Warning: tlv cut short:\nTlv type '0x1' of QMI_NAS_GET_SERVING_SYSTEM_IND holds 0 whole entries of the "
         "255 its count gives; the count is taken as 0.\n\n"},
    };
    // The last two cases share message id 0x0024 and differ only in their flags, so the flags
    // alone choose between the response and the indication class.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeCapture capture;
        // Receive parses an SDU built from the case's flags, message id and TLVs for the given
        // service.
        auto m = Receive(c.service, ReceivedSdu(c.flags, c.messageId, c.tlvs));
        ASSERT_TRUE(m);
        // Exactly one status text is expected, however many entries the count promised, and it
        // reports the count taken as 0.
        EXPECT_EQ(capture.StatusTexts(), std::vector<std::string>{c.warning});
        // The list holds no entries and its count field is rewritten to 0, so a reader looping
        // over either stops at once.
        EXPECT_EQ(c.listSize(*m), 0u);
        EXPECT_EQ(c.count(*m), 0u);
    }
}
