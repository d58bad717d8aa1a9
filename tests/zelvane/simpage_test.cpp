// SPDX-License-Identifier: MIT
// The SIM page against the simulated SIM.
#include "tests/zelvane/zelvanefixture.h"

using namespace platform::ui;

// Drives the SIM page on the headless backend against the simulated modem. Open builds the dialog
// and waits for the device list. Establish picks the modem and waits for the connection, which is
// what makes Submit usable. Each test then shows tab 1, picks an action, types a PIN, clicks
// Submit and polls the labels with WaitUntil. Failures are read from the headless message boxes
// through BoxTexts, and one test feeds status records straight into DispatchResponse.
class SimPageTest : public ZelvaneTest {
protected:
    // Status, verify-retries and unblock-retries texts in that order, so a single EXPECT_EQ
    // compares all three lines against one vector.
    std::vector<std::string> Pin1Lines() {
        return {Text(Sim(), IDC_PIN1_STATUS), Text(Sim(), IDC_PIN1_VERIFY_LEFT), Text(Sim(), IDC_PIN1_UNBLOCK_LEFT)};
    }
    // The PIN2 counterpart, used to show that a record carrying only PIN1 leaves these lines
    // alone.
    std::vector<std::string> Pin2Lines() {
        return {Text(Sim(), IDC_PIN2_STATUS), Text(Sim(), IDC_PIN2_VERIFY_LEFT), Text(Sim(), IDC_PIN2_UNBLOCK_LEFT)};
    }
};

