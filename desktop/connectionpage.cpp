// SPDX-License-Identifier: MIT
#include "desktop/connectionpage.h"

#include <iterator>

#include "desktop/ccmdapi.h"
#include "desktop/protectedprofile.h"
#include "desktop/resource.h"
#include "desktop/zelvane.h"
#include "desktop/zelvanedlg.h"
#include "library/ZelvDll.h"
#include "platform/debug/debugoutput.h"
#include "platform/protect/dataprotection.h"
#include "platform/ui/winapp.h"

using namespace platform::ui;

namespace {

// Profile section that holds each override's check state and value, and the last picked device
// name; the auto-connect box is kept under SETTINGS_SECTION instead.
constexpr const char* OVERRIDE_SECTION = "Override";
constexpr const char* SETTINGS_SECTION = "Settings";
constexpr const char* DEVICE_NAME_ENTRY = "devicenameCombo";
constexpr const char* AUTO_CONNECT_ENTRY = "autoconnectCheck";
// The read error is appended after the blank line, so the box shows it as its own paragraph.
constexpr const char* PASSWORD_UNREAD_TEXT =
    "The stored password could not be read and must be entered again; until then the stored one is kept.\n\n";

// Chooses how a pair's field is loaded, read and saved: Text through the control's window text,
// AuthList by combo index, Password through the protected profile string.
enum class FieldKind { Text, AuthList, Password };

// A check box and the field it governs, with their profile values and the
// start request's text the field gives (START_TEXT_COUNT for none).
struct OverridePair {
    int check;
    int field;
    const char* checkEntry;
    const char* valueEntry;
    FieldKind kind;
    size_t startText;
};

// Order matters: the OnBnClicked handlers pass fixed indices 0 to 8 into this table, and
// SaveSettings writes the device name just before index 4. startText indexes
// StartConnectionParams::texts; the AuthList row uses START_TEXT_COUNT because its value goes to
// authPreference instead.
constexpr OverridePair OVERRIDES[] = {
    {IDC_PRIMARY_DNS_CHECK, IDC_PRIMARY_DNS, "primaryDnsCheck", "primaryDnsIpAddr", FieldKind::Text, START_PRIMARY_DNS},
    {IDC_SECONDARY_DNS_CHECK, IDC_SECONDARY_DNS, "secondaryDnsCheck", "secondaryDnsIpAddr", FieldKind::Text,
     START_SECONDARY_DNS},
    {IDC_PRIMARY_NBNS_CHECK, IDC_PRIMARY_NBNS, "primaryNbnsCheck", "primaryNbnsIpAddr", FieldKind::Text,
     START_PRIMARY_NBNS},
    {IDC_SECONDARY_NBNS_CHECK, IDC_SECONDARY_NBNS, "secondaryNbnsCheck", "secondaryNbnsIpAddr", FieldKind::Text,
     START_SECONDARY_NBNS},
    {IDC_APN_NAME_CHECK, IDC_APN_NAME_EDIT, "apnNameCheck", "apnNameEdit", FieldKind::Text, START_APN_NAME},
    {IDC_IP_ADDRESS_CHECK, IDC_IP_ADDRESS, "ipAddressCheck", "ipAddressIpAddr", FieldKind::Text, START_IPV4_ADDRESS},
    {IDC_AUTH_PREF_CHECK, IDC_AUTH_PREF_COMBO, "authPrefCheck", "authPrefCombo", FieldKind::AuthList, START_TEXT_COUNT},
    {IDC_USERNAME_CHECK, IDC_USERNAME_EDIT, "usernameCheck", "usernameEdit", FieldKind::Text, START_USER_NAME},
    {IDC_PASSWORD_CHECK, IDC_PASSWORD_EDIT, "passwordCheck", "passwordEdit", FieldKind::Password, START_PASSWORD},
};
constexpr size_t PAIR_COUNT = std::size(OVERRIDES);
// Every text of the start request has its one field.
constexpr bool EveryStartTextHasOneField() {
    // Checked at compile time by the static_assert below: a start text with no row, or with two,
    // fails the build. This lets TellUnsendableField find a label for any index FindUnsendable
    // returns.
    for (const StartTextField& text : START_TEXT_FIELDS) {
        size_t fields = 0;
        for (const OverridePair& p : OVERRIDES) fields += p.startText == text.argument ? 1 : 0;
        if (fields != 1) return false;
    }
    return true;
}
static_assert(EveryStartTextHasOneField());
// The device name is saved after the fourth pair.
constexpr size_t DEVICE_NAME_AFTER = 4;

// Passed with its count (5) to SetEventReportReq. The first and last values are the ends of the 0
// to 100 scale ShowSignal draws.
constexpr int8_t SIGNAL_THRESHOLDS[] = {-106, -100, -93, -86, -80};

// Combo index i is sent as i + 1 by GetStartConnectionParams, matching the header's 1 PAP, 2 CHAP,
// 3 PAP and CHAP.
const char* AUTH_PREFERENCES[] = {"PAP", "CHAP", "PAP and CHAP"};

// An empty text becomes nullptr, so an override that was not given is passed as no value at all.
// The pointer is only valid while the string lives, which covers SendRequest's single call.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

constexpr const char* START_NOT_SENT_TEXT =
    "The connection was not started: the start request could not be sent to the device.\n\n"
    "Press Connect to try again.";

// Why a field's text is not sent, as the end of a sentence.
std::string UnsendableReason(TextFault fault) {
    // The text returned here finishes the sentence after "as " in TellUnsendableField. None, and
    // any value not listed, falls through to the generic ending.
    switch (fault) {
        case TextFault::TooLong:
            // Bytes, as the library counts: a character beyond ASCII is more than one.
            return "it must be shorter than " + std::to_string(TEXT_ARGUMENT_LIMIT) + " bytes";
        case TextFault::ControlCharacter:
            return "it may not hold a control character, such as a tab";
        case TextFault::Brace:
            return "it may not hold a brace ({ or })";
        case TextFault::EmptyValueWord:
            return "it may not be the word NULL";
        case TextFault::SpaceInside:
            return "it may not hold a blank inside it";
        case TextFault::NothingButSpace:
            return "it holds nothing but blanks";
        case TextFault::None:
            break;
    }
    return "it cannot be sent";
}

// The key file's path appears twice, once to name it and once in the chmod command. The error text
// goes between blank lines.
std::string PasswordNotSealedText(const std::string& error) {
    const std::string key = platform::protect::DataProtection::DefaultKeyPath();
    return "The password was not saved: the key file that protects it cannot be used.\n\n" + error + "\n\nMake " + key +
           " a file of your own that only you may read and write (chmod 600 " + key +
           "), or remove it to have a new key made; then enter the password again.";
}

}  // namespace

