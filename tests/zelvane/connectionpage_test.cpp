// SPDX-License-Identifier: MIT
// The Connection page driven as a person would, against the real library and
// the simulated modem.
#include <cstring>

#include "platform/devicefile/devicefile.h"
#include "platform/fault/faultinjection.h"
#include "tests/zelvane/zelvanefixture.h"

using namespace platform::ui;

namespace {

// Snapshot of what the Connection page shows, compared whole with the defaulted == so that one
// EXPECT_EQ checks all five parts at once; icon holds the resource id the device-state icon shows,
// such as IDI_NO_DEVICE.
struct PageState {
    std::string button;
    bool buttonUsable;
    bool deviceListUsable;
    bool overridesUsable;  // the group box and the first box
    int icon;
    bool operator==(const PageState&) const = default;
};

// Lets gtest print a PageState when a comparison or a WaitUntil fails, as in {"Connect", 1, 1, 1,
// icon}; the bools print as 0 or 1.
std::ostream& operator<<(std::ostream& os, const PageState& s) {
    return os << "{\"" << s.button << "\", " << s.buttonUsable << ", " << s.deviceListUsable << ", "
              << s.overridesUsable << ", " << s.icon << "}";
}

}  // namespace

class ConnectionPageTest : public ZelvaneTest {
protected:
    // Reads the live page each call, so it can sit inside WaitUntil polls; overridesUsable is true
    // only when both the group box and the primary DNS box are usable.
    PageState State() {
        ConnectionPage& p = Connection();
        return {Text(p, IDC_CONNECT), Usable(p, IDC_CONNECT), Usable(p, IDC_DEVICE_COMBO),
                Usable(p, IDC_OVERRIDE_GROUP) && Usable(p, IDC_PRIMARY_DNS_CHECK),
                headless::IconShown(Item(p, IDC_DEVICE_STATE_ICON))};
    }
    // Polls until the Connect button's caption is exactly the given text; returns false if
    // WaitUntil gives up.
    bool WaitForButton(const std::string& text) {
        return WaitUntil([&] { return Text(Connection(), IDC_CONNECT) == text; });
    }
};

