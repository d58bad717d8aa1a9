// SPDX-License-Identifier: MIT
#include "tests/support/testmessage.h"

#include <cstdio>
#include <stdexcept>

#include "core/parsingandlogic/messagefactory.h"

// TestReq and TestRsp raise this in their constructors and lower it in their destructors;
// TestPresetReq counts through its TestReq base.
std::atomic<int> TestMessageTracker::s_alive{0};

namespace {

// %i also reads hex ("0x1F" gives 31) and octal with a leading 0; text that does not parse leaves
// 0. Callers narrow the result: "300" as First becomes 44 (300 - 256).
uint32_t ParseInteger(const std::string& text) {
    int v = 0;
    std::sscanf(text.c_str(), "%i", &v);
    return static_cast<uint32_t>(v);
}

// The handler casts the Message to T, so the map it goes into must only be used by objects of type
// T or a class derived from it.
template <class T>
AttributeHandler On(bool (T::*handler)(const std::string&)) {
    return [handler](Message& m, const std::string& v) { return (static_cast<T&>(m).*handler)(v); };
}

}  // namespace

TestReq::TestReq() : Message(QMI_SERVICE_QOS, TEST_MESSAGE_ID, QMI_MSG_REQUEST) { ++TestMessageTracker::s_alive; }
TestReq::~TestReq() { --TestMessageTracker::s_alive; }

void TestReq::Print(std::ostream& os) { os << "QMI_TEST_REQ\n{}\n\n"; }

namespace {
AttributeMap TestReqEntries() {
    return {
        {"Value", On(&TestReq::HandleValue)},
        {"Address", On(&TestReq::HandleAddress)},
        {"First", On(&TestReq::HandleFirst)},
        {"Second", On(&TestReq::HandleSecond)},
    };
}
}  // namespace

const AttributeMap& TestReq::GetAttributeMap() {
    static const AttributeMap map = TestReqEntries();
    return map;
}

// The 5 bytes are the TLV written by Pack: a 1-byte type, a 2-byte length and a 2-byte value.
// Address adds 7 (4-byte value) and the pair adds 5 (two 1-byte values).
bool TestReq::HandleValue(const std::string& text) {
    value = static_cast<uint16_t>(ParseInteger(text));
    valueType = 0x10;
    m_length += 5;
    m_previousAttribute = m_currentAttribute;
    m_expectedAttribute.clear();
    return true;
}

bool TestReq::HandleAddress(const std::string& text) {
    if (!ExtractIPv4Address(text, address)) return false;
    addressType = 0x11;
    m_length += 7;
    m_previousAttribute = m_currentAttribute;
    m_expectedAttribute.clear();
    return true;
}

bool TestReq::HandleFirst(const std::string& text) {
    first = static_cast<uint8_t>(ParseInteger(text));
    m_previousAttribute = m_currentAttribute;
    // First adds no length and sets no type; Pack writes no 0x12 TLV unless HandleSecond also ran.
    m_expectedAttribute = "Second";
    return true;
}

bool TestReq::HandleSecond(const std::string& text) {
    // Second is refused unless the attribute handled just before it was First.
    if (m_previousAttribute != "First") {
        ReportAttributeOrderError("First");
        return false;
    }
    second = static_cast<uint8_t>(ParseInteger(text));
    pairType = 0x12;
    m_length += 5;
    m_previousAttribute = m_currentAttribute;
    m_expectedAttribute.clear();
    return true;
}

// The buffer is sized as m_length plus the header; the TLVs follow in the fixed order 0x10, 0x11,
// 0x12, whatever order the attributes came in.
bool TestReq::Pack() {
    m_pMsgBuf = new MsgBuf(m_length + QMI_SDU_HEADER_BYTES);
    m_pMsgBuf->WriteByte(0);
    m_pMsgBuf->WriteWord(m_transactionId);
    m_pMsgBuf->WriteWord(m_messageId);
    m_pMsgBuf->WriteWord(m_length);
    if (valueType == 0x10) {
        m_pMsgBuf->WriteByte(0x10);
        m_pMsgBuf->WriteWord(2);
        m_pMsgBuf->WriteWord(value);
    }
    if (addressType == 0x11) {
        m_pMsgBuf->WriteByte(0x11);
        m_pMsgBuf->WriteWord(4);
        m_pMsgBuf->WriteDword(address);
    }
    if (pairType == 0x12) {
        m_pMsgBuf->WriteByte(0x12);
        m_pMsgBuf->WriteWord(2);
        m_pMsgBuf->WriteByte(first);
        m_pMsgBuf->WriteByte(second);
    }
    // Each handler adds to m_length every time it runs, but Pack writes each TLV once: "Value"
    // given twice counts 10 bytes, only 5 are written, and Pack returns false.
    return m_length == m_pMsgBuf->GetIndex() - QMI_SDU_HEADER_BYTES;
}

bool TestPresetReq::Build(std::string_view attributes) {
    // Id becomes the expected attribute before the base Build runs.
    m_expectedAttribute = "Id";
    return Message::Build(attributes);
}

const AttributeMap& TestPresetReq::GetAttributeMap() {
    // The base entries are copied and Id is added; emplace keeps any existing entry with that key.
    static const AttributeMap map = [] {
        AttributeMap m = TestReqEntries();
        m.emplace("Id", On(&TestPresetReq::HandleId));
        return m;
    }();
    return map;
}

bool TestPresetReq::HandleId(const std::string& text) {
    id = static_cast<uint8_t>(ParseInteger(text));
    m_previousAttribute = m_currentAttribute;
    m_expectedAttribute.clear();
    return true;
}

TestRsp::TestRsp() : Message(QMI_SERVICE_QOS, TEST_MESSAGE_ID, QMI_MSG_RESPONSE) { ++TestMessageTracker::s_alive; }
TestRsp::~TestRsp() { --TestMessageTracker::s_alive; }

void TestRsp::Print(std::ostream& os) { os << "QMI_TEST_RESP\n{}\n\n"; }

// The 0x02 and 0x10 readers each discard one word before reading their fields; valueReads counts
// how often 0x10 was read, 0x13 throws and 0x14 refuses.
const TlvMap& TestRsp::GetTlvMap() {
    static const TlvMap map = {
        {0x02,
         [](Message& m, MsgBuf& b) {
             auto& r = static_cast<TestRsp&>(m);
             r.resultType = 0x02;
             b.ReadWord();
             r.resultCode = b.ReadWord();
             r.errorCode = b.ReadWord();
             return true;
         }},
        {0x10,
         [](Message& m, MsgBuf& b) {
             auto& r = static_cast<TestRsp&>(m);
             r.valueType = 0x10;
             b.ReadWord();
             r.value = b.ReadWord();
             ++r.valueReads;
             return true;
         }},
        {0x13, [](Message&, MsgBuf&) -> bool { throw std::runtime_error("reader failure"); }},
        {0x14, [](Message&, MsgBuf&) { return false; }},
    };
    return map;
}

namespace {
// TestReq and TestRsp are each registered under a name and a message key; TestPresetReq only under
// its name.
MessageCreator<TestReq> g_testReqByName("QMI_TEST_REQ");
MessageCreator<TestPresetReq> g_testPresetReqByName("QMI_TEST_PRESET_REQ");
MessageCreator<TestRsp> g_testRspByName("QMI_TEST_RSP");
MessageCreator<TestRsp> g_testRspByKey(TEST_RSP_KEY);
MessageCreator<TestReq> g_testReqByKey(TEST_REQ_KEY);
}  // namespace
