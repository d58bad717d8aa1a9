// SPDX-License-Identifier: MIT
// The SIM PIN messages: set protection, verify, unblock and change with their
// responses, and the PIN status query.
#include <gtest/gtest.h>

#include "core/parsingandlogic/dmsuimchangepinmsg.h"
#include "core/parsingandlogic/dmsuimgetpinstatusmsg.h"
#include "core/parsingandlogic/dmsuimsetpinprotectionmsg.h"
#include "core/parsingandlogic/dmsuimunblockpinmsg.h"
#include "core/parsingandlogic/dmsuimverifypinmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

// Text names of the five PIN requests, which BuildRequest takes in the tests below to build a
// request from attribute text.
const char* SET_PROTECTION = "QMI_DMS_UIM_SET_PIN_PROTECTION_REQ";
const char* VERIFY = "QMI_DMS_UIM_VERIFY_PIN_REQ";
const char* UNBLOCK = "QMI_DMS_UIM_UNBLOCK_PIN_REQ";
const char* CHANGE = "QMI_DMS_UIM_CHANGE_PIN_REQ";
const char* STATUS = "QMI_DMS_UIM_GET_PIN_STATUS_REQ";

// First line of every build refusal; RefusedTexts appends the per-case reason after it.
const std::string BUILD_WARNING = "Warning: unable to build message:\n";

// Gives one byte per character, so expected PIN and PUK values can be spliced into the byte lists
// as they appear on the wire.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The result TLV with the given codes.
Bytes Result(uint16_t result, uint16_t error) {
    // Type 0x02, a little-endian length of 4, then the result and the error code, each low byte
    // first; Result(1, 12) gives 02 04 00 01 00 0C 00.
    return {0x02,
            0x04,
            0x00,
            static_cast<uint8_t>(result),
            static_cast<uint8_t>(result >> 8),
            static_cast<uint8_t>(error),
            static_cast<uint8_t>(error >> 8)};
}

// A received SDU of the given flags and message id (transaction id 1) with these TLVs.
Bytes Sdu(uint8_t controlFlags, uint16_t messageId, const Bytes& tlvs) {
    // Counts the TLV bytes only; the seven header bytes are not part of this length.
    const auto length = static_cast<uint16_t>(tlvs.size());
    // Header layout: control flags, transaction id 1 as 01 00, message id low byte first, then the
    // TLV length low byte first, seven bytes in all before the TLVs.
    return Concat({{controlFlags, 0x01, 0x00, static_cast<uint8_t>(messageId), static_cast<uint8_t>(messageId >> 8),
                    static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)},
                   tlvs});
}

// A received response of the given message id.
TRCPointer<Message> Response(uint16_t messageId, const Bytes& tlvs) {
    // Receives the SDU on the DMS service with response flags, so the factory picks the response
    // class registered for messageId.
    return Receive(QMI_SERVICE_DMS, Sdu(QMI_MSG_RESPONSE, messageId, tlvs));
}

template <class T>
bool Is(const Message& m) {
    // True when m's dynamic type is T or derives from it; the registration table stores an
    // instance of this as its class check.
    return dynamic_cast<const T*>(&m) != nullptr;
}

}  // namespace