TEST_F(ConnectionPageTest, TheButtonAndTheControlsFollowTheConnectionState) {
    Open();
    // The four states the button cycles through: with no device only the device list is usable;
    // while connecting or connected the device list and the overrides are locked and only the
    // button works.
    const PageState noDevice{"Connect", false, true, false, IDI_NO_DEVICE};
    const PageState disconnected{"Connect", true, true, true, IDI_DEVICE_ESTABLISHED};
    const PageState connecting{"Abort", true, false, false, IDI_DEVICE_ESTABLISHED};
    const PageState connected{"Disconnect", true, false, false, IDI_DEVICE_ESTABLISHED};
    EXPECT_EQ(State(), noDevice);
    EXPECT_EQ(DeviceSelection(), CB_ERR);  // nothing saved: nothing selected

    Establish();
    EXPECT_EQ(State(), disconnected);

    // A start the modem holds: connecting until aborted.
    m_modem->SetStartDelay(0xFFFFFFFF);
    // The page turns to connecting at once on the click, before the modem answers, so the next
    // line checks without waiting.
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    EXPECT_EQ(State(), connecting);
    // While connecting, the page shows the wait cursor but the button keeps the arrow so Abort can
    // still be pressed.
    EXPECT_EQ(headless::PointerOver(Item(Connection(), IDC_SELECT_DEVICE_LABEL)), Cursor::Wait);
    EXPECT_EQ(headless::PointerOver(Item(Connection(), IDC_CONNECT)), Cursor::Arrow);
    // The abort must meet a start the modem is holding, or it would race the start's own answer.
    ASSERT_TRUE(WaitUntil([&] { return m_modem->PendingStarts() == 1; }));
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitUntil([&] { return State() == disconnected; })) << State();
    // The start's own answer ("Aborted") follows the abort's and is shown as an error.
    ASSERT_TRUE(WaitUntil([&] { return BoxTexts().size() == 1; }));
    // Box order is fixed: the abort's success comes first, then the held start ends with
    // 'Aborted', which the page reports like any failed start.
    EXPECT_EQ(BoxTexts()[0], "Error: StartConnectionReq failed with error 'Aborted'.");
    EXPECT_EQ(State(), disconnected);

    // A delay of 0 lets the next start finish at once, so Connect reaches Disconnect without a
    // release.
    m_modem->SetStartDelay(0);
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitUntil([&] { return State() == connected; })) << State();
    // The page keeps the packet data handle from the start's answer; it must match the modem's and
    // be non-zero while connected, and is reset to 0 after the stop below.
    EXPECT_EQ(Connection().PacketDataHandle(), m_modem->PacketDataHandle());
    EXPECT_NE(Connection().PacketDataHandle(), 0u);

    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitUntil([&] { return State() == disconnected; })) << State();
    EXPECT_FALSE(m_modem->IsConnected());
    EXPECT_EQ(Connection().PacketDataHandle(), 0u);

    // A call ended by the network returns the button to "Connect".
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitUntil([&] { return State() == connected; }));
    // The call ends from the modem's side, with no click; the page must notice on its own.
    ASSERT_TRUE(m_modem->DropCall(2));
    ASSERT_TRUE(WaitUntil([&] { return State() == disconnected; })) << State();
    // Still the single box from the abort earlier: a drop by the network adds no box.
    EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(ConnectionPageTest, AFailedStartShowsTheQmiErrorAndReturnsToConnect) {
    Open();
    Establish();
    // The failure is armed before the click so the very next start is the one that fails.
    m_modem->FailNextStart(3);
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitUntil([&] { return !BoxTexts().empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: StartConnectionReq failed with error 'Call Failed'."});
    // The box's caption is the application's name.
    EXPECT_EQ(headless::MessageBoxes()[0].caption, m_app.m_appName);
    EXPECT_EQ(Text(Connection(), IDC_CONNECT), "Connect");
    // Besides the caption, the page must drop its connecting state and unlock the device list
    // after the failure.
    EXPECT_FALSE(Connection().IsConnecting());
    EXPECT_TRUE(Usable(Connection(), IDC_DEVICE_COMBO));
}

TEST_F(ConnectionPageTest, ErrorsOfResponsesAreShownByNameOrNumber) {
    Open();
    const struct {
        uint32_t code;
        uint32_t error;
        const char* text;
    } cases[] = {
        {MT_START_CONNECTION_RSP, 14, "Error: StartConnectionReq failed with error 'Call Failed'."},
        {MT_ABORT_CONNECTION_RSP, 60, "Error: AbortConnectionReq failed with error '60'."},
        {MT_ABORT_CONNECTION_RSP, 46, "Error: AbortConnectionReq failed with error '46'."},
        {MT_STOP_CONNECTION_RSP, 45, "Error: StopConnectionReq failed with error 'Invalid Data Format'."},
        {MT_GET_SIGNAL_STRENGTH_RSP, 1, "Error: GetSignalStrengthReq failed with error 'Malformed Message'."},
        {MT_SET_EVENT_REPORT_RSP, 0xFFFF, "Error: SetEventReportReq failed with error '65535'."},
        {MT_GET_PIN_STATUS_RSP, 12, "Error: GetPinStatusReq failed with error 'Incorrect Pin'."},
        {MT_SET_PIN_PROTECTION_RSP, 12, "Error: SetPinProtectionReq failed with error 'Incorrect Pin'."},
        {MT_VERIFY_PIN_RSP, 12, "Error: VerifyPinReq failed with error 'Incorrect Pin'."},
        {MT_SERVING_SYSTEM_RSP, 0, "Error: ServingSystemReq failed with error 'None'."},
    };
    // Each case clears the boxes first, so each expects exactly its own one box.
    for (const auto& c : cases) {
        headless::ClearMessageBoxes();
        // Zero-filled so that only the result and error set below differ between cases.
        CmdApiEvent e{};
        e.category = CATEGORY_MESSAGE;
        e.eventCode = c.code;
        // Every response begins with its result and error, except the start's.
        uint32_t* fields =
            c.code == MT_START_CONNECTION_RSP ? &e.u.StartConnectionRsp.ResultCode : &e.u.AbortConnectionRsp.ResultCode;
        // A result of 1 with the case's error makes each response a failure; known errors are
        // shown by name, others such as 60, 46 and 65535 by their number, and 0 by the name None.
        fields[0] = 1;
        fields[1] = c.error;
        // Dispatched straight to the dialog, as if the library had answered, without any request
        // sent to the modem.
        m_dlg->DispatchResponse(*CMessage::FromRecord(e));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text}) << c.code;
    }
    // A successful set-event-report answer shows nothing.
    headless::ClearMessageBoxes();
    // Left zero-filled, the result stays 0: a success, which must leave no box.
    CmdApiEvent ok{};
    ok.category = CATEGORY_MESSAGE;
    ok.eventCode = MT_SET_EVENT_REPORT_RSP;
    // A full description of the window before and after, so that any change the answer makes shows
    // as a difference.
    const std::string before = headless::Describe(m_dlg->GetSafeHwnd());
    m_dlg->DispatchResponse(*CMessage::FromRecord(ok));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(headless::Describe(m_dlg->GetSafeHwnd()), before);
}