// Walks START_TEXT_FIELDS in order and stops at the first non-empty text with a fault, so only one
// field is reported per attempt.
size_t StartConnectionParams::FindUnsendable(TextFault& fault) const {
    for (const StartTextField& field : START_TEXT_FIELDS) {
        const std::string& text = texts[field.argument];
        // An empty text is no override: it is not sent at all.
        if (text.empty()) continue;
        fault = FindTextFault(text, field.form);
        if (fault != TextFault::None) return field.argument;
    }
    // Needed when every text is empty: the loop then never assigns fault.
    fault = TextFault::None;
    return START_TEXT_COUNT;
}

// Each text becomes a pointer or nullptr through OrNull. authPreference goes out as is, with 0
// meaning none given. The return value is the library's transaction id.
int32_t StartConnectionParams::SendRequest() const {
    const auto text = [&](StartText argument) { return OrNull(texts[argument]); };
    return CmdApi_StartConnectionReq(text(START_PRIMARY_DNS), text(START_SECONDARY_DNS), text(START_PRIMARY_NBNS),
                                     text(START_SECONDARY_NBNS), text(START_APN_NAME), text(START_IPV4_ADDRESS),
                                     static_cast<uint32_t>(authPreference), text(START_USER_NAME),
                                     text(START_PASSWORD));
}

