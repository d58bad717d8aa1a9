// The hand-written scanners of the text form against the C library's: every
// row of the tables must be read alike by both.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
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
    unsigned octets[4] = {256, 256, 256, 256};
    std::sscanf(text.c_str(), "%u.%u.%u.%u", &octets[0], &octets[1], &octets[2], &octets[3]);
    int accepted = 0;
    for (unsigned octet : octets) {
        if (octet > 255) break;
        result = result << 8 | octet;
        ++accepted;
    }
    return accepted == 4;
}

void ExpectIpv4LikeScanf(const std::string& text) {
    SCOPED_TRACE(testing::PrintToString(text));
    TRCPointer<Message> m(new THeapObject<TestReq>());
    uint32_t expected = 0xA5C3E1F7, got = 0xA5C3E1F7;
    const bool accepted = ScanfIpv4(text, expected);
    NoticeCapture capture;
    EXPECT_EQ(m->ExtractIPv4Address(text, got), accepted);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(capture.StatusTexts().size(), accepted ? 0u : 1u);
}

}  // namespace

TEST(TextFormScanners, Ipv4AsTheCLibraryReadsIt) {
    const std::string rows[] = {
        "192.168.1.1", "0.0.0.0", "255.255.255.255", "256.1.1.1", "1.2.3.256", "1.2.3", "1.2.3.", "1.2.3.4.5",
        "1.2.3.4x", "1.2.3.4 ", " 1.2.3.4", "\t1.\n2.\v3.\f4", "1 .2.3.4", "1.2. 3.4", "+1.2.3.+4", "-0.-0.0.0",
        "-1.2.3.4", "4294967296.1.1.1", "4294967297.2.3.4", "-4294967295.2.3.4", "18446744073709551615.1.1.1",
        "18446744073709551616.1.1.1", "-18446744073709551615.1.1.1", "99999999999999999999999.1.1.1",
        "001.02.0003.4", "0x1.2.3.4", "1..2.3", ".1.2.3", "", ".", "+", "-.1.1.1", "1.2.3.4\n",
        std::string("1.2\0.3.4", 8), std::string("1.2.3.4\0" "9", 9), "a.b.c.d", "1,2,3,4", "12.34.56.78abc",
    };
    for (const std::string& row : rows) ExpectIpv4LikeScanf(row);

    // And any short mix of the characters that matter, from a fixed seed.
    std::mt19937 random(14);
    const std::string alphabet = "0123456789.+- \t9";
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 16, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        ExpectIpv4LikeScanf(text);
        if (HasFailure()) break;
    }
}

TEST(TextFormScanners, IntegerSyntax) {
    struct Row {
        const char* text;
        bool accepted;
        uint32_t value;
    };
    const Row rows[] = {
        {"0x1F", true, 31},         {"0X1f", true, 31},          {"010", true, 8},
        {"12abc", true, 12},        {"-1", true, 0xFFFFFFFF},    {"4294967295", true, 0xFFFFFFFF},
        {"4294967296", true, 0},    {"70000", true, 70000},      {"+5", true, 5},
        {" \t\v7", true, 7},        {"-0x10", true, 0xFFFFFFF0}, {"0x", true, 0},
        {"0xg", true, 0},           {"08", true, 0},             {"0", true, 0},
        {"", false, 0},             {"+", false, 0},             {"-", false, 0},
        {"x1", false, 0},           {"0x1G", true, 1},           {"099", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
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
    ASSERT_TRUE(req->Build(" First\v7\fSecond\r8\tValue\n9 "));
    EXPECT_EQ(req->first, 7);
    EXPECT_EQ(req->second, 8);
    EXPECT_EQ(req->value, 9);
    EXPECT_TRUE(capture.StatusTexts().empty());
}

namespace {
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
    status::Install(&sink);
    MsgBuf b(1);
    b.ReadWord();
    status::Install(&manager);
    EXPECT_EQ(sink.texts, (std::vector<StatusEntry>{{"Warning: reached end of buffer during word read.\n\n", 1}}));
}
