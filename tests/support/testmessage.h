/* SPDX-License-Identifier: MIT */
// Message classes that exist only in the tests: a request with plain attributes,
// an IPv4 attribute and a two-attribute chain, a request with a preset first
// attribute, and a response with TLV readers (one of which throws, one refuses).
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

#include "core/message.h"
#include "core/qmitypes.h"

inline constexpr uint16_t TEST_MESSAGE_ID = 0x0055;
inline constexpr MessageKey TEST_RSP_KEY = MakeMessageKey(QMI_SERVICE_QOS, QMI_MSG_RESPONSE, TEST_MESSAGE_ID);
inline constexpr MessageKey TEST_REQ_KEY = MakeMessageKey(QMI_SERVICE_QOS, QMI_MSG_REQUEST, TEST_MESSAGE_ID);

// Counts live test messages, so tests can see when one is destroyed.
class TestMessageTracker {
public:
    TestMessageTracker() { s_alive = 0; }
    int Alive() const { return s_alive; }
    static std::atomic<int> s_alive;
};

class TestReq : public Message {
public:
    TestReq();
    ~TestReq() override;
    void Print(std::ostream& os) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }

    // TLV 0x10: u16 Value; 0x11: IPv4 Address; 0x12: u8 First, u8 Second (a chain).
    uint8_t valueType = 0xFF;
    uint16_t value = 0;
    uint8_t addressType = 0xFF;
    uint32_t address = 0;
    uint8_t pairType = 0xFF;
    uint8_t first = 0;
    uint8_t second = 0;

    bool HandleValue(const std::string& text);
    bool HandleAddress(const std::string& text);
    bool HandleFirst(const std::string& text);
    bool HandleSecond(const std::string& text);
};

// Its first attribute, "Id", is mandatory.
class TestPresetReq : public TestReq {
public:
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool HandleId(const std::string& text);
    uint8_t id = 0;
};

class TestRsp : public Message {
public:
    TestRsp();
    ~TestRsp() override;
    void Print(std::ostream& os) override;
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;

    uint8_t resultType = 0xFF;
    uint16_t resultCode = 0xFFFF;
    uint16_t errorCode = 0xFFFF;
    uint8_t valueType = 0xFF;
    uint16_t value = 0;
    int valueReads = 0;
};
