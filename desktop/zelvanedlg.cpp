// SPDX-License-Identifier: MIT
#include "desktop/zelvanedlg.h"

#include <chrono>

#include "core/qmitables.h"
#include "desktop/aboutdlg.h"
#include "desktop/productinfo.h"
#include "desktop/resource.h"
#include "library/ZelvDll.h"
#include "platform/ui/winapp.h"

using namespace platform::ui;

namespace {

// How long the library's thread sleeps between looks for the window handle.
constexpr auto WINDOW_WAIT_STEP = std::chrono::milliseconds(100);

// This is an unchecked downcast. It is correct only because DispatchResponse picks T from the
// record's event code.
template <class T>
const T& As(const CMessage& record) {
    return static_cast<const T&>(record);
}

}  // namespace

// The icon file is tried first and the resource is the fallback. PSH_NOAPPLYNOW removes the Apply
// button. Registering here means records can arrive before the window has a handle; OnMessage
// holds them until it does.
ZelvaneDlg::ZelvaneDlg(const std::string& caption, CWnd* parent) : CPropertySheet(caption, parent) {
    m_hIcon = LoadIconFile(ICON_FILE_NAME);
    if (m_hIcon == nullptr) m_hIcon = LoadIconResource(IDR_MAINFRAME);
    m_psh.flags &= ~PSH_HASHELP;
    m_psh.flags |= PSH_NOAPPLYNOW;
    AddPage(&m_connectionPage);
    AddPage(&m_simPage);
    m_registered = Register();
}

ZelvaneDlg::~ZelvaneDlg() {
    // A window that never got a handle, or one already gone: no callback may
    // wait for it, and none may run after this object is gone.
    NoMoreWindow();
    CmdApi_Unregister();
    // Records queued but never posted, because the window never came or was already gone, are
    // freed here under the queue lock.
    platform::LockGuard guard(m_queueLock);
    m_queue.clear();
}

const MessageMap* ZelvaneDlg::GetMessageMap() const {
    static const MessageMap messages{CPropertySheet::GetMessageMap(),
                                     {
                                         map::SysCommand(&ZelvaneDlg::OnSysCommand),
                                         map::Paint(&ZelvaneDlg::OnPaint),
                                         map::QueryDragIcon(&ZelvaneDlg::OnQueryDragIcon),
                                         map::PowerBroadcast(&ZelvaneDlg::OnPowerBroadcast),
                                         map::Message(WM_CMDAPI_MESSAGE, &ZelvaneDlg::OnCmdApiMessage),
                                         map::Destroy(&ZelvaneDlg::OnDestroy),
                                     }};
    return &messages;
}

bool ZelvaneDlg::OnInitDialog() {
    std::string aboutText;
    if (CMenu* menu = GetSystemMenu(false);
        menu != nullptr && FindString(IDS_ABOUTBOX, aboutText) && !aboutText.empty()) {
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, "&About " + ProductInfo::Instance().GetProductName() + "...");
    }
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    m_connectionPage.SetOwner(this);
    m_simPage.SetOwner(this);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->ShowWindow(SW_HIDE);
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetWindowText("Close");
    if (CWinApp* app = CurrentApp(); app != nullptr && (app->m_nCmdShow & 6) != 0)
        PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    CPropertySheet::OnInitDialog();
    // Activating the SIM page and then the connection page makes both pages create their windows,
    // and the sheet ends up showing the connection page.
    SetActivePage(&m_simPage);
    SetActivePage(&m_connectionPage);
    {
        // Both pages exist now: the records waiting for the window may come.
        platform::LockGuard guard(m_windowLock);
        // The handle is published under the window lock. If NoMoreWindow has already run, the
        // handle is not published, so a waiting callback never posts to a window that is ending.
        if (!m_windowGone) m_postTarget = GetSafeHwnd();
    }
    m_windowChanged.notify_all();
    return true;
}

// This runs on the library's thread. The record is queued first, then the thread waits until the
// handle is published or the window is gone. Each record produces one post, and each post takes
// one record off the queue.
void ZelvaneDlg::OnMessage(std::unique_ptr<CMessage> record) {
    {
        platform::LockGuard guard(m_queueLock);
        m_queue.push_back(std::move(record));
    }
    WindowHandle target;
    {
        platform::UniqueLock lock(m_windowLock);
        while (m_postTarget == NO_WINDOW && !m_windowGone) m_windowChanged.wait_for(lock, WINDOW_WAIT_STEP);
        target = m_postTarget;
    }
    // A window that will never come leaves the record to the destructor.
    if (target != NO_WINDOW) platform::ui::PostMessage(target, WM_CMDAPI_MESSAGE, 0, 0);
}

