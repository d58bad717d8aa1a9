// SPDX-License-Identifier: MIT
#include "desktop/cmessage.h"

#include <cstring>

// Each constructor copies one union member of the record, the member that belongs to the event
// code FromRecord has already matched.
CMsgStartConnectionRsp::CMsgStartConnectionRsp(const CmdApiEvent& r)
    : CRspMessage(MT_START_CONNECTION_RSP, r.u.StartConnectionRsp.ResultCode, r.u.StartConnectionRsp.ErrorCode),
      m_packetDataHandle(static_cast<int>(r.u.StartConnectionRsp.PktDataHandle)) {}

CMsgAbortConnectionRsp::CMsgAbortConnectionRsp(const CmdApiEvent& r)
    : CRspMessage(MT_ABORT_CONNECTION_RSP, r.u.AbortConnectionRsp.ResultCode, r.u.AbortConnectionRsp.ErrorCode) {}

CMsgStopConnectionRsp::CMsgStopConnectionRsp(const CmdApiEvent& r)
    : CRspMessage(MT_STOP_CONNECTION_RSP, r.u.StopConnectionRsp.ResultCode, r.u.StopConnectionRsp.ErrorCode) {}

// An indication, not an answer: it carries no result or error, so it derives from CMessage
// directly.
CMsgStatusConnectionInd::CMsgStatusConnectionInd(const CmdApiEvent& r)
    : CMessage(CATEGORY_MESSAGE, MT_STATUS_CONNECTION_IND),
      m_connectionStatus(static_cast<int>(r.u.StatusConnectionInd.ConnectionStatus)) {}

CGetSignalStrengthRsp::CGetSignalStrengthRsp(const CmdApiEvent& r)
    : CRspMessage(MT_GET_SIGNAL_STRENGTH_RSP, r.u.GetSignalStrengthRsp.ResultCode, r.u.GetSignalStrengthRsp.ErrorCode),
      m_signalStrength(r.u.GetSignalStrengthRsp.SignalStrength),
      m_radioIf(r.u.GetSignalStrengthRsp.RadioIf) {}

CSetEventReportRsp::CSetEventReportRsp(const CmdApiEvent& r)
    : CRspMessage(MT_SET_EVENT_REPORT_RSP, r.u.SetEventReportRsp.ResultCode, r.u.SetEventReportRsp.ErrorCode) {}

CEventReportInd::CEventReportInd(const CmdApiEvent& r)
    : CMessage(CATEGORY_MESSAGE, MT_EVENT_REPORT_IND),
      m_signalStrength(r.u.EventReportInd.SignalStrength),
      m_radioIf(r.u.EventReportInd.RadioIf) {}

// All eight fields are copied as given, and none is checked against another here.
CGetPinStatusRsp::CGetPinStatusRsp(const CmdApiEvent& r)
    : CRspMessage(MT_GET_PIN_STATUS_RSP, r.u.GetPinStatusRsp.ResultCode, r.u.GetPinStatusRsp.ErrorCode),
      m_isPin1Status(r.u.GetPinStatusRsp.IsPin1Status),
      m_isPin2Status(r.u.GetPinStatusRsp.IsPin2Status),
      m_pin1Status(r.u.GetPinStatusRsp.Pin1Status),
      m_pin1VerifyRetriesLeft(r.u.GetPinStatusRsp.Pin1VerifyRetriesLeft),
      m_pin1UnblockRetriesLeft(r.u.GetPinStatusRsp.Pin1UnblockRetriesLeft),
      m_pin2Status(r.u.GetPinStatusRsp.Pin2Status),
      m_pin2VerifyRetriesLeft(r.u.GetPinStatusRsp.Pin2VerifyRetriesLeft),
      m_pin2UnblockRetriesLeft(r.u.GetPinStatusRsp.Pin2UnblockRetriesLeft) {}

CSetPinProtectionRsp::CSetPinProtectionRsp(const CmdApiEvent& r)
    : CRspMessage(MT_SET_PIN_PROTECTION_RSP, r.u.SetPinProtectionRsp.ResultCode, r.u.SetPinProtectionRsp.ErrorCode),
      m_isRetriesLeft(r.u.SetPinProtectionRsp.IsRetriesLeft),
      m_verifyRetriesLeft(r.u.SetPinProtectionRsp.VerifyRetriesLeft),
      m_unblockRetriesLeft(r.u.SetPinProtectionRsp.UnblockRetriesLeft) {}

CVerifyPinRsp::CVerifyPinRsp(const CmdApiEvent& r)
    : CRspMessage(MT_VERIFY_PIN_RSP, r.u.VerifyPinRsp.ResultCode, r.u.VerifyPinRsp.ErrorCode),
      m_isRetriesLeft(r.u.VerifyPinRsp.IsRetriesLeft),
      m_verifyRetriesLeft(r.u.VerifyPinRsp.VerifyRetriesLeft),
      m_unblockRetriesLeft(r.u.VerifyPinRsp.UnblockRetriesLeft) {}

