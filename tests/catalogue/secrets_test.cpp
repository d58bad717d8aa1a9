// SPDX-License-Identifier: MIT
// No PIN, PUK or password value reaches a status text or a buffer dump,
// whatever shape the text form that carried it has.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/parsingandlogic/dmsuimverifypinmsg.h"
#include "core/parsingandlogic/wdsstartnetworkinterfacemsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {
// The values the masking has to hide. Every status text from the malformed cases below is searched
// for each of them, so a secret used in a new case must also be listed here or a leak of it goes
// unseen.
const char* const SECRETS[] = {"4321", "s3cr3t", "9876", "1111", "2222", "3333", "12345678", "hunter2"};
}

TEST(Secrets, MalformedTextsShowNoSecret) {
    // Each text is broken in a different way: unclosed or stray braces, misspelt or upper-case
    // names, a value with no name, a name with no value, repeated names, text outside the braces,
    // an unknown message name, a bad PinId and attributes out of order. None may build, yet each
    // must still publish a warning.
    const char* const texts[] = {
        "QMI_DMS_UIM_VERIFY_PIN_REQ{PinValue 4321}",
        "QMI_DMS_UIM_VERIFY_PIN_REQ\n{PinId 1 PinValue 4321",
        "{Password s3cr3t",
        "QMI_WDS_START_NETWORK_INTERFACE_REQ {pinvalue 4321 Foo 1}",
        "QMI_WDS_START_NETWORK_INTERFACE_REQ {PASSWORD s3cr3t Foo 1}",
        "QMI_WDS_START_NETWORK_INTERFACE_REQ {Username Password Password s3cr3t Bogus 1}",
        "QMI_WDS_START_NETWORK_INTERFACE_REQ {Username Password s3cr3t}",
        "QMI_WDS_START_NETWORK_INTERFACE_REQ {Password s3cr3t ApnName}",
        "QMI_DMS_UIM_VERIFY_PIN_REQ {PinId 1 9876}",
        "QMI_DMS_UIM_VERIFY_PIN_REQ {PinId 1 9876 PinValue 4321}",
        "QMI_DMS_UIM_VERIFY_PIN_REQ {PinId 1 PinValue=4321}",
        "QMI_DMS_UIM_VERIFY_PIN_REQ {PinId 1 PinValue 4321 Extra}",
        "QMI_DMS_UIM_CHANGE_PIN_REQ {PinId 1 OldPinValue 1111 2222 3333}",
        "QMI_DMS_UIM_CHANGE_PIN_REQ {PinId 1 1111 NewPinValue 2222}",
        "QMI_DMS_UIM_UNBLOCK_PIN_REQ {PinId 1 PukValue 12345678 NewPinValue}",
        "QMI_DMS_UIM_SET_PIN_PROTECTION_REQ {PinId 1 ProtectionSetting 1 PinValue 4321 PinValue 4321}",
        "QMI_DMS_UIM_VERIFY_PIN_REQ PinId 1 PinValue 4321",
        "QMI_DMS_UIM_VERIFY_PIN_REQ PinId 1 9876",
        "QMI_DMS_UIM_VERIFY_PIN_REQ {PinId 1} PinValue 4321 }",
        "QMI_DMS_UIM_VERIFY_PIN_REQ {PinId 1} 9876 PinValue 4321 }",
        "QMI_NO_SUCH_REQ {PinId 1 9876}",
        "QMI_NO_SUCH_REQ {Password hunter2}",
        "PinValue 4321 {}",
        "QMI_DMS_UIM_VERIFY_PIN_REQ {PinId x PinValue 4321}",
        "QMI_DMS_UIM_VERIFY_PIN_REQ {PinValue 4321 PinId 1}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A fresh capture for each text, so each text is checked only against the warnings it
        // caused itself.
        NoticeCapture capture;
        TRCPointer<Message> m(MessageFactory::Instance().CreateMessageFromString(text));
        EXPECT_FALSE(m);
        // With no warning captured, the secret search below would pass without checking anything,
        // so the test first demands that something was published.
        EXPECT_FALSE(capture.StatusTexts().empty());
        for (const std::string& status : capture.StatusTexts())
            for (const char* secret : SECRETS) EXPECT_EQ(status.find(secret), std::string::npos) << status;
    }
}

// The warnings keep every name and every value that is not secret.
TEST(Secrets, TheRestOfTheTextStaysVisible) {
    NoticeCapture capture;
    // The bare 9876 has no attribute name, so the parser treats it as a name without a value. Both
    // the warning and the echoed message text show it as eight asterisks, while PinId 1 and the
    // layout of the text stay as given.
    EXPECT_FALSE(MessageFactory::Instance().CreateMessageFromString("QMI_DMS_UIM_VERIFY_PIN_REQ\n{\nPinId 1\n9876\n}"));
    EXPECT_EQ(capture.StatusTexts(),
              (std::vector<std::string>{
                  "Warning: unable to build message:\nThe message string attribute, ********, has no associated "
                  "value.\n\n",
                  "Unable to create message from string:\n\nQMI_DMS_UIM_VERIFY_PIN_REQ\n{\nPinId 1\n********\n}\n"
                  "Message string disregarded.\n\n"}));
}

// The dump of a packed request (as a failed send publishes it) masks the
// secret's bytes, and only those.
TEST(Secrets, BufferDumpsMaskSecretBytes) {
    auto verify = BuildRequest(DMSUimVerifyPinReq::NAME, "PinId 1 PinValue 4321");
    ASSERT_TRUE(verify);
    std::ostringstream dump;
    MsgBuf::Dump(dump, *verify->GetMsgBuf());
    // The transaction id is assigned when the request is built, so the expected header bytes are
    // made from it at run time, low byte first.
    const uint16_t id = verify->GetTransactionId();
    char header[64];
    std::snprintf(header, sizeof header, "%02X %02X", id & 0xFF, id >> 8);
    // Sixteen bytes are the 7-byte header and 9 TLV bytes. The four masked bytes match the four
    // characters of 4321, while the PinId value and every type and length byte stay readable.
    EXPECT_EQ(dump.str(), "Buffer (16 bytes): \n0000: 00 " + std::string(header) +
                              " 28 00 09 00 01    06 00 01 04 ** ** ** ** \n\n");
    std::ostringstream printed;
    verify->PrintMsgBuf(printed);
    // PrintMsgBuf must produce exactly the same masked dump as MsgBuf::Dump, so neither path can
    // leak the PIN.
    EXPECT_EQ(printed.str(), dump.str());

    auto start = BuildRequest(WDSStartNetworkInterfaceReq::NAME, "Username user Password s3cr3t ApnName apn");
    ASSERT_TRUE(start);
    std::ostringstream startDump;
    MsgBuf::Dump(startDump, *start->GetMsgBuf());
    EXPECT_NE(startDump.str().find("61 70 6E"), std::string::npos);     // "apn"
    EXPECT_NE(startDump.str().find("75 73 65 72"), std::string::npos);  // "user"
    EXPECT_EQ(startDump.str().find("73 33 63"), std::string::npos);
    // Each masked byte prints as two asterisks, so counting the non-overlapping "**" runs counts
    // the masked bytes. Six matches the length of s3cr3t, which shows the username and APN bytes
    // were not masked along with it.
    size_t masked = 0;
    for (size_t at = startDump.str().find("**"); at != std::string::npos; at = startDump.str().find("**", at + 2))
        ++masked;
    EXPECT_EQ(masked, 6u);
}