// Clears the help flag from the page's property-sheet flags.
ConnectionPage::ConnectionPage() : CPropertyPage(IDD_CONNECTION) { m_psp.flags &= ~PSP_HASHELP; }

ConnectionPage::~ConnectionPage() = default;

// Built once (static) and chained to the base page's map. Each override check box gets its own
// handler, and the Connect button and the end of a device-combo selection are routed here.
const MessageMap* ConnectionPage::GetMessageMap() const {
    static const MessageMap messages{
        CPropertyPage::GetMessageMap(),
        {
            map::SetCursor(&ConnectionPage::OnSetCursor),
            map::CbnSelEndOk(IDC_DEVICE_COMBO, &ConnectionPage::OnSelEndOkDevice),
            map::BnClicked(IDC_PRIMARY_DNS_CHECK, &ConnectionPage::OnBnClickedPrimaryDnsCheck),
            map::BnClicked(IDC_SECONDARY_DNS_CHECK, &ConnectionPage::OnBnClickedSecondaryDnsCheck),
            map::BnClicked(IDC_PRIMARY_NBNS_CHECK, &ConnectionPage::OnBnClickedPrimaryNbnsCheck),
            map::BnClicked(IDC_SECONDARY_NBNS_CHECK, &ConnectionPage::OnBnClickedSecondaryNbnsCheck),
            map::BnClicked(IDC_APN_NAME_CHECK, &ConnectionPage::OnBnClickedApnNameCheck),
            map::BnClicked(IDC_IP_ADDRESS_CHECK, &ConnectionPage::OnBnClickedIpAddressCheck),
            map::BnClicked(IDC_AUTH_PREF_CHECK, &ConnectionPage::OnBnClickedAuthPrefCheck),
            map::BnClicked(IDC_USERNAME_CHECK, &ConnectionPage::OnBnClickedUsernameCheck),
            map::BnClicked(IDC_PASSWORD_CHECK, &ConnectionPage::OnBnClickedPasswordCheck),
            map::BnClicked(IDC_CONNECT, &ConnectionPage::OnBnClickedConnect),
        }};
    return &messages;
}

// Typed views of dialog controls by id; the result of GetDlgItem is cast without a check.
CButton* ConnectionPage::Button(int id) const { return static_cast<CButton*>(GetDlgItem(id)); }
CComboBox* ConnectionPage::Combo(int id) const { return static_cast<CComboBox*>(GetDlgItem(id)); }
CStatic* ConnectionPage::Static(int id) const { return static_cast<CStatic*>(GetDlgItem(id)); }
CProgressCtrl* ConnectionPage::Progress() const { return static_cast<CProgressCtrl*>(GetDlgItem(IDC_SIGNAL_PROGRESS)); }

