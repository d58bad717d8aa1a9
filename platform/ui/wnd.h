/* SPDX-License-Identifier: MIT */
// Windows: the C++ side of a window of the layer. A CWnd names a window by its
// handle; the window itself (its texts, states, children, queue) lives in the
// layer and is reached through the handle, so several CWnd objects may name the
// same control. Messages for a window are handled by the object that created it
// (a dialog, page or sheet), through its message map and then the default
// handling.
//
// Threads: a window belongs to the thread that created it. PostMessage may be
// called from any thread and queues the message for the window's thread, in the
// order of the calls; everything else is to be called on the window's thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/cursor.h"
#include "platform/ui/icon.h"
#include "platform/ui/menu.h"
#include "platform/ui/messagemap.h"
#include "platform/ui/resources.h"
#include "platform/ui/uidefs.h"

namespace platform::ui {

namespace detail {
struct WindowState;
}

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    WindowHandle GetSafeHwnd() const { return m_hWnd; }
    bool HasWindow() const;

    // Makes this object name an existing window (the window keeps its handler).
    bool Attach(WindowHandle handle);
    WindowHandle Detach();

    int GetDlgCtrlID() const;
    // The child control with this id, as an object of its kind (CButton,
    // CComboBox, CEdit, CIPAddressCtrl, CProgressCtrl, CStatic); null when none.
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;

    void SetWindowText(std::string_view text);
    std::string GetWindowText() const;
    bool EnableWindow(bool enable = true);  // returns whether it was disabled before
    bool IsWindowEnabled() const;
    bool ShowWindow(int showCommand);  // returns whether it was visible before
    bool IsWindowVisible() const;
    bool IsIconic() const;
    void UpdateWindow();
    bool GetClientRect(Rect& rect) const;  // in pixels
    IconHandle SetIcon(IconHandle icon, bool big);
    IconHandle GetIcon(bool big) const;
    // The window's system menu; null for windows without one.
    CMenu* GetSystemMenu(bool revert);

    LResult SendMessage(uint32_t message, WParam wParam = 0, LParam lParam = 0);
    bool PostMessage(uint32_t message, WParam wParam = 0, LParam lParam = 0) const;
    int MessageBox(const std::string& text, const std::string& caption = {}, uint32_t type = MB_OK);
    bool DestroyWindow();

    // Routes a message through the message map, then OnUnmapped.
    virtual LResult WindowProc(uint32_t message, WParam wParam, LParam lParam);
    // The default handling of a message (the system's own).
    LResult DefWindowProc(uint32_t message, WParam wParam, LParam lParam);

    // Default handlers that derived handlers pass messages on to.
    void OnSysCommand(uint32_t id, LParam lParam);
    void OnClose();
    void OnDestroy();
    void OnPaint();
    bool OnSetCursor(CWnd* over, uint32_t hitTest, uint32_t message);

    WindowHandle m_hWnd = NO_WINDOW;

protected:
    // The default handling of the message being handled now.
    LResult Default();
    // A message the map has no entry for: commands go to the application's map,
    // everything else to the default handling. Dialogs and sheets add theirs.
    virtual LResult OnUnmapped(uint32_t message, WParam wParam, LParam lParam);

    // Creates the window with this object as its handler.
    WindowHandle CreateOwnWindow(std::unique_ptr<detail::WindowState> state, WindowHandle parent);
    detail::WindowState* State() const;

private:
    friend struct detail::WindowState;
    struct Current {
        uint32_t message;
        WParam wParam;
        LParam lParam;
    };
    Current m_current{};
};

// Posts to any window from any thread; false when the window no longer exists.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam = 0, LParam lParam = 0);
// Handles the message on the calling thread, which must be the window's thread
// (otherwise nothing happens and 0 is returned).
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam = 0, LParam lParam = 0);

// Dispatches the messages queued for the calling thread's windows, up to and
// including those queued when the call began (a session's end first, to the
// windows not yet told of it); returns how many ran.
size_t PumpMessages();

int SystemMetric(int index);

// Drawing during WM_PAINT.
class PaintContext {
public:
    explicit PaintContext(CWnd& window);
    ~PaintContext();
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;
    void DrawIcon(int x, int y, IconHandle icon);

private:
    CWnd& m_window;
};

}  // namespace platform::ui
