// SPDX-License-Identifier: MIT
// The library driven through its exports against the simulated modem: device
// events, the packet-data call, signal strength and its report, the serving
// system, and the SIM's PINs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/modem/qmierror.h"
#include "platform/sync/sync.h"
#include "tests/library/libraryfixture.h"

namespace {

using platform::sim::QmiModem;
using Names = std::vector<std::string>;

// The ConnectionStatus values that the call's status indications carry in these tests: 2 after the
// start, 1 after the stop.
constexpr uint32_t DISCONNECTED = 1;
constexpr uint32_t CONNECTED = 2;

// These tests use the fixture as it is. They rely on it having registered at start, because the
// first recorded event is already the adapter list.
class EndToEnd : public LibraryTest {};

TEST_F(EndToEnd, RegistrationPublishesTheUsbAdaptersAsOneNameBlock) {
    const auto events = Events().Events();
    ASSERT_FALSE(events.empty());
    const RecordedEvent& available = events.front();
    EXPECT_TRUE(available.IsDevice(DT_AVAILABLE));
    // Each name ends with its own NUL, and one more NUL ends the block. That gives 14 + 1 + 17 + 1
    // + 1 = 34 bytes, so the length is passed explicitly; otherwise the string would stop at the
    // first NUL.
    EXPECT_EQ(available.nameBlock, std::string("Zelv QMI Modem\0Zelv USB Ethernet\0\0", 34));
    EXPECT_EQ(available.text, "Attached Network Adapters.");
}

TEST_F(EndToEnd, EstablishConnectsTheModemAndRefusesTheAdapterThatIsNoModem) {
    ASSERT_TRUE(CmdApi_EstablishDevice(ETHERNET));
    RecordedEvent failed;
    ASSERT_TRUE(Events().WaitForDevice(DT_CONNECT_FAIL, &failed));
    EXPECT_EQ(failed.text,
              "Unable to establish a connection to the device, 'Zelv USB Ethernet'.\n"
              "Make sure the device name is correct and the device is attched properly.\n\n");
    // A failed connection still carries the adapter list, and it names both adapters.
    EXPECT_EQ(failed.names, (Names{MODEM, ETHERNET}));

    ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
    RecordedEvent connected;
    ASSERT_TRUE(Events().WaitForDevice(DT_CONNECT, &connected));
    EXPECT_EQ(connected.text, "Connection established with Zelv QMI Modem.\n\n");
    EXPECT_EQ(connected.names, (Names{MODEM, ETHERNET}));
}

TEST_F(EndToEnd, StartReturnsItsTransactionIdAndTheCallRunsUntilStopped) {
    Connect();
    // The returned value is the request's transaction id, checked only to lie in 1 to 65535. The
    // call's handle arrives separately, in the response.
    const int32_t id =
        CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, "internet", nullptr, 0, "user", PASSWORD);
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 65535);

    RecordedEvent started;
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    // The simulated modem hands out 0x1001 as the call's handle, and the stop below must pass that
    // same handle.
    EXPECT_EQ(started.raw.u.StartConnectionRsp.PktDataHandle, 0x1001u);
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ResultCode, 0u);
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ErrorCode, 0u);
    RecordedEvent status;
    ASSERT_TRUE(Events().WaitForMessage(MT_STATUS_CONNECTION_IND, &status));
    EXPECT_EQ(status.raw.u.StatusConnectionInd.ConnectionStatus, CONNECTED);
    EXPECT_TRUE(Modem().IsConnected());

    ASSERT_TRUE(CmdApi_StopConnectionReq(0x1001));
    RecordedEvent stopped;
    ASSERT_TRUE(Events().WaitForMessage(MT_STOP_CONNECTION_RSP, &stopped));
    EXPECT_EQ(stopped.raw.u.StopConnectionRsp.ResultCode, 0u);
    EXPECT_EQ(stopped.raw.u.StopConnectionRsp.ErrorCode, 0u);
    // This waits for a second status indication. The recorder's cursor has already passed the
    // first one, so the wait cannot find it again.
    ASSERT_TRUE(Events().WaitForMessage(MT_STATUS_CONNECTION_IND, &status));
    EXPECT_EQ(status.raw.u.StatusConnectionInd.ConnectionStatus, DISCONNECTED);
    EXPECT_FALSE(Modem().IsConnected());
}