// Unlike the casts above, this does nothing when no control has the id.
void ConnectionPage::Enable(int id, bool enable) const {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

// The field is enabled exactly when its check box is ticked.
void ConnectionPage::EnableField(size_t pair) {
    const OverridePair& p = OVERRIDES[pair];
    Enable(p.field, Button(p.check)->GetCheck() == BST_CHECKED);
}

// The group box and the nine boxes; each field follows its box when enabled.
void ConnectionPage::EnableOverrides(bool enable) {
    // Disabling turns off every field whatever its tick. Enabling restores each field from its
    // tick, so ticks survive a connect and disconnect.
    Enable(IDC_OVERRIDE_GROUP, enable);
    for (size_t i = 0; i < PAIR_COUNT; ++i) {
        Enable(OVERRIDES[i].check, enable);
        if (enable)
            EnableField(i);
        else
            Enable(OVERRIDES[i].field, false);
    }
}

void ConnectionPage::SetDeviceIcon(int iconId) { Static(IDC_DEVICE_STATE_ICON)->SetIcon(LoadIconResource(iconId)); }

// The base init runs first. OnDeviceLost then puts the page in the no-device state before the
// profile is read; at this point m_connected and m_connecting are false, so SetDisconnected is not
// called.
bool ConnectionPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    OnDeviceLost();

    CComboBox* devices = Combo(IDC_DEVICE_COMBO);
    devices->ResetContent();
    // The placeholder stays selected until FillDeviceList brings real names.
    devices->SetCurSel(devices->AddString(NO_DEVICE_DETECTED));

    CComboBox* auth = Combo(IDC_AUTH_PREF_COMBO);
    auth->ResetContent();
    for (const char* a : AUTH_PREFERENCES) auth->AddString(a);
    auth->SetCurSel(0);

    // With no application object, every pair loads unticked and empty, and the auth list uses
    // index 0.
    CWinApp* app = CurrentApp();
    for (const OverridePair& p : OVERRIDES) {
        const int checked = app != nullptr ? app->GetProfileInt(OVERRIDE_SECTION, p.checkEntry, 0) : 0;
        Button(p.check)->SetCheck(checked != 0 ? BST_CHECKED : BST_UNCHECKED);
        switch (p.kind) {
            case FieldKind::Text:
                GetDlgItem(p.field)->SetWindowText(
                    app != nullptr ? app->GetProfileString(OVERRIDE_SECTION, p.valueEntry, "") : "");
                break;
            case FieldKind::AuthList:
                // Reads back the combo index SaveSettings stored with GetCurSel.
                auth->SetCurSel(app != nullptr ? app->GetProfileInt(OVERRIDE_SECTION, p.valueEntry, 0) : 0);
                break;
            case FieldKind::Password: {
                std::string password;
                // Reset on each load, so only the latest read decides whether SaveSettings keeps
                // the stored password.
                m_passwordUnread = false;
                if (app != nullptr) {
                    std::string error;
                    // Only a Failed read raises the flag and the box; any other result just leaves
                    // the field with whatever password holds.
                    if (GetProfileProtectedString(*app, OVERRIDE_SECTION, p.valueEntry, password, &error) ==
                        ProtectedProfileRead::Failed) {
                        platform::OutputDebugLine("ConnectionPage: the saved password cannot be read: " + error + "\n");
                        // Kept as it is until a new one is entered (SaveSettings).
                        m_passwordUnread = true;
                        ReportSettingsProblem(PASSWORD_UNREAD_TEXT + error);
                    }
                }
                // After a failed read the field is shown empty; SaveSettings takes an empty field
                // with the flag set as "keep the stored one".
                GetDlgItem(p.field)->SetWindowText(password);
                break;
            }
        }
    }
    const int autoConnect = app != nullptr ? app->GetProfileInt(SETTINGS_SECTION, AUTO_CONNECT_ENTRY, 0) : 0;
    Button(IDC_AUTO_CONNECT)->SetCheck(autoConnect != 0 ? BST_CHECKED : BST_UNCHECKED);

    GetDlgItem(IDC_RADIO_INTERFACE)->SetWindowText("");
    GetDlgItem(IDC_REGISTRATION_STATE)->SetWindowText("");
    // Matches the 0 to 100 scale ShowSignal computes.
    Progress()->SetRange(0, 100);
    return true;
}