namespace {

// The box that names a field the library does not send.
std::string Unsendable(const std::string& field, const std::string& why) {
    // Builds the box text the page must show word for word, naming the field twice: once in the
    // reason and once in the tick box's label with its colon.
    return "The connection was not started: the " + field + " cannot be sent, as " + why +
           ".\n\nCorrect it, or untick \"" + field + ":\", and press Connect again.";
}

// Repeats text n times; with the two-byte sequence it builds names whose byte count differs from
// their character count.
std::string Times(const std::string& text, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += text;
    return out;
}

}  // namespace

// A ticked field whose text the library would not send: nothing is begun, a
// box names the field and says why, the page stays ready; mended or unticked,
// Connect sends the start. Texts it sends (blanks at the ends, nothing but
// blanks, the longest) go out without a word.
TEST_F(ConnectionPageTest, AFieldTheLibraryDoesNotSendIsToldAndThePageStaysReadyToConnect) {
    Open();
    Establish();
    ConnectionPage& p = Connection();
    const PageState disconnected{"Connect", true, true, true, IDI_DEVICE_ESTABLISHED};
    // Each case ticks a box, types into its field and presses Connect; told is the box text
    // expected when the field cannot be sent.
    const struct {
        int check, field;
        std::string typed;
        std::string told;    // empty: sent as it is
        std::string mended;  // empty: unticked instead
    } cases[] = {
        {IDC_PASSWORD_CHECK, IDC_PASSWORD_EDIT, "my secret",
         Unsendable("Password", "it may not hold a blank inside it"), "mysecret"},
        {IDC_USERNAME_CHECK, IDC_USERNAME_EDIT, "some{one", Unsendable("Username", "it may not hold a brace ({ or })"),
         ""},
        {IDC_APN_NAME_CHECK, IDC_APN_NAME_EDIT, "internet zelv",
         Unsendable("APN Name", "it may not hold a blank inside it"), "internet.zelv"},
        {IDC_APN_NAME_CHECK, IDC_APN_NAME_EDIT, std::string(255, 'a'),
         Unsendable("APN Name", "it must be shorter than 255 bytes"), std::string(254, 'a')},
        // Bytes are counted: 128 "é" are 256, 127 and an "a" 255, 127 alone 254.
        {IDC_APN_NAME_CHECK, IDC_APN_NAME_EDIT, Times("\xC3\xA9", 128),
         Unsendable("APN Name", "it must be shorter than 255 bytes"), Times("\xC3\xA9", 127)},
        {IDC_USERNAME_CHECK, IDC_USERNAME_EDIT, Times("\xC3\xA9", 127) + "a",
         Unsendable("Username", "it must be shorter than 255 bytes"), ""},
        {IDC_USERNAME_CHECK, IDC_USERNAME_EDIT, " NULL ", Unsendable("Username", "it may not be the word NULL"),
         "nulluser"},
        {IDC_PASSWORD_CHECK, IDC_PASSWORD_EDIT, "pass\tword",
         Unsendable("Password", "it may not hold a control character, such as a tab"), ""},
        {IDC_PASSWORD_CHECK, IDC_PASSWORD_EDIT, "  Pw9xQz  ", "", ""},
        {IDC_APN_NAME_CHECK, IDC_APN_NAME_EDIT, "   ", "", ""},
        {IDC_USERNAME_CHECK, IDC_USERNAME_EDIT, std::string(254, 'u'), "", ""},
    };
    // Counts the starts the modem should have received so far, one for each case.
    uint32_t starts = 0;
    for (const auto& c : cases) {
        // Only the first 20 characters go into the trace, as some typed texts are 254 or 255 bytes
        // long.
        SCOPED_TRACE(c.typed.substr(0, 20));
        headless::ClearMessageBoxes();
        // Each case needs the page left disconnected with every box unticked by the case before
        // it.
        ASSERT_EQ(State(), disconnected);
        ASSERT_TRUE(headless::Click(Item(p, c.check)));
        ASSERT_TRUE(headless::TypeText(Item(p, c.field), c.typed));
        ASSERT_TRUE(headless::Click(Item(p, IDC_CONNECT)));
        // A refused case: the box appears on the click itself, with no wait, and nothing was
        // begun.
        if (!c.told.empty()) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.told});
            EXPECT_EQ(State(), disconnected);
            EXPECT_FALSE(p.IsConnecting());
            EXPECT_TRUE(Usable(p, c.field));
            // No wait cursor is left behind by a start that was never sent.
            EXPECT_EQ(headless::PointerOver(Item(p, IDC_SELECT_DEVICE_LABEL)), Cursor::Arrow);
            // Unticked, or mended.
            ASSERT_TRUE(c.mended.empty() ? headless::Click(Item(p, c.check))
                                         : headless::TypeText(Item(p, c.field), c.mended));
            ASSERT_TRUE(headless::Click(Item(p, IDC_CONNECT)));
        }
        // Both paths end connected: sendable texts on the first press, refused ones on the press
        // after mending or unticking.
        ASSERT_TRUE(WaitForButton("Disconnect")) << State();
        // Exactly one more request with this id per case, so the refused press sent nothing to the
        // modem.
        EXPECT_EQ(m_modem->RequestCount(platform::sim::QmiModem::SERVICE_WDS, 0x0020), ++starts);
        // A refused case keeps its one box; a text sent as typed shows none.
        EXPECT_EQ(BoxTexts().size(), c.told.empty() ? 0u : 1u);
        ASSERT_TRUE(headless::Click(Item(p, IDC_CONNECT)));
        ASSERT_TRUE(WaitForButton("Connect"));
        // Cases sent as typed or mended leave their box ticked; unticking it here keeps a ticked
        // field from reaching a later case that reuses the same box. A box already unticked is
        // left alone, as a click would tick it again.
        if (static_cast<CButton*>(p.GetDlgItem(c.check))->GetCheck() == BST_CHECKED) {
            ASSERT_TRUE(headless::Click(Item(p, c.check)));
        }
    }
}

