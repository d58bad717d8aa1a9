// Every counted list of the catalogue, with a count that promises far more
// entries than the SDU holds: the first missing entry ends the list, so one
// short SDU costs one warning, not one per promised entry.
#include <gtest/gtest.h>

#include <functional>

#include "core/parsingandlogic/dmsgetdevicecapmsg.h"
#include "core/parsingandlogic/nasgetservingsystemmsg.h"
#include "core/parsingandlogic/nasgetsignalstrengthmsg.h"
#include "core/parsingandlogic/wdsgetprofilelistmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

TEST(CountedLists, AShortSduEndsTheListAtTheFirstMissingEntry) {
    const std::string byteRead = "Warning: reached end of buffer during byte read.\n\n";
    struct Case {
        const char* what;
        uint8_t service, flags;
        uint16_t messageId;
        Bytes tlvs;
        std::function<size_t(Message&)> listSize;
    };
    const Case cases[] = {
        // The whole SDU is 12 bytes: the header and a TLV holding the count alone.
        {"signal strength list of 0xFFFF", QMI_SERVICE_NAS, QMI_MSG_RESPONSE, 0x0020, {0x10, 0x02, 0x00, 0xFF, 0xFF},
         [](Message& m) {
             return dynamic_cast<NASGetSignalStrengthRsp&>(m).SignalStrengthListTlv.SignalStrengthList.size();
         }},
        {"profile list of 255", QMI_SERVICE_WDS, QMI_MSG_RESPONSE, 0x002A, {0x01, 0x01, 0x00, 0xFF},
         [](Message& m) { return dynamic_cast<WDSGetProfileListRsp&>(m).GetProfileList().size(); }},
        {"device capabilities with 255 radio interfaces", QMI_SERVICE_DMS, QMI_MSG_RESPONSE, 0x0020,
         {0x01, 0x0B, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0xFF},
         [](Message& m) { return dynamic_cast<DMSGetDeviceCapRsp&>(m).DeviceCapabilitiesTlv.RadioIfList.size(); }},
        {"serving system with 255 radio interfaces", QMI_SERVICE_NAS, QMI_MSG_RESPONSE, 0x0024,
         {0x01, 0x05, 0x00, 0x01, 0x01, 0x01, 0x01, 0xFF},
         [](Message& m) { return dynamic_cast<NASGetServingSystemRsp&>(m).ServingSystemTlv.RadioIfs.size(); }},
        {"serving-system indication with 255 radio interfaces", QMI_SERVICE_NAS, QMI_MSG_INDICATION, 0x0024,
         {0x01, 0x05, 0x00, 0x01, 0x01, 0x01, 0x01, 0xFF},
         [](Message& m) { return dynamic_cast<NASServingSystemInd&>(m).ServingSystemTlv.RadioIfs.size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeCapture capture;
        auto m = Receive(c.service, ReceivedSdu(c.flags, c.messageId, c.tlvs));
        ASSERT_TRUE(m);
        EXPECT_EQ(capture.StatusTexts(), std::vector<std::string>{byteRead});
        // The entry whose read failed, with zeros, is the last.
        EXPECT_EQ(c.listSize(*m), 1u);
    }
}