// Rebuilds the list. An empty list shows only the placeholder. Otherwise the first name equal to
// the saved one is selected. With no match the selection is CB_ERR (nothing selected), and no
// device is opened from here.
void ConnectionPage::FillDeviceList(const std::vector<std::string>& names) {
    CComboBox* devices = Combo(IDC_DEVICE_COMBO);
    devices->ResetContent();
    if (names.empty()) {
        devices->SetCurSel(devices->AddString(NO_DEVICE_DETECTED));
        return;
    }
    CWinApp* app = CurrentApp();
    const std::string saved = app != nullptr ? app->GetProfileString(OVERRIDE_SECTION, DEVICE_NAME_ENTRY, "") : "";
    int select = CB_ERR;
    for (const std::string& name : names) {
        const int index = devices->AddString(name);
        // Uses AddString's returned index rather than a counter, because that is the position the
        // combo actually gave the string.
        if (select == CB_ERR && name == saved) select = index;
    }
    devices->SetCurSel(select);
}

// Ignores no selection, the placeholder, and the name already open, so picking the current device
// again does nothing. The new name is saved to the profile before any open or close is asked for.
void ConnectionPage::OnSelEndOkDevice() {
    CComboBox* devices = Combo(IDC_DEVICE_COMBO);
    const int selection = devices->GetCurSel();
    const std::string text = selection == CB_ERR ? std::string() : devices->GetLBText(selection);
    if (text.empty() || text == NO_DEVICE_DETECTED || text == m_deviceName) return;
    if (CWinApp* app = CurrentApp()) app->WriteProfileString(OVERRIDE_SECTION, DEVICE_NAME_ENTRY, text);
    // While a device is open, picking another only asks the owner to close the current one. When
    // the owner accepts, nothing more happens here; the new name has only been saved.
    if (m_established) {
        // Refused, the device open stays the one picked.
        if (m_owner != nullptr && !m_owner->TerminateDevice())
            devices->SetCurSel(devices->FindStringExact(-1, m_deviceName));
        return;
    }
    // Set before EstablishDevice, so a repeat of the same pick while the request is pending is
    // ignored by the check above.
    m_deviceName = text;
    // Refused, the page is as with no device (OnDeviceLost), and picking the
    // same name again asks again.
    if (m_owner != nullptr) m_owner->EstablishDevice(m_deviceName);
}

// Enables the overrides according to their ticks, then enables Connect. It asks once for the
// signal strength, registers the SIGNAL_THRESHOLDS reports, and asks for the serving system.
// Replies arrive through OnGetSignalStrengthRsp, OnEventReportInd and OnServingSystemRsp/Ind.
void ConnectionPage::OnDeviceEstablished() {
    m_established = true;
    EnableOverrides(true);
    Enable(IDC_CONNECT, true);
    SetDeviceIcon(IDI_DEVICE_ESTABLISHED);
    Enable(IDC_SIGNAL_PROGRESS, true);
    CallAccepted(CmdApi_GetSignalStrengthReq(), "GetSignalStrengthReq");
    CallAccepted(CmdApi_SetEventReportReq(true, static_cast<uint32_t>(std::size(SIGNAL_THRESHOLDS)), SIGNAL_THRESHOLDS),
                 "SetEventReportReq");
    CallAccepted(CmdApi_GetServingSystemReq(), "ServingSystemReq");
}

void ConnectionPage::OnDeviceLost() {
    // Connected or still connecting: the call is gone with the device.
    if (m_connected || m_connecting) SetDisconnected();
    // The name is cleared, so OnSelEndOkDevice treats any later pick, even the same name, as new.
    m_established = false;
    m_deviceName.clear();
    EnableOverrides(false);
    Enable(IDC_CONNECT, false);
    SetDeviceIcon(IDI_NO_DEVICE);
    GetDlgItem(IDC_RADIO_INTERFACE)->SetWindowText("");
    GetDlgItem(IDC_REGISTRATION_STATE)->SetWindowText("");
    Progress()->SetPos(0);
    Enable(IDC_SIGNAL_PROGRESS, false);
    GetDlgItem(IDC_CS_ATTACHED_ICON)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_PS_ATTACHED_ICON)->ShowWindow(SW_HIDE);
}