// A start that sends nothing for another reason: the page is back at once and
// says so; the next Connect that can be sent starts the call.
TEST_F(ConnectionPageTest, AStartThatSendsNothingReturnsThePageAndSaysSo) {
    Open();
    Establish();
    ConnectionPage& p = Connection();
    const PageState disconnected{"Connect", true, true, true, IDI_DEVICE_ESTABLISHED};
    // Held for the whole test, so the write fault armed below is set up inside it.
    const platform::fault::Scope faults;
    const std::string notSent =
        "The connection was not started: the start request could not be sent to the device.\n\n"
        "Press Connect to try again.";
    // The modem's WDS file takes no request, once.
    platform::fault::FailOnce(platform::DeviceFaultPoint(
        platform::FAULT_DEVICEFILE_WRITE, platform::sim::World::Instance().ServiceFileName(m_modemId, 1)));
    ASSERT_TRUE(headless::Click(Item(p, IDC_CONNECT)));
    // The failed write is reported on the click itself, with its own text rather than the
    // library's error names.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{notSent});
    EXPECT_EQ(State(), disconnected);
    EXPECT_FALSE(p.IsConnecting());
    EXPECT_EQ(headless::PointerOver(Item(p, IDC_SELECT_DEVICE_LABEL)), Cursor::Arrow);
    ASSERT_TRUE(headless::Click(Item(p, IDC_CONNECT)));
    ASSERT_TRUE(WaitForButton("Disconnect")) << State();
    ASSERT_TRUE(headless::Click(Item(p, IDC_CONNECT)));
    ASSERT_TRUE(WaitForButton("Connect"));

    // The device connection gone before the page has heard of it.
    headless::ClearMessageBoxes();
    // Ended through the library directly, so the page still believes the device is there when
    // Connect is pressed.
    ASSERT_TRUE(CmdApi_TerminateDevice());
    ASSERT_TRUE(headless::Click(Item(p, IDC_CONNECT)));
    // The same text as the failed write: the page cannot tell the two apart when the start is not
    // sent.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{notSent});
    EXPECT_EQ(State(), disconnected);
    const PageState noDevice{"Connect", false, true, false, IDI_NO_DEVICE};
    // The page catches up with the ended device after the click, and then shows no device.
    ASSERT_TRUE(WaitUntil([&] { return State() == noDevice; })) << State();
    // Learning that the device ended adds no second box.
    EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(ConnectionPageTest, AutoConnectStartsTheCallOnceTheDeviceIsEstablished) {
    Open();
    // Ticked before any device is picked; the held start makes the Abort caption observable once
    // establishment triggers it.
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_AUTO_CONNECT)));
    m_modem->SetStartDelay(0xFFFFFFFF);
    ASSERT_TRUE(Pick(MODEM));
    ASSERT_TRUE(WaitUntil([&] { return Connection().IsEstablished(); }));
    EXPECT_EQ(Text(Connection(), IDC_CONNECT), "Abort");
    ASSERT_TRUE(WaitUntil([&] { return m_modem->PendingStarts() == 1; }));
    // Lets the held start answer, which takes the page from Abort to Disconnect.
    m_modem->ReleasePendingStarts();
    EXPECT_TRUE(WaitForButton("Disconnect"));
}

