// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/messagefactory.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/qmitables.h"
#include "tests/support/noticecapture.h"
#include "tests/support/testmessage.h"

namespace {

// Prefix of the warnings for text that never reaches Build; the echoed text follows the blank
// line.
const std::string FROM_STRING = "Warning: unable to create message from string:\n\n";

// Takes over the raw pointer the factory returns. The ref-count check below expects it to hold the
// only reference.
TRCPointer<Message> FromString(const std::string& text) {
    return TRCPointer<Message>(MessageFactory::Instance().CreateMessageFromString(text));
}

// Sets the service before creating the message, because the factory matches on the service as well
// as the header. The same bytes under another service are refused below.
TRCPointer<Message> FromBytes(std::vector<uint8_t> bytes, uint8_t service) {
    MsgBuf b(bytes.data(), static_cast<uint32_t>(bytes.size()));
    b.SetServiceType(service);
    return TRCPointer<Message>(MessageFactory::Instance().CreateMessageFromMsgBuf(b));
}

// Turns a failed assertion into an exception, so EXPECT_THROW can observe it and the test carries
// on.
[[noreturn]] void ThrowingAssertion(const char* expression, const char*, int) { throw std::logic_error(expression); }

}  // namespace

// The text form is a name, then attributes in braces. White space around the name is trimmed, and
// "{}" builds a message of length 0.
TEST(MessageFactory, CreatesFromTheTextForm) {
    NoticeCapture capture;
    TestMessageTracker tracker;
    auto m = FromString("QMI_TEST_REQ\n{\n  Value 9\n}");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetRefCount(), 1);
    EXPECT_EQ(static_cast<TestReq&>(*m).value, 9);

    auto empty = FromString(" \tQMI_TEST_REQ \r\n{}\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetLength(), 0);

    // Everything after the first closing brace is ignored, so Value 2 never reaches Build.
    auto trailing = FromString("QMI_TEST_REQ { Value 1 } Value 2 }");
    ASSERT_TRUE(trailing);
    EXPECT_EQ(static_cast<TestReq&>(*trailing).value, 1);

    // Back-spaces are trimmed off both ends of the name and the attributes,
    // though within the attributes they are no white space.
    auto trimmed = FromString("\b\v \tQMI_TEST_REQ\r\n\b{\b\v Value 3\n\b}");
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(static_cast<TestReq&>(*trimmed).value, 3);
    // None of these accepted forms publishes a notice.
    EXPECT_TRUE(capture.Statuses().empty());
}