// The button's caption is the state: SetDisconnected sets "Connect", SetConnecting sets "Abort",
// SetConnected sets "Disconnect". These strings must match the ones the Set methods write.
void ConnectionPage::OnBnClickedConnect() {
    const std::string text = GetDlgItem(IDC_CONNECT)->GetWindowText();
    if (text == "Connect") {
        StartConnectionParams params = GetStartConnectionParams();
        // A start the library refuses is never begun: the person learns which
        // field to mend and the page stays as it is.
        if (TellUnsendableField(params)) return;
        SetConnecting();
        // Kept so Abort can name the start request it cancels.
        m_startTransactionId = params.SendRequest();
        if (m_startTransactionId == 0) {
            // Nothing is on its way, so nothing could end the connecting state.
            SetDisconnected();
            AppMessageBox(START_NOT_SENT_TEXT);
        }
    } else if (text == "Abort") {
        // Aborts the last start by its transaction id; it is not reset on disconnect.
        CallAccepted(CmdApi_AbortConnectionReq(static_cast<uint32_t>(m_startTransactionId)), "AbortConnectionReq");
    } else if (text == "Disconnect") {
        // Stops the connection by the handle given to SetConnected; it is 0 after SetDisconnected.
        CallAccepted(CmdApi_StopConnectionReq(m_packetDataHandle), "StopConnectionReq");
    } else {
        AppMessageBox("Connect button has invalid text.");
    }
}

// Only ticked pairs contribute; unticked ones leave an empty text or authPreference 0. For
// example, a ticked auth box with "CHAP" (index 1) selected gives authPreference 2.
StartConnectionParams ConnectionPage::GetStartConnectionParams() {
    StartConnectionParams params;
    for (const OverridePair& p : OVERRIDES) {
        if (Button(p.check)->GetCheck() != BST_CHECKED) continue;
        if (p.kind == FieldKind::AuthList)
            params.authPreference = Combo(p.field)->GetCurSel() + 1;
        else
            params.texts[p.startText] = GetDlgItem(p.field)->GetWindowText();
    }
    return params;
}

// Names the field (by its box's label, never with its text) and says why.
bool ConnectionPage::TellUnsendableField(const StartConnectionParams& params) {
    // Returns true when a box was shown and the start must not go on. It returns false when every
    // text can be sent.
    TextFault fault = TextFault::None;
    const size_t text = params.FindUnsendable(fault);
    if (text == START_TEXT_COUNT) return false;
    std::string label;
    // EveryStartTextHasOneField guarantees exactly one row matches, so label is always set here.
    for (const OverridePair& p : OVERRIDES)
        if (p.startText == text) label = GetDlgItem(p.check)->GetWindowText();
    std::string name = label;
    // The trailing colon is dropped for the sentence but kept in the quoted label. For example, a
    // box labelled "APN:" reads "the APN cannot be sent" and "untick \"APN:\"".
    if (!name.empty() && name.back() == ':') name.pop_back();
    AppMessageBox("The connection was not started: the " + name + " cannot be sent, as " + UnsendableReason(fault) +
                  ".\n\nCorrect it, or untick \"" + label + "\", and press Connect again.");
    return true;
}

// Locks the device choice and all overrides while the start is pending. The caption becomes Abort,
// and OnSetCursor shows the wait cursor everywhere but over this button.
void ConnectionPage::SetConnecting() {
    m_connecting = true;
    Enable(IDC_SELECT_DEVICE_LABEL, false);
    Enable(IDC_DEVICE_COMBO, false);
    EnableOverrides(false);
    GetDlgItem(IDC_CONNECT)->SetWindowText("Abort");
}

// Ends the connecting state and keeps the handle that Disconnect sends to StopConnectionReq.
void ConnectionPage::SetConnected(uint32_t packetDataHandle) {
    m_connected = true;
    m_packetDataHandle = packetDataHandle;
    m_connecting = false;
    Enable(IDC_SELECT_DEVICE_LABEL, false);
    Enable(IDC_DEVICE_COMBO, false);
    EnableOverrides(false);
    GetDlgItem(IDC_CONNECT)->SetWindowText("Disconnect");
}

