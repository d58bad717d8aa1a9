/* SPDX-License-Identifier: MIT */
// The program's main window: a property sheet with the Connection and SIM
// pages. It owns the queue of the library's records, takes them off on the
// window thread and routes each to the page that shows it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "desktop/ccmdapi.h"
#include "desktop/connectionpage.h"
#include "desktop/simpage.h"
#include "platform/sync/lock.h"
#include "platform/ui/propertysheet.h"

// Posted to the main window once per queued record.
inline constexpr uint32_t WM_CMDAPI_MESSAGE = 0x3FF;
// The system-menu command of the About box.
inline constexpr uint32_t IDM_ABOUTBOX = 0x10;
// The icon file looked for first, relative to the current folder.
inline constexpr const char* ICON_FILE_NAME = "zelv.ico";

class ZelvaneDlg : public platform::ui::CPropertySheet, public CCmdApi {
public:
    explicit ZelvaneDlg(const std::string& caption, platform::ui::CWnd* parent = nullptr);
    ~ZelvaneDlg() override;

    const platform::ui::MessageMap* GetMessageMap() const override;
    bool OnInitDialog() override EXCLUDES(m_windowLock);

    // On the library's thread: queues the record and posts WM_CMDAPI_MESSAGE.
    void OnMessage(std::unique_ptr<CMessage> record) override EXCLUDES(m_queueLock, m_windowLock);

    // Called by the Connection page: each shows the wait cursor until the
    // library's record answers. False when the library refused the call: the
    // wait cursor is ended and a box has said so (a device not opened leaves
    // both pages as with no device).
    bool EstablishDevice(const std::string& deviceName);
    bool TerminateDevice();

    // Message handlers.
    void OnSysCommand(uint32_t id, platform::ui::LParam lParam);
    void OnPaint();
    platform::ui::IconHandle OnQueryDragIcon();
    uint32_t OnPowerBroadcast(uint32_t event, platform::ui::LParam data);
    platform::ui::LResult OnCmdApiMessage(platform::ui::WParam, platform::ui::LParam) EXCLUDES(m_queueLock);
    void OnDestroy();

    void DispatchResponse(const CMessage& record);
    void DispatchDeviceEvent(const CMsgDevice& record);
    void ShowRequestError(const std::string& requestName, int error);

    ConnectionPage& Connection() { return m_connectionPage; }
    SimPage& Sim() { return m_simPage; }
    // Whether the library accepted the callback.
    bool IsRegistered() const { return m_registered; }
    // Records waiting for the window thread.
    size_t QueuedRecords() const EXCLUDES(m_queueLock);

private:
    // Ends every wait of OnMessage for a window handle: none will come.
    void NoMoreWindow() EXCLUDES(m_windowLock);

    ConnectionPage m_connectionPage;
    SimPage m_simPage;

    // The record queue, oldest first.
    mutable platform::Lock m_queueLock;
    std::deque<std::unique_ptr<CMessage>> m_queue GUARDED_BY(m_queueLock);

    // Where the library's thread posts: the window once it is initialised.
    platform::Lock m_windowLock;
    std::condition_variable m_windowChanged;
    platform::ui::WindowHandle m_postTarget GUARDED_BY(m_windowLock) = platform::ui::NO_WINDOW;
    bool m_windowGone GUARDED_BY(m_windowLock) = false;

    platform::ui::IconHandle m_hIcon = nullptr;
    bool m_registered = false;
};
