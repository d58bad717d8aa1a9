// SPDX-License-Identifier: MIT
// The typing rules of an IP address control, written once for both backends:
// what a key does to the four parts and to the caret. The headless backend
// types a person's keys through them, the FLTK one hands them each key its
// fields are given, so both show what a person gets.
#include <algorithm>

#include "platform/ui/windowstate.h"
#include "platform/ui/wnd.h"

namespace platform::ui::detail {
namespace {

constexpr size_t PARTS = 4;
constexpr size_t PART_DIGITS = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a text, three at most.
std::string DigitsOf(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (IsDigit(c) && digits.size() < PART_DIGITS) digits += c;
    return digits;
}

void Select(IpTyping& t, size_t part, size_t caret, size_t mark, bool movedOn = false) {
    t.part = part;
    t.caret = caret;
    t.mark = mark;
    t.movedOn = movedOn;
}

// The caret on to the next part, its digits selected (what is typed replaces
// them).
void EnterNextPart(WindowState& s, bool movedOn) {
    IpTyping& t = s.ipTyping;
    if (t.part + 1 >= PARTS) return;
    const size_t next = t.part + 1;
    Select(t, next, IpPartText(s, next).size(), 0, movedOn);
}

// Makes `digits` the part's; a value over 255 becomes 255 and a message box,
// owned by the control's top-level window, says why. False when the control is
// gone after the box.
bool SetPart(WindowHandle control, size_t part, const std::string& digits) {
    WindowState* s = Find(control);
    if (s == nullptr) return false;
    IpTyping& t = s->ipTyping;
    if (digits.empty()) {
        s->ip[part].reset();
        t.typed[part].clear();
        Changed(*s);
        return true;
    }
    const unsigned long value = std::stoul(digits);
    if (value <= 255) {
        s->ip[part] = static_cast<uint8_t>(value);
        t.typed[part] = digits;
        Changed(*s);
        return true;
    }
    s->ip[part] = 255;
    t.typed[part] = "255";
    if (t.part == part) t.caret = t.mark = t.typed[part].size();
    Changed(*s);
    WindowHandle top = s->handle;
    for (WindowState* p = Find(s->parent); p != nullptr; p = Find(p->parent)) top = p->handle;
    if (CWnd* owner = WindowFromHandle(top))
        owner->MessageBox(std::to_string(value) + " is not a valid entry. Please specify a value between 0 and 255.");
    s = Find(control);
    if (s == nullptr) return false;
    Changed(*s);
    return true;
}

// The caret and mark within the part's digits, ordered.
void Clamp(WindowState& s) {
    IpTyping& t = s.ipTyping;
    t.part = std::min(t.part, PARTS - 1);
    const size_t size = IpPartText(s, t.part).size();
    t.caret = std::min(t.caret, size);
    t.mark = std::min(t.mark, size);
}

// One key; false when the control is gone.
bool TypeKey(WindowHandle control, char key) {
    WindowState* s = Find(control);
    if (s == nullptr) return false;
    Clamp(*s);
    IpTyping& t = s->ipTyping;
    const bool movedOn = t.movedOn;
    t.movedOn = false;
    const size_t part = t.part;
    std::string text = IpPartText(*s, part);
    const size_t from = std::min(t.caret, t.mark), to = std::max(t.caret, t.mark);
    if (key == '.') {
        if (!movedOn) EnterNextPart(*s, false);
        Changed(*s);
        return true;
    }
    if (key == '\b') {
        if (from != to) {
            text.erase(from, to - from);
            Select(t, part, from, from);
        } else if (from > 0) {
            text.erase(from - 1, 1);
            Select(t, part, from - 1, from - 1);
        } else {
            if (part > 0) {
                const size_t before = part - 1;
                const size_t end = IpPartText(*s, before).size();
                Select(t, before, end, end);
            }
            Changed(*s);
            return true;
        }
        return SetPart(control, part, text);
    }
    if (!IsDigit(key)) return true;
    text.erase(from, to - from);
    // A full part takes no further digit, and the caret stays.
    if (text.size() >= PART_DIGITS) return true;
    text.insert(from, 1, key);
    Select(t, part, from + 1, from + 1);
    if (!SetPart(control, part, text)) return false;
    s = Find(control);
    if (s == nullptr) return false;
    const IpTyping& now = s->ipTyping;
    if (now.part == part && IpPartText(*s, part).size() == PART_DIGITS && now.caret == PART_DIGITS) {
        EnterNextPart(*s, true);
        Changed(*s);
    }
    return true;
}

}  // namespace

std::string IpPartText(const WindowState& s, size_t part) {
    if (part >= PARTS || !s.ip[part]) return {};
    const std::string& typed = s.ipTyping.typed[part];
    if (!typed.empty() && std::stoul(typed) == *s.ip[part]) return typed;
    return std::to_string(*s.ip[part]);
}

void TypeIntoIpFields(WindowState& s, const std::string& keys) {
    const WindowHandle control = s.handle;
    for (char c : keys)
        if (!TypeKey(control, c)) return;
}

void MoveIpCaret(WindowState& s, bool right) {
    Clamp(s);
    IpTyping& t = s.ipTyping;
    t.movedOn = false;
    const size_t size = IpPartText(s, t.part).size();
    if (right) {
        if (t.caret < size)
            Select(t, t.part, t.caret + 1, t.caret + 1);
        else if (t.part + 1 < PARTS)
            Select(t, t.part + 1, 0, 0);
    } else {
        if (t.caret > 0) {
            Select(t, t.part, t.caret - 1, t.caret - 1);
        } else if (t.part > 0) {
            const size_t end = IpPartText(s, t.part - 1).size();
            Select(t, t.part - 1, end, end);
        }
    }
    Changed(s);
}

void PlaceIpCaret(WindowState& s, size_t part, size_t caret, size_t mark) {
    if (part >= PARTS) return;
    const bool same = s.ipTyping.part == part && s.ipTyping.caret == caret && s.ipTyping.mark == mark;
    Select(s.ipTyping, part, caret, mark, same && s.ipTyping.movedOn);
    Clamp(s);
}

void IpPartEdited(WindowState& s, size_t part, const std::string& text) {
    if (part >= PARTS) return;
    const std::string digits = DigitsOf(text);
    if (digits == IpPartText(s, part)) return;
    SetPart(s.handle, part, digits);
}

void PasteIntoIpFields(WindowState& s, const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    const std::string trimmed = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (trimmed.find('.') == std::string::npos) {
        TypeIntoIpFields(s, trimmed);
        return;
    }
    const WindowHandle control = s.handle;
    s.ip = {};
    s.ipTyping = {};
    size_t part = 0, start = 0;
    while (part < PARTS) {
        const size_t dot = trimmed.find('.', start);
        const std::string piece = trimmed.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!SetPart(control, part, DigitsOf(piece))) return;
        ++part;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (WindowState* now = Find(control)) {
        const size_t end = IpPartText(*now, part - 1).size();
        Select(now->ipTyping, part - 1, end, end);
        Changed(*now);
    }
}

void IpTypingStarts(WindowState& s) { Select(s.ipTyping, 0, IpPartText(s, 0).size(), 0); }

}  // namespace platform::ui::detail
