/* SPDX-License-Identifier: MIT */
// Types and constants of the window layer. The numbers of window messages,
// notification codes, commands, show commands, styles and flags are the ones the
// desktop program's behaviour is written against, so they keep their customary
// names and values.
#pragma once

#include <cstdint>

namespace platform::ui {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// A window's handle: a number that names the window for as long as it exists and
// is never given to another window afterwards. Zero names no window.
enum class WindowHandle : uintptr_t {};
inline constexpr WindowHandle NO_WINDOW{};
inline LParam ToLParam(WindowHandle h) { return static_cast<LParam>(h); }
inline WindowHandle HandleFromLParam(LParam p) { return static_cast<WindowHandle>(static_cast<uintptr_t>(p)); }

constexpr uint16_t LoWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr WParam MakeWParam(uint16_t low, uint16_t high) {
    return static_cast<WParam>(low) | (static_cast<WParam>(high) << 16);
}
constexpr LParam MakeLParam(uint16_t low, uint16_t high) {
    return static_cast<LParam>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}

// Window messages.
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_ENDSESSION = 0x0016;  // wParam 1: the session ends
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_ICONERASEBKGND = 0x0027;
inline constexpr uint32_t WM_QUERYDRAGICON = 0x0037;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_POWERBROADCAST = 0x0218;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t BM_CLICK = 0x00F5;

// Notification codes carried in the high word of WM_COMMAND's wParam.
inline constexpr uint16_t BN_CLICKED = 0;
inline constexpr uint16_t CBN_SELENDOK = 9;

// Command ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDHELP = 9;
inline constexpr int IDC_STATIC = -1;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int ID_HELP = 0xE146;

// System commands (WM_SYSCOMMAND's wParam; the low four bits are the system's own).
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_RESTORE = 0xF120;

// Power events (WM_POWERBROADCAST's wParam).
inline constexpr uint32_t PBT_APMQUERYSUSPEND = 0x0000;
inline constexpr uint32_t PBT_APMSUSPEND = 0x0004;
inline constexpr uint32_t PBT_APMRESUMESUSPEND = 0x0007;
inline constexpr uint32_t PBT_APMPOWERSTATUSCHANGE = 0x000A;
inline constexpr uint32_t PBT_APMRESUMEAUTOMATIC = 0x0012;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Message box types and answers.
inline constexpr uint32_t MB_OK = 0x00000000;

// WM_SETCURSOR's hit-test code for the client area.
inline constexpr uint16_t HTCLIENT = 1;

// Check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Drop-down list: no selection / no such item.
inline constexpr int CB_ERR = -1;

// System metrics.
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

// Menu item kinds.
inline constexpr uint32_t MF_STRING = 0x0000;
inline constexpr uint32_t MF_SEPARATOR = 0x0800;

// Property sheet and page flags.
inline constexpr uint32_t PSH_NOAPPLYNOW = 0x0080;
inline constexpr uint32_t PSH_HASHELP = 0x0200;
inline constexpr uint32_t PSP_HASHELP = 0x0020;

// Window and control styles (as written in dialog templates).
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t DS_FIXEDSYS = 0x0008;
inline constexpr uint32_t DS_SETFONT = 0x0040;
inline constexpr uint32_t DS_MODALFRAME = 0x0080;
inline constexpr uint32_t SS_LEFT = 0x0000;
inline constexpr uint32_t SS_CENTER = 0x0001;
inline constexpr uint32_t SS_RIGHT = 0x0002;
inline constexpr uint32_t SS_ICON = 0x0003;
inline constexpr uint32_t SS_TYPEMASK = 0x001F;
inline constexpr uint32_t SS_NOPREFIX = 0x0080;
inline constexpr uint32_t SS_CENTERIMAGE = 0x0200;
inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_PASSWORD = 0x0020;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x0003;
inline constexpr uint32_t BS_GROUPBOX = 0x0007;
inline constexpr uint32_t BS_TYPEMASK = 0x000F;
inline constexpr uint32_t CBS_SIMPLE = 0x0001;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;
inline constexpr uint32_t CBS_SORT = 0x0100;
inline constexpr uint32_t PBS_SMOOTH = 0x0001;

}  // namespace platform::ui