TEST_F(SimPageTest, TheActionChoosesTheFieldsShown) {
    Open();
    SimPage& s = Sim();
    // Before any device is established Submit is not usable; it becomes usable only after
    // Establish.
    EXPECT_FALSE(Usable(s, IDC_SUBMIT));
    Establish();
    ASSERT_TRUE(headless::ClickTab(m_dlg->GetSafeHwnd(), 1));
    EXPECT_TRUE(Usable(s, IDC_SUBMIT));
    // These three expectations are the page's defaults right after the device comes up.
    EXPECT_EQ(Text(s, IDC_ACTION_COMBO), "Set Pin Protection");
    EXPECT_EQ(Text(s, IDC_PIN_ID_COMBO), "PIN1");
    EXPECT_EQ(Text(s, IDC_PROTECTION_COMBO), "Disable Pin");
    // Action index 1 shows one PIN edit under "Pin Value:". Index 0 shows the protection list
    // under "Protection:", plus a second label and the protection PIN edit.
    const struct {
        int action;
        const char* field1;
        bool verifyEdit, protectionList, field2, protectionEdit;
    } cases[] = {{1, "Pin Value:", true, false, false, false}, {0, "Protection:", false, true, true, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(headless::SelectItem(Item(s, IDC_ACTION_COMBO), c.action));
        EXPECT_EQ(Text(s, IDC_FIELD1_LABEL), c.field1);
        // Streaming the action index tags any failure with the case that produced it.
        EXPECT_EQ(Shown(s, IDC_VERIFY_PIN_EDIT), c.verifyEdit) << c.action;
        EXPECT_EQ(Shown(s, IDC_PROTECTION_COMBO), c.protectionList) << c.action;
        EXPECT_EQ(Shown(s, IDC_FIELD2_LABEL), c.field2) << c.action;
        EXPECT_EQ(Shown(s, IDC_PROTECTION_PIN_EDIT), c.protectionEdit) << c.action;
    }
    // The last case left action 0 selected, so the second label reads "Pin Value:" while the first
    // reads "Protection:".
    EXPECT_EQ(Text(s, IDC_FIELD2_LABEL), "Pin Value:");
}

TEST_F(SimPageTest, TheStatusShowsOnceTheDeviceIsUpAndAWrongPinLowersTheAttempts) {
    Open();
    Establish();
    // Waits until Submit is usable and the verify label is no longer the bare text without a
    // count, meaning the status answer has arrived.
    ASSERT_TRUE(WaitUntil(
        [&] { return Usable(Sim(), IDC_SUBMIT) && Text(Sim(), IDC_PIN1_VERIFY_LEFT) != "Verify Retries Left:"; }));
    // The counts 3 and 10 match the attempts given to the modem's PIN1 in AddAdapters.
    EXPECT_EQ(Pin1Lines(), (std::vector<std::string>{"Status: Pin Enabled, Not Verified", "Verify Retries Left: 3",
                                                     "Unblock Retries Left: 10"}));

    ASSERT_TRUE(headless::ClickTab(m_dlg->GetSafeHwnd(), 1));
    ASSERT_TRUE(headless::SelectItem(Item(Sim(), IDC_ACTION_COMBO), 1));
    ASSERT_TRUE(headless::TypeText(Item(Sim(), IDC_VERIFY_PIN_EDIT), "0000"));
    // The edit masks input with one asterisk per typed character.
    EXPECT_EQ(Text(Sim(), IDC_VERIFY_PIN_EDIT), "****");
    ASSERT_TRUE(headless::Click(Item(Sim(), IDC_SUBMIT)));
    // "0000" is not PIN1 ("7391"), so one attempt is used (3 to 2) and one error box appears.
    ASSERT_TRUE(WaitUntil([&] { return Text(Sim(), IDC_PIN1_VERIFY_LEFT) == "Verify Retries Left: 2"; }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: VerifyPinReq failed with error 'Incorrect Pin'."});

    // Cleared so the next steps can expect no box at all.
    headless::ClearMessageBoxes();
    ASSERT_TRUE(headless::TypeText(Item(Sim(), IDC_VERIFY_PIN_EDIT), PIN1));
    ASSERT_TRUE(headless::Click(Item(Sim(), IDC_SUBMIT)));
    ASSERT_TRUE(WaitUntil([&] { return Text(Sim(), IDC_PIN1_STATUS) == "Status: Pin Enabled, Verified"; }));
    // A correct verify restores the count to the full 3.
    EXPECT_EQ(Text(Sim(), IDC_PIN1_VERIFY_LEFT), "Verify Retries Left: 3");
    EXPECT_TRUE(BoxTexts().empty());

    // Switching the protection off with the right PIN.
    ASSERT_TRUE(headless::SelectItem(Item(Sim(), IDC_ACTION_COMBO), 0));
    ASSERT_TRUE(headless::TypeText(Item(Sim(), IDC_PROTECTION_PIN_EDIT), PIN1));
    ASSERT_TRUE(headless::Click(Item(Sim(), IDC_SUBMIT)));
    ASSERT_TRUE(WaitUntil([&] { return Text(Sim(), IDC_PIN1_STATUS) == "Status: Pin Disabled"; }));
    EXPECT_TRUE(BoxTexts().empty());
    // Checks the simulated modem's own state, not just the page's label.
    EXPECT_EQ(m_modem->GetPinStatus(1).state, platform::sim::PinState::Disabled);
}

TEST_F(SimPageTest, StatusRecordsUpdateOnlyThePinsTheyCarry) {
    Open();
    // No device is established, so these are whatever the PIN2 lines show after Open; every record
    // below must leave them unchanged.
    const std::vector<std::string> pin2Before = Pin2Lines();
    // Rows run in order. The rows with states 8 and 255 expect "Pin Changed" only because the row
    // before them set it, while their counts still update.
    const struct {
        uint8_t state, verify, unblock;
        std::vector<std::string> lines;
    } cases[] = {
        {1, 3, 10, {"Status: Pin Enabled, Not Verified", "Verify Retries Left: 3", "Unblock Retries Left: 10"}},
        {4, 0, 9, {"Status: Pin Blocked", "Verify Retries Left: 0", "Unblock Retries Left: 9"}},
        {5, 0, 0, {"Status: Pin Permanently Blocked", "Verify Retries Left: 0", "Unblock Retries Left: 0"}},
        {6, 3, 10, {"Status: Pin Unblocked", "Verify Retries Left: 3", "Unblock Retries Left: 10"}},
        {7, 2, 8, {"Status: Pin Changed", "Verify Retries Left: 2", "Unblock Retries Left: 8"}},
        // A state beyond the names leaves the status line as it was.
        {8, 1, 7, {"Status: Pin Changed", "Verify Retries Left: 1", "Unblock Retries Left: 7"}},
        {255, 0, 6, {"Status: Pin Changed", "Verify Retries Left: 0", "Unblock Retries Left: 6"}},
    };
    for (const auto& c : cases) {
        // Value-initialised, so every field not set below is zero. Pin2Status is given a value,
        // but only the PIN1 flag is raised.
        CmdApiEvent e{};
        e.category = CATEGORY_MESSAGE;
        e.eventCode = MT_GET_PIN_STATUS_RSP;
        e.u.GetPinStatusRsp.IsPin1Status = 1;
        e.u.GetPinStatusRsp.Pin1Status = c.state;
        e.u.GetPinStatusRsp.Pin1VerifyRetriesLeft = c.verify;
        e.u.GetPinStatusRsp.Pin1UnblockRetriesLeft = c.unblock;
        e.u.GetPinStatusRsp.Pin2Status = 2;
        // The record is dispatched synchronously, so the lines are compared with no pumping or
        // waiting.
        m_dlg->DispatchResponse(*CMessage::FromRecord(e));
        EXPECT_EQ(Pin1Lines(), c.lines) << int(c.state);
        EXPECT_EQ(Pin2Lines(), pin2Before);
    }
}

TEST_F(SimPageTest, SubmitSendsNothingButAPinTheSimCouldTakeAndSaysWhatToEnter) {
    Open();
    Establish();
    ASSERT_TRUE(WaitUntil([&] { return Text(Sim(), IDC_PIN1_VERIFY_LEFT) == "Verify Retries Left: 3"; }));
    ASSERT_TRUE(headless::ClickTab(m_dlg->GetSafeHwnd(), 1));
    // Snapshot of the modem's PIN1 state; a rejected submit must leave it identical.
    const platform::sim::PinStatus before = m_modem->GetPinStatus(1);
    const struct { int action, edit; } actions[] = {{1, IDC_VERIFY_PIN_EDIT}, {0, IDC_PROTECTION_PIN_EDIT}};
    for (const auto& a : actions) {
        ASSERT_TRUE(headless::SelectItem(Item(Sim(), IDC_ACTION_COMBO), a.action));
        // Empty, 3 digits, 9 digits, a letter, and a leading or trailing space all fall outside 4
        // to 8 digits.
        for (const char* pin : {"", "123", "123456789", "12a4", " 1234", "1234 "}) {
            SCOPED_TRACE(std::string("action ") + std::to_string(a.action) + ", PIN \"" + pin + "\"");
            headless::ClearMessageBoxes();
            ASSERT_TRUE(headless::TypeText(Item(Sim(), a.edit), pin));
            ASSERT_TRUE(headless::Click(Item(Sim(), IDC_SUBMIT)));
            const auto boxes = headless::MessageBoxes();
            // The box is read right after the click without pumping, so the check happens inside
            // Submit before any request.
            ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
            EXPECT_EQ(boxes[0].text, "Enter a PIN of 4 to 8 digits.");
            EXPECT_EQ(boxes[0].caption, m_app.m_appName);
            // Nothing went to the SIM: no attempt used, no answer to come.
            EXPECT_EQ(m_modem->GetPinStatus(1), before);
            // Pumping gives any stray answer a chance to land; the count must still read 3.
            PumpMessages();
            EXPECT_EQ(Text(Sim(), IDC_PIN1_VERIFY_LEFT), "Verify Retries Left: 3");
        }
    }
    // The shortest and the longest PIN the SIM takes go out (and, wrong, use an attempt each).
    headless::ClearMessageBoxes();
    ASSERT_TRUE(headless::SelectItem(Item(Sim(), IDC_ACTION_COMBO), 1));
    const struct {
        const char* pin;
        const char* left;
    } sent[] = {{"0000", "Verify Retries Left: 2"}, {"00000000", "Verify Retries Left: 1"}};
    for (const auto& c : sent) {
        ASSERT_TRUE(headless::TypeText(Item(Sim(), IDC_VERIFY_PIN_EDIT), c.pin));
        ASSERT_TRUE(headless::Click(Item(Sim(), IDC_SUBMIT)));
        ASSERT_TRUE(WaitUntil([&] { return Text(Sim(), IDC_PIN1_VERIFY_LEFT) == c.left; })) << c.pin;
    }
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>(2, "Error: VerifyPinReq failed with error 'Incorrect Pin'.")));
}

// With the library no longer registered, Submit's request is refused: a box
// says so, nothing waits for an answer, and the page stays usable.
TEST_F(SimPageTest, ARequestTheLibraryRefusesIsTold) {
    Open();
    Establish();
    ASSERT_TRUE(WaitUntil([&] { return Text(Sim(), IDC_PIN1_VERIFY_LEFT) == "Verify Retries Left: 3"; }));
    ASSERT_TRUE(headless::ClickTab(m_dlg->GetSafeHwnd(), 1));
    // With the library unregistered, every request the page makes is refused at the call.
    ASSERT_TRUE(CmdApi_Unregister());
    const struct {
        int action, edit;
        const char* request;
    } actions[] = {{1, IDC_VERIFY_PIN_EDIT, "VerifyPinReq"}, {0, IDC_PROTECTION_PIN_EDIT, "SetPinProtectionReq"}};
    for (const auto& a : actions) {
        SCOPED_TRACE(a.request);
        headless::ClearMessageBoxes();
        ASSERT_TRUE(headless::SelectItem(Item(Sim(), IDC_ACTION_COMBO), a.action));
        ASSERT_TRUE(headless::TypeText(Item(Sim(), a.edit), PIN1));
        ASSERT_TRUE(headless::Click(Item(Sim(), IDC_SUBMIT)));
        EXPECT_EQ(BoxTexts(),
                  std::vector<std::string>{std::string("Error: ") + a.request + " was refused by the library."});
        // A depth of zero means the refusal left no wait cursor pending for an answer.
        EXPECT_EQ(WaitCursorDepth(), 0);
        EXPECT_TRUE(Usable(Sim(), IDC_SUBMIT));
        EXPECT_TRUE(Usable(Sim(), a.edit));
    }
    // The page's status request when a device is opened.
    headless::ClearMessageBoxes();
    // Calling the handler directly makes the page issue its status request, which is refused the
    // same way.
    Sim().OnDeviceEstablished();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: GetPinStatusReq was refused by the library."});
}
