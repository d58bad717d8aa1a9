// SPDX-License-Identifier: MIT
// The command interface: the thirteen exports, the library's load and unload,
// the dispatcher thread that turns queued notices into event records, and the
// handlers of the responses and indications it passes to the client.
//
// Every diagnostic of the command interface is written here, through the log
// stream, so that each debugger line names this file and the line of its
// logging statement.
#include "library/ZelvDll.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/messagemanager.h"
#include "core/notice.h"
#include "core/parsingandlogic/dmsuimgetpinstatusmsg.h"
#include "core/parsingandlogic/dmsuimsetpinprotectionmsg.h"
#include "core/parsingandlogic/dmsuimverifypinmsg.h"
#include "core/parsingandlogic/messagefactory.h"
#include "core/parsingandlogic/nasgetservingsystemmsg.h"
#include "core/parsingandlogic/nasgetsignalstrengthmsg.h"
#include "core/parsingandlogic/nasseteventreportmsg.h"
#include "core/parsingandlogic/wdsabortmsg.h"
#include "core/parsingandlogic/wdsgetpktsrvcstatusmsg.h"
#include "core/parsingandlogic/wdsstartnetworkinterfacemsg.h"
#include "core/parsingandlogic/wdsstopnetworkinterfacemsg.h"
#include "library/cmdapicontext.h"
#include "library/debuglogstream.h"
#include "library/exportgate.h"
#include "library/loadfaults.h"
#include "library/massagehandler.h"
#include "library/rcpointercast.h"
#include "library/requestbuilders.h"
#include "library/textarguments.h"
#include "platform/base/errors.h"
#include "platform/threads/processend.h"

// One logging statement: the stream lives until the end of the statement. With
// nobody listening to the debugger output the statement formats nothing.
#define CMDAPI_LOG                            \
    if (!platform::IsDebugOutputListened()) { \
    } else                                    \
        debuglog_stream("ZelvDll.cpp", __LINE__).stream() << "INF: "

CmdApiContext& TheCmdApiContext() {
    // Left alone in the child of a fork: a wait of another thread on its
    // condition variable would hold up its destruction there for good.
    static const platform::StaticOwner<CmdApiContext> context(new CmdApiContext);
    return context.Get();
}

namespace {

// Set on the dispatcher thread: what runs there runs inside the dispatcher's loop.
thread_local bool t_onDispatcher = false;
// On the dispatcher thread: the registration of the notice being handled, the
// only one whose callback its records may reach.
thread_local uint64_t t_noticeRegistration = 0;

// Every export passes it first: once the teardown has begun, a call is refused
// before it touches anything else.
constinit ExportGate g_exports;

// Why the load failed (empty when it did not), for the debugger output. Set
// during the load, before any export can run, and only read afterwards.
std::string g_loadFailure;

constexpr uint32_t START_WAIT_MS = 2000;
// How long the start request first watches for its id before it sleeps on the
// start event: an idle dispatcher passes the request's notice on within a few
// microseconds, sooner than a sleeping thread is woken again.
constexpr auto START_SPIN = std::chrono::microseconds(50);
constexpr long NOTICE_SEMAPHORE_MAXIMUM = 0x7FFFFFFF;
// How long the end of the process waits for a callback that is running.
constexpr uint32_t CALLBACK_AT_EXIT_WAIT_MS = 1000;

// ---- Records ----

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using EventPtr = std::unique_ptr<CmdApiEvent, FreeDeleter>;
template <class T>
using BlockPtr = std::unique_ptr<T[], FreeDeleter>;

// A zero-filled record, or null when it cannot be allocated.
EventPtr NewEvent(uint32_t category, uint32_t eventCode) {
    EventPtr event(static_cast<CmdApiEvent*>(std::calloc(1, sizeof(CmdApiEvent))));
    if (event) {
        event->category = category;
        event->eventCode = eventCode;
    }
    return event;
}

void Deliver(const EventPtr& event) { TheCmdApiContext().callback.Call(event.get(), t_noticeRegistration); }

// ---- Handlers of responses and indications ----

void Process_WDSStartNetworkInterfaceReqUID(const TRCPointer<Message>& message) {
    TRCPointer<WDSStartNetworkInterfaceReq> req(TRCPointerCast<WDSStartNetworkInterfaceReq>(message));
    if (!req) return;
    CMDAPI_LOG << "CmdApi: Process_WDSStartNetworkInterfaceReqUID()" << std::endl;
    CmdApiContext& context = TheCmdApiContext();
    context.startTransactionId.store(req->GetTransactionId());
    context.startEvent.Set();
}

void Process_WDSStartNetworkInterfaceRspUID(const TRCPointer<Message>& message) {
    TRCPointer<WDSStartNetworkInterfaceRsp> rsp(TRCPointerCast<WDSStartNetworkInterfaceRsp>(message));
    if (!rsp) return;
    CMDAPI_LOG << "CmdApi: Process_WDSStartNetworkInterfaceRspUID()" << std::endl;
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_START_CONNECTION_RSP);
    if (!event) return;
    event->u.StartConnectionRsp.PktDataHandle = rsp->PacketDataHandleTlv.PktDataHandle;
    event->u.StartConnectionRsp.ResultCode = rsp->ResultCodeTlv.ResultCode;
    event->u.StartConnectionRsp.ErrorCode = rsp->ResultCodeTlv.ErrorCode;
    Deliver(event);
}

