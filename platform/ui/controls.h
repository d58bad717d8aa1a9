/* SPDX-License-Identifier: MIT */
// The controls of the dialog templates. Each class names a control window; the
// state lives with the window, so any object naming it sees the same state.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/ui/wnd.h"

namespace platform::ui {

// Push buttons, check boxes and group boxes.
class CButton : public CWnd {
public:
    int GetCheck() const;  // BST_CHECKED or BST_UNCHECKED
    void SetCheck(int state);
};

// Drop-down lists.
class CComboBox : public CWnd {
public:
    int AddString(const std::string& text);  // index of the new item
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;     // CB_ERR when nothing is selected
    int SetCurSel(int index);  // -1 clears the selection; CB_ERR for a bad index
    // The item's text; empty for a bad index.
    std::string GetLBText(int index) const;
    int FindStringExact(int startAfter, const std::string& text) const;
};

// Edits, password edits included (ES_PASSWORD: shown masked).
class CEdit : public CWnd {
public:
    bool IsPassword() const;
};

// IPv4 address fields: four fields, each blank or 0 to 255. The window text is
// the dotted form, blank fields reading 0; setting the text fills the fields.
class CIPAddressCtrl : public CWnd {
public:
    bool IsBlank() const;
    void ClearAddress();
    // Fields in order; std::nullopt for a blank field.
    std::array<std::optional<uint8_t>, 4> GetFields() const;
};

// Progress bars: the position is kept within the range.
class CProgressCtrl : public CWnd {
public:
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int position);  // returns the previous position
    int GetPos() const;
};

// Labels and icons.
class CStatic : public CWnd {
public:
    IconHandle SetIcon(IconHandle icon);  // returns the previous icon
    IconHandle GetIcon() const;
};

}  // namespace platform::ui
