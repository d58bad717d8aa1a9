// SPDX-License-Identifier: MIT
// The shared catalogue code checks on behalf of a message file: its failures
// name that file and line, with the expression as the message file would write it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/parsingandlogic/catalogue.h"

namespace {

struct Failure {
    std::string expression, file;
    int line;
};
Failure g_failure;

[[noreturn]] void Record(const char* expression, const char* file, int line) {
    g_failure = {expression, file, line};
    throw std::logic_error(expression);
}

// A request whose accounting disagrees with what it packs.
class MiscountedReq : public Message {
public:
    struct ValueTlvType : Tlv<0x10> {
        uint8_t Value = 0;
        auto Fields() { return std::tie(Value); }
        [[maybe_unused]] static constexpr const char* LABELS[] = {"  ValueTlv", "    Value "};
    } ValueTlv;
    MiscountedReq() : Message(QMI_SERVICE_QOS, 0x0066) {}
    void Print(std::ostream&) override {}
    // clang-format off
    bool Pack() override { return catalogue::PackTlvs(*this, ValueTlv); } static constexpr int PACK_LINE = __LINE__;
    // clang-format on
    bool Miscount() {
        ValueTlv.type = ValueTlv.TYPE;
        ValueTlv.length = 1;
        CatalogueAccess::Length(*this) = 5;  // the TLV takes 4
        return Pack();
    }
};

bool ReadNothing(Message&, MsgBuf&) { return true; }

}  // namespace

TEST(CatalogueAssertions, NameTheCallersPlace) {
    const AssertionHandler old = SetAssertionHandler(Record);
    // clang-format off
    EXPECT_THROW(catalogue::MakeTlvMap({{0x01, ReadNothing}, {0x01, ReadNothing}}), std::logic_error); const int mapLine = __LINE__;
    // clang-format on
    EXPECT_EQ(g_failure.expression, "bSuccess");
    EXPECT_EQ(g_failure.file, __FILE__);
    EXPECT_EQ(g_failure.line, mapLine);

    TRCPointer<MiscountedReq> req(new THeapObject<MiscountedReq>());
    EXPECT_THROW(req->Miscount(), std::logic_error);
    EXPECT_EQ(g_failure.expression, "m_length == m_pMsgBuf->GetIndex() - QMI_SDU_HEADER_BYTES");
    EXPECT_EQ(g_failure.file, __FILE__);
    EXPECT_EQ(g_failure.line, MiscountedReq::PACK_LINE);
    SetAssertionHandler(old);
}