void Process_WDSAbortRspUID(const TRCPointer<Message>& message) {
    TRCPointer<WDSAbortRsp> rsp(TRCPointerCast<WDSAbortRsp>(message));
    if (!rsp) return;
    CMDAPI_LOG << "CmdApi: Process_WDSAbortRspUID()" << std::endl;
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_ABORT_CONNECTION_RSP);
    if (!event) return;
    event->u.AbortConnectionRsp = {rsp->GetResultCode(), rsp->GetErrorCode()};
    Deliver(event);
}

void Process_WDSStopNetworkInterfaceRspUID(const TRCPointer<Message>& message) {
    TRCPointer<WDSStopNetworkInterfaceRsp> rsp(TRCPointerCast<WDSStopNetworkInterfaceRsp>(message));
    if (!rsp) return;
    CMDAPI_LOG << "CmdApi: Process_WDSStopNetworkInterfaceRspUID()" << std::endl;
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_STOP_CONNECTION_RSP);
    if (!event) return;
    event->u.StopConnectionRsp = {rsp->GetResultCode(), rsp->GetErrorCode()};
    Deliver(event);
}

void Process_WDSPktSrcvStatusIndUID(const TRCPointer<Message>& message) {
    TRCPointer<WDSPktSrvcStatusInd> ind(TRCPointerCast<WDSPktSrvcStatusInd>(message));
    if (!ind) return;
    const uint8_t status = ind->GetConnectionStatus();
    CMDAPI_LOG << "CmdApi: Process_WDSPktSrcvStatusIndUID()" << std::endl;
    CMDAPI_LOG << "        Connection_Status = " << unsigned{status} << std::endl;
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_STATUS_CONNECTION_IND);
    if (!event) return;
    event->u.StatusConnectionInd.ConnectionStatus = status;
    Deliver(event);
}

void Process_NASGetSignalStrengthRspUID(const TRCPointer<Message>& message) {
    TRCPointer<NASGetSignalStrengthRsp> rsp(TRCPointerCast<NASGetSignalStrengthRsp>(message));
    if (!rsp) return;
    const int8_t strength = rsp->SignalStrengthTlv.SignalStrength;
    const uint8_t radioIf = rsp->SignalStrengthTlv.RadioIf;
    CMDAPI_LOG << "CmdApi: Process_NASGetSignalStrengthRspUID()" << std::endl;
    CMDAPI_LOG << "        SignalStrength = " << int{strength} << std::endl;
    CMDAPI_LOG << "        RadioIf = " << unsigned{radioIf} << std::endl;
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_GET_SIGNAL_STRENGTH_RSP);
    if (!event) return;
    auto& r = event->u.GetSignalStrengthRsp;
    r.ResultCode = rsp->ResultCodeTlv.ResultCode;
    r.ErrorCode = rsp->ResultCodeTlv.ErrorCode;
    r.SignalStrength = strength;
    r.RadioIf = radioIf;
    Deliver(event);
}

void Process_NASSetEventReportRspUID(const TRCPointer<Message>& message) {
    TRCPointer<NASSetEventReportRsp> rsp(TRCPointerCast<NASSetEventReportRsp>(message));
    if (!rsp) return;
    CMDAPI_LOG << "CmdApi: Process_NASSetEventReportRspUID()" << std::endl;
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_SET_EVENT_REPORT_RSP);
    if (!event) return;
    event->u.SetEventReportRsp = {rsp->ResultCodeTlv.ResultCode, rsp->ResultCodeTlv.ErrorCode};
    Deliver(event);
}

void Process_NASEventReportIndUID(const TRCPointer<Message>& message) {
    TRCPointer<NASEventReportInd> ind(TRCPointerCast<NASEventReportInd>(message));
    if (!ind) return;
    const int8_t strength = ind->SignalStrengthTlv.SignalStrength;
    const uint8_t radioIf = ind->SignalStrengthTlv.RadioIf;
    CMDAPI_LOG << "CmdApi: Process_NASEventReportIndUID()" << std::endl;
    CMDAPI_LOG << "        SignalStrength = " << int{strength} << std::endl;
    CMDAPI_LOG << "        RadioIf = " << unsigned{radioIf} << std::endl;
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_EVENT_REPORT_IND);
    if (!event) return;
    event->u.EventReportInd.SignalStrength = strength;
    event->u.EventReportInd.RadioIf = radioIf;
    Deliver(event);
}