TEST_F(EndToEnd, StopWithAnotherHandleIsAnsweredWithTheModemsError) {
    Connect();
    const uint32_t handle = StartCall();
    // No call has this handle. The modem's failure is passed through unchanged in the response,
    // and the call stays up.
    ASSERT_TRUE(CmdApi_StopConnectionReq(handle + 1));
    RecordedEvent stopped;
    ASSERT_TRUE(Events().WaitForMessage(MT_STOP_CONNECTION_RSP, &stopped));
    EXPECT_EQ(stopped.raw.u.StopConnectionRsp.ResultCode, platform::sim::QMI_RESULT_FAILURE);
    EXPECT_EQ(stopped.raw.u.StopConnectionRsp.ErrorCode, platform::sim::QMI_ERR_INVALID_HANDLE);
    EXPECT_TRUE(Modem().IsConnected());
}

TEST_F(EndToEnd, AbortOfAPendingStartAnswersTheAbortThenTheStartAsAborted) {
    Connect();
    // With an endless delay the start is never answered on its own, so only the abort can end it.
    Modem().SetStartDelay(platform::INFINITE);
    const int32_t id =
        CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    ASSERT_GE(id, 1);
    // The abort names the transaction id that the start returned, not a handle.
    ASSERT_TRUE(CmdApi_AbortConnectionReq(static_cast<uint32_t>(id)));
    RecordedEvent aborted;
    ASSERT_TRUE(Events().WaitForMessage(MT_ABORT_CONNECTION_RSP, &aborted));
    EXPECT_EQ(aborted.raw.u.AbortConnectionRsp.ResultCode, 0u);
    EXPECT_EQ(aborted.raw.u.AbortConnectionRsp.ErrorCode, 0u);
    RecordedEvent started;
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    // The aborted start is still answered, after the abort, with the all-ones handle and the
    // modem's aborted error.
    EXPECT_EQ(started.raw.u.StartConnectionRsp.PktDataHandle, 0xFFFFFFFFu);
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ResultCode, platform::sim::QMI_RESULT_FAILURE);
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ErrorCode, platform::sim::QMI_ERR_ABORTED);
    EXPECT_FALSE(Modem().IsConnected());
}

TEST_F(EndToEnd, SignalStrengthAndItsReportOnThresholdCrossings) {
    Connect();
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    RecordedEvent signal;
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP, &signal));
    EXPECT_EQ(signal.raw.u.GetSignalStrengthRsp.ResultCode, 0u);
    EXPECT_EQ(signal.raw.u.GetSignalStrengthRsp.ErrorCode, 0u);
    EXPECT_EQ(signal.raw.u.GetSignalStrengthRsp.SignalStrength, -70);
    // The simulated modem starts at -70 dBm on radio interface 5. The threshold crossings below
    // are counted from that value.
    EXPECT_EQ(signal.raw.u.GetSignalStrengthRsp.RadioIf, 5);

    const int8_t thresholds[] = {-90, -75};
    ASSERT_TRUE(CmdApi_SetEventReportReq(true, 2, thresholds));
    RecordedEvent set;
    ASSERT_TRUE(Events().WaitForMessage(MT_SET_EVENT_REPORT_RSP, &set));
    EXPECT_EQ(set.raw.u.SetEventReportRsp.ResultCode, 0u);
    EXPECT_EQ(set.raw.u.SetEventReportRsp.ErrorCode, 0u);

    // -70 to -80 crosses -75; -80 to -85 crosses nothing; -85 to -95 crosses -90.
    for (int8_t dBm : {-80, -85, -95}) Modem().SetSignalStrength(dBm);
    // The loop stops at two reports or when a wait times out. A report for -85 would arrive
    // between the other two and break the comparison.
    std::vector<int> reported;
    RecordedEvent ind;
    while (reported.size() < 2 && Events().WaitForMessage(MT_EVENT_REPORT_IND, &ind)) {
        EXPECT_EQ(ind.raw.u.EventReportInd.RadioIf, 5);
        reported.push_back(ind.raw.u.EventReportInd.SignalStrength);
    }
    EXPECT_EQ(reported, (std::vector<int>{-80, -95}));
}

