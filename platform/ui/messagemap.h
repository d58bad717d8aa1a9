/* SPDX-License-Identifier: MIT */
// Message maps: each class that handles messages lists its handlers in a table
// that chains to its base class's table. A message is routed to the first entry,
// searching the most derived table first, that matches its number and, for
// WM_COMMAND, its control id and notification code. Unmatched messages get the
// window's default handling.
//
//   const MessageMap* MyPage::GetMessageMap() const {
//       static const MessageMap messages{CPropertyPage::GetMessageMap(), {
//           map::BnClicked(IDC_CONNECT, &MyPage::OnBnClickedConnect),
//           map::Close(&MyPage::OnClose),
//       }};
//       return &messages;
//   }
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/ui/icon.h"
#include "platform/ui/uidefs.h"

namespace platform::ui {

class CCmdTarget;
class CWnd;

struct MessageMapEntry {
    uint32_t message = 0;
    bool matchCommand = false;  // WM_COMMAND entry: code and id must match too
    uint16_t code = 0;
    int id = 0;
    std::function<LResult(CCmdTarget&, WParam, LParam)> call;
};

class MessageMap {
public:
    MessageMap(const MessageMap* base, std::initializer_list<MessageMapEntry> entries)
        : m_base(base), m_entries(entries) {}
    // The first matching entry of this table or its bases; null when none.
    const MessageMapEntry* Find(uint32_t message, WParam wParam) const;
    const MessageMap* Base() const { return m_base; }

private:
    const MessageMap* m_base;
    std::vector<MessageMapEntry> m_entries;
};

// The window behind a handle that the layer knows a C++ object for (used by
// WM_SETCURSOR's cracker); defined with CWnd.
CWnd* WindowFromHandle(WindowHandle handle);

namespace map {

template <class T>
T& As(CCmdTarget& target) {
    return static_cast<T&>(target);
}

// Any message: LResult Handler(WParam, LParam).
template <class T>
MessageMapEntry Message(uint32_t message, LResult (T::*fn)(WParam, LParam)) {
    return {message, false, 0, 0, [fn](CCmdTarget& t, WParam w, LParam l) { return (As<T>(t).*fn)(w, l); }};
}

// WM_COMMAND from control id with notification code: void Handler().
template <class T>
MessageMapEntry Control(uint16_t code, int id, void (T::*fn)()) {
    return {WM_COMMAND, true, code, id, [fn](CCmdTarget& t, WParam, LParam) {
                (As<T>(t).*fn)();
                return LResult{0};
            }};
}

template <class T>
MessageMapEntry Command(int id, void (T::*fn)()) {
    return Control(BN_CLICKED, id, fn);
}
template <class T>
MessageMapEntry BnClicked(int id, void (T::*fn)()) {
    return Control(BN_CLICKED, id, fn);
}
template <class T>
MessageMapEntry CbnSelEndOk(int id, void (T::*fn)()) {
    return Control(CBN_SELENDOK, id, fn);
}

template <class T>
MessageMapEntry Close(void (T::*fn)()) {
    return {WM_CLOSE, false, 0, 0, [fn](CCmdTarget& t, WParam, LParam) {
                (As<T>(t).*fn)();
                return LResult{0};
            }};
}
template <class T>
MessageMapEntry Destroy(void (T::*fn)()) {
    return {WM_DESTROY, false, 0, 0, [fn](CCmdTarget& t, WParam, LParam) {
                (As<T>(t).*fn)();
                return LResult{0};
            }};
}
template <class T>
MessageMapEntry Paint(void (T::*fn)()) {
    return {WM_PAINT, false, 0, 0, [fn](CCmdTarget& t, WParam, LParam) {
                (As<T>(t).*fn)();
                return LResult{0};
            }};
}
// void OnSysCommand(uint32_t id, LParam)
template <class T>
MessageMapEntry SysCommand(void (T::*fn)(uint32_t, LParam)) {
    return {WM_SYSCOMMAND, false, 0, 0, [fn](CCmdTarget& t, WParam w, LParam l) {
                (As<T>(t).*fn)(static_cast<uint32_t>(w), l);
                return LResult{0};
            }};
}
// IconHandle OnQueryDragIcon()
template <class T>
MessageMapEntry QueryDragIcon(IconHandle (T::*fn)()) {
    return {WM_QUERYDRAGICON, false, 0, 0,
            [fn](CCmdTarget& t, WParam, LParam) { return reinterpret_cast<LResult>((As<T>(t).*fn)()); }};
}
// uint32_t OnPowerBroadcast(uint32_t event, LParam data)
template <class T>
MessageMapEntry PowerBroadcast(uint32_t (T::*fn)(uint32_t, LParam)) {
    return {WM_POWERBROADCAST, false, 0, 0, [fn](CCmdTarget& t, WParam w, LParam l) {
                return static_cast<LResult>((As<T>(t).*fn)(static_cast<uint32_t>(w), l));
            }};
}
// bool OnSetCursor(CWnd* window under the pointer, uint32_t hit test, uint32_t mouse message)
template <class T>
MessageMapEntry SetCursor(bool (T::*fn)(CWnd*, uint32_t, uint32_t)) {
    return {WM_SETCURSOR, false, 0, 0, [fn](CCmdTarget& t, WParam w, LParam l) {
                CWnd* over = WindowFromHandle(static_cast<WindowHandle>(w));
                return static_cast<LResult>(
                    (As<T>(t).*fn)(over, LoWord(static_cast<uintptr_t>(l)), HiWord(static_cast<uintptr_t>(l))));
            }};
}

}  // namespace map

// The base of every class that handles messages or commands.
class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    virtual const MessageMap* GetMessageMap() const;

    // The wait cursor: shown from the first Begin until as many Ends (an End
    // without a Begin does nothing).
    void BeginWaitCursor();
    void EndWaitCursor();
};

}  // namespace platform::ui