TEST_F(ConnectionPageTest, TickedOverridesGoIntoTheStartRequest) {
    Open();
    Establish();
    ConnectionPage& p = Connection();
    // The edit stays disabled until its box is ticked.
    EXPECT_FALSE(Usable(p, IDC_APN_NAME_EDIT));
    ASSERT_TRUE(headless::Click(Item(p, IDC_APN_NAME_CHECK)));
    EXPECT_TRUE(Usable(p, IDC_APN_NAME_EDIT));
    ASSERT_TRUE(headless::TypeText(Item(p, IDC_APN_NAME_EDIT), "internet.zelv"));
    ASSERT_TRUE(headless::Click(Item(p, IDC_PRIMARY_DNS_CHECK)));
    ASSERT_TRUE(headless::TypeText(Item(p, IDC_PRIMARY_DNS), "10.1.2.3"));
    ASSERT_TRUE(headless::Click(Item(p, IDC_AUTH_PREF_CHECK)));
    // The second entry, index 1, is expected to come out as authentication preference 2.
    ASSERT_TRUE(headless::SelectItem(Item(p, IDC_AUTH_PREF_COMBO), 1));
    ASSERT_TRUE(headless::Click(Item(p, IDC_PASSWORD_CHECK)));
    ASSERT_TRUE(headless::TypeText(Item(p, IDC_PASSWORD_EDIT), "Pw9xQz"));
    // The password field masks each character, so six typed characters show as six asterisks.
    EXPECT_EQ(Text(p, IDC_PASSWORD_EDIT), "******");
    // Typed but not ticked: not sent.
    ASSERT_TRUE(headless::Click(Item(p, IDC_USERNAME_CHECK)));
    ASSERT_TRUE(headless::TypeText(Item(p, IDC_USERNAME_EDIT), "someone"));
    // Unticking again leaves the typed text in place but disables the field, and its text must not
    // be sent.
    ASSERT_TRUE(headless::Click(Item(p, IDC_USERNAME_CHECK)));
    EXPECT_FALSE(Usable(p, IDC_USERNAME_EDIT));

    // Read from the page without sending, so each field can be checked before the real start
    // below.
    StartConnectionParams params = p.GetStartConnectionParams();
    EXPECT_EQ(params.texts[START_PRIMARY_DNS], "10.1.2.3");
    // An override never ticked comes out as an empty text.
    EXPECT_EQ(params.texts[START_SECONDARY_DNS], "");
    EXPECT_EQ(params.texts[START_APN_NAME], "internet.zelv");
    EXPECT_EQ(params.authPreference, 2);
    EXPECT_EQ(params.texts[START_USER_NAME], "");
    EXPECT_EQ(params.texts[START_PASSWORD], "Pw9xQz");
    ASSERT_TRUE(headless::Click(Item(p, IDC_CONNECT)));
    ASSERT_TRUE(WaitForButton("Disconnect"));
    // One start in all, carrying the parameters checked above.
    EXPECT_EQ(m_modem->RequestCount(platform::sim::QmiModem::SERVICE_WDS, 0x0020), 1u);
}

