// SPDX-License-Identifier: MIT
#include "core/message.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "core/parsingandlogic/messagefactory.h"
#include "tests/support/noticecapture.h"
#include "tests/support/testmessage.h"

// Reaches the transaction-id counter, so tests can place it near the wrap.
class MessageTestAccess {
public:
    // Calls MessageManager::Instance() before touching the counter, so the singleton is in place
    // before the write. The write is done under s_transactionIdLock, the lock Message keeps beside
    // the counter. Build hands out the value after v: setting 0x0102 makes the next id 0x0103.
    static void SetCounter(uint16_t v) {
        MessageManager::Instance();
        platform::CriticalSectionLock lock(Message::s_transactionIdLock);
        Message::s_transactionId = v;
    }
};

namespace {

// Prefix of every warning that a refused Build publishes. Each case below appends its own reason
// and a blank line.
const std::string BUILD = "Warning: unable to build message:\n";

// Copies the packed bytes out of the message. It returns an empty vector when there is no MsgBuf,
// which is what a refused Build leaves behind.
std::vector<uint8_t> Sdu(const Message& m) {
    const MsgBuf* b = m.GetMsgBuf();
    return b ? std::vector<uint8_t>(b->GetData(), b->GetData() + b->GetSize()) : std::vector<uint8_t>{};
}

// Gives each test its own heap object held by a reference-counted pointer, so no state carries
// over between cases.
template <class T>
TRCPointer<T> Fresh() {
    return TRCPointer<T>(new THeapObject<T>());
}

// Returns the response even when Unpack fails, so callers can still inspect its fields and whether
// it kept a buffer. Pass ok only when the result itself matters.
TRCPointer<TestRsp> Unpacked(const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
    auto rsp = Fresh<TestRsp>();
    MsgBuf b(bytes.data(), static_cast<uint32_t>(bytes.size()));
    bool r = rsp->Unpack(b);
    if (ok) *ok = r;
    return rsp;
}

}  // namespace

// Packing follows the order of the TLV types (0x10, 0x11, 0x12), not the order in the text. Tabs,
// newlines and leading spaces separate attributes just as single spaces do. First and Second share
// the one 0x12 TLV, and Length 17 counts only the bytes after the 7-byte header.
TEST(MessageBuild, PacksTlvsInFieldOrderNotTextOrder) {
    MessageTestAccess::SetCounter(0x0102);
    auto req = Fresh<TestReq>();
    NoticeCapture capture;
    ASSERT_TRUE(req->Build("First 7\tSecond 0x10\n Address 192.168.1.1 Value 0x1234"));
    EXPECT_EQ(req->GetTransactionId(), 0x0103);
    EXPECT_EQ(req->GetLength(), 17);
    // Header layout is a flags byte, then id, message type and length as little-endian words, so
    // id 0x0103 becomes 0x03, 0x01. The address 0xC0A80101 is likewise stored low byte first.
    EXPECT_EQ(Sdu(*req), (std::vector<uint8_t>{0x00, 0x03, 0x01, 0x55, 0x00, 17,   0x00,  // header
                                               0x10, 0x02, 0x00, 0x34, 0x12,              // Value
                                               0x11, 0x04, 0x00, 0x01, 0x01, 0xA8, 0xC0,  // Address
                                               0x12, 0x02, 0x00, 0x07, 0x10}));           // First, Second
    // A successful build publishes nothing.
    EXPECT_TRUE(capture.Statuses().empty());
}

// Even with no attributes, Build succeeds and still packs the full header, with length 0.
TEST(MessageBuild, EmptyTextPacksTheHeaderOnly) {
    auto req = Fresh<TestReq>();
    ASSERT_TRUE(req->Build(""));
    EXPECT_EQ(Sdu(*req).size(), 7u);
    EXPECT_EQ(req->GetLength(), 0);
}