void Process_DMSUimGetPinStatusRspUID(const TRCPointer<Message>& message) {
    TRCPointer<DMSUimGetPinStatusRsp> rsp(TRCPointerCast<DMSUimGetPinStatusRsp>(message));
    if (!rsp) return;
    CMDAPI_LOG << "CmdApi: Process_DMSUimGetPinStatusRspUID()" << std::endl;
    CMDAPI_LOG << "        IsPin1Status = " << unsigned{rsp->IsPin1Status()} << std::endl;
    CMDAPI_LOG << "        Pin1Status = " << unsigned{rsp->GetPin1Status()} << std::endl;
    CMDAPI_LOG << "        Pin1VerifyRetriesLeft = " << unsigned{rsp->GetPin1VerifyRetriesLeft()} << std::endl;
    CMDAPI_LOG << "        Pin1UnblockRetriesLeft = " << unsigned{rsp->GetPin1UnblockRetriesLeft()} << std::endl;
    CMDAPI_LOG << "        IsPin2Status = " << unsigned{rsp->IsPin2Status()} << std::endl;
    CMDAPI_LOG << "        Pin2Status = " << unsigned{rsp->GetPin2Status()} << std::endl;
    CMDAPI_LOG << "        Pin2VerifyRetriesLeft = " << unsigned{rsp->GetPin2VerifyRetriesLeft()} << std::endl;
    CMDAPI_LOG << "        Pin2UnblockRetriesLeft = " << unsigned{rsp->GetPin2UnblockRetriesLeft()} << std::endl;
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_GET_PIN_STATUS_RSP);
    if (!event) return;
    auto& r = event->u.GetPinStatusRsp;
    r.ResultCode = rsp->GetResultCode();
    r.ErrorCode = rsp->GetErrorCode();
    r.IsPin1Status = rsp->IsPin1Status() ? 1 : 0;
    r.IsPin2Status = rsp->IsPin2Status() ? 1 : 0;
    r.Pin1Status = rsp->GetPin1Status();
    r.Pin1VerifyRetriesLeft = rsp->GetPin1VerifyRetriesLeft();
    r.Pin1UnblockRetriesLeft = rsp->GetPin1UnblockRetriesLeft();
    r.Pin2Status = rsp->GetPin2Status();
    r.Pin2VerifyRetriesLeft = rsp->GetPin2VerifyRetriesLeft();
    r.Pin2UnblockRetriesLeft = rsp->GetPin2UnblockRetriesLeft();
    Deliver(event);
}

// The set-protection and verify responses share their record and log lines.
template <class Rsp>
void FillPinRsp(const Rsp& rsp, CmdApiPinRsp& r) {
    r.ResultCode = rsp.GetResultCode();
    r.ErrorCode = rsp.GetErrorCode();
    r.IsRetriesLeft = rsp.IsRetriesLeft() ? 1 : 0;
    r.VerifyRetriesLeft = rsp.GetVerifyRetriesLeft();
    r.UnblockRetriesLeft = rsp.GetUnblockRetriesLeft();
}

template <class Rsp>
void LogRetriesLeft(const Rsp& rsp) {
    CMDAPI_LOG << "        IsRetriesLeft = " << unsigned{rsp.IsRetriesLeft()} << std::endl;
    CMDAPI_LOG << "        VerifyRetriesLeft = " << unsigned{rsp.GetVerifyRetriesLeft()} << std::endl;
    CMDAPI_LOG << "        UnblockRetriesLeft = " << unsigned{rsp.GetUnblockRetriesLeft()} << std::endl;
}

void Process_DMSUimSetPinProtectionRspUID(const TRCPointer<Message>& message) {
    TRCPointer<DMSUimSetPinProtectionRsp> rsp(TRCPointerCast<DMSUimSetPinProtectionRsp>(message));
    if (!rsp) return;
    CMDAPI_LOG << "CmdApi: Process_DMSUimSetPinProtectionRspUID()" << std::endl;
    LogRetriesLeft(*rsp);
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_SET_PIN_PROTECTION_RSP);
    if (!event) return;
    FillPinRsp(*rsp, event->u.SetPinProtectionRsp);
    Deliver(event);
}

void Process_DMSUimVerifyPinRspUID(const TRCPointer<Message>& message) {
    TRCPointer<DMSUimVerifyPinRsp> rsp(TRCPointerCast<DMSUimVerifyPinRsp>(message));
    if (!rsp) return;
    CMDAPI_LOG << "CmdApi: Process_DMSUimVerifyPinRspUID()" << std::endl;
    LogRetriesLeft(*rsp);
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_VERIFY_PIN_RSP);
    if (!event) return;
    FillPinRsp(*rsp, event->u.VerifyPinRsp);
    Deliver(event);
}

// The field lines of the serving-system response and indication.
void LogServingSystem(const NASGetServingSystemRsp::ServingSystemTlvType& s) {
    CMDAPI_LOG << "        RegistrationState = " << int{static_cast<int8_t>(s.RegistrationState)} << std::endl;
    CMDAPI_LOG << "        CSAttachState = " << unsigned{s.CsAttachState} << std::endl;
    CMDAPI_LOG << "        PSAttachState = " << unsigned{s.PsAttachState} << std::endl;
    CMDAPI_LOG << "        RegisteredNetwork = " << unsigned{s.RegisteredNetwork} << std::endl;
    CMDAPI_LOG << "        NumRadioIfs = " << unsigned{s.NumRadioIfs} << std::endl;
    for (size_t i = 0; i < s.NumRadioIfs; ++i) {
        const uint8_t radioIf = i < s.RadioIfs.size() ? s.RadioIfs[i] : 0;
        CMDAPI_LOG << "        RadioIfs[" << i << "] = " << unsigned{radioIf} << std::endl;
    }
}