TEST_F(ConnectionPageTest, SignalStrengthMovesTheBarAndNamesTheRadioInterface) {
    Open();
    Establish();
    // The modem's first reading: -70 dBm on UMTS, beyond the top of the bar.
    ASSERT_TRUE(WaitUntil([&] { return Text(Connection(), IDC_RADIO_INTERFACE) == "UMTS"; }));
    auto* bar = static_cast<CProgressCtrl*>(Connection().GetDlgItem(IDC_SIGNAL_PROGRESS));
    // The first reading is above the top of the bar, so the bar is full.
    EXPECT_EQ(bar->GetPos(), 100);
    EXPECT_TRUE(Usable(Connection(), IDC_SIGNAL_PROGRESS));

    // The expected positions fit a scale from -106 dBm at 0 to -80 dBm at 100, truncated and
    // clamped: -100 gives 6 * 100 / 26 = 23, -86 gives 20 * 100 / 26 = 76, -120 gives 0 and -60
    // gives 100. A radio interface value of 6 shows no name at all.
    const struct {
        int8_t dBm;
        uint8_t radioIf;
        int position;
        const char* name;
    } cases[] = {
        {-106, 0, 0, "No Service"}, {-100, 1, 23, "CDMA2000 1x"}, {-93, 4, 50, "GSM"}, {-86, 2, 76, "CDMA2000 HRPD"},
        {-80, 3, 100, "AMPS"},      {-60, 5, 100, "UMTS"},        {-120, 4, 0, "GSM"}, {-93, 6, 50, ""}};
    for (const auto& c : cases) {
        CmdApiEvent e{};
        e.category = CATEGORY_MESSAGE;
        e.eventCode = MT_EVENT_REPORT_IND;
        e.u.EventReportInd.SignalStrength = c.dBm;
        e.u.EventReportInd.RadioIf = c.radioIf;
        m_dlg->DispatchResponse(*CMessage::FromRecord(e));
        // The int8_t is widened so gtest prints a number rather than a character.
        EXPECT_EQ(bar->GetPos(), c.position) << int(c.dBm);
        EXPECT_EQ(Text(Connection(), IDC_RADIO_INTERFACE), c.name) << int(c.dBm);
    }
    // A crossing reported by the modem itself.
    m_modem->SetSignalReadings({{-93, 4}});
    // This time the reading comes from the modem itself, reaching the page later, so the bar and
    // the name are polled.
    ASSERT_TRUE(WaitUntil([&] { return bar->GetPos() == 50 && Text(Connection(), IDC_RADIO_INTERFACE) == "GSM"; }));
}

TEST_F(ConnectionPageTest, TheServingSystemShowsRegistrationAndAttachIcons) {
    Open();
    Establish();
    ConnectionPage& p = Connection();
    ASSERT_TRUE(WaitUntil([&] { return Text(p, IDC_REGISTRATION_STATE) == "Registered"; }));
    EXPECT_TRUE(Shown(p, IDC_CS_ATTACHED_ICON));
    EXPECT_TRUE(Shown(p, IDC_PS_ATTACHED_ICON));
    EXPECT_EQ(headless::IconShown(Item(p, IDC_CS_ATTACHED_ICON)), IDI_CS_ATTACHED);
    EXPECT_EQ(headless::IconShown(Item(p, IDC_PS_ATTACHED_ICON)), IDI_PS_ATTACHED);

    // In these cases each attach icon is shown only when its attach state is 1; the registration
    // state picks the text.
    const struct {
        uint8_t registration, cs, ps;
        const char* text;
        bool cShown, pShown;
    } cases[] = {{2, 1, 2, "Not Registered, searching", true, false},
                 {0, 0, 1, "Not Registered", false, true},
                 {3, 2, 2, "Registration Denied", false, false},
                 {4, 1, 1, "Registration unknown", true, true},
                 {1, 1, 1, "Registered", true, true}};
    for (const auto& c : cases) {
        platform::sim::ServingSystem system;
        system.registrationState = c.registration;
        system.csAttachState = c.cs;
        system.psAttachState = c.ps;
        // The page learns the new serving system through the modem's reports, not at once, hence
        // the wait that follows.
        m_modem->SetServingSystem(system);
        ASSERT_TRUE(WaitUntil([&] {
            return Text(p, IDC_REGISTRATION_STATE) == c.text && Shown(p, IDC_CS_ATTACHED_ICON) == c.cShown &&
                   Shown(p, IDC_PS_ATTACHED_ICON) == c.pShown;
        })) << c.text;
    }
}