// Every refusal of the text form, with the one warning it publishes.
TEST(MessageBuild, RefusalsPublishTheirWarning) {
    // preset picks TestPresetReq, whose text must start with Id. Otherwise TestReq is used.
    struct Case {
        bool preset;
        const char* text;
        std::string warning;
    };
    // "Value 1 First 2" runs out of text after First, while "Value 1 Second 2" meets Second
    // without First. A malformed address publishes the IPv4 warning in place of the build prefix.
    const Case cases[] = {
        {true, "", BUILD + "Expected attribute 'Id'.\n\n"},
        {false, "Value 1 Address", BUILD + "The message string attribute, Address, has no associated value.\n\n"},
        {false, "Nope 1", BUILD + "Unknown attribute 'Nope' found.\n\n"},
        {true, "Value 1", BUILD + "Expected attribute 'Id'.\nAttribute found was 'Value'.\n\n"},
        {false, "First 1 Value 2",
         BUILD + "Expected attribute 'Second' to follow attribute 'First'.\nAttribute found was 'Value'.\n\n"},
        {false, "Value 1 First 2",
         BUILD + "Expected attribute 'Second' to follow attribute 'First'.\nReached end of message string.\n\n"},
        {false, "Value 1 Second 2",
         BUILD + "Expected attribute 'Second' to follow attribute 'First'.\nPrevious attribute was 'Value'.\n\n"},
        {false, "Address 10.0.0.256",
         "Warning: unable to extract IPv4 address:\nAddresses should be formatted as 'w.x.y.z', where the values "
         "of w, x, y and z are 0 to 255 inclusive.\nThe string recieved was '10.0.0.256'.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRCPointer<Message> req =
            c.preset ? TRCPointer<Message>(Fresh<TestPresetReq>()) : TRCPointer<Message>(Fresh<TestReq>());
        NoticeCapture capture;
        EXPECT_FALSE(req->Build(c.text));
        // A refused build keeps no packed buffer.
        EXPECT_EQ(req->GetMsgBuf(), nullptr);
        // Expects exactly one entry: the warning, paired with 1.
        EXPECT_EQ(capture.Statuses(), (std::vector<StatusEntry>{{c.warning, 1}}));
    }
}

// Id has to come first in the preset type, and once it does, both values are stored.
TEST(MessageBuild, PresetFirstAttributeAccepted) {
    auto req = Fresh<TestPresetReq>();
    ASSERT_TRUE(req->Build("Id 3 Value 4"));
    EXPECT_EQ(req->id, 3);
    EXPECT_EQ(req->value, 4);
}

// From 0xFFFD: a takes 0xFFFE and b takes 0xFFFF even though its build fails. The next value would
// wrap to 0, which is skipped, so c gets 1 and d gets 2.
TEST(TransactionIds, FailedBuildConsumesAnIdAndTheCounterSkipsZero) {
    MessageTestAccess::SetCounter(0xFFFD);
    auto a = Fresh<TestReq>();
    auto b = Fresh<TestPresetReq>();
    auto c = Fresh<TestReq>();
    auto d = Fresh<TestReq>();
    EXPECT_TRUE(a->Build(""));
    {
        // Swallows b's warning so it does not leak into other captures.
        NoticeCapture quiet;
        EXPECT_FALSE(b->Build(""));
    }
    EXPECT_TRUE(c->Build(""));
    EXPECT_TRUE(d->Build(""));
    EXPECT_EQ(a->GetTransactionId(), 0xFFFE);
    EXPECT_EQ(b->GetTransactionId(), 0xFFFF);
    EXPECT_EQ(c->GetTransactionId(), 1);
    EXPECT_EQ(d->GetTransactionId(), 2);
}

// 8 threads × 1000 builds gives 8000 ids, starting after 0. With 8000 distinct values, a minimum
// of 1 and a maximum of 8000, there can be neither duplicates nor gaps, so no two threads ever
// took the same counter value.
TEST(TransactionIds, ConcurrentBuildsTakeDistinctIds) {
    MessageTestAccess::SetCounter(0);
    constexpr int kThreads = 8, kEach = 1000;
    std::vector<std::vector<uint16_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own ids[t], so the results need no lock of their own.
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i) {
                auto m = Fresh<TestReq>();
                m->Build("Value 1");
                ids[t].push_back(m->GetTransactionId());
            }
        });
    }
    for (auto& t : threads) t.join();
    std::set<uint16_t> all;
    for (const auto& v : ids) all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), kThreads * kEach);
}