// Fills the record's serving-system fields with its own copy of the radio
// interfaces (null when there are none; entries the list lacks stay 0). False
// when the copy cannot be allocated.
template <class Fields>
bool FillServingSystem(const NASGetServingSystemRsp::ServingSystemTlvType& s, Fields& fields,
                       BlockPtr<uint8_t>& radioIfs) {
    if (s.NumRadioIfs != 0) {
        radioIfs.reset(static_cast<uint8_t*>(std::calloc(s.NumRadioIfs, 1)));
        if (!radioIfs) return false;
        const size_t listed = std::min<size_t>(s.NumRadioIfs, s.RadioIfs.size());
        if (listed != 0) std::memcpy(radioIfs.get(), s.RadioIfs.data(), listed);
    }
    fields.RegistrationState = s.RegistrationState;
    fields.CSAttachState = s.CsAttachState;
    fields.PSAttachState = s.PsAttachState;
    fields.RegisteredNetwork = s.RegisteredNetwork;
    fields.NumRadioIfs = s.NumRadioIfs;
    fields.RadioIfs = radioIfs.get();
    return true;
}

void Process_NASGetServingSystemRspUID(const TRCPointer<Message>& message) {
    TRCPointer<NASGetServingSystemRsp> rsp(TRCPointerCast<NASGetServingSystemRsp>(message));
    if (!rsp) return;
    CMDAPI_LOG << "CmdApi: Process_NASGetServingSystemRspUID()" << std::endl;
    LogServingSystem(rsp->ServingSystemTlv);
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_SERVING_SYSTEM_RSP);
    if (!event) return;
    auto& fields = event->u.ServingSystemRsp;
    fields.ResultCode = rsp->ResultCodeTlv.ResultCode;
    fields.ErrorCode = rsp->ResultCodeTlv.ErrorCode;
    BlockPtr<uint8_t> radioIfs;
    if (!FillServingSystem(rsp->ServingSystemTlv, fields, radioIfs)) return;
    Deliver(event);
}

void Process_NASServingSystemIndUID(const TRCPointer<Message>& message) {
    TRCPointer<NASServingSystemInd> ind(TRCPointerCast<NASServingSystemInd>(message));
    if (!ind) return;
    CMDAPI_LOG << "CmdApi: Process_NASServingSystemIndUID()" << std::endl;
    LogServingSystem(ind->ServingSystemTlv);
    EventPtr event = NewEvent(CATEGORY_MESSAGE, MT_SERVING_SYSTEM_IND);
    if (!event) return;
    BlockPtr<uint8_t> radioIfs;
    if (!FillServingSystem(ind->ServingSystemTlv, event->u.ServingSystemInd, radioIfs)) return;
    Deliver(event);
}

// ---- Dispatcher ----

// The core's device notice types are the header's device event codes.
static_assert(int{devicenotice::DT_AVAILABLE} == int{::DT_AVAILABLE} &&
              int{devicenotice::DT_CONNECT} == int{::DT_CONNECT} &&
              int{devicenotice::DT_CONNECT_FAIL} == int{::DT_CONNECT_FAIL} &&
              int{devicenotice::DT_DISCONNECT} == int{::DT_DISCONNECT} &&
              int{devicenotice::DT_DETACH} == int{::DT_DETACH});
constexpr const char* DEVICE_NOTICE_NAMES[] = {"DT_AVAILABLE", "DT_CONNECT", "DT_CONNECT_FAIL", "DT_DISCONNECT",
                                               "DT_DETACH"};

using MessageHandlerFn = void (*)(const TRCPointer<Message>&);

struct Route {
    MessageKey key;
    MessageHandlerFn handler;
};

// The messages the command interface passes on, by key; the first is the start
// request just sent, whose notice completes CmdApi_StartConnectionReq.
constexpr Route ROUTES[] = {
    {WDSStartNetworkInterfaceReq::KEY, Process_WDSStartNetworkInterfaceReqUID},
    {WDSStartNetworkInterfaceRsp::KEY, Process_WDSStartNetworkInterfaceRspUID},
    {WDSAbortRsp::KEY, Process_WDSAbortRspUID},
    {WDSStopNetworkInterfaceRsp::KEY, Process_WDSStopNetworkInterfaceRspUID},
    {WDSPktSrvcStatusInd::KEY, Process_WDSPktSrcvStatusIndUID},
    {NASGetSignalStrengthRsp::KEY, Process_NASGetSignalStrengthRspUID},
    {NASSetEventReportRsp::KEY, Process_NASSetEventReportRspUID},
    {NASEventReportInd::KEY, Process_NASEventReportIndUID},
    {DMSUimGetPinStatusRsp::KEY, Process_DMSUimGetPinStatusRspUID},
    {DMSUimSetPinProtectionRsp::KEY, Process_DMSUimSetPinProtectionRspUID},
    {DMSUimVerifyPinRsp::KEY, Process_DMSUimVerifyPinRspUID},
    {NASGetServingSystemRsp::KEY, Process_NASGetServingSystemRspUID},
    {NASServingSystemInd::KEY, Process_NASServingSystemIndUID},
};

// The route of the message's key; null when it has none.
const Route* FindRoute(const Message& message) {
    const MessageKey key = MakeMessageKey(message.GetServiceType(), message.GetControlFlags(), message.GetMessageId());
    for (const Route& route : ROUTES) {
        if (route.key == key) return &route;
    }
    return nullptr;
}

}  // namespace

bool DispatcherActsOn(const Notice& notice) {
    if (notice.GetKind() == NOTICE_DEVICE) {
        return static_cast<const DeviceNotice&>(notice).GetDeviceNoticeType() < std::size(DEVICE_NOTICE_NAMES);
    }
    if (notice.GetKind() != NOTICE_MSG) return false;
    const TRCPointer<Message>& message = static_cast<const MsgNotice&>(notice).GetMessage();
    return message && FindRoute(*message) != nullptr;
}