TEST_F(EndToEnd, ServingSystemResponseAndIndicationsCarryTheirRadioInterfaces) {
    Connect();
    ASSERT_TRUE(CmdApi_GetServingSystemReq());
    RecordedEvent rsp;
    ASSERT_TRUE(Events().WaitForMessage(MT_SERVING_SYSTEM_RSP, &rsp));
    const auto& r = rsp.raw.u.ServingSystemRsp;
    EXPECT_EQ(r.ResultCode, 0u);
    EXPECT_EQ(r.ErrorCode, 0u);
    EXPECT_EQ(r.RegistrationState, 1);
    EXPECT_EQ(r.CSAttachState, 1);
    EXPECT_EQ(r.PSAttachState, 1);
    EXPECT_EQ(r.RegisteredNetwork, 2);
    EXPECT_EQ(r.NumRadioIfs, 1);
    // The raw pointer is nulled in the record, so the list is compared through the copy the
    // recorder made.
    EXPECT_EQ(rsp.radioIfs, (std::vector<uint8_t>{5}));

    // Fields left unset come through as the response had them: CS attach 1 and network 2 appear
    // unchanged in the indication.
    platform::sim::ServingSystem system;
    system.registrationState = 2;
    system.psAttachState = 2;
    system.radioIfs = {4, 5};
    Modem().SetServingSystem(system);
    RecordedEvent ind;
    ASSERT_TRUE(Events().WaitForMessage(MT_SERVING_SYSTEM_IND, &ind));
    const auto& i = ind.raw.u.ServingSystemInd;
    EXPECT_EQ(i.RegistrationState, 2);
    EXPECT_EQ(i.CSAttachState, 1);
    EXPECT_EQ(i.PSAttachState, 2);
    EXPECT_EQ(i.RegisteredNetwork, 2);
    EXPECT_EQ(i.NumRadioIfs, 2);
    EXPECT_EQ(ind.radioIfs, (std::vector<uint8_t>{4, 5}));

    // An emptied list arrives as a count of 0 with a null pointer, which radioIfsNull records.
    system.radioIfs.clear();
    Modem().SetServingSystem(system);
    ASSERT_TRUE(Events().WaitForMessage(MT_SERVING_SYSTEM_IND, &ind));
    EXPECT_EQ(ind.raw.u.ServingSystemInd.NumRadioIfs, 0);
    EXPECT_TRUE(ind.radioIfsNull);
}

// The PIN operations' records: result, error, retries present, verify and unblock retries left.
struct PinAnswer {
    uint32_t result, error;
    uint8_t present, verifyLeft, unblockLeft;
    // The defaulted equality lets EXPECT_EQ compare whole answers.
    bool operator==(const PinAnswer&) const = default;
};

// The unary plus prints the uint8_t counts as numbers, not as characters.
std::ostream& operator<<(std::ostream& os, const PinAnswer& a) {
    return os << "{" << a.result << ", " << a.error << ", " << +a.present << ", " << +a.verifyLeft << ", "
              << +a.unblockLeft << "}";
}

// Verify and set-protection responses share CmdApiPinRsp, so one conversion serves both.
PinAnswer AnswerOf(const CmdApiPinRsp& r) {
    return {r.ResultCode, r.ErrorCode, r.IsRetriesLeft, r.VerifyRetriesLeft, r.UnblockRetriesLeft};
}

// Each helper sends its request, then waits for the matching response. EXPECT is used instead of
// ASSERT so that a failure is recorded while the helper still returns a value.
class Pins : public EndToEnd {
protected:
    PinAnswer Verify(int32_t pinId, const char* pin) {
        EXPECT_TRUE(CmdApi_VerifyPinReq(pinId, pin));
        RecordedEvent e;
        EXPECT_TRUE(Events().WaitForMessage(MT_VERIFY_PIN_RSP, &e));
        return AnswerOf(e.raw.u.VerifyPinRsp);
    }
    PinAnswer SetProtection(int32_t pinId, bool enable, const char* pin) {
        EXPECT_TRUE(CmdApi_SetPinProtectionReq(pinId, enable, pin));
        RecordedEvent e;
        EXPECT_TRUE(Events().WaitForMessage(MT_SET_PIN_PROTECTION_RSP, &e));
        return AnswerOf(e.raw.u.SetPinProtectionRsp);
    }
    // The response is flattened into ten numbers: result, error, the two presence flags, then
    // status, verify tries left and unblock tries left for PIN1 and then PIN2.
    std::vector<uint32_t> Status() {
        EXPECT_TRUE(CmdApi_GetPinStatusReq());
        RecordedEvent e;
        EXPECT_TRUE(Events().WaitForMessage(MT_GET_PIN_STATUS_RSP, &e));
        const auto& s = e.raw.u.GetPinStatusRsp;
        return {s.ResultCode,
                s.ErrorCode,
                s.IsPin1Status,
                s.IsPin2Status,
                s.Pin1Status,
                s.Pin1VerifyRetriesLeft,
                s.Pin1UnblockRetriesLeft,
                s.Pin2Status,
                s.Pin2VerifyRetriesLeft,
                s.Pin2UnblockRetriesLeft};
    }
};

