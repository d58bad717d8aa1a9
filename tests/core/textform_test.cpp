// SPDX-License-Identifier: MIT
// The hand-written scanners of the text form against the C library's: every
// row of the tables must be read alike by both.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/message.h"
#include "core/parsingandlogic/catalogue.h"
#include "core/statussink.h"
#include "tests/support/noticecapture.h"
#include "tests/support/testmessage.h"

namespace {

// The IPv4 reading as sscanf with "%u.%u.%u.%u" makes it.
bool ScanfIpv4(const std::string& text, uint32_t& result) {
    // sscanf leaves the targets of unmatched conversions untouched, so the initial 256 makes the
    // loop stop at the first octet that was not converted, as well as at any octet above 255.
    unsigned octets[4] = {256, 256, 256, 256};
    std::sscanf(text.c_str(), "%u.%u.%u.%u", &octets[0], &octets[1], &octets[2], &octets[3]);
    int accepted = 0;
    for (unsigned octet : octets) {
        if (octet > 255) break;
        // Octets are shifted in even when the text is rejected later; for example, "1.2.3" turns
        // 0xA5C3E1F7 into 0xF7010203. The extractor must leave the same partial value behind.
        result = result << 8 | octet;
        ++accepted;
    }
    return accepted == 4;
}

void ExpectIpv4LikeScanf(const std::string& text) {
    SCOPED_TRACE(testing::PrintToString(text));
    TRCPointer<Message> m(new THeapObject<TestReq>());
    // Both start from the same nonzero pattern, so partial writes are compared too and not only
    // the final result.
    uint32_t expected = 0xA5C3E1F7, got = 0xA5C3E1F7;
    const bool accepted = ScanfIpv4(text, expected);
    NoticeCapture capture;
    EXPECT_EQ(m->ExtractIPv4Address(text, got), accepted);
    EXPECT_EQ(got, expected);
    // A rejected address publishes exactly one status, and an accepted one publishes none.
    EXPECT_EQ(capture.StatusTexts().size(), accepted ? 0u : 1u);
}

}  // namespace

TEST(TextFormScanners, Ipv4AsTheCLibraryReadsIt) {
    const std::string rows[] = {
        "192.168.1.1",
        "0.0.0.0",
        "255.255.255.255",
        "256.1.1.1",
        "1.2.3.256",
        "1.2.3",
        "1.2.3.",
        "1.2.3.4.5",
        "1.2.3.4x",
        "1.2.3.4 ",
        " 1.2.3.4",
        "\t1.\n2.\v3.\f4",
        "1 .2.3.4",
        "1.2. 3.4",
        "+1.2.3.+4",
        "-0.-0.0.0",
        "-1.2.3.4",
        "4294967296.1.1.1",
        "4294967297.2.3.4",
        "-4294967295.2.3.4",
        "18446744073709551615.1.1.1",
        "18446744073709551616.1.1.1",
        "-18446744073709551615.1.1.1",
        "99999999999999999999999.1.1.1",
        "001.02.0003.4",
        "0x1.2.3.4",
        "1..2.3",
        ".1.2.3",
        "",
        ".",
        "+",
        "-.1.1.1",
        "1.2.3.4\n",
        std::string("1.2\0.3.4", 8),
        std::string("1.2.3.4\0"
                    "9",
                    9),
        "a.b.c.d",
        "1,2,3,4",
        "12.34.56.78abc",
    };
    for (const std::string& row : rows) ExpectIpv4LikeScanf(row);

    // And any short mix of the characters that matter, from a fixed seed.
    std::mt19937 random(14);
    const std::string alphabet = "0123456789.+- \t9";
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 15 characters, so empty and truncated texts are included.
        std::string text(random() % 16, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        ExpectIpv4LikeScanf(text);
        if (HasFailure()) break;
    }

    // And every dotted text of three or four parts near the plain form: one to
    // five digits, leading zeros, values about 255, then what may follow.
    const std::string parts[] = {"0", "9", "25", "255", "256", "099", "0255", "1000"};
    const std::string follows[] = {"",
                                   ".",
                                   ".7",
                                   "x",
                                   "0",
                                   " 1",
                                   std::string("\0"
                                               "5",
                                               2),
                                   "/"};
    for (int count = 3; count <= 4 && !HasFailure(); ++count) {
        size_t combinations = 1;
        // There are 8 parts, giving 512 three-part and 4096 four-part texts, each tried with all 8
        // endings.
        for (int i = 0; i < count; ++i) combinations *= std::size(parts);
        for (size_t n = 0; n < combinations && !HasFailure(); ++n) {
            std::string dotted;
            // n is read as base-8 digits, one per part, with the lowest digit first; for example,
            // n = 10 with three parts gives "25.9.0".
            for (size_t rest = n, i = 0; i < static_cast<size_t>(count); ++i, rest /= std::size(parts))
                dotted += (i ? "." : "") + parts[rest % std::size(parts)];
            // The ending with an embedded NUL checks that scanning stops where sscanf's C string
            // stops.
            for (const std::string& follow : follows) ExpectIpv4LikeScanf(dotted + follow);
        }
    }
}

