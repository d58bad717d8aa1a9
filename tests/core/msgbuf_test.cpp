// SPDX-License-Identifier: MIT
#include "core/msgbuf.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include "tests/support/noticecapture.h"

namespace {

// The returned text must match the buffer's warning exactly, including its trailing blank line;
// for example, "word read" gives "Warning: reached end of buffer during word read.\n\n".
std::string EndWarning(const char* op) { return std::string("Warning: reached end of buffer during ") + op + ".\n\n"; }

// Copies every byte from GetData for GetSize bytes, whatever the current index is, so comparisons
// also cover bytes the test never wrote.
std::vector<uint8_t> Bytes(const MsgBuf& b) { return {b.GetData(), b.GetData() + b.GetSize()}; }

}  // namespace

TEST(MsgBuf, ReadsAndWritesLittleEndian) {
    // Seven bytes is exactly 1 + 2 + 4 for the three writes, so the index lands on the end without
    // a warning.
    MsgBuf b(7);
    b.WriteByte(0xAB);
    b.WriteWord(0x1234);
    b.WriteDword(0xDEADBEEF);
    EXPECT_EQ(b.GetIndex(), 7u);
    // Multi-byte values are stored low byte first: 0x1234 becomes 34 12 and 0xDEADBEEF becomes EF
    // BE AD DE.
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE}));
    // Reads and writes share one index, so it must return to 0 before the values can be read back.
    b.SetIndex(0);
    EXPECT_EQ(b.ReadByte(), 0xAB);
    EXPECT_EQ(b.ReadWord(), 0x1234);
    EXPECT_EQ(b.ReadDword(), 0xDEADBEEFu);

    MsgBuf c(4);
    const uint8_t src[] = {1, 2, 3, 4};
    c.CopyWrite(src, 4);
    c.SetIndex(1);
    uint8_t dst[3] = {};
    c.CopyRead(dst, 3);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 3), (std::vector<uint8_t>{2, 3, 4}));
}