TEST_F(ConnectionPageTest, UnplugWhileConnectedShowsTheLibrarysTextAndLeavesNoDevice) {
    Open();
    Establish();
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitForButton("Disconnect"));
    ASSERT_TRUE(WaitUntil([&] { return Text(Connection(), IDC_REGISTRATION_STATE) == "Registered"; }));
    ASSERT_TRUE(platform::sim::World::Instance().Unplug(m_modemId));
    // The page must have lost the device and shown the library's text before anything else is
    // checked.
    ASSERT_TRUE(WaitUntil([&] { return !Connection().IsEstablished() && !BoxTexts().empty(); }));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_FALSE(BoxTexts()[0].empty());
    // Only the adapter that is not a modem is left in the list.
    EXPECT_EQ(DeviceEntries(), std::vector<std::string>{ETHERNET});
    ConnectionPage& p = Connection();
    EXPECT_EQ(Text(p, IDC_CONNECT), "Connect");
    EXPECT_FALSE(Usable(p, IDC_CONNECT));
    EXPECT_FALSE(Connection().IsConnected());
    EXPECT_EQ(Connection().DeviceName(), "");
    EXPECT_EQ(headless::IconShown(Item(p, IDC_DEVICE_STATE_ICON)), IDI_NO_DEVICE);
    EXPECT_EQ(Text(p, IDC_REGISTRATION_STATE), "");
    EXPECT_EQ(Text(p, IDC_RADIO_INTERFACE), "");
    EXPECT_FALSE(Shown(p, IDC_CS_ATTACHED_ICON));
    // Losing the device disables the SIM page's submit button as well.
    EXPECT_FALSE(Usable(Sim(), IDC_SUBMIT));
}

TEST_F(ConnectionPageTest, UnplugWhileConnectingReturnsThePageToDisconnectedAndAReplugConnects) {
    Open();
    Establish();
    m_modem->SetStartDelay(0xFFFFFFFF);
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitUntil([&] { return m_modem->PendingStarts() == 1; }));
    ASSERT_EQ(Text(Connection(), IDC_CONNECT), "Abort");
    // Unplugged while the start is still held, so no answer to it ever comes.
    ASSERT_TRUE(platform::sim::World::Instance().Unplug(m_modemId));
    ASSERT_TRUE(WaitUntil([&] { return !Connection().IsEstablished() && !BoxTexts().empty(); }));
    const PageState noDevice{"Connect", false, true, false, IDI_NO_DEVICE};
    EXPECT_EQ(State(), noDevice);
    EXPECT_FALSE(Connection().IsConnecting());
    // The device list stays usable so another device can be picked, and no wait cursor is left
    // over it.
    EXPECT_TRUE(Usable(Connection(), IDC_SELECT_DEVICE_LABEL));
    EXPECT_EQ(headless::PointerOver(Item(Connection(), IDC_SELECT_DEVICE_LABEL)), Cursor::Arrow);

    // Plugged in again, the modem is listed, picked and connected.
    m_modem->SetStartDelay(0);
    ASSERT_TRUE(platform::sim::World::Instance().Plug(m_modemId));
    // Both the modem and the other adapter are listed again before the modem is picked.
    ASSERT_TRUE(WaitUntil([&] { return DeviceEntries().size() == 2; }));
    Establish();
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitForButton("Disconnect")) << State();
}

TEST_F(ConnectionPageTest, PickingASecondDeviceClosesTheFirstAndPickingItAgainEstablishesIt) {
    Open();
    Establish();
    EXPECT_EQ(Connection().DeviceName(), MODEM);
    ASSERT_TRUE(Pick(ETHERNET));
    // Picking another device closes the modem's first, without a box.
    ASSERT_TRUE(WaitUntil([&] { return !Connection().IsEstablished(); }));
    EXPECT_EQ(Connection().DeviceName(), "");
    EXPECT_TRUE(BoxTexts().empty());
    // The adapter that is not a modem cannot be connected: its failure is shown.
    ASSERT_TRUE(Pick(ETHERNET));
    ASSERT_TRUE(WaitUntil([&] { return !BoxTexts().empty(); }));
    EXPECT_FALSE(Connection().IsEstablished());
    // Ending in failure still ends the wait cursor the pick began.
    EXPECT_EQ(WaitCursorDepth(), 0);
    Establish(MODEM);
    EXPECT_EQ(Connection().DeviceName(), MODEM);
}

TEST_F(ConnectionPageTest, SuspendClosesTheDeviceAndResumePicksItAgain) {
    Open();
    Establish();
    // Suspend and resume are sent as power broadcasts, and each must return 0.
    EXPECT_EQ(m_dlg->SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return !Connection().IsEstablished(); }));
    EXPECT_FALSE(Usable(Connection(), IDC_CONNECT));
    EXPECT_EQ(m_dlg->SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), 0);
    // The resume picks the modem again and must leave Connect usable.
    ASSERT_TRUE(WaitUntil([&] { return Connection().IsEstablished() && Usable(Connection(), IDC_CONNECT); }));
    EXPECT_EQ(Connection().DeviceName(), MODEM);
    EXPECT_TRUE(BoxTexts().empty());
}