TEST(TextFormScanners, IntegerSyntax) {
    struct Row {
        const char* text;
        bool accepted;
        uint32_t value;
    };
    // The rows follow "%i": "0x" selects hex and a leading 0 selects octal, so "08" reads 0 and
    // stops at the 8; signs and leading white space are allowed, trailing text is ignored, and
    // values wrap modulo 2^32, so "-1" reads as 0xFFFFFFFF and "4294967296" reads as 0.
    const Row rows[] = {
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"010", true, 8},
        {"12abc", true, 12},
        {"-1", true, 0xFFFFFFFF},
        {"4294967295", true, 0xFFFFFFFF},
        {"4294967296", true, 0},
        {"70000", true, 70000},
        {"+5", true, 5},
        {" \t\v7", true, 7},
        {"-0x10", true, 0xFFFFFFF0},
        {"0x", true, 0},
        {"0xg", true, 0},
        {"08", true, 0},
        {"0", true, 0},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"x1", false, 0},
        {"0x1G", true, 1},
        {"099", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The sentinel value is only compared on accepted rows.
        uint32_t value = 0xDEAD;
        EXPECT_EQ(catalogue::ParseInteger(row.text, value), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(value, row.value);
        }
        // Within the range of an int, the C library's "%i" reads the same.
        int scanned = 0;
        const bool cAccepted = std::sscanf(row.text, "%i", &scanned) == 1;
        if (std::string(row.text) != "4294967295" && std::string(row.text) != "4294967296") {
            EXPECT_EQ(cAccepted, row.accepted);
            if (cAccepted) {
                EXPECT_EQ(static_cast<uint32_t>(scanned), value);
            }
        }
    }
}

// Names and values are split at the six characters a stream extraction skips.
TEST(TextFormScanners, TokensEndAtEveryWhiteSpaceCharacter) {
    TRCPointer<TestReq> req(new THeapObject<TestReq>());
    NoticeCapture capture;
    // Each of space, \v, \f, \r, \t and \n must end a token, and leading and trailing white space
    // must be ignored.
    ASSERT_TRUE(req->Build(" First\v7\fSecond\r8\tValue\n9 "));
    EXPECT_EQ(req->first, 7);
    EXPECT_EQ(req->second, 8);
    EXPECT_EQ(req->value, 9);
    EXPECT_TRUE(capture.StatusTexts().empty());
}

namespace {

// A request that records every attribute handed to a handler, with its value.
class RecordingReq : public Message {
public:
    // Name lengths range from one byte to more than 32, so tokens cover short, word-sized and long
    // cases.
    static constexpr const char* NAMES[] = {"A",
                                            "Bc",
                                            "Name7",
                                            "EightChr",
                                            "NineChars",
                                            "SixteenCharsName",
                                            "SeventeenCharName",
                                            "AnAttributeNameLongerThanThirtyTwoBytes"};