void ZelvaneDlg::NoMoreWindow() {
    {
        platform::LockGuard guard(m_windowLock);
        m_windowGone = true;
        m_postTarget = NO_WINDOW;
    }
    m_windowChanged.notify_all();
}

size_t ZelvaneDlg::QueuedRecords() const {
    platform::LockGuard guard(m_queueLock);
    return m_queue.size();
}

// Each message takes one record. An empty queue, for example after the destructor has cleared it,
// returns quietly. The record is taken out under the lock and handled outside it, so message boxes
// opened by handlers do not block OnMessage.
LResult ZelvaneDlg::OnCmdApiMessage(WParam, LParam) {
    std::unique_ptr<CMessage> record;
    {
        platform::LockGuard guard(m_queueLock);
        if (m_queue.empty()) return 0;
        record = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // A record of any category other than these two is dropped without notice.
    if (record->m_category == CATEGORY_MESSAGE)
        DispatchResponse(*record);
    else if (record->m_category == CATEGORY_DEVICE)
        DispatchDeviceEvent(static_cast<const CMsgDevice&>(*record));
    return 0;
}

void ZelvaneDlg::DispatchResponse(const CMessage& record) {
    // A record that is not a CRspMessage, such as an indication, counts as successful with error
    // 0.
    const auto* response = dynamic_cast<const CRspMessage*>(&record);
    const bool failed = response != nullptr && response->m_result != 0;
    const int error = response != nullptr ? response->m_error : 0;
    switch (record.m_eventCode) {
        case MT_START_CONNECTION_RSP:
            if (failed) {
                ShowRequestError("StartConnectionReq", error);
                m_connectionPage.SetDisconnected();
            } else {
                m_connectionPage.SetConnected(
                    static_cast<uint32_t>(As<CMsgStartConnectionRsp>(record).m_packetDataHandle));
            }
            break;
        case MT_ABORT_CONNECTION_RSP:
            if (failed)
                ShowRequestError("AbortConnectionReq", error);
            else
                m_connectionPage.SetDisconnected();
            break;
        case MT_STOP_CONNECTION_RSP:
            if (failed)
                ShowRequestError("StopConnectionReq", error);
            else
                m_connectionPage.SetDisconnected();
            break;
        case MT_STATUS_CONNECTION_IND:
            m_connectionPage.OnStatusConnectionInd(As<CMsgStatusConnectionInd>(record));
            break;
        case MT_GET_SIGNAL_STRENGTH_RSP:
            if (failed)
                ShowRequestError("GetSignalStrengthReq", error);
            else
                m_connectionPage.OnGetSignalStrengthRsp(As<CGetSignalStrengthRsp>(record));
            break;
        case MT_SET_EVENT_REPORT_RSP:
            if (failed) ShowRequestError("SetEventReportReq", error);
            break;
        case MT_EVENT_REPORT_IND:
            m_connectionPage.OnEventReportInd(As<CEventReportInd>(record));
            break;
        case MT_GET_PIN_STATUS_RSP:
            if (failed)
                ShowRequestError("GetPinStatusReq", error);
            else
                m_simPage.OnGetPinStatusRsp(As<CGetPinStatusRsp>(record));
            break;
        case MT_SET_PIN_PROTECTION_RSP:
            if (failed) ShowRequestError("SetPinProtectionReq", error);
            break;
        case MT_VERIFY_PIN_RSP:
            if (failed) ShowRequestError("VerifyPinReq", error);
            break;
        case MT_SERVING_SYSTEM_RSP:
            if (failed)
                ShowRequestError("ServingSystemReq", error);
            else
                m_connectionPage.OnServingSystemRsp(As<CServingSystemRsp>(record));
            break;
        case MT_SERVING_SYSTEM_IND:
            m_connectionPage.OnServingSystemInd(As<CServingSystemInd>(record));
            break;
        default:
            break;
    }
}

void ZelvaneDlg::ShowRequestError(const std::string& requestName, int error) {
    constexpr int names = static_cast<int>(std::size(QMI_ERROR_STRINGS));
    // An error inside QMI_ERROR_STRINGS shows that table's text; anything outside it, including
    // negatives, shows as a number (for example, -1 shows "-1").
    const std::string errorText = error >= 0 && error < names ? QMI_ERROR_STRINGS[error] : std::to_string(error);
    AppMessageBox("Error: " + requestName + " failed with error '" + errorText + "'.", MB_OK);
}

void ZelvaneDlg::DispatchDeviceEvent(const CMsgDevice& record) {
    switch (record.m_eventCode) {
        case DT_AVAILABLE:
            m_connectionPage.FillDeviceList(record.m_deviceNames);
            break;
        // Both pages are enabled first, then the wait cursor begun by EstablishDevice ends, and
        // only then does AutoConnect run.
        case DT_CONNECT:
            m_connectionPage.OnDeviceEstablished();
            m_simPage.OnDeviceEstablished();
            EndWaitCursor();
            m_connectionPage.AutoConnect();
            break;
        // The connection failure and the disconnect both end the wait cursor begun by
        // EstablishDevice or TerminateDevice.
        case DT_CONNECT_FAIL:
            m_connectionPage.OnDeviceLost();
            m_simPage.OnDeviceLost();
            EndWaitCursor();
            AppMessageBox(record.m_text, MB_OK);
            break;
        case DT_DISCONNECT:
            m_connectionPage.OnDeviceLost();
            m_simPage.OnDeviceLost();
            EndWaitCursor();
            break;
        case DT_DETACH:
            m_connectionPage.FillDeviceList(record.m_deviceNames);
            m_connectionPage.OnDeviceLost();
            m_simPage.OnDeviceLost();
            AppMessageBox(record.m_text, MB_OK);
            break;
        default:
            AppMessageBox("Error: Unknown device message received.", MB_OK);
            break;
    }
}

// True means only that the library accepted the request. The wait cursor stays until a DT_CONNECT,
// DT_CONNECT_FAIL or DT_DISCONNECT record ends it.
bool ZelvaneDlg::EstablishDevice(const std::string& deviceName) {
    BeginWaitCursor();
    if (CmdApi_EstablishDevice(deviceName.c_str())) return true;
    // No record will end the wait: the device is not opened, as when it fails.
    EndWaitCursor();
    m_connectionPage.OnDeviceLost();
    m_simPage.OnDeviceLost();
    // Passing false reports the refused call under the name "EstablishDevice".
    CallAccepted(false, "EstablishDevice");
    return false;
}

bool ZelvaneDlg::TerminateDevice() {
    BeginWaitCursor();
    if (CmdApi_TerminateDevice()) return true;
    EndWaitCursor();
    CallAccepted(false, "TerminateDevice");
    return false;
}

void ZelvaneDlg::OnSysCommand(uint32_t id, LParam lParam) {
    // The low four bits of a system command id are masked off before comparing. The base handler
    // still runs afterwards for every command, including the About item.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        AboutDlg about(this);
        about.DoModal();
    }
    CPropertySheet::OnSysCommand(id, lParam);
}

