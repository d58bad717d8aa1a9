// SPDX-License-Identifier: MIT
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/ui/windowstate.h"

namespace platform::ui {

using detail::WindowState;

// An object that names no window reads as unchecked.
int CButton::GetCheck() const {
    WindowState* s = State();
    return s != nullptr ? s->check : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    WindowState* s = State();
    if (s == nullptr) return;
    // Any value other than BST_CHECKED is stored as unchecked: SetCheck(2) leaves the box
    // unchecked.
    s->check = state == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
    detail::Changed(*s);
}

// Items are appended in call order with no sorting, so the third item added returns 2. CB_ERR when
// the object names no window.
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
    // No item is left to select, so the selection is cleared with the items.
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

// Both -1 and an index outside the items clear the selection and return CB_ERR. With 3 items,
// SetCurSel(5) leaves nothing selected; SetCurSel(1) selects and returns 1.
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

// Every item is checked once, starting after startAfter and wrapping to the start. With 4 items
// and startAfter 2, the order is 3, 0, 1, 2; startAfter -1 starts at 0. An empty list runs no step
// and gives CB_ERR.
int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
    WindowState* s = State();
    if (s == nullptr) return CB_ERR;
    int n = static_cast<int>(s->items.size());
    for (int k = 0; k < n; ++k) {
        int i = (startAfter + 1 + k) % n;
        // A startAfter below -1 gives a negative remainder, which is brought into range. For
        // example, startAfter -3 with 4 items gives (-2) % 4 = -2, which becomes 2.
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
    // Blank means all four fields are std::nullopt; an object without a window counts as blank.
    if (s == nullptr) return true;
    for (const auto& f : s->ip)
        if (f) return false;
    return true;
}

void CIPAddressCtrl::ClearAddress() {
    WindowState* s = State();
    if (s == nullptr) return;
    // The typing state is reset with the fields, so no caret or partly typed part outlives the
    // cleared address.
    s->ip = {};
    s->ipTyping = {};
    detail::Changed(*s);
}

std::array<std::optional<uint8_t>, 4> CIPAddressCtrl::GetFields() const {
    WindowState* s = State();
    return s != nullptr ? s->ip : std::array<std::optional<uint8_t>, 4>{};
}

void CProgressCtrl::SetRange(int lower, int upper) {
    WindowState* s = State();
    if (s == nullptr) return;
    s->rangeLow = lower;
    s->rangeHigh = upper;
    // The bounds may come in either order. The position is pulled into the new range:
    // SetRange(100, 0) with position 150 gives 100.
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
    // SetPos(120) on the range 0 to 100 stores 100; the old position is still returned.
    s->position = std::clamp(position, std::min(s->rangeLow, s->rangeHigh), std::max(s->rangeLow, s->rangeHigh));
    detail::Changed(*s);
    return old;
}

int CProgressCtrl::GetPos() const {
    WindowState* s = State();
    return s != nullptr ? s->position : 0;
}

// Only the handle is stored. The previous icon is returned, or null when the object names no
// window.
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