// Every class under its text name and its key, created by each of its two creators.
TEST(DmsPin, Registration) {
    // One row per registered class; controlFlags is 0 for requests and 2 for responses, and key is
    // the factory key expected for that triple.
    struct Row {
        const char* name;
        MessageKey key;
        uint8_t service;
        uint16_t messageId;
        uint8_t controlFlags;
        // The factory hands back a Message base, so each row carries its own check of the concrete
        // class.
        bool (*isClass)(const Message&);
        const char* attributes;  // requests: a text that builds
    };
    // The keys match MakeMessageKey as checked below: service 2 in the top byte, control flags in
    // the next, message id in the low 16 bits, so 0x0202002A is the change-PIN response and
    // 0x0200002A its request.
    const Row rows[] = {
        {"QMI_DMS_UIM_CHANGE_PIN_REQ", 0x0200002A, 2, 0x002A, 0, Is<DMSUimChangePinReq>,
         "PinId 1 OldPinValue 1 NewPinValue 2"},
        {"QMI_DMS_UIM_CHANGE_PIN_RSP", 0x0202002A, 2, 0x002A, 2, Is<DMSUimChangePinRsp>, nullptr},
        {"QMI_DMS_UIM_GET_PIN_STATUS_REQ", 0x0200002B, 2, 0x002B, 0, Is<DMSUimGetPinStatusReq>, ""},
        {"QMI_DMS_UIM_GET_PIN_STATUS_RSP", 0x0202002B, 2, 0x002B, 2, Is<DMSUimGetPinStatusRsp>, nullptr},
        {"QMI_DMS_UIM_SET_PIN_PROTECTION_REQ", 0x02000027, 2, 0x0027, 0, Is<DMSUimSetPinProtectionReq>,
         "PinId 1 ProtectionSetting 1 PinValue 1"},
        {"QMI_DMS_UIM_SET_PIN_PROTECTION_RSP", 0x02020027, 2, 0x0027, 2, Is<DMSUimSetPinProtectionRsp>, nullptr},
        {"QMI_DMS_UIM_UNBLOCK_PIN_REQ", 0x02000029, 2, 0x0029, 0, Is<DMSUimUnblockPinReq>,
         "PinId 1 PukValue 1 NewPinValue 2"},
        {"QMI_DMS_UIM_UNBLOCK_PIN_RSP", 0x02020029, 2, 0x0029, 2, Is<DMSUimUnblockPinRsp>, nullptr},
        {"QMI_DMS_UIM_VERIFY_PIN_REQ", 0x02000028, 2, 0x0028, 0, Is<DMSUimVerifyPinReq>, "PinId 1 PinValue 1"},
        {"QMI_DMS_UIM_VERIFY_PIN_RSP", 0x02020028, 2, 0x0028, 2, Is<DMSUimVerifyPinRsp>, nullptr},
    };
    // Collects any notices the creators raise while the loop runs.
    NoticeCapture capture;
    // The factory offers two lookups, text name to creator and key to creator, and every row must
    // be found in both.
    const auto& names = MessageFactory::Instance().GetNames();
    const auto& keys = MessageFactory::Instance().GetKeys();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Checks the table itself, so a mistyped key cannot make the lookups below test some other
        // class.
        EXPECT_EQ(row.key, MakeMessageKey(row.service, row.controlFlags, row.messageId));
        // ASSERT rather than EXPECT, so at() below is only reached when the name and key are both
        // registered.
        ASSERT_EQ(names.count(row.name), 1u);
        ASSERT_EQ(keys.count(row.key), 1u);
        // A result-only SDU is enough for any of the response classes here; request rows use it
        // only for the wrong-direction call.
        const Bytes sdu = Sdu(row.controlFlags, row.messageId, Result(0, 0));
        // Both creators are exercised, so a class registered under its name but not its key, or
        // the reverse, shows up.
        for (IMessageCreator* creator : {names.at(row.name), keys.at(row.key)}) {
            // A fresh buffer for each creator, so neither creator is handed a buffer the other has
            // already used.
            MsgBuf buffer(sdu.data(), static_cast<uint32_t>(sdu.size()));
            // The service type travels with the buffer rather than in the SDU bytes, and the
            // created message's GetServiceType is compared against it below.
            buffer.SetServiceType(row.service);
            // Requests are made from attribute text and responses from received bytes; a null
            // attributes field marks a response row.
            const bool request = row.attributes != nullptr;
            TRCPointer<Message> m(request ? creator->CreateFromString(row.attributes)
                                          : creator->CreateFromMsgBuf(buffer));
            ASSERT_TRUE(m);
            EXPECT_TRUE(row.isClass(*m));
            EXPECT_EQ(m->GetServiceType(), row.service);
            EXPECT_EQ(m->GetMessageId(), row.messageId);
            EXPECT_EQ(m->GetControlFlags(), row.controlFlags);
            // The other direction gives no message.
            TRCPointer<Message> wrong(request ? creator->CreateFromMsgBuf(buffer) : creator->CreateFromString(""));
            EXPECT_FALSE(wrong);
        }
    }
}

