// SPDX-License-Identifier: MIT
#include "desktop/simpage.h"

#include <chrono>
#include <iterator>
#include <thread>

#include "desktop/ccmdapi.h"
#include "desktop/resource.h"
#include "library/ZelvDll.h"
#include "platform/ui/controls.h"
#include "platform/ui/winapp.h"

using namespace platform::ui;

namespace {

// Enabled and disabled together.
constexpr int CONTROLS[] = {IDC_PIN1_GROUP,
                            IDC_PIN1_STATUS,
                            IDC_PIN1_VERIFY_LEFT,
                            IDC_PIN1_UNBLOCK_LEFT,
                            IDC_PIN2_GROUP,
                            IDC_PIN2_STATUS,
                            IDC_PIN2_VERIFY_LEFT,
                            IDC_PIN2_UNBLOCK_LEFT,
                            IDC_SIM_ACTIONS_GROUP,
                            IDC_ACTION_LABEL,
                            IDC_ACTION_COMBO,
                            IDC_PIN_ID_LABEL,
                            IDC_PIN_ID_COMBO,
                            IDC_FIELD1_LABEL,
                            IDC_VERIFY_PIN_EDIT,
                            IDC_PROTECTION_COMBO,
                            IDC_FIELD2_LABEL,
                            IDC_PROTECTION_PIN_EDIT,
                            IDC_SUBMIT};

// These are the indexes of the action combo's items, in the order OnInitDialog adds them.
constexpr int ACTION_SET_PIN_PROTECTION = 0;
constexpr int ACTION_VERIFY_PIN = 1;

// An empty PIN reaches the library as a null pointer, not as an empty string.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// The PINs a SIM takes: 4 to 8 digits. Anything else sent would only use up
// one of its attempts.
constexpr size_t PIN_MIN_DIGITS = 4;
constexpr size_t PIN_MAX_DIGITS = 8;
constexpr const char* PIN_FORM_TEXT = "Enter a PIN of 4 to 8 digits.";

// The length is counted in bytes, and only ASCII digits pass. For example, "1234" and "12345678"
// pass, while "123" (too short), "123456789" (too long) and "12a4" fail.
bool IsPinForm(const std::string& pin) {
    return pin.size() >= PIN_MIN_DIGITS && pin.size() <= PIN_MAX_DIGITS &&
           pin.find_first_not_of("0123456789") == std::string::npos;
}

// The cast treats the control with that id as a combo box, so only ids of combo boxes may be
// passed.
CComboBox* Combo(const CWnd& page, int id) { return static_cast<CComboBox*>(page.GetDlgItem(id)); }

}  // namespace

// Clearing PSP_HASHELP removes the page's Help button.
SimPage::SimPage() : CPropertyPage(IDD_SIM) { m_psp.flags &= ~PSP_HASHELP; }

SimPage::~SimPage() = default;

const MessageMap* SimPage::GetMessageMap() const {
    static const MessageMap messages{CPropertyPage::GetMessageMap(),
                                     {
                                         map::CbnSelEndOk(IDC_ACTION_COMBO, &SimPage::OnSelEndOkAction),
                                         map::BnClicked(IDC_SUBMIT, &SimPage::OnBnClickedSubmit),
                                     }};
    return &messages;
}

// Each id in CONTROLS is looked up, and a control that is not found is skipped rather than used.
void SimPage::EnableControls(bool enable) {
    for (int id : CONTROLS)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

// The base class runs first so that the controls exist. They start disabled and are enabled only
// by OnDeviceEstablished.
bool SimPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    EnableControls(false);
    const struct {
        int id;
        std::initializer_list<const char*> items;
    } lists[] = {{IDC_ACTION_COMBO, {"Set Pin Protection", "Verify Pin"}},
                 {IDC_PIN_ID_COMBO, {"PIN1", "PIN2"}},
                 {IDC_PROTECTION_COMBO, {"Disable Pin", "Enable Pin"}}};
    for (const auto& l : lists) {
        CComboBox* combo = Combo(*this, l.id);
        combo->ResetContent();
        for (const char* item : l.items) combo->AddString(item);
        combo->SetCurSel(0);
        // Once the action combo is set to index 0, OnSelEndOkAction is called directly. This makes
        // the "Set Pin Protection" fields show before the person picks anything, since setting the
        // selection in code sends no CBN_SELENDOK.
        if (l.id == IDC_ACTION_COMBO) OnSelEndOkAction();
    }
    return true;
}

// The PIN id combo stays visible for both actions. The verify edit and the protection row swap
// places, and field 1's label is renamed to match.
void SimPage::OnSelEndOkAction() {
    switch (Combo(*this, IDC_ACTION_COMBO)->GetCurSel()) {
        case ACTION_SET_PIN_PROTECTION:
            GetDlgItem(IDC_VERIFY_PIN_EDIT)->ShowWindow(SW_HIDE);
            GetDlgItem(IDC_PROTECTION_COMBO)->ShowWindow(SW_SHOW);
            GetDlgItem(IDC_FIELD2_LABEL)->ShowWindow(SW_SHOW);
            GetDlgItem(IDC_PROTECTION_PIN_EDIT)->ShowWindow(SW_SHOW);
            GetDlgItem(IDC_FIELD1_LABEL)->SetWindowText("Protection:");
            GetDlgItem(IDC_FIELD2_LABEL)->SetWindowText("Pin Value:");
            break;
        case ACTION_VERIFY_PIN:
            GetDlgItem(IDC_VERIFY_PIN_EDIT)->ShowWindow(SW_SHOW);
            GetDlgItem(IDC_PROTECTION_COMBO)->ShowWindow(SW_HIDE);
            GetDlgItem(IDC_FIELD2_LABEL)->ShowWindow(SW_HIDE);
            GetDlgItem(IDC_PROTECTION_PIN_EDIT)->ShowWindow(SW_HIDE);
            GetDlgItem(IDC_FIELD1_LABEL)->SetWindowText("Pin Value:");
            break;
        // A selection of -1 (none) or any other index leaves the fields as they are.
        default:
            break;
    }
}