void ZelvaneDlg::OnPaint() {
    if (!IsIconic()) {
        CPropertySheet::OnPaint();
        return;
    }
    PaintContext dc(*this);
    SendMessage(WM_ICONERASEBKGND, 0, 0);
    Rect client;
    GetClientRect(client);
    // When minimized, the icon is centred in the client area, with +1 rounding a half pixel up.
    // For example, a width of 37 and an icon width of 32 give (37 - 32 + 1) / 2 = 3.
    const int x = (client.Width() - SystemMetric(SM_CXICON) + 1) / 2;
    const int y = (client.Height() - SystemMetric(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

IconHandle ZelvaneDlg::OnQueryDragIcon() { return m_hIcon; }

uint32_t ZelvaneDlg::OnPowerBroadcast(uint32_t event, LParam) {
    // The device is terminated before the system suspends. The connection page is told of every
    // power event, not only suspend.
    if (event == PBT_APMSUSPEND) CallAccepted(CmdApi_TerminateDevice(), "TerminateDevice");
    m_connectionPage.OnPowerBroadcast(event);
    return 0;
}

void ZelvaneDlg::OnDestroy() {
    // Every way the window ends comes here once, with the pages still whole:
    // the title bar, Alt+F4, the Close button, Esc and the session's end alike.
    if (m_connectionPage.HasWindow()) m_connectionPage.SaveSettings();
    // From here on the window will not take posts: a callback waiting for the
    // handle gives up, and CmdApi_Unregister waits for a running one to end.
    NoMoreWindow();
    // Unregister comes after NoMoreWindow so that a callback blocked waiting for the handle wakes
    // up and returns instead of holding up the unregister.
    CmdApi_Unregister();
    CPropertySheet::OnDestroy();
}