// Each case builds a request from text and compares the whole SDU: the seven-byte header, then TLV
// 0x01 with a 16-bit length covering PinId, the setting byte where the message has one, and each
// value behind its one-byte length.
TEST(DmsPin, RequestsPackTheirPinTlv) {
    struct Case {
        const char* name;
        std::string attributes;
        uint16_t messageId;
        Bytes tlv;
    };
    // 255 characters is the most a one-byte value length can state; the verify TLV then has length
    // 1 + 1 + 255 = 257, written 01 01.
    const std::string longest(255, '7');
    // Traced values: upper-case NULL sends a zero-length value while lower-case null is sent as
    // four characters; integers are cut to their low byte, so 257 gives 01, 258 gives 02 and -1
    // gives FF; 0x1F is read as hex, giving 31.
    const Case cases[] = {
        {SET_PROTECTION, "PinId 1 ProtectionSetting 1 PinValue NULL", 0x0027, {0x01, 0x03, 0x00, 0x01, 0x01, 0x00}},
        {SET_PROTECTION, "PinId 2 ProtectionSetting 0 PinValue 1234", 0x0027,
         Concat({{0x01, 0x07, 0x00, 0x02, 0x00, 0x04}, Text("1234")})},
        {SET_PROTECTION, "PinId 0x1F ProtectionSetting 257 PinValue null", 0x0027,
         Concat({{0x01, 0x07, 0x00, 31, 0x01, 0x04}, Text("null")})},
        {VERIFY, "PinId 1 PinValue 0", 0x0028, {0x01, 0x03, 0x00, 0x01, 0x01, '0'}},
        {VERIFY, "PinId 258 PinValue 1234", 0x0028, Concat({{0x01, 0x06, 0x00, 0x02, 0x04}, Text("1234")})},
        {VERIFY, "PinId -1 PinValue NULL", 0x0028, {0x01, 0x02, 0x00, 0xFF, 0x00}},
        {VERIFY, "PinId 1 PinValue " + longest, 0x0028, Concat({{0x01, 0x01, 0x01, 0x01, 0xFF}, Text(longest)})},
        {UNBLOCK, "PinId 1 PukValue NULL NewPinValue 4321", 0x0029,
         Concat({{0x01, 0x07, 0x00, 0x01, 0x00, 0x04}, Text("4321")})},
        {UNBLOCK, "PinId 2 PukValue 12345678 NewPinValue 0000", 0x0029,
         Concat({{0x01, 0x0F, 0x00, 0x02, 0x08}, Text("12345678"), {0x04}, Text("0000")})},
        {CHANGE, "PinId 1 OldPinValue 1111 NewPinValue 22222", 0x002A,
         Concat({{0x01, 0x0C, 0x00, 0x01, 0x04}, Text("1111"), {0x05}, Text("22222")})},
        {CHANGE, "PinId 2 OldPinValue NULL NewPinValue NULL", 0x002A, {0x01, 0x03, 0x00, 0x02, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // Only the first 60 characters, so the 255-character case keeps the trace short.
        SCOPED_TRACE(c.attributes.substr(0, 60));
        NoticeCapture capture;
        auto m = BuildRequest(c.name, c.attributes);
        ASSERT_TRUE(m);
        // GetLength counts every TLV byte, type and length included: 18 for the unblock case with
        // an 8-digit PUK, that is 3 + 1 + (1 + 8) + (1 + 4).
        EXPECT_EQ(m->GetLength(), c.tlv.size());
        EXPECT_EQ(
            SduOf(*m),
            Concat({RequestHeader(m->GetTransactionId(), c.messageId, static_cast<uint16_t>(c.tlv.size())), c.tlv}));
        // A valid build raises no notice, even for NULL values or integers cut to a byte.
        EXPECT_TRUE(capture.StatusTexts().empty());
    }
}

TEST(DmsPin, StatusRequestIsTheBareHeader) {
    // The status request takes no attributes, so its SDU is the header alone with TLV length 0.
    auto m = BuildRequest(STATUS, "");
    ASSERT_TRUE(m);
    // The build assigns the transaction id, so the expected header is made from it rather than
    // from a fixed number.
    const uint16_t tx = m->GetTransactionId();
    EXPECT_EQ(SduOf(*m),
              (Bytes{0x00, static_cast<uint8_t>(tx), static_cast<uint8_t>(tx >> 8), 0x2B, 0x00, 0x00, 0x00}));
    // With no TLVs the body prints as {} on a single line.
    EXPECT_EQ(Printed(*m), "QMI_DMS_UIM_GET_PIN_STATUS_REQ\n{}\n\n");
}

// The chain's order and preset warnings, and the refusals where a value cannot be sent as given.
TEST(DmsPin, RefusedTexts) {
    struct Case {
        const char* name;
        std::string attributes;
        std::string warning;  // after the first line
    };
    // One character past the 255-character limit that the one-byte value length allows.
    const std::string tooLong(256, '9');
    // Attributes must come in a fixed order: a missing or misplaced one names the attribute
    // expected and what stood in its place. A repeated PinId is reported as given more than once,
    // while repeating a later attribute is reported as an order error naming the previous
    // attribute.
    const Case cases[] = {
        {SET_PROTECTION, "", "Expected attribute 'PinId'.\n\n"},
        {VERIFY, "", "Expected attribute 'PinId'.\n\n"},
        {UNBLOCK, "", "Expected attribute 'PinId'.\n\n"},
        {CHANGE, "", "Expected attribute 'PinId'.\n\n"},
        {SET_PROTECTION, "ProtectionSetting 1 PinId 1 PinValue 1234",
         "Expected attribute 'PinId'.\nAttribute found was 'ProtectionSetting'.\n\n"},
        {UNBLOCK, "NewPinValue 1234", "Expected attribute 'PinId'.\nAttribute found was 'NewPinValue'.\n\n"},
        {SET_PROTECTION, "PinId 1 PinValue 1234",
         "Expected attribute 'ProtectionSetting' to follow attribute 'PinId'.\nAttribute found was 'PinValue'.\n\n"},
        {CHANGE, "PinId 1 NewPinValue 1234 OldPinValue 4321",
         "Expected attribute 'OldPinValue' to follow attribute 'PinId'.\nAttribute found was 'NewPinValue'.\n\n"},
        {VERIFY, "PinId 1",
         "Expected attribute 'PinValue' to follow attribute 'PinId'.\nReached end of message string.\n\n"},
        {UNBLOCK, "PinId 1 PukValue 12345678",
         "Expected attribute 'NewPinValue' to follow attribute 'PukValue'.\nReached end of message string.\n\n"},
        {SET_PROTECTION, "PinId 1 ProtectionSetting 1 PinValue 1234 PinValue 1234",
         "Expected attribute 'PinValue' to follow attribute 'ProtectionSetting'.\nPrevious attribute was "
         "'PinValue'.\n\n"},
        {SET_PROTECTION, "PinId 1 ProtectionSetting 1 PinValue 1234 ProtectionSetting 0",
         "Expected attribute 'ProtectionSetting' to follow attribute 'PinId'.\nPrevious attribute was 'PinValue'.\n\n"},
        {UNBLOCK, "PinId 1 PukValue 1 NewPinValue 2 PukValue 3",
         "Expected attribute 'PukValue' to follow attribute 'PinId'.\nPrevious attribute was 'NewPinValue'.\n\n"},
        {VERIFY, "PinId 1 PinValue 1234 PinId 2 PinValue 5678", "Attribute 'PinId' is given more than once.\n\n"},
        {CHANGE, "PinId 1 OldPinValue 1 NewPinValue 2 PinId 1", "Attribute 'PinId' is given more than once.\n\n"},
        {VERIFY, "PinId one PinValue 1234", "Attribute 'PinId' has the value 'one', which is not an integer.\n\n"},
        {SET_PROTECTION, "PinId 1 ProtectionSetting on PinValue 1234",
         "Attribute 'ProtectionSetting' has the value 'on', which is not an integer.\n\n"},
        {SET_PROTECTION, "PinId 1 ProtectionSetting 1 PinValue " + tooLong,
         "Attribute 'PinValue' is longer than 255 characters.\n\n"},
        {VERIFY, "PinId 1 PinValue " + tooLong, "Attribute 'PinValue' is longer than 255 characters.\n\n"},
        {UNBLOCK, "PinId 1 PukValue " + tooLong + " NewPinValue 1",
         "Attribute 'PukValue' is longer than 255 characters.\n\n"},
        {UNBLOCK, "PinId 1 PukValue 1 NewPinValue " + tooLong,
         "Attribute 'NewPinValue' is longer than 255 characters.\n\n"},
        {CHANGE, "PinId 1 OldPinValue " + tooLong + " NewPinValue 1",
         "Attribute 'OldPinValue' is longer than 255 characters.\n\n"},
        {CHANGE, "PinId 1 OldPinValue 1 NewPinValue " + tooLong,
         "Attribute 'NewPinValue' is longer than 255 characters.\n\n"},
        {STATUS, "PinId 1", "Unknown attribute 'PinId' found.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.attributes.substr(0, 60));
        NoticeCapture capture;
        // Every case must fail, so BuildRequest returns a null pointer.
        EXPECT_FALSE(BuildRequest(c.name, c.attributes));
        const std::vector<StatusEntry> statuses = capture.Statuses();
        // ASSERT so front() is only called on a non-empty list.
        ASSERT_FALSE(statuses.empty());
        // Only the first status is compared; its second field is 1 in every case, and its text is
        // BUILD_WARNING followed by the case's reason.
        EXPECT_EQ(statuses.front(), (StatusEntry{BUILD_WARNING + c.warning, 1}));
    }
}

TEST(DmsPin, PrintMasksEveryPinAndPuk) {
    struct Case {
        const char* name;
        const char* attributes;
        std::vector<const char*> secrets;
    };
    // Eight-digit values unlike any other number in the printout, so finding one means the value
    // itself was printed.
    const Case cases[] = {
        {SET_PROTECTION, "PinId 1 ProtectionSetting 1 PinValue 86421357", {"86421357"}},
        {VERIFY, "PinId 2 PinValue 86421357", {"86421357"}},
        {UNBLOCK, "PinId 1 PukValue 97531864 NewPinValue 86421357", {"97531864", "86421357"}},
        {CHANGE, "PinId 2 OldPinValue 97531864 NewPinValue 86421357", {"97531864", "86421357"}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        auto m = BuildRequest(c.name, c.attributes);
        ASSERT_TRUE(m);
        const std::string printed = Printed(*m);
        // Every secret of the case must be absent; the printout is shown when one is found.
        for (const char* secret : c.secrets) EXPECT_EQ(printed.find(secret), std::string::npos) << printed;
        EXPECT_TRUE(capture.StatusTexts().empty());
    }
    auto set = BuildRequest(SET_PROTECTION, "PinId 1 ProtectionSetting 0 PinValue 86421357");
    ASSERT_TRUE(set);
    // The full text shows the mask as eight asterisks for the PIN value, while PinId and
    // ProtectionSetting print in the clear.
    EXPECT_EQ(Printed(*set),
              "QMI_DMS_UIM_SET_PIN_PROTECTION_REQ\n{\n  PinProtectionInfoTlv\n    PinId 1\n    ProtectionSetting 0\n"
              "    PinValue ********\n}\n\n");
    auto unblock = BuildRequest(UNBLOCK, "PinId 2 PukValue NULL NewPinValue 86421357");
    ASSERT_TRUE(unblock);
    // The NULL PUK also prints as eight asterisks, so the printout does not tell an empty value
    // from a given one.
    EXPECT_EQ(Printed(*unblock),
              "QMI_DMS_UIM_UNBLOCK_PIN_REQ\n{\n  PinUnblockInfoTlv\n    PinId 2\n    PukValue ********\n"
              "    NewPinValue ********\n}\n\n");
}

// A refused text names attributes only: the PIN stays out of the build's own warning.
TEST(DmsPin, RefusalsNeverNameTheValue) {
    // Finding this value in the warning would mean the refusal text repeated it.
    const std::string pin = "86421357";
    // Three refusal paths: a repeated PinValue, a repeated PinId, and a PinValue of 8 + 250 = 258
    // characters, over the limit.
    const std::string texts[] = {
        "PinId 1 PinValue " + pin + " PinValue " + pin,
        "PinId 1 PinValue " + pin + " PinId 2",
        "PinId 1 PinValue " + pin + std::string(250, '0'),
    };
    for (const std::string& text : texts) {
        NoticeCapture capture;
        EXPECT_FALSE(BuildRequest(VERIFY, text));
        ASSERT_FALSE(capture.StatusTexts().empty());
        // Only the first notice, the build warning, is searched for the PIN.
        EXPECT_EQ(capture.StatusTexts().front().find(pin), std::string::npos) << capture.StatusTexts().front();
    }
}

// The four PIN-operation responses read the same TLVs.
template <class Rsp>
class PinOperationResponse : public ::testing::Test {};
using PinOperationResponses =
    ::testing::Types<DMSUimSetPinProtectionRsp, DMSUimVerifyPinRsp, DMSUimUnblockPinRsp, DMSUimChangePinRsp>;
// Runs each typed test once for every response class listed above.
TYPED_TEST_SUITE(PinOperationResponse, PinOperationResponses);

TYPED_TEST(PinOperationResponse, ReadsResultAndRetriesLeft) {
    // retries tells whether TLV 0x10 was taken; verify and unblock are its two bytes, in that
    // order.
    struct Case {
        Bytes tlvs;
        uint16_t result, error;
        bool retries;
        uint8_t verify, unblock;
    };
    // Values never given read 0xFF per retry count and 0xFFFF per code; TLV order does not matter,
    // since the fourth case puts 0x10 ahead of the result.
    const Case cases[] = {
        {Concat({Result(0, 0), {0x10, 0x02, 0x00, 0x03, 0x0A}}), 0, 0, true, 3, 10},
        {Concat({Result(1, 12)}), 1, 12, false, 0xFF, 0xFF},
        {{}, 0xFFFF, 0xFFFF, false, 0xFF, 0xFF},
        {Concat({{0x10, 0x02, 0x00, 0x00, 0x05}, Result(1, 12)}), 1, 12, true, 0, 5},
        // A TLV that comes twice leaves the later values.
        {Concat({Result(1, 12), {0x10, 0x02, 0x00, 0x02, 0x09, 0x10, 0x02, 0x00, 0x01, 0x08}}), 1, 12, true, 1, 8},
        // Cut short: the TLV counts as not given.
        {Concat({Result(1, 12), {0x10, 0x02, 0x00, 0x02}}), 1, 12, false, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        // KeyMessageId takes the message id out of the class's KEY, so each type receives an SDU
        // with its own id.
        auto m = Response(KeyMessageId(TypeParam::KEY), c.tlvs);
        ASSERT_TRUE(m);
        // Casts to the typed class; the ASSERT above makes sure the message is not null.
        const auto& r = As<TypeParam>(m);
        EXPECT_EQ(r.GetResultCode(), c.result);
        EXPECT_EQ(r.GetErrorCode(), c.error);
        EXPECT_EQ(r.IsRetriesLeft(), c.retries);
        EXPECT_EQ(r.GetVerifyRetriesLeft(), c.verify);
        EXPECT_EQ(r.GetUnblockRetriesLeft(), c.unblock);
    }
}

TEST(DmsPin, ResponsePrints) {
    struct Case {
        uint16_t messageId;
        std::string printed;
    };
    // % marks where the RetriesLeftTlv label ends; with() puts each message's own ending there.
    const std::string body =
        "{\n  ResultCodeTlv\n    ResultCode 1\n    ErrorCode 12\n  RetriesLeftTlv%\n    VerifyRetriesLeft 2\n"
        "    UnblockRetriesLeft 10\n}\n\n";
    // Builds one expected printout: the title line, then the body with % replaced by labelEnd.
    auto with = [&](const char* title, const char* labelEnd) {
        std::string text = std::string(title) + "\n" + body;
        return text.replace(text.find('%'), 1, labelEnd);
    };
    // Verify and change print a space after RetriesLeftTlv, while set protection and unblock do
    // not; the printed titles end in _RESP where the factory names end in _RSP.
    const Case cases[] = {
        {0x0027, with("QMI_DMS_UIM_SET_PIN_PROTECTION_RESP", "")},
        {0x0028, with("QMI_DMS_UIM_VERIFY_PIN_RESP", " ")},
        {0x0029, with("QMI_DMS_UIM_UNBLOCK_PIN_RESP", "")},
        {0x002A, with("QMI_DMS_UIM_CHANGE_PIN_RESP", " ")},
    };
    for (const Case& c : cases) {
        // Result 1, error 12 and retries 2 and 10, all printed in decimal.
        auto m = Response(c.messageId, Concat({Result(1, 12), {0x10, 0x02, 0x00, 2, 10}}));
        ASSERT_TRUE(m);
        EXPECT_EQ(Printed(*m), c.printed);
    }
    // Without TLV 0x10 the retries block is left out of the printout entirely.
    auto bare = Response(0x0028, Result(0, 0));
    ASSERT_TRUE(bare);
    EXPECT_EQ(Printed(*bare),
              "QMI_DMS_UIM_VERIFY_PIN_RESP\n{\n  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n}\n\n");
}

TEST(DmsPinStatus, Response) {
    struct Case {
        Bytes tlvs;
        uint16_t result, error;
        bool pin1;
        uint8_t status1, verify1, unblock1;
        bool pin2;
        uint8_t status2, verify2, unblock2;
    };
    // TLV 0x11 is PIN1 and 0x12 is PIN2, each three bytes: status, verify retries, unblock
    // retries.
    const Bytes pin1 = {0x11, 0x03, 0x00, 0x03, 0x02, 0x0A};
    const Bytes pin2 = {0x12, 0x03, 0x00, 0x01, 0x03, 0x0A};
    // Either PIN TLV may be absent on its own; a missing one reads 0xFF for all three bytes and
    // false for its Is flag, and a missing result reads 0xFFFF for both codes.
    const Case cases[] = {
        {Concat({Result(0, 0), pin1, pin2}), 0, 0, true, 3, 2, 10, true, 1, 3, 10},
        {Concat({Result(0, 0), pin1}), 0, 0, true, 3, 2, 10, false, 0xFF, 0xFF, 0xFF},
        {Concat({pin2, Result(1, 3)}), 1, 3, false, 0xFF, 0xFF, 0xFF, true, 1, 3, 10},
        {{}, 0xFFFF, 0xFFFF, false, 0xFF, 0xFF, 0xFF, false, 0xFF, 0xFF, 0xFF},
        // A TLV that comes twice leaves the later values.
        {Concat({pin1, {0x11, 0x03, 0x00, 0x04, 0x00, 0x09}}), 0xFFFF, 0xFFFF, true, 4, 0, 9, false, 0xFF, 0xFF, 0xFF},
        // Cut short: the TLV counts as not given.
        {Concat({Result(0, 0), {0x12, 0x03, 0x00, 0x02}}), 0, 0, false, 0xFF, 0xFF, 0xFF, false, 0xFF, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        // 0x002B is the message id of the status response.
        auto m = Response(0x002B, c.tlvs);
        ASSERT_TRUE(m);
        const auto& r = As<DMSUimGetPinStatusRsp>(m);
        EXPECT_EQ(r.GetResultCode(), c.result);
        EXPECT_EQ(r.GetErrorCode(), c.error);
        EXPECT_EQ(r.IsPin1Status(), c.pin1);
        EXPECT_EQ(r.GetPin1Status(), c.status1);
        EXPECT_EQ(r.GetPin1VerifyRetriesLeft(), c.verify1);
        EXPECT_EQ(r.GetPin1UnblockRetriesLeft(), c.unblock1);
        EXPECT_EQ(r.IsPin2Status(), c.pin2);
        EXPECT_EQ(r.GetPin2Status(), c.status2);
        EXPECT_EQ(r.GetPin2VerifyRetriesLeft(), c.verify2);
        EXPECT_EQ(r.GetPin2UnblockRetriesLeft(), c.unblock2);
    }
    // Prints the first case with both PIN blocks; each PIN label is followed by a space.
    auto m = Response(0x002B, cases[0].tlvs);
    ASSERT_TRUE(m);
    EXPECT_EQ(Printed(*m),
              "QMI_DMS_UIM_GET_PIN_STATUS_RESP\n{\n  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n"
              "  Pin1StatusTlv \n    Pin1Status 3\n    Pin1VerifyRetriesLeft 2\n    Pin1UnblockRetriesLeft 10\n"
              "  Pin2StatusTlv \n    Pin2Status 1\n    Pin2VerifyRetriesLeft 3\n    Pin2UnblockRetriesLeft 10\n"
              "}\n\n");
}