TEST(MessageFactory, TextFormRefusals) {
    struct Case {
        std::string text;
        std::vector<std::string> warnings;
    };
    // Missing either brace is refused before the name is looked up. A response name cannot be
    // built from text. A refused Build publishes its own warning before the factory's notice.
    const Case cases[] = {
        {"QMI_TEST_REQ Value 1 }",
         {FROM_STRING + "QMI_TEST_REQ Value 1 }\nBraces ('{}') around the message attributes are missing.\n"
                        "Message string disregarded.\n\n"}},
        {"QMI_TEST_REQ { Value 1",
         {FROM_STRING + "QMI_TEST_REQ { Value 1\nBraces ('{}') around the message attributes are missing.\n"
                        "Message string disregarded.\n\n"}},
        {" QMI_NO_SUCH_REQ\n{}\n",
         {FROM_STRING + " QMI_NO_SUCH_REQ\n{}\n\n\nThe message type, QMI_NO_SUCH_REQ, cannot be matched to a known "
                        "message.\nMessage string disregarded.\n\n"}},
        {"QMI_TEST_RSP\n{}\n",
         {"Unable to create message from string:\n\nQMI_TEST_RSP\n{}\n\nMessage string disregarded.\n\n"}},
        {"QMI_TEST_REQ\n{\n  Bad 1\n}",
         {"Warning: unable to build message:\nUnknown attribute 'Bad' found.\n\n",
          "Unable to create message from string:\n\nQMI_TEST_REQ\n{\n  Bad 1\n}\nMessage string disregarded.\n\n"}},
        // Only the six characters " \t\r\n\b\v" are trimmed: not a form feed.
        {"\fQMI_TEST_REQ\f{}",
         {FROM_STRING + "\fQMI_TEST_REQ\f{}\n\nThe message type, \fQMI_TEST_REQ\f, cannot be matched to a known "
                        "message.\nMessage string disregarded.\n\n"}},
        // A "}" before the first "{" stays part of the name.
        {"QMI_TEST_REQ } { Value 1",
         {FROM_STRING + "QMI_TEST_REQ } { Value 1\n\nThe message type, QMI_TEST_REQ }, cannot be matched to a "
                        "known message.\nMessage string disregarded.\n\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Alive() of 0 shows that any object created for a refused text, such as the TestReq
        // behind "Bad 1", is destroyed again.
        TestMessageTracker tracker;
        NoticeCapture capture;
        EXPECT_FALSE(FromString(c.text));
        EXPECT_EQ(capture.StatusTexts(), c.warnings);
        EXPECT_EQ(tracker.Alive(), 0);
    }
}

TEST(MessageFactory, CreatesFromAReceivedBuffer) {
    // Flags 0x02 mark a response with id 7 and type 0x55 under QOS; the 0x10 TLV carries 0x2A,
    // which is 42.
    auto m = FromBytes({0x02, 0x07, 0x00, 0x55, 0x00, 0x05, 0x00, 0x10, 0x02, 0x00, 0x2A, 0x00}, QMI_SERVICE_QOS);
    ASSERT_TRUE(m);
    EXPECT_EQ(static_cast<TestRsp&>(*m).value, 42);
    EXPECT_EQ(m->GetTransactionId(), 7);
}

TEST(MessageFactory, BufferRefusals) {
    const std::string end = "Warning: reached end of buffer during word read.\n\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t service;
        std::vector<std::string> warnings;
    };
    // When the buffer is too short, both word reads warn and the header fields are reported as 0.
    // With no service, the raw value FF is printed. A request flag on a known type gets the
    // shorter notice with no matching details.
    const Case cases[] = {
        {"unregistered id",
         {0x02, 0x1A, 0x00, 0x99, 0x00, 0x00, 0x00},
         QMI_SERVICE_WDS,
         {"Warning: unable to create message from MsgBuf:\nBuffer (7 bytes): \n0000: 02 1A 00 99 00 00 00 \n\n"
          "Message buffer cannot be matched to a known message.\n  Service Type: WDS\n  Control Type: 2\n"
          "  Transaction Id: 1A\n  Message Type: 99\nMessage buffer disregarded.\n\n"}},
        {"right id, other service",
         {0x02, 0x01, 0x00, 0x55, 0x00, 0x00, 0x00},
         QMI_SERVICE_NAS,
         {"Warning: unable to create message from MsgBuf:\nBuffer (7 bytes): \n0000: 02 01 00 55 00 00 00 \n\n"
          "Message buffer cannot be matched to a known message.\n  Service Type: NAS\n  Control Type: 2\n"
          "  Transaction Id: 1\n  Message Type: 55\nMessage buffer disregarded.\n\n"}},
        {"shorter than the header",
         {0x04, 0x01},
         QMI_SERVICE_DMS,
         {end, end,
          "Warning: unable to create message from MsgBuf:\nBuffer (2 bytes): \n0000: 04 01 \n\n"
          "Message buffer cannot be matched to a known message.\n  Service Type: DMS\n  Control Type: 4\n"
          "  Transaction Id: 0\n  Message Type: 0\nMessage buffer disregarded.\n\n"}},
        {"no service",
         {0x02, 0x01, 0x00, 0x55, 0x00, 0x00, 0x00},
         QMI_SERVICE_NONE,
         {"Warning: unable to create message from MsgBuf:\nBuffer (7 bytes): \n0000: 02 01 00 55 00 00 00 \n\n"
          "Message buffer cannot be matched to a known message.\n  Service Type: FF\n  Control Type: 2\n"
          "  Transaction Id: 1\n  Message Type: 55\nMessage buffer disregarded.\n\n"}},
        {"request received",
         {0x00, 0x01, 0x00, 0x55, 0x00, 0x00, 0x00},
         QMI_SERVICE_QOS,
         {"Unable to create message from MsgBuf:\nBuffer (7 bytes): \n0000: 00 01 00 55 00 00 00 \n\n"
          "Message buffer disregarded.\n\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeCapture capture;
        EXPECT_FALSE(FromBytes(c.bytes, c.service));
        EXPECT_EQ(capture.StatusTexts(), c.warnings);
    }
}

TEST(MessageFactory, DuplicateAndForeignRegistrationsAreCaught) {
    // Installs the throwing handler and restores the old one at the end. EXPECT failures do not
    // return early, so the restore always runs.
    AssertionHandler old = SetAssertionHandler(ThrowingAssertion);
    auto& f = MessageFactory::Instance();
    IMessageCreator* owner = f.GetNames().at("QMI_TEST_REQ");
    // A second creator for a name already taken, or for a key already taken, trips an assertion.
    EXPECT_THROW(MessageCreator<TestReq>{"QMI_TEST_REQ"}, std::logic_error);
    EXPECT_THROW(MessageCreator<TestRsp>{TEST_RSP_KEY}, std::logic_error);
    MessageCreator<TestReq> stranger("QMI_TEST_OTHER_REQ");
    // Only the creator that owns a name may unregister it; a foreign one asserts and leaves the
    // owner in place.
    EXPECT_THROW(f.UnregisterCreator("QMI_TEST_REQ", &stranger), std::logic_error);
    EXPECT_EQ(f.GetNames().at("QMI_TEST_REQ"), owner);
    SetAssertionHandler(old);
}

// Creators register themselves on construction and remove their name and key when they go out of
// scope.
TEST(MessageFactory, CreatorsLeaveTheFactoryWhenDestroyed) {
    auto& f = MessageFactory::Instance();
    {
        MessageCreator<TestReq> byName("QMI_TEST_SCOPED_REQ");
        MessageCreator<TestReq> byKey(MakeMessageKey(QMI_SERVICE_QOS, QMI_MSG_REQUEST, 0x0777));
        EXPECT_EQ(f.GetNames().count("QMI_TEST_SCOPED_REQ"), 1u);
        EXPECT_EQ(f.GetKeys().count(0x04000777u), 1u);
    }
    EXPECT_EQ(f.GetNames().count("QMI_TEST_SCOPED_REQ"), 0u);
    EXPECT_EQ(f.GetKeys().count(0x04000777u), 0u);
}

TEST(QmiTables, Entries) {
    // 46 entries cover codes 0 to 45. Codes 18, 20 and 21 hold a placeholder text, and
    // QmiTableEntry returns nullptr for 46, one past the end.
    EXPECT_EQ(std::size(QMI_ERROR_STRINGS), 46u);
    for (int code : {18, 20, 21}) EXPECT_STREQ(QMI_ERROR_STRINGS[code], "UNSUPPORTED ERROR CODE");
    EXPECT_STREQ(QMI_ERROR_STRINGS[14], "Call Failed");
    EXPECT_STREQ(QMI_ERROR_STRINGS[45], "Invalid Data Format");
    EXPECT_EQ(QmiTableEntry(QMI_ERROR_STRINGS, 46), nullptr);
    EXPECT_STREQ(QMI_SERVICE_STRINGS[QMI_SERVICE_NAS], "NAS");
    EXPECT_STREQ(QMI_PIN_STATUS_STRINGS[7], "Pin Changed");
    EXPECT_STREQ(QMI_RADIO_IF_STRINGS[5], "UMTS");
}

// The first text fails in Build and then in the factory, giving two notices; the second fails on
// its unknown name, giving one. Every value after PinValue, Password, NewPinValue, OldPinValue or
// PukValue is echoed as eight asterisks, whatever its length. A closing brace stuck to the value
// stays visible.
TEST(MessageFactory, EchoedTextsHidePinsAndPasswords) {
    NoticeCapture capture;
    EXPECT_FALSE(FromString("QMI_TEST_REQ\n{\n  PinValue 1234\n  Password hunter2}\n  Value 1\n}"));
    EXPECT_FALSE(FromString("QMI_NO_SUCH_REQ\n{\n  NewPinValue 9876 OldPinValue 5555 PukValue 12345678\n}"));
    const auto texts = capture.StatusTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1],
              "Unable to create message from string:\n\nQMI_TEST_REQ\n{\n  PinValue ********\n  Password ********}\n"
              "  Value 1\n}\nMessage string disregarded.\n\n");
    // Checks all three notices, including Build's own warning, so no secret value appears
    // anywhere.
    for (const auto& t : texts)
        for (const char* secret : {"1234", "hunter2", "9876", "5555", "12345678"})
            EXPECT_EQ(t.find(secret), std::string::npos) << t;
}