TEST_F(Pins, StatusOfBothPins) {
    Connect();
    // Both PINs are present with status 1, 3 verify tries and 10 unblock tries.
    EXPECT_EQ(Status(), (std::vector<uint32_t>{0, 0, 1, 1, 1, 3, 10, 1, 3, 10}));
}

TEST_F(Pins, WrongPinsCountDownUntilThePinIsBlocked) {
    using namespace platform::sim;
    Connect();
    // Each wrong PIN costs one of the three tries. The third failure reports the PIN as blocked
    // with 0 left, and after that even the right PIN is refused.
    EXPECT_EQ(Verify(1, "0000"), (PinAnswer{1, QMI_ERR_INCORRECT_PIN, 1, 2, 10}));
    EXPECT_EQ(Verify(1, "0001"), (PinAnswer{1, QMI_ERR_INCORRECT_PIN, 1, 1, 10}));
    EXPECT_EQ(Verify(1, "0002"), (PinAnswer{1, QMI_ERR_PIN_BLOCKED, 1, 0, 10}));
    EXPECT_EQ(Verify(1, PIN1), (PinAnswer{1, QMI_ERR_PIN_BLOCKED, 1, 0, 10}));
    // PIN1's status is now 4 and its tries are at 0, while PIN2 is untouched.
    EXPECT_EQ(Status(), (std::vector<uint32_t>{0, 0, 1, 1, 4, 0, 10, 1, 3, 10}));
}

TEST_F(Pins, RightPinVerifiesAndProtectionIsSwitchedOff) {
    Connect();
    // A right PIN leaves the tries at 3.
    EXPECT_EQ(Verify(2, PIN2), (PinAnswer{0, 0, 1, 3, 10}));
    EXPECT_EQ(SetProtection(2, false, PIN2), (PinAnswer{0, 0, 1, 3, 10}));
    // A wrong PIN given to set protection costs a verify try, just as a wrong verify does: PIN1
    // drops to 2 left and keeps status 1.
    EXPECT_EQ(SetProtection(1, false, "9999"), (PinAnswer{1, platform::sim::QMI_ERR_INCORRECT_PIN, 1, 2, 10}));
    // PIN2 reads status 3 once its protection is off, with its tries unchanged.
    EXPECT_EQ(Status(), (std::vector<uint32_t>{0, 0, 1, 1, 1, 2, 10, 3, 3, 10}));
}

TEST_F(EndToEnd, UnplugDetachesAndTheAdapterListFollows) {
    Connect();
    // DT_CONNECT comes before the connection's detach thread has asked the
    // driver for the removal (a removal before that is a detach too, see
    // devicerecords_test.cpp). Unplug once the request waits in the driver.
    ASSERT_TRUE(WaitUntil([&] { return platform::sim::World::Instance().PendingDeviceEvents(m_modemId) > 0; }));
    ASSERT_TRUE(platform::sim::World::Instance().Unplug(m_modemId));
    RecordedEvent detached;
    // On failure, every recorded event is printed to show what came instead.
    ASSERT_TRUE(Events().WaitForDevice(DT_DETACH, &detached)) << ::testing::PrintToString(Events().Events());
    EXPECT_EQ(detached.text, "The device, Zelv QMI Modem, has been detached.\nClosing service handles...\n\n");
    EXPECT_EQ(detached.names, Names{ETHERNET});
    // The predicate skips any list that still names the modem, waiting for one with the Ethernet
    // adapter alone.
    EXPECT_TRUE(Events().WaitFor(
        [](const RecordedEvent& e) { return e.IsDevice(DT_AVAILABLE) && e.names == Names{ETHERNET}; }));
}

TEST_F(EndToEnd, TerminateDisconnectsAndPublishesTheAdaptersAgain) {
    Connect();
    ASSERT_TRUE(CmdApi_TerminateDevice());
    // Terminate returns once the connection is closed: its event is already queued.
    RecordedEvent disconnected;
    ASSERT_TRUE(Events().WaitForDevice(DT_DISCONNECT, &disconnected));
    EXPECT_EQ(disconnected.text, "Successful disconnection from Zelv QMI Modem.\n\n");
    RecordedEvent available;
    ASSERT_TRUE(Events().WaitForDevice(DT_AVAILABLE, &available));
    // The modem is still plugged in, so the list after the disconnection names both adapters
    // again.
    EXPECT_EQ(available.names, (Names{MODEM, ETHERNET}));
}

}  // namespace