namespace {

// The requests the exports send, by their text names.
constexpr const char* REQUEST_NAMES[] = {
    WDSStartNetworkInterfaceReq::NAME, WDSAbortReq::NAME,
    WDSStopNetworkInterfaceReq::NAME,  NASGetSignalStrengthReq::NAME,
    NASSetEventReportReq::NAME,        NASGetServingSystemReq::NAME,
    DMSUimGetPinStatusReq::NAME,       DMSUimSetPinProtectionReq::NAME,
    DMSUimVerifyPinReq::NAME,
};

void ProcessMsgNotice(const TRCPointer<Notice>& notice) {
    MsgNotice* msgNotice = TRCPointerCast<MsgNotice>(notice);
    if (msgNotice == nullptr) return;
    const TRCPointer<Message> message = msgNotice->GetMessage();
    if (!message) return;
    if (const Route* route = FindRoute(*message)) {
        route->handler(message);
        return;
    }
    const uint8_t serviceType = message->GetServiceType();
    const uint8_t controlFlags = message->GetControlFlags();
    const uint16_t messageId = message->GetMessageId();
    CMDAPI_LOG << "CmdApi: ProcessMsgNotice()" << std::showbase << std::hex << " svc " << unsigned{serviceType}
               << " ctl " << unsigned{controlFlags} << " msg " << messageId << " not processed" << std::endl;
}

void ProcessDeviceNotice(const TRCPointer<Notice>& notice) {
    TRCPointer<DeviceNotice> device(TRCPointerCast<DeviceNotice>(notice));
    if (!device) return;
    const std::vector<std::string> names = device->GetDeviceNames();
    const uint8_t type = device->GetDeviceNoticeType();
    if (type >= std::size(DEVICE_NOTICE_NAMES)) {
        CMDAPI_LOG << "CmdApi: ProcessDeviceNotice() Unknown device notice received" << std::endl;
        return;
    }
    CMDAPI_LOG << "CmdApi: ProcessDeviceNotice() " << DEVICE_NOTICE_NAMES[type] << std::endl;

    EventPtr event = NewEvent(CATEGORY_DEVICE, type);
    if (!event) return;
    size_t blockSize = 1;
    for (const std::string& name : names) blockSize += name.size() + 1;
    BlockPtr<char> block(static_cast<char*>(std::calloc(blockSize, 1)));
    if (!block) return;
    char* at = block.get();
    for (const std::string& name : names) {
        std::memcpy(at, name.c_str(), name.size() + 1);
        at += name.size() + 1;
    }
    const std::string& text = device->GetText();
    BlockPtr<char> textCopy(static_cast<char*>(std::calloc(text.size() + 1, 1)));
    if (!textCopy) return;
    std::memcpy(textCopy.get(), text.c_str(), text.size() + 1);
    event->u.Device.DeviceNames = block.get();
    event->u.Device.Text = textCopy.get();
    Deliver(event);
}

uint32_t ThreadProcessMsg() {
    t_onDispatcher = true;
    CmdApiContext& context = TheCmdApiContext();
    for (;;) {
        if (platform::Wait(context.noticeSemaphore, platform::INFINITE) != platform::WaitStatus::Signalled) return 0;
        const TakenNotice taken = TakeOldestNotice();
        const TRCPointer<Notice>& notice = taken.notice;
        if (!notice) continue;
        // A notice of an earlier registration has no callback any more, even
        // when a new one is stored.
        if (!context.callback.IsCurrent(taken.registration)) {
            CMDAPI_LOG << "CmdApi: ThreadProcessMsg() no Callback function registered!" << std::endl;
            continue;
        }
        t_noticeRegistration = taken.registration;
        switch (notice->GetKind()) {
            case NOTICE_MSG:
                ProcessMsgNotice(notice);
                break;
            case NOTICE_DEVICE:
                ProcessDeviceNotice(notice);
                break;
            default:
                CMDAPI_LOG << "CmdApi: ThreadProcessMsg() "
                           << "\n"
                           << "  Error: Unknown notice type received ->"
                           << "  Notice Type " << unsigned{notice->GetKind()} << "\n"
                           << std::endl;
        }
    }
}

// ---- Requests ----

// Hands a request's text form to the message manager; what becomes of it is
// reported inside the library, not to the caller.
void SendRequest(const std::string& text) {
    if (text.empty()) return;
    uint16_t transactionId = 0;
    MessageManager::Instance().SendMessage(text, transactionId);
}

// A pause in a busy wait: lets the other hardware thread of the core run.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Whether the start id the dispatcher saw last is this id or one sent after it.
// Start requests take their ids and queue their notices under the API lock, so
// their notices reach the dispatcher in the order of their ids (1 to 65535,
// then 1 again): a start sent later from inside the callback, whose notice
// follows this one, may have replaced this id before its waiter looked. 0: none
// seen since the waiter cleared it.
bool SeenAtOrAfter(uint32_t seen, uint16_t transactionId) {
    constexpr uint32_t IDS = 0xFFFF;
    return seen != 0 && (seen + IDS - transactionId) % IDS < IDS / 2;
}

// Waits, START_WAIT_MS in all, until the dispatcher has seen the start request
// with this transaction id (not 0) go out. The notice of an earlier start that
// was seen late (its wait had run out) neither ends nor shortens the wait. False
// on the time-out, and at once when the library's teardown has begun.
bool WaitUntilStartSeen(uint16_t transactionId) {
    CmdApiContext& context = TheCmdApiContext();
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = now + std::chrono::milliseconds(START_WAIT_MS);
    // The dispatcher writes the id before it sets the event; the event stays
    // set for the next start request, which resets it first.
    for (const auto spinEnd = now + START_SPIN; std::chrono::steady_clock::now() < spinEnd;) {
        if (SeenAtOrAfter(context.startTransactionId.load(std::memory_order_acquire), transactionId)) return true;
        for (int i = 0; i < 64; ++i) CpuRelax();
    }
    for (;;) {
        // The teardown marks itself before it sets the event.
        if (g_exports.IsClosing()) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const uint32_t wait = left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
        if (platform::Wait(context.startEvent, wait) != platform::WaitStatus::Signalled) return false;
        if (SeenAtOrAfter(context.startTransactionId.load(), transactionId)) return true;
    }
}

// A text argument: absent, or shorter than the limit and a value the request
// can carry.
bool TextArgumentFits(const char* text, TokenForm form) {
    bool tooLong = false;
    const std::string_view value = MeasureTextArgument(text, tooLong);
    return !tooLong && (text == nullptr || FindTextFault(value, form) == TextFault::None);
}

bool PinArgumentsFit(int32_t pinId, const char* pinValue) {
    return (pinId == 1 || pinId == 2) && TextArgumentFits(pinValue, TokenForm::Exact);
}

// ---- Load and unload ----

bool InitCmdApi() {
    CMDAPI_LOG << "**** Start ****" << std::endl;
    CmdApiContext& context = TheCmdApiContext();
    context.startEvent = platform::Event::Create(false, false);
    if (!context.startEvent) {
        g_loadFailure = "the start event cannot be created (error " + std::to_string(platform::LastError()) + ")";
        return false;
    }
    context.startEvent.Reset();
    context.noticeSemaphore = platform::Semaphore::Create(0, NOTICE_SEMAPHORE_MAXIMUM);
    if (!context.noticeSemaphore) {
        g_loadFailure = "the notice semaphore cannot be created (error " + std::to_string(platform::LastError()) + ")";
        return false;
    }
    TheNoticeQueue().room = platform::Event::Create(true, true);
    if (!TheNoticeQueue().room) {
        g_loadFailure =
            "the notice queue's room event cannot be created (error " + std::to_string(platform::LastError()) + ")";
        return false;
    }
    MassageHandler::Instance();
    const std::string unbuilt = MessageManager::Instance().UnbuiltPart();
    if (!unbuilt.empty()) {
        g_loadFailure = unbuilt + " cannot be created";
        return false;
    }
    context.dispatcherThread = platform::Thread::Create([] { return ThreadProcessMsg(); });
    if (!context.dispatcherThread) {
        g_loadFailure = "the dispatcher thread cannot be created (error " + std::to_string(platform::LastError()) + ")";
        return false;
    }
    return true;
}

// At the first registration of each load, long after the load (and, in a
// program linked with the library, once main has begun): exit() then tells
// the teardown that the process is ending before it runs (ExitCmdApi).
void WatchProcessEndOnce() {
    static std::once_flag once;
    std::call_once(once, platform::WatchProcessEnd);
}

bool ExitCmdApi() {
    // The child of a fork has only the thread that forked: the library's
    // threads, and the calls other threads were making, are not there to end.
    // Its objects are left as they are (platform/threads/processend.h).
    if (platform::InForkedChild()) return true;
    CmdApiContext& context = TheCmdApiContext();
    // No export starts from now on; those inside complete first. A start's
    // wait ends now, and so does an Unregister's wait for a running callback,
    // which may be the very call that ends the process.
    g_exports.BeginClosing();
    context.startEvent.Set();
    context.callback.Abandon();
    g_exports.WaitUntilEmpty();
    // A load that failed started no thread, and every Register was refused.
    if (g_exports.IsRefused()) return true;
    context.noticeSemaphore.Close();
    context.startEvent.Close();
    // The dispatcher sees its wait fail and ends; no thread runs its code after
    // this (unless the unload happens on the dispatcher itself, inside a
    // callback). At the end of the process a callback still running, or the
    // destructor of per-thread data a callback left on the dispatcher, may
    // wait for the very thread that is ending it: after a while the
    // dispatcher is left (detached) running, with everything it may still
    // touch, and the process's end takes it.
    if (!t_onDispatcher && context.dispatcherThread) {
        const uint32_t wait = platform::ProcessEnding() ? CALLBACK_AT_EXIT_WAIT_MS : platform::INFINITE;
        if (context.dispatcherThread.Join(wait) != platform::WaitStatus::Signalled) {
            platform::LeaveStaticObjects();
            context.dispatcherThread.Leave();
        }
    }
    return MessageManager::Instance().Stop();
}

// Whether the factory knows every message the command interface sends and
// routes: the load must come after every creator's registration.
bool CatalogueIsComplete(std::string& missing) {
    const MessageFactory& factory = MessageFactory::Instance();
    for (const char* name : REQUEST_NAMES) {
        if (factory.GetNames().count(name) == 0) {
            missing = name;
            return false;
        }
    }
    for (const Route& route : ROUTES) {
        if (route.key != WDSStartNetworkInterfaceReq::KEY && factory.GetKeys().count(route.key) == 0) {
            std::ostringstream key;
            key << "key 0x" << std::hex << route.key;
            missing = key.str();
            return false;
        }
    }
    return true;
}

// The library's load and unload handler. Its one instance is the last static
// object of the library: it is built after every message creator registered
// itself (and after the state, the queue and the tables it builds first), so it
// is destroyed before any of them. Whatever the engine's threads use must be
// built here or never be destroyed.
//
// A load step that fails leaves the library loaded, but unusable: every export
// refuses (false, or 0) without doing anything, and the reason goes to the
// debugger output, at the load and at every CmdApi_Register. The program that
// loaded it goes on.
class LibraryLoad {
public:
    LibraryLoad() {
        ArmLoadFaults();
        TheCmdApiContext();
        if (!TheNoticeQueue().mutex) {
            Refuse("the notice queue's mutex cannot be created (error " + std::to_string(platform::LastError()) + ")");
            return;
        }
        std::string missing;
        if (!CatalogueIsComplete(missing)) {
            Refuse("the message catalogue is incomplete at load (" + missing + " missing)");
            return;
        }
        // Built on first use otherwise, which would be after this object and
        // so would make them go before it: the receive thread could still be
        // unpacking with them while the library unloads or the process exits.
        MessageFactory::Instance().BuildTables();
        if (!InitCmdApi()) Refuse(g_loadFailure);
    }
    ~LibraryLoad() { ExitCmdApi(); }
    LibraryLoad(const LibraryLoad&) = delete;
    LibraryLoad& operator=(const LibraryLoad&) = delete;

private:
    static void Refuse(const std::string& why) {
        g_loadFailure = why;
        g_exports.Refuse();
        CMDAPI_LOG << "CmdApi: the library cannot be used: " << why << std::endl;
    }
};

}  // namespace