// Every bounded operation, run where it does not fit: it touches nothing,
// moves the index to the end and publishes its warning once.
TEST(MsgBuf, OperationsPastTheEndWarnAndStopAtTheEnd) {
    // Each case runs one operation at a size and start index where it needs at least one byte more
    // than is left; for example, a word read at index 3 of 4 needs bytes 3 and 4.
    struct Case {
        const char* name;
        uint32_t size;
        uint32_t index;
        std::function<uint32_t(MsgBuf&)> op;  // returns the value read (0 for writes)
    };
    // The copy-read case returns the OR of these three bytes and must return 0, so a refused copy
    // read must clear all three, not leave the 9s.
    uint8_t scratch[3] = {9, 9, 9};
    const Case cases[] = {
        {"byte read", 0, 0, [](MsgBuf& b) { return b.ReadByte(); }},
        {"word read", 4, 3, [](MsgBuf& b) { return b.ReadWord(); }},
        {"dword read", 4, 1, [](MsgBuf& b) { return b.ReadDword(); }},
        {"copy read", 4, 2,
         [&](MsgBuf& b) {
             b.CopyRead(scratch, 3);
             return static_cast<uint32_t>(scratch[0] | scratch[1] | scratch[2]);
         }},
        {"byte write", 2, 2, [](MsgBuf& b) { return b.WriteByte(7), 0u; }},
        {"word write", 2, 1, [](MsgBuf& b) { return b.WriteWord(0x0707), 0u; }},
        {"dword write", 3, 0, [](MsgBuf& b) { return b.WriteDword(0x07070707), 0u; }},
        {"copy write", 2, 0,
         [](MsgBuf& b) {
             const uint8_t src[3] = {7, 7, 7};
             return b.CopyWrite(src, 3), 0u;
         }},
        {"index set", 2, 0, [](MsgBuf& b) { return b.SetIndex(3), 0u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is prefilled with 0x55, so any byte a refused write touched would differ in
        // the comparison below.
        std::vector<uint8_t> zeros(c.size, 0x55);
        MsgBuf b(zeros.data(), c.size);
        b.SetIndex(c.index);
        // The capture starts after the in-range SetIndex, so only notices from the operation
        // itself are counted.
        NoticeCapture capture;
        // Refused reads must yield 0; the write cases return 0 through the comma operator, so this
        // check holds trivially for them.
        EXPECT_EQ(c.op(b), 0u);
        EXPECT_EQ(b.GetIndex(), c.size);
        EXPECT_EQ(Bytes(b), zeros);
        // Exactly one status per refused operation, at level 1.
        EXPECT_EQ(capture.Statuses(), (std::vector<StatusEntry>{{EndWarning(c.name), 1}}));
    }
}

// One byte is too short for a word read, which warns and moves the index to 1; the byte read then
// starts at the end and warns as well, so warnings are not limited to one per buffer.
TEST(MsgBuf, EveryReadAfterTheEndWarnsAgain) {
    MsgBuf b(1);
    NoticeCapture capture;
    b.ReadWord();
    b.ReadByte();
    EXPECT_EQ(capture.StatusTexts(), (std::vector<std::string>{EndWarning("word read"), EndWarning("byte read")}));
    b.SetIndex(0);
    // The refused word read must not have written the only byte, which still reads as 0, and this
    // in-range read adds no third warning.
    EXPECT_EQ(b.ReadByte(), 0);  // set back: reads work again
    EXPECT_EQ(capture.StatusTexts().size(), 2u);
}

TEST(MsgBuf, QuietEdges) {
    MsgBuf b(2);
    NoticeCapture capture;
    // An index equal to the size is the end position, not past it, so it is accepted without a
    // warning.
    b.SetIndex(2);  // exactly the size
    // Zero-length copies fit even at the end, so neither one warns or moves the index.
    b.CopyRead(nullptr, 0);
    b.CopyWrite(nullptr, 0);
    EXPECT_EQ(b.GetIndex(), 2u);
    EXPECT_TRUE(capture.Statuses().empty());
}

TEST(MsgBuf, CopyStartsAtZeroAndKeepsServiceType) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    MsgBuf b(bytes, 6);
    b.SetServiceType(QMI_SERVICE_NAS);
    b.SetIndex(5);
    // A copy takes the same bytes in its own storage and keeps the service type, but its index
    // restarts at 0 rather than the source's 5.
    MsgBuf copy(b);
    EXPECT_EQ(copy.GetIndex(), 0u);
    EXPECT_EQ(copy.GetServiceType(), QMI_SERVICE_NAS);
    EXPECT_EQ(Bytes(copy), Bytes(b));
    EXPECT_NE(copy.GetData(), b.GetData());
    // A buffer made only from a size starts with no service type.
    EXPECT_EQ(MsgBuf(4).GetServiceType(), QMI_SERVICE_NONE);
}

TEST(MsgBuf, DumpLayout) {
    struct Case {
        uint32_t size;
        const char* text;
    };
    // Each row shows a four-digit decimal offset (16 prints as "0016") and then up to 16
    // upper-case hex bytes, with three extra spaces after the eighth; a blank line ends the dump,
    // and an empty buffer prints only the header.
    const Case cases[] = {
        {0, "Buffer (0 bytes): \n\n"},
        {8, "Buffer (8 bytes): \n0000: 00 01 02 03 04 05 06 07 \n\n"},
        {9, "Buffer (9 bytes): \n0000: 00 01 02 03 04 05 06 07    08 \n\n"},
        {17,
         "Buffer (17 bytes): \n0000: 00 01 02 03 04 05 06 07    08 09 0A 0B 0C 0D 0E 0F \n"
         "0016: 10 \n\n"},
        {20,
         "Buffer (20 bytes): \n0000: 00 01 02 03 04 05 06 07    08 09 0A 0B 0C 0D 0E 0F \n"
         "0016: 10 11 12 13 \n\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size);
        // Each byte equals its position, so the dump shows where every byte ended up.
        for (uint32_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i);
        MsgBuf b(bytes.data(), c.size);
        std::ostringstream os;
        MsgBuf::Dump(os, b);
        EXPECT_EQ(os.str(), c.text) << c.size;
    }
}

TEST(MsgBuf, DumpLeavesTheStreamInUpperCaseHex) {
    MsgBuf b(1);
    std::ostringstream os;
    MsgBuf::Dump(os, b);
    // Dump leaves the stream in upper-case hex with fill '0', so 255 prints FF and 10 prints A;
    // with no width set, the fill adds no padding.
    os << 255 << ' ' << 10;
    EXPECT_EQ(os.str(), "Buffer (1 bytes): \n0000: 00 \n\nFF A");
    EXPECT_EQ(os.fill(), '0');
}