// Combo indexes map to PIN ids: 0 gives PIN id 1 and 1 gives PIN id 2. Protection index 0
// ("Disable Pin") gives enable false and index 1 gives true. The braced values follow the struct's
// field order.
SimPage::SetPinProtectionParams SimPage::GetSetPinProtectionParams() const {
    return {Combo(*this, IDC_PIN_ID_COMBO)->GetCurSel() + 1, Combo(*this, IDC_PROTECTION_COMBO)->GetCurSel() != 0,
            GetDlgItem(IDC_PROTECTION_PIN_EDIT)->GetWindowText()};
}

SimPage::VerifyPinParams SimPage::GetVerifyPinParams() const {
    return {Combo(*this, IDC_PIN_ID_COMBO)->GetCurSel() + 1, GetDlgItem(IDC_VERIFY_PIN_EDIT)->GetWindowText()};
}

// The PIN's form is checked before anything is sent, so a badly formed PIN never uses up one of
// the SIM's attempts. A request the library refuses returns early and skips the status refresh.
void SimPage::OnBnClickedSubmit() {
    switch (Combo(*this, IDC_ACTION_COMBO)->GetCurSel()) {
        case ACTION_SET_PIN_PROTECTION: {
            SetPinProtectionParams p = GetSetPinProtectionParams();
            if (!IsPinForm(p.pinValue)) {
                AppMessageBox(PIN_FORM_TEXT, MB_OK);
                return;
            }
            if (!CallAccepted(CmdApi_SetPinProtectionReq(p.pinId, p.enable, OrNull(p.pinValue)), "SetPinProtectionReq"))
                return;
            break;
        }
        case ACTION_VERIFY_PIN: {
            VerifyPinParams p = GetVerifyPinParams();
            if (!IsPinForm(p.pinValue)) {
                AppMessageBox(PIN_FORM_TEXT, MB_OK);
                return;
            }
            if (!CallAccepted(CmdApi_VerifyPinReq(p.pinId, OrNull(p.pinValue)), "VerifyPinReq")) return;
            break;
        }
        default:
            break;
    }
    // The window thread waits; records arriving meanwhile stay queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(STATUS_DELAY_MS));
    // The status request also goes out when no action is selected. Its response arrives later as a
    // record and updates both PINs' lines through OnGetPinStatusRsp.
    CallAccepted(CmdApi_GetPinStatusReq(), "GetPinStatusReq");
}

// As soon as a device is ready, the page is enabled and asked to fill in both PINs' status.
void SimPage::OnDeviceEstablished() {
    EnableControls(true);
    CallAccepted(CmdApi_GetPinStatusReq(), "GetPinStatusReq");
}

// The last status texts stay visible; only the controls are disabled.
void SimPage::OnDeviceLost() { EnableControls(false); }

void SimPage::ShowPinStatus(int statusId, int verifyId, int unblockId, uint8_t state, uint8_t verify, uint8_t unblock) {
    // A state beyond the names leaves the status line as it was.
    if (state < std::size(PinStatusNames))
        GetDlgItem(statusId)->SetWindowText(std::string("Status: ") + PinStatusNames[state]);
    // std::to_string promotes the uint8_t to an integer, so a count of 3 shows as "3" and not as a
    // character.
    GetDlgItem(verifyId)->SetWindowText("Verify Retries Left: " + std::to_string(verify));
    GetDlgItem(unblockId)->SetWindowText("Unblock Retries Left: " + std::to_string(unblock));
}

void SimPage::ShowPin1Status(uint8_t state, uint8_t verifyRetriesLeft, uint8_t unblockRetriesLeft) {
    ShowPinStatus(IDC_PIN1_STATUS, IDC_PIN1_VERIFY_LEFT, IDC_PIN1_UNBLOCK_LEFT, state, verifyRetriesLeft,
                  unblockRetriesLeft);
}

void SimPage::ShowPin2Status(uint8_t state, uint8_t verifyRetriesLeft, uint8_t unblockRetriesLeft) {
    ShowPinStatus(IDC_PIN2_STATUS, IDC_PIN2_VERIFY_LEFT, IDC_PIN2_UNBLOCK_LEFT, state, verifyRetriesLeft,
                  unblockRetriesLeft);
}

// Each PIN's part is shown only when its flag is set. A response carrying only PIN1 leaves PIN2's
// lines as they were.
void SimPage::OnGetPinStatusRsp(const CGetPinStatusRsp& r) {
    if (r.m_isPin1Status != 0) ShowPin1Status(r.m_pin1Status, r.m_pin1VerifyRetriesLeft, r.m_pin1UnblockRetriesLeft);
    if (r.m_isPin2Status != 0) ShowPin2Status(r.m_pin2Status, r.m_pin2VerifyRetriesLeft, r.m_pin2UnblockRetriesLeft);
}