// ---- Exports ----

extern "C" {

bool CmdApi_Register(CmdApiCallback callback) {
    // Admitted after a failed load, to say why it is refused.
    const ExportCall call(g_exports, true);
    if (!call) return false;
    CMDAPI_LOG << "CmdApi: CmdApi_Register(" << std::hex << std::uppercase << std::setfill('0') << std::setw(8)
               << reinterpret_cast<uintptr_t>(callback) << ")" << std::endl;
    if (g_exports.IsRefused()) {
        CMDAPI_LOG << "CmdApi: CmdApi_Register() refused: the library cannot be used: " << g_loadFailure << std::endl;
        return false;
    }
    if (callback == nullptr) return false;
    WatchProcessEndOnce();
    CmdApiContext& context = TheCmdApiContext();
    uint64_t running;
    {
        platform::LockGuard lifecycle(context.lifecycleLock);
        // The new registration hears nothing queued before it.
        if (context.callback.IsStored() ||
            !context.callback.Store(callback, BeginRegistration(), platform::ThisThreadSignalMask())) {
            return false;
        }
        if (MessageManager::Instance().Start()) return true;
        // The engine did not start, and the start left nothing running: not
        // registered, as before the call; a later Register tries again.
        running = context.callback.Clear();
    }
    CMDAPI_LOG << "CmdApi: CmdApi_Register() MessageManager::Start() -> returned false" << std::endl;
    if (!t_onDispatcher) context.callback.WaitUntilEnded(running);
    return false;
}

bool CmdApi_Unregister(void) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CMDAPI_LOG << "CmdApi: CmdApi_Unregister()" << std::endl;
    CmdApiContext& context = TheCmdApiContext();
    uint64_t running;
    {
        platform::LockGuard lifecycle(context.lifecycleLock);
        running = context.callback.Clear();
        // Stop waits for no callback and no dispatcher: it may run inside one.
        MessageManager::Instance().Stop();
    }
    // Inside the callback, the call running is this thread's own caller.
    if (!t_onDispatcher) context.callback.WaitUntilEnded(running);
    return true;
}

