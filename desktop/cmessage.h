/* SPDX-License-Identifier: MIT */
// The program's own copies of the library's event records. The library's record
// lives only for the callback that carries it; a copy lives on in the main
// window's record queue until the window thread has handled it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/ZelvDll.h"

class CMessage {
public:
    CMessage(int category, int eventCode) : m_category(category), m_eventCode(eventCode) {}
    virtual ~CMessage() = default;
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    // A copy of a CATEGORY_MESSAGE record; null for an event code outside 5 to 16.
    static std::unique_ptr<CMessage> FromRecord(const CmdApiEvent& record);

    int m_category;
    int m_eventCode;
};

// An answer to a request: a non-zero result means the request failed, and the
// error is then its QMI error code.
class CRspMessage : public CMessage {
public:
    CRspMessage(int eventCode, uint32_t result, uint32_t error)
        : CMessage(CATEGORY_MESSAGE, eventCode), m_result(static_cast<int>(result)), m_error(static_cast<int>(error)) {}

    int m_result;
    int m_error;
};

class CMsgStartConnectionRsp : public CRspMessage {
public:
    explicit CMsgStartConnectionRsp(const CmdApiEvent& record);
    int m_packetDataHandle;
};

class CMsgAbortConnectionRsp : public CRspMessage {
public:
    explicit CMsgAbortConnectionRsp(const CmdApiEvent& record);
};

class CMsgStopConnectionRsp : public CRspMessage {
public:
    explicit CMsgStopConnectionRsp(const CmdApiEvent& record);
};

class CMsgStatusConnectionInd : public CMessage {
public:
    static constexpr int DISCONNECTED = 1;
    explicit CMsgStatusConnectionInd(const CmdApiEvent& record);
    int m_connectionStatus;
};

class CGetSignalStrengthRsp : public CRspMessage {
public:
    explicit CGetSignalStrengthRsp(const CmdApiEvent& record);
    int8_t m_signalStrength;  // dBm
    uint8_t m_radioIf;
};

class CSetEventReportRsp : public CRspMessage {
public:
    explicit CSetEventReportRsp(const CmdApiEvent& record);
};

class CEventReportInd : public CMessage {
public:
    explicit CEventReportInd(const CmdApiEvent& record);
    int8_t m_signalStrength;  // dBm
    uint8_t m_radioIf;
};

class CGetPinStatusRsp : public CRspMessage {
public:
    explicit CGetPinStatusRsp(const CmdApiEvent& record);
    uint8_t m_isPin1Status;
    uint8_t m_isPin2Status;
    uint8_t m_pin1Status;
    uint8_t m_pin1VerifyRetriesLeft;
    uint8_t m_pin1UnblockRetriesLeft;
    uint8_t m_pin2Status;
    uint8_t m_pin2VerifyRetriesLeft;
    uint8_t m_pin2UnblockRetriesLeft;
};

class CSetPinProtectionRsp : public CRspMessage {
public:
    explicit CSetPinProtectionRsp(const CmdApiEvent& record);
    uint8_t m_isRetriesLeft;
    uint8_t m_verifyRetriesLeft;
    uint8_t m_unblockRetriesLeft;
};

class CVerifyPinRsp : public CRspMessage {
public:
    explicit CVerifyPinRsp(const CmdApiEvent& record);
    uint8_t m_isRetriesLeft;
    uint8_t m_verifyRetriesLeft;
    uint8_t m_unblockRetriesLeft;
};

// The serving system's fields, shared by the response and the indication.
struct ServingSystemFields {
    uint8_t m_registrationState = 0;
    uint8_t m_csAttachState = 0;
    uint8_t m_psAttachState = 0;
    uint8_t m_registeredNetwork = 0;
    uint8_t m_numRadioIfs = 0;
    std::vector<uint8_t> m_radioIfs;

    void Copy(uint8_t registrationState, uint8_t csAttachState, uint8_t psAttachState, uint8_t registeredNetwork,
              uint8_t numRadioIfs, const uint8_t* radioIfs);
};

class CServingSystemRsp : public CRspMessage, public ServingSystemFields {
public:
    explicit CServingSystemRsp(const CmdApiEvent& record);
};

class CServingSystemInd : public CMessage, public ServingSystemFields {
public:
    explicit CServingSystemInd(const CmdApiEvent& record);
};

// A device event (CATEGORY_DEVICE); the code is the device event's type.
class CMsgDevice : public CMessage {
public:
    CMsgDevice(int eventCode, std::vector<std::string> deviceNames, std::string text)
        : CMessage(CATEGORY_DEVICE, eventCode), m_deviceNames(std::move(deviceNames)), m_text(std::move(text)) {}

    static std::unique_ptr<CMsgDevice> FromRecord(const CmdApiEvent& record);

    std::vector<std::string> m_deviceNames;
    std::string m_text;
};