// A modem listed by a name the library does not take as a device name (a world
// of the program's own may name it so): picking it is refused at once. The
// wait cursor begun for it ends, a box says so, the page is as with no device,
// and picking it again asks again; another modem is then picked and connected.
TEST_F(ConnectionPageTest, APickTheLibraryRefusesEndsItsWaitCursorAndIsTold) {
    Open();
    const PageState noDevice{"Connect", false, true, false, IDI_NO_DEVICE};
    const std::string refused = "Error: EstablishDevice was refused by the library.";
    // Two names refused at once: one 255 bytes long, one holding a control character.
    const std::string tooLong(255, 'n'), control = "Zelv\x01Modem";
    for (const std::string& name : {tooLong, control}) {
        // A copy of the default adapter list's second entry, renamed; Add returns a non-zero id
        // when it lists it.
        auto adapter = platform::sim::World::DefaultAdapters()[1];
        adapter.friendlyName = name;
        ASSERT_NE(platform::sim::World::Instance().Add(adapter), 0u);
    }
    // The modem, the other adapter and the two renamed copies.
    ASSERT_TRUE(WaitUntil([&] { return DeviceEntries().size() == 4; }));
    // The long name comes twice to show that a refused name can be picked again and is asked about
    // again.
    for (const std::string& name : {tooLong, control, tooLong}) {
        SCOPED_TRACE(name.substr(0, 10));
        headless::ClearMessageBoxes();
        ASSERT_TRUE(Pick(name));
        // Checked straight after the pick: the refusal is synchronous.
        EXPECT_EQ(WaitCursorDepth(), 0);
        EXPECT_EQ(headless::PointerOver(Item(Connection(), IDC_SELECT_DEVICE_LABEL)), Cursor::Arrow);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{refused});
        EXPECT_EQ(State(), noDevice);
        EXPECT_EQ(Connection().DeviceName(), "");
    }
    headless::ClearMessageBoxes();
    Establish(MODEM);
    EXPECT_EQ(WaitCursorDepth(), 0);
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitForButton("Disconnect")) << State();
    EXPECT_TRUE(BoxTexts().empty());
}

// With the library no longer registered every call is refused: each is told,
// none leaves a wait cursor, and the page stays as it was and usable.
TEST_F(ConnectionPageTest, CallsTheLibraryRefusesAreToldAndLeaveNoWaitCursor) {
    Open();
    Establish();
    const PageState disconnected{"Connect", true, true, true, IDI_DEVICE_ESTABLISHED};
    const PageState connecting{"Abort", true, false, false, IDI_DEVICE_ESTABLISHED};
    const PageState connected{"Disconnect", true, false, false, IDI_DEVICE_ESTABLISHED};
    const auto refused = [](const std::string& request) {
        return std::vector<std::string>{"Error: " + request + " was refused by the library."};
    };

    // Abort and Disconnect of a start sent while registered.
    m_modem->SetStartDelay(0xFFFFFFFF);
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    ASSERT_TRUE(WaitUntil([&] { return m_modem->PendingStarts() == 1; }));
    // From here the library refuses every call, while the page still shows the held start.
    ASSERT_TRUE(CmdApi_Unregister());
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    // A refused abort leaves the page connecting, as nothing was undone.
    EXPECT_EQ(BoxTexts(), refused("AbortConnectionReq"));
    EXPECT_EQ(State(), connecting);
    // Set on the page directly, with a handle of 7, since no call can be connected while the
    // library refuses everything.
    Connection().SetConnected(7);
    headless::ClearMessageBoxes();
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_CONNECT)));
    EXPECT_EQ(BoxTexts(), refused("StopConnectionReq"));
    EXPECT_EQ(State(), connected);

    // Picking another device: the modem's device is kept, and listed as picked.
    Connection().SetDisconnected();
    headless::ClearMessageBoxes();
    ASSERT_TRUE(Pick(ETHERNET));
    EXPECT_EQ(WaitCursorDepth(), 0);
    EXPECT_EQ(BoxTexts(), refused("TerminateDevice"));
    // The device list goes back to the modem, the device the page still holds.
    EXPECT_EQ(DeviceEntries()[DeviceSelection()], MODEM);
    EXPECT_EQ(State(), disconnected);
    // Suspend.
    headless::ClearMessageBoxes();
    // The suspend broadcast still returns 0 when its close is refused, and still shows a box.
    EXPECT_EQ(m_dlg->SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0), 0);
    EXPECT_EQ(BoxTexts(), refused("TerminateDevice"));
    EXPECT_EQ(WaitCursorDepth(), 0);
}