void ServingSystemFields::Copy(uint8_t registrationState, uint8_t csAttachState, uint8_t psAttachState,
                               uint8_t registeredNetwork, uint8_t numRadioIfs, const uint8_t* radioIfs) {
    // The scalars are copied first, then m_radioIfs is rebuilt from empty, so a second Copy never
    // keeps entries of the first.
    m_registrationState = registrationState;
    m_csAttachState = csAttachState;
    m_psAttachState = psAttachState;
    m_registeredNetwork = registeredNetwork;
    // The record's count is kept even when the array pointer is null, so it can exceed
    // m_radioIfs.size(): a count of 2 with no array leaves the vector empty.
    m_numRadioIfs = numRadioIfs;
    m_radioIfs.clear();
    // The count comes with the array; a record without the array has none to copy.
    if (radioIfs == nullptr) return;
    // Reads exactly numRadioIfs bytes from the record's array; the index has the count's 8-bit
    // type, so the loop runs at most 255 times.
    for (uint8_t i = 0; i < numRadioIfs; ++i) m_radioIfs.push_back(radioIfs[i]);
}

CServingSystemRsp::CServingSystemRsp(const CmdApiEvent& r)
    : CRspMessage(MT_SERVING_SYSTEM_RSP, r.u.ServingSystemRsp.ResultCode, r.u.ServingSystemRsp.ErrorCode) {
    const auto& s = r.u.ServingSystemRsp;
    // The response and the indication both fill the shared fields through one Copy, so they treat
    // a missing array the same way.
    Copy(s.RegistrationState, s.CSAttachState, s.PSAttachState, s.RegisteredNetwork, s.NumRadioIfs, s.RadioIfs);
}

CServingSystemInd::CServingSystemInd(const CmdApiEvent& r) : CMessage(CATEGORY_MESSAGE, MT_SERVING_SYSTEM_IND) {
    const auto& s = r.u.ServingSystemInd;
    Copy(s.RegistrationState, s.CSAttachState, s.PSAttachState, s.RegisteredNetwork, s.NumRadioIfs, s.RadioIfs);
}

// Maps each event code to its class, whose constructor copies the fields while the library's
// record still lives. An unknown code gives null, which CmdApiEventProc drops.
std::unique_ptr<CMessage> CMessage::FromRecord(const CmdApiEvent& record) {
    switch (record.eventCode) {
        case MT_START_CONNECTION_RSP:
            return std::make_unique<CMsgStartConnectionRsp>(record);
        case MT_ABORT_CONNECTION_RSP:
            return std::make_unique<CMsgAbortConnectionRsp>(record);
        case MT_STOP_CONNECTION_RSP:
            return std::make_unique<CMsgStopConnectionRsp>(record);
        case MT_STATUS_CONNECTION_IND:
            return std::make_unique<CMsgStatusConnectionInd>(record);
        case MT_GET_SIGNAL_STRENGTH_RSP:
            return std::make_unique<CGetSignalStrengthRsp>(record);
        case MT_SET_EVENT_REPORT_RSP:
            return std::make_unique<CSetEventReportRsp>(record);
        case MT_EVENT_REPORT_IND:
            return std::make_unique<CEventReportInd>(record);
        case MT_GET_PIN_STATUS_RSP:
            return std::make_unique<CGetPinStatusRsp>(record);
        case MT_SET_PIN_PROTECTION_RSP:
            return std::make_unique<CSetPinProtectionRsp>(record);
        case MT_VERIFY_PIN_RSP:
            return std::make_unique<CVerifyPinRsp>(record);
        case MT_SERVING_SYSTEM_RSP:
            return std::make_unique<CServingSystemRsp>(record);
        case MT_SERVING_SYSTEM_IND:
            return std::make_unique<CServingSystemInd>(record);
        default:
            return nullptr;
    }
}

std::unique_ptr<CMsgDevice> CMsgDevice::FromRecord(const CmdApiEvent& record) {
    std::vector<std::string> names;
    // DeviceNames is a run of texts, each ended by a zero byte, with an empty text ending the run:
    // "a\0bc\0\0" gives "a" and "bc". A null pointer gives no names.
    if (const char* p = record.u.Device.DeviceNames; p != nullptr) {
        while (*p != '\0') {
            names.emplace_back(p);
            p += std::strlen(p) + 1;
        }
    }
    // A null text becomes empty, since a std::string cannot be built from a null pointer.
    std::string text = record.u.Device.Text != nullptr ? record.u.Device.Text : "";
    // The device event's type is stored as the message's code, narrowed to int.
    return std::make_unique<CMsgDevice>(static_cast<int>(record.eventCode), std::move(names), std::move(text));
}