bool CmdApi_EstablishDevice(const char* deviceName) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    // Logged with the same bound as it is measured with, its control
    // characters written as \xNN, so that the name adds no line to the log.
    const std::string_view logged = deviceName == nullptr
                                        ? std::string_view("(null)")
                                        : std::string_view(deviceName, ::strnlen(deviceName, TEXT_ARGUMENT_LIMIT));
    CMDAPI_LOG << "CmdApi: CmdApi_EstablishDevice(\"" << EscapeControlCharacters(logged) << "\")" << std::endl;
    if (!context.callback.IsStored()) return false;
    // The rule the device world names its adapters by.
    bool tooLong = false;
    const std::string_view name = MeasureTextArgument(deviceName, tooLong);
    if (deviceName == nullptr || tooLong || platform::FindDeviceNameFault(name) != platform::DeviceNameFault::None)
        return false;
    if (!MessageManager::Instance().EstablishDevice(std::string(name))) {
        CMDAPI_LOG << "CmdApi: CmdApi_EstablishDevice() EstablishDevice() -> returned false" << std::endl;
    }
    return true;
}

bool CmdApi_TerminateDevice(void) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_TerminateDevice()" << std::endl;
    if (!context.callback.IsStored()) return false;
    MessageManager::Instance().TerminateDevice();
    return true;
}