// Re-enables the device choice and the overrides (each by its tick), and zeroes the handle.
// m_startTransactionId is left as it was.
void ConnectionPage::SetDisconnected() {
    m_connected = false;
    m_packetDataHandle = 0;
    m_connecting = false;
    Enable(IDC_SELECT_DEVICE_LABEL, true);
    Enable(IDC_DEVICE_COMBO, true);
    EnableOverrides(true);
    GetDlgItem(IDC_CONNECT)->SetWindowText("Connect");
}

void ConnectionPage::OnStatusConnectionInd(const CMsgStatusConnectionInd& record) {
    // Acts only once connected; a disconnected status that arrives while still connecting does not
    // change the page here.
    if (m_connected && record.m_connectionStatus == CMsgStatusConnectionInd::DISCONNECTED) SetDisconnected();
}

void ConnectionPage::ShowSignal(int dBm, uint8_t radioIf) {
    // A radio interface index beyond the names table shows blank text.
    GetDlgItem(IDC_RADIO_INTERFACE)
        ->SetWindowText(radioIf < std::size(RadioInterfaceNames) ? RadioInterfaceNames[radioIf] : "");
    // Linear map of -106..-80 onto 0..100, truncated to an int: -93 gives 13 * 100 / 26 = 50, and
    // -100 gives 600 / 26 = 23.07, shown as 23.
    Progress()->SetPos(static_cast<int>((dBm + 106) * 100.0 / 26));
}

void ConnectionPage::OnGetSignalStrengthRsp(const CGetSignalStrengthRsp& record) {
    ShowSignal(record.m_signalStrength, record.m_radioIf);
}

void ConnectionPage::OnEventReportInd(const CEventReportInd& record) {
    ShowSignal(record.m_signalStrength, record.m_radioIf);
}

void ConnectionPage::ShowServingSystem(const ServingSystemFields& system) {
    // A registration state beyond the names table shows blank. Each attach icon is shown only for
    // the value 1 and hidden for any other.
    const uint8_t state = system.m_registrationState;
    GetDlgItem(IDC_REGISTRATION_STATE)
        ->SetWindowText(state < std::size(RegistrationStateNames) ? RegistrationStateNames[state] : "");
    GetDlgItem(IDC_CS_ATTACHED_ICON)->ShowWindow(system.m_csAttachState == 1 ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_PS_ATTACHED_ICON)->ShowWindow(system.m_psAttachState == 1 ? SW_SHOW : SW_HIDE);
}

// The response and the unsolicited indication share one display path.
void ConnectionPage::OnServingSystemRsp(const CServingSystemRsp& record) { ShowServingSystem(record); }
void ConnectionPage::OnServingSystemInd(const CServingSystemInd& record) { ShowServingSystem(record); }

bool ConnectionPage::OnSetCursor(CWnd* over, uint32_t hitTest, uint32_t message) {
    // While connecting, the wait cursor shows everywhere except over the Connect button (then
    // reading Abort). It also shows when no window is given.
    if (m_connecting && (over == nullptr || over->GetDlgCtrlID() != IDC_CONNECT)) {
        platform::ui::SetCursor(Cursor::Wait);
        return true;
    }
    return CPropertyPage::OnSetCursor(over, hitTest, message);
}

uint32_t ConnectionPage::OnPowerBroadcast(uint32_t event) {
    // On resume from suspend, a selection-end for the device combo is posted, so OnSelEndOkDevice
    // later runs from the queue with the current selection. It acts only if that name differs from
    // m_deviceName. Every event returns 0.
    if (event == PBT_APMRESUMESUSPEND) {
        CWnd* devices = GetDlgItem(IDC_DEVICE_COMBO);
        PostMessage(WM_COMMAND, MakeWParam(static_cast<uint16_t>(IDC_DEVICE_COMBO), CBN_SELENDOK),
                    ToLParam(devices->GetSafeHwnd()));
        UpdateWindow();
    }
    return 0;
}

