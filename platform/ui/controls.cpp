#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/ui/windowstate.h"

namespace platform::ui {

using detail::WindowState;

int CButton::GetCheck() const {
    WindowState* s = State();
    return s != nullptr ? s->check : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    WindowState* s = State();
    if (s == nullptr) return;
    s->check = state == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
    detail::Changed(*s);
}

int CComboBox::AddString(const std::string& text) {
    WindowState* s = State();
    if (s == nullptr) return CB_ERR;
    s->items.push_back(text);
    detail::Changed(*s);
    return static_cast<int>(s->items.size()) - 1;
}

void CComboBox::ResetContent() {
    WindowState* s = State();
    if (s == nullptr) return;
    s->items.clear();
    s->selection = -1;
    detail::Changed(*s);
}

int CComboBox::GetCount() const {
    WindowState* s = State();
    return s != nullptr ? static_cast<int>(s->items.size()) : CB_ERR;
}

int CComboBox::GetCurSel() const {
    WindowState* s = State();
    return s != nullptr && s->selection >= 0 ? s->selection : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    WindowState* s = State();
    if (s == nullptr) return CB_ERR;
    if (index < -1 || index >= static_cast<int>(s->items.size())) {
        s->selection = -1;
        detail::Changed(*s);
        return CB_ERR;
    }
    s->selection = index;
    detail::Changed(*s);
    return index < 0 ? CB_ERR : index;
}

std::string CComboBox::GetLBText(int index) const {
    WindowState* s = State();
    if (s == nullptr || index < 0 || index >= static_cast<int>(s->items.size())) return {};
    return s->items[static_cast<size_t>(index)];
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
    WindowState* s = State();
    if (s == nullptr) return CB_ERR;
    int n = static_cast<int>(s->items.size());
    for (int k = 0; k < n; ++k) {
        int i = (startAfter + 1 + k) % n;
        if (i < 0) i += n;
        if (s->items[static_cast<size_t>(i)] == text) return i;
    }
    return CB_ERR;
}

bool CEdit::IsPassword() const {
    WindowState* s = State();
    return s != nullptr && (s->style & ES_PASSWORD) != 0;
}

bool CIPAddressCtrl::IsBlank() const {
    WindowState* s = State();
    if (s == nullptr) return true;
    for (const auto& f : s->ip)
        if (f) return false;
    return true;
}

void CIPAddressCtrl::ClearAddress() {
    WindowState* s = State();
    if (s == nullptr) return;
    s->ip = {};
    detail::Changed(*s);
}

namespace detail {

std::string IpFieldTyped(WindowState& s, size_t field, const std::string& digits) {
    if (field >= s.ip.size()) return {};
    if (digits.empty()) {
        s.ip[field].reset();
        return {};
    }
    const unsigned long value = std::stoul(digits);
    if (value <= 255) {
        s.ip[field] = static_cast<uint8_t>(value);
        return digits;
    }
    s.ip[field] = 255;
    WindowHandle top = s.handle;
    for (WindowState* p = Find(s.parent); p != nullptr; p = Find(p->parent)) top = p->handle;
    const WindowHandle control = s.handle;
    Changed(s);
    if (CWnd* owner = WindowFromHandle(top))
        owner->MessageBox(std::to_string(value) + " is not a valid entry. Please specify a value between 0 and 255.");
    if (WindowState* left = Find(control)) Changed(*left);
    return "255";
}

bool IpPartComplete(const std::string& digits) {
    return digits.size() >= 3 || (!digits.empty() && std::stoul(digits) * 10 > 255);
}

void TypeIntoIpFields(WindowState& s, const std::string& keys) {
    const WindowHandle control = s.handle;
    for (char c : keys) {
        WindowState* now = Find(control);
        if (now == nullptr) return;
        size_t& part = now->ipPart;
        const bool movedOn = now->ipMovedOn;
        now->ipMovedOn = false;
        std::string digits = now->ip[part] ? std::to_string(*now->ip[part]) : std::string();
        if (c == '.') {
            if (!movedOn && part + 1 < now->ip.size()) ++part;
            continue;
        }
        if (c == '\b') {
            if (!digits.empty()) {
                digits.pop_back();
                IpFieldTyped(*now, part, digits);
                Changed(*now);
            } else if (part > 0) {
                --part;
            }
            continue;
        }
        if (c < '0' || c > '9' || digits.size() >= 3) continue;
        digits = IpFieldTyped(*now, part, digits + c);
        now = Find(control);
        if (now == nullptr) return;
        Changed(*now);
        if (IpPartComplete(digits) && now->ipPart + 1 < now->ip.size()) {
            ++now->ipPart;
            now->ipMovedOn = true;
        }
    }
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
    size_t part = 0, start = 0;
    while (part < 4) {
        const size_t dot = trimmed.find('.', start);
        const std::string piece = trimmed.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        std::string digits;
        for (char c : piece)
            if (c >= '0' && c <= '9' && digits.size() < 3) digits += c;
        WindowState* now = Find(control);
        if (now == nullptr) return;
        IpFieldTyped(*now, part, digits);
        ++part;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (WindowState* now = Find(control)) {
        now->ipPart = part - 1;
        now->ipMovedOn = false;
        Changed(*now);
    }
}

}  // namespace detail

std::array<std::optional<uint8_t>, 4> CIPAddressCtrl::GetFields() const {
    WindowState* s = State();
    return s != nullptr ? s->ip : std::array<std::optional<uint8_t>, 4>{};
}

void CProgressCtrl::SetRange(int lower, int upper) {
    WindowState* s = State();
    if (s == nullptr) return;
    s->rangeLow = lower;
    s->rangeHigh = upper;
    s->position = std::clamp(s->position, std::min(lower, upper), std::max(lower, upper));
    detail::Changed(*s);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    WindowState* s = State();
    lower = s != nullptr ? s->rangeLow : 0;
    upper = s != nullptr ? s->rangeHigh : 0;
}

int CProgressCtrl::SetPos(int position) {
    WindowState* s = State();
    if (s == nullptr) return 0;
    int old = s->position;
    s->position = std::clamp(position, std::min(s->rangeLow, s->rangeHigh), std::max(s->rangeLow, s->rangeHigh));
    detail::Changed(*s);
    return old;
}

int CProgressCtrl::GetPos() const {
    WindowState* s = State();
    return s != nullptr ? s->position : 0;
}

IconHandle CStatic::SetIcon(IconHandle icon) {
    WindowState* s = State();
    if (s == nullptr) return nullptr;
    IconHandle old = s->icon;
    s->icon = icon;
    detail::Changed(*s);
    return old;
}

IconHandle CStatic::GetIcon() const {
    WindowState* s = State();
    return s != nullptr ? s->icon : nullptr;
}

}  // namespace platform::ui