int32_t CmdApi_StartConnectionReq(const char* primaryDns, const char* secondaryDns, const char* primaryNbns,
                                  const char* secondaryNbns, const char* apnName, const char* ipv4Address,
                                  uint32_t authPreference, const char* userName, const char* password) {
    const ExportCall call(g_exports);
    if (!call) return 0;
    CmdApiContext& context = TheCmdApiContext();
    // Sends the request under the API lock; the id it went out with, 0 when
    // nothing was sent. A start that waits for its notice clears what an earlier
    // start left first; one that does not wait leaves it to the start waiting.
    const auto send = [&](bool waits) -> uint16_t {
        uint16_t sent = 0;
        platform::CriticalSectionLock lock(context.apiLock);
        CMDAPI_LOG << "CmdApi: CmdApi_StartConnection()" << std::endl;
        if (!context.callback.IsStored()) return 0;
        if (authPreference > 3) return 0;
        // The text arguments in the order of START_TEXT_FIELDS, by which they
        // are checked and written.
        const char* const texts[START_TEXT_COUNT] = {primaryDns, secondaryDns, primaryNbns, secondaryNbns,
                                                     apnName,    ipv4Address,  userName,    password};
        for (const StartTextField& field : START_TEXT_FIELDS) {
            if (!TextArgumentFits(texts[field.argument], field.form)) return 0;
        }

        if (waits) {
            context.startTransactionId.store(0);
            context.startEvent.Reset();
        }
        const std::string text = Build_WDSStartNetworkInterfaceReq(texts, authPreference);
        if (!text.empty()) MessageManager::Instance().SendMessage(text, sent);
        return sent;
    };
    // Inside the callback the dispatcher cannot pass the request's notice on
    // before the callback returns: a wait there could only run out. Nor does
    // such a start take the start lock, whose holder may be waiting for this
    // very dispatcher: it returns at once, whatever other threads' starts do.
    if (t_onDispatcher) return static_cast<int32_t>(send(false));
    // Starts run one at a time, their waits included; the API lock is held
    // only until the request is sent, so no other export waits for a start.
    platform::LockGuard start(context.startLock);
    const uint16_t sent = send(true);
    // Nothing went out (the reason is a status notice): nothing to wait for.
    if (sent == 0) return 0;
    if (!WaitUntilStartSeen(sent) && !g_exports.IsClosing()) {
        CMDAPI_LOG << "CmdApi: CmdApi_StartConnectionReq() Timeout" << std::endl;
    }
    // Seen in time or not, the request is on its way: its id lets Abort end it.
    return static_cast<int32_t>(sent);
}

bool CmdApi_AbortConnectionReq(uint32_t transactionId) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_AbortConnectionReq()" << std::endl;
    if (!context.callback.IsStored()) return false;
    // Transaction ids are 16 bits (a larger one would abort another request)
    // and run from 1: 0 names no start.
    if (transactionId == 0 || transactionId > 0xFFFF) return false;
    SendRequest(Build_WDSAbortReq(transactionId));
    return true;
}

bool CmdApi_StopConnectionReq(uint32_t packetDataHandle) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_StopConnectionReq()" << std::endl;
    if (!context.callback.IsStored()) return false;
    SendRequest(Build_WDSStopNetworkInterfaceReq(packetDataHandle));
    return true;
}

bool CmdApi_GetSignalStrengthReq(void) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_GetSignalStrengthReq()" << std::endl;
    if (!context.callback.IsStored()) return false;
    SendRequest(Build_NASGetSignalStrengthReq());
    return true;
}

bool CmdApi_SetEventReportReq(bool reportSigStrength, uint32_t thresholdCount, const int8_t* thresholds) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_SetEventReportReq()" << std::endl;
    if (!context.callback.IsStored()) return false;
    if (thresholdCount < 1 || thresholdCount > 5) return false;
    if (thresholds == nullptr) return false;
    SendRequest(Build_NASSetEventReportReq(reportSigStrength ? 1 : 0, thresholdCount, thresholds));
    return true;
}

bool CmdApi_GetServingSystemReq(void) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_GetServingSystemReq()" << std::endl;
    if (!context.callback.IsStored()) return false;
    SendRequest(Build_NASGetServingSystemReq());
    return true;
}

bool CmdApi_GetPinStatusReq(void) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_GetPinStatusReq()" << std::endl;
    if (!context.callback.IsStored()) return false;
    SendRequest(Build_DMSUimGetPinStatusReq());
    return true;
}

bool CmdApi_SetPinProtectionReq(int32_t pinId, bool enable, const char* pinValue) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_SetPinProtectionReq()" << std::endl;
    if (!context.callback.IsStored()) return false;
    if (!PinArgumentsFit(pinId, pinValue)) return false;
    SendRequest(Build_DMSUimSetPinProtectionReq(pinId, enable ? 1 : 0, pinValue));
    return true;
}

bool CmdApi_VerifyPinReq(int32_t pinId, const char* pinValue) {
    const ExportCall call(g_exports);
    if (!call) return false;
    CmdApiContext& context = TheCmdApiContext();
    platform::CriticalSectionLock lock(context.apiLock);
    CMDAPI_LOG << "CmdApi: CmdApi_VerifyPinReq()" << std::endl;
    if (!context.callback.IsStored()) return false;
    if (!PinArgumentsFit(pinId, pinValue)) return false;
    SendRequest(Build_DMSUimVerifyPinReq(pinId, pinValue));
    return true;
}

}  // extern "C"

namespace {
// Last in the file, and the file last in the library's link.
LibraryLoad g_libraryLoad;
}  // namespace