void ConnectionPage::AutoConnect() {
    // Acts as a click on the Connect button, so it follows whatever the caption currently is.
    if (Button(IDC_AUTO_CONNECT)->GetCheck() == BST_CHECKED) OnBnClickedConnect();
}

// Writes every pair in table order, with the device name placed just before pair
// DEVICE_NAME_AFTER. With no application object nothing is saved.
void ConnectionPage::SaveSettings() {
    CWinApp* app = CurrentApp();
    if (app == nullptr) return;
    for (size_t i = 0; i < PAIR_COUNT; ++i) {
        const OverridePair& p = OVERRIDES[i];
        if (i == DEVICE_NAME_AFTER) {
            CComboBox* devices = Combo(IDC_DEVICE_COMBO);
            const int selection = devices->GetCurSel();
            app->WriteProfileString(OVERRIDE_SECTION, DEVICE_NAME_ENTRY,
                                    selection == CB_ERR ? std::string() : devices->GetLBText(selection));
        }
        // The raw GetCheck value is written; OnInitDialog treats any non-zero value as ticked.
        app->WriteProfileInt(OVERRIDE_SECTION, p.checkEntry, Button(p.check)->GetCheck());
        switch (p.kind) {
            case FieldKind::Text:
                app->WriteProfileString(OVERRIDE_SECTION, p.valueEntry, GetDlgItem(p.field)->GetWindowText());
                break;
            case FieldKind::AuthList:
                // The combo index is stored as is and restored with SetCurSel on the next start.
                app->WriteProfileInt(OVERRIDE_SECTION, p.valueEntry, Combo(p.field)->GetCurSel());
                break;
            case FieldKind::Password: {
                // A stored password that could not be read is never replaced
                // by the empty field shown in its place: it may be read again
                // with its key restored.
                const std::string password = GetDlgItem(p.field)->GetWindowText();
                if (m_passwordUnread && password.empty()) break;
                std::string error;
                // On success the stored password now matches the field, so the unread flag is
                // cleared.
                if (WriteProfileProtectedString(*app, OVERRIDE_SECTION, p.valueEntry, password, &error)) {
                    m_passwordUnread = false;
                    break;
                }
                platform::OutputDebugLine("ConnectionPage: the password was not saved: " + error + "\n");
                // Never kept in clear instead; the person learns what to mend.
                if (!password.empty()) ReportSettingsProblem(PasswordNotSealedText(error));
                break;
            }
        }
    }
    // Kept under SETTINGS_SECTION, apart from the overrides.
    app->WriteProfileInt(SETTINGS_SECTION, AUTO_CONNECT_ENTRY, Button(IDC_AUTO_CONNECT)->GetCheck());
}

// Each index must equal its pair's position in OVERRIDES.
void ConnectionPage::OnBnClickedPrimaryDnsCheck() { EnableField(0); }
void ConnectionPage::OnBnClickedSecondaryDnsCheck() { EnableField(1); }
void ConnectionPage::OnBnClickedPrimaryNbnsCheck() { EnableField(2); }
void ConnectionPage::OnBnClickedSecondaryNbnsCheck() { EnableField(3); }
void ConnectionPage::OnBnClickedApnNameCheck() { EnableField(4); }
void ConnectionPage::OnBnClickedIpAddressCheck() { EnableField(5); }
void ConnectionPage::OnBnClickedAuthPrefCheck() { EnableField(6); }
void ConnectionPage::OnBnClickedUsernameCheck() { EnableField(7); }
void ConnectionPage::OnBnClickedPasswordCheck() { EnableField(8); }