// The result TLV (0x02) carries two words, result 1 and error 14. The unknown 0x1A TLV is skipped
// by its length with one warning. Value appears twice: the reader runs both times (valueReads is
// 2), and the second read overwrites the first.
TEST(MessageUnpack, ReadsKnownTlvsAndSkipsUnknownOnes) {
    NoticeCapture capture;
    bool ok = false;
    auto rsp = Unpacked({0x02, 0x34, 0x12, 0x55, 0x00, 19,   0x00,  // header (flags ignored)
                         0x02, 0x04, 0x00, 0x01, 0x00, 0x0E, 0x00,  // result
                         0x1A, 0x03, 0x00, 0xAA, 0xBB, 0xCC,        // unknown
                         0x10, 0x02, 0x00, 0x07, 0x00,              // value
                         0x10, 0x02, 0x00, 0x08, 0x00},             // value again: later wins
                        &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(rsp->GetTransactionId(), 0x1234);
    EXPECT_EQ(rsp->GetLength(), 19);
    // Flags byte 0x02 reads back as QMI_MSG_RESPONSE.
    EXPECT_EQ(rsp->GetControlFlags(), QMI_MSG_RESPONSE);
    EXPECT_EQ(rsp->resultCode, 1);
    EXPECT_EQ(rsp->errorCode, 14);
    EXPECT_EQ(rsp->value, 8);
    EXPECT_EQ(rsp->valueReads, 2);
    ASSERT_NE(rsp->GetMsgBuf(), nullptr);
    // The kept copy of the buffer is left rewound to index 0.
    EXPECT_EQ(rsp->GetMsgBuf()->GetIndex(), 0u);
    EXPECT_EQ(capture.StatusTexts(),
              (std::vector<std::string>{"Warning: unknown tlv found:\nUnknown tlv type '0x1a' found.\n\n"}));
}

// In every case except a refusing reader, Unpack reports success and keeps a copy of the buffer.
// Faults along the way only publish warnings.
TEST(MessageUnpack, EdgeCases) {
    const std::string endOf = "Warning: reached end of buffer during ";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        std::vector<std::string> warnings;
        bool hasCopy;
    };
    // With a 4-byte buffer, two word reads run off the end and warn twice. The type-0 TLV claims 9
    // bytes but has 1, so setting the index fails before it is reported as unknown. TLV 0x13
    // throws, and the exception is caught and reported. TLV 0x14 returns false silently and no
    // copy is kept.
    const Case cases[] = {
        {"header only", {0x02, 0x01, 0x00, 0x55, 0x00, 0x00, 0x00}, true, {}, true},
        {"short header", {0x02, 0x01, 0x00, 0x55}, true, {endOf + "word read.\n\n", endOf + "word read.\n\n"}, true},
        {"unknown tlv running past the end",
         {0x02, 0x01, 0x00, 0x55, 0x00, 0x06, 0x00, 0x00, 0x09, 0x00, 0x01},
         true,
         {endOf + "index set.\n\n", "Warning: unknown tlv found:\nUnknown tlv type '0' found.\n\n"},
         true},
        {"reader throws",
         {0x02, 0x01, 0x00, 0x55, 0x00, 0x03, 0x00, 0x13, 0x00, 0x00},
         true,
         {"Warning: unknown exception during message unpacking.\n\n"},
         true},
        {"reader refuses", {0x02, 0x01, 0x00, 0x55, 0x00, 0x03, 0x00, 0x14, 0x00, 0x00}, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeCapture capture;
        // ok starts opposite to the expected result, so the check proves Unpack actually wrote it.
        bool ok = !c.result;
        auto rsp = Unpacked(c.bytes, &ok);
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(capture.StatusTexts(), c.warnings);
        EXPECT_EQ(rsp->GetMsgBuf() != nullptr, c.hasCopy);
    }
    // Without a result TLV, resultCode and errorCode keep 0xFFFF.
    auto none = Unpacked({0x02, 0x01, 0x00, 0x55, 0x00, 0x00, 0x00});
    EXPECT_EQ(none->resultCode, 0xFFFF);
    EXPECT_EQ(none->errorCode, 0xFFFF);
}

TEST(IpAddresses, Ipv4ExtractAndPrint) {
    auto m = Fresh<TestReq>();
    // Starts at all ones so the check shows the whole value was overwritten.
    uint32_t value = 0xFFFFFFFF;
    ASSERT_TRUE(m->ExtractIPv4Address("192.168.1.1", value));
    EXPECT_EQ(value, 0xC0A80101u);
    std::ostringstream os;
    m->PrintIPv4Address(value, os);
    EXPECT_EQ(os.str(), "192.168.1.1");

    // An octet above 255, too few octets, empty text and non-digits are each refused with one
    // warning that echoes the input.
    for (const char* bad : {"10.0.0.256", "1.2.3", "", "a.b.c.d"}) {
        NoticeCapture capture;
        EXPECT_FALSE(m->ExtractIPv4Address(bad, value)) << bad;
        EXPECT_EQ(capture.StatusTexts(),
                  (std::vector<std::string>{"Warning: unable to extract IPv4 address:\nAddresses should be formatted "
                                            "as 'w.x.y.z', where the values of w, x, y and z are 0 to 255 "
                                            "inclusive.\nThe string recieved was '" +
                                            std::string(bad) + "'.\n\n"}));
    }
}

TEST(IpAddresses, Ipv6ExtractAndPrint) {
    auto m = Fresh<TestReq>();
    std::vector<uint16_t> groups;
    ASSERT_TRUE(m->ExtractIPv6Address("2001:db8:0:0:0:ff00:42:8329", groups));
    // Groups are stored last first: index 0 holds the final group 0x8329 and index 7 holds 0x2001.
    EXPECT_EQ(groups, (std::vector<uint16_t>{0x8329, 0x42, 0xff00, 0, 0, 0, 0xdb8, 0x2001}));
    std::ostringstream os;
    m->PrintIPv6Address(groups, os);
    // Printing restores the written order and pads each group to four upper-case hex digits.
    EXPECT_EQ(os.str(), "2001:0DB8:0000:0000:0000:FF00:0042:8329");

    NoticeCapture capture;
    // Seven groups are refused. Printing seven groups (14 bytes) writes nothing and warns that 16
    // bytes are needed.
    EXPECT_FALSE(m->ExtractIPv6Address("1:2:3:4:5:6:7", groups));
    std::ostringstream nothing;
    m->PrintIPv6Address(std::vector<uint16_t>(7), nothing);
    EXPECT_EQ(nothing.str(), "");
    EXPECT_EQ(capture.StatusTexts(),
              (std::vector<std::string>{
                  "Warning: unable to extract IPv6 address:\nAddresses should be formatted as "
                  "'xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx'. \nThe string recieved was '1:2:3:4:5:6:7'.\n\n",
                  "Warning: unable to print IPv6 address:\nAddresses should contain 16 bytes.\nThe buffer recieved "
                  "contained 14 bytes.\n\n"}));
}
