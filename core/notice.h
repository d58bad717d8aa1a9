/* SPDX-License-Identifier: MIT */
// The three kinds of notice the message manager publishes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/message.h"
#include "core/rcobject.h"

// The device notice types. Their numbers are also the device event codes of
// the library's public header (library/ZelvDll.h), which declares the same
// names for its callers; the library's own sources see both, so these live in a
// namespace of their own, which the core's files that name them bring in
// (ZelvDll.cpp names them qualified and checks that the numbers agree).
namespace devicenotice {
enum DeviceNoticeType : uint8_t {
    DT_AVAILABLE = 0,     // the list of attached network adapters changed
    DT_CONNECT = 1,       // a device connection was established
    DT_CONNECT_FAIL = 2,  // connecting failed, or the connection failed while up
    DT_DISCONNECT = 3,    // the connection was closed on request
    DT_DETACH = 4,        // the connected device was removed
};
}  // namespace devicenotice

enum NoticeKind : uint8_t {
    NOTICE_MSG = 0,
    NOTICE_STATUS = 1,
    NOTICE_DEVICE = 2,
};

class Notice : public IRCObject {
public:
    uint8_t GetKind() const { return m_kind; }

protected:
    explicit Notice(uint8_t kind) : m_kind(kind) {}
    ~Notice() override = default;

private:
    uint8_t m_kind;
};

class MsgNotice : public Notice {
public:
    explicit MsgNotice(TRCPointer<Message> message) : Notice(NOTICE_MSG), m_message(std::move(message)) {}
    const TRCPointer<Message>& GetMessage() const { return m_message; }

private:
    TRCPointer<Message> m_message;
};

class StatusNotice : public Notice {
public:
    StatusNotice(std::string text, uint8_t level) : Notice(NOTICE_STATUS), m_text(std::move(text)), m_level(level) {}
    const std::string& GetText() const { return m_text; }
    uint8_t GetLevel() const { return m_level; }

private:
    std::string m_text;
    uint8_t m_level;  // 0 error, 1 warning
};

class DeviceNotice : public Notice {
public:
    DeviceNotice(std::string text, uint8_t type, const std::vector<std::string>& deviceNames)
        : Notice(NOTICE_DEVICE), m_text(std::move(text)), m_deviceNoticeType(type), m_deviceNames(deviceNames) {}
    const std::string& GetText() const { return m_text; }
    uint8_t GetDeviceNoticeType() const { return m_deviceNoticeType; }
    const std::vector<std::string>& GetDeviceNames() const { return m_deviceNames; }

private:
    std::string m_text;
    uint8_t m_deviceNoticeType;
    std::vector<std::string> m_deviceNames;
};

// A new notice (count 0) holding its own reference to the message.
inline Notice* MakeMsgNotice(const TRCPointer<Message>& message) { return new THeapObject<MsgNotice>(message); }