    RecordingReq() : Message(QMI_SERVICE_QOS, TEST_MESSAGE_ID) {}
    void Print(std::ostream&) override {}
    bool Pack() override { return true; }
    bool Unpack(MsgBuf&) override { return false; }
    const AttributeMap& GetAttributeMap() override {
        // The map is built once on first use and shared by every RecordingReq; each handler takes
        // the attribute name from m_currentAttribute, so it relies on that being set to the
        // attribute being handled.
        static const AttributeMap map = [] {
            AttributeMap m;
            for (const char* name : NAMES)
                m.emplace(std::string(name), AttributeHandler([](Message& message, std::string_view value) {
                              auto& r = static_cast<RecordingReq&>(message);
                              r.seen.emplace_back(std::string(r.m_currentAttribute), std::string(value));
                              // Returning true lets the build go on to the next attribute.
                              return true;
                          }));
            return m;
        }();
        return map;
    }

    std::vector<std::pair<std::string, std::string>> seen;
};

}  // namespace

// A text of names, values and runs of white space of every length, split as a
// stream extraction of strings splits it: tokens that end at the end of the
// text, cross 64-byte boundaries, or hold bytes above 0x7F and NULs.
TEST(TextFormScanners, TokensAsAStreamExtractionReadsThem) {
    std::mt19937 random(21);
    const std::string spaces = " \t\n\v\f\r";
    // NUL, control and high bytes are not white space to a classic-locale extraction, so they stay
    // inside a value token.
    std::string valueBytes = "0123456789abcXYZ.-_{}\x1f\x7f\x80\xa0\xff";
    valueBytes += '\0';
    auto run = [&](size_t length, const std::string& from) {
        std::string text(length, ' ');
        for (char& c : text) c = from[random() % from.size()];
        return text;
    };
    // Lengths short and long: most runs are short, some span whole blocks.
    auto length = [&](size_t longest) { return random() % 4 ? 1 + random() % 9 : 1 + random() % longest; };

    for (int i = 0; i < 3000 && !HasFailure(); ++i) {
        // The text sometimes starts with white space, which must be skipped before the first name.
        std::string text = random() % 2 ? run(length(70), spaces) : "";
        const size_t attributes = random() % 12;
        for (size_t a = 0; a < attributes; ++a) {
            // A nonempty run separates each value from the next name, so the two tokens cannot
            // merge.
            if (a) text += run(length(70), spaces);
            text += RecordingReq::NAMES[random() % std::size(RecordingReq::NAMES)];
            text += run(length(70), spaces);
            text += run(length(100), valueBytes);
        }
        if (random() % 2) text += run(length(70), spaces);
        SCOPED_TRACE(testing::PrintToString(text));

        std::vector<std::pair<std::string, std::string>> expected;
        std::istringstream stream(text);
        // The classic locale fixes white space to exactly the six characters in spaces.
        stream.imbue(std::locale::classic());
        for (std::string name, value; stream >> name >> value;) expected.emplace_back(name, value);
        // Each attribute must yield exactly one name and value pair before the two splits are
        // compared.
        ASSERT_EQ(expected.size(), attributes);

        TRCPointer<RecordingReq> req(new THeapObject<RecordingReq>());
        NoticeCapture capture;
        EXPECT_TRUE(req->Build(text));
        EXPECT_EQ(req->seen, expected);
        EXPECT_TRUE(capture.StatusTexts().empty());
    }
}

namespace {
// Keeps each published status with its level instead of forwarding it anywhere.
class RecordingSink : public StatusSink {
public:
    void PublishStatus(const std::string& text, uint8_t level) override { texts.push_back({text, level}); }
    std::vector<StatusEntry> texts;
};
}  // namespace

// The buffer publishes to whatever sink is installed, not to the manager.
TEST(StatusSink, TheBufferPublishesToTheInstalledSink) {
    MessageManager& manager = MessageManager::Instance();
    RecordingSink sink;
    // Installing the sink redirects every status the buffer publishes until another sink is
    // installed.
    status::Install(&sink);
    MsgBuf b(1);
    b.ReadWord();
    // The manager is restored before the check, so a failing expectation cannot leave the test
    // sink installed for later tests.
    status::Install(&manager);
    EXPECT_EQ(sink.texts, (std::vector<StatusEntry>{{"Warning: reached end of buffer during word read.\n\n", 1}}));
}
