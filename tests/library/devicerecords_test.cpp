// SPDX-License-Identifier: MIT
// The device records as a caller sees them when things happen at once: a
// connection asked for right after registering, a modem removed while it is
// being connected, and a device monitor that cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/devicefile/devicefile.h"
#include "platform/registry/registry.h"
#include "tests/library/libraryfixture.h"

namespace {

using platform::sim::World;
using Names = std::vector<std::string>;

const std::string AVAILABLE = "Attached Network Adapters.";
const std::string CONNECTED = "Connection established with Zelv QMI Modem.\n\n";
const std::string DETACHED = "The device, Zelv QMI Modem, has been detached.\nClosing service handles...\n\n";

bool IsEnding(const RecordedEvent& e) {
    return e.Category() == CATEGORY_DEVICE &&
           (e.Code() == DT_CONNECT_FAIL || e.Code() == DT_DISCONNECT || e.Code() == DT_DETACH);
}

class DeviceRecords : public LibraryTest {
protected:
    bool RegisterAtStart() const override { return false; }

    // The USB adapter that is not a modem (added second by the fixture).
    platform::sim::AdapterId EthernetId() const { return World::Instance().Adapters().at(1); }
    // Ends the connection and unregisters, so that no record of one round
    // (the disconnection, the list after it) is left for the next.
    void EndAndUnregister() {
        ASSERT_TRUE(CmdApi_TerminateDevice());
        ASSERT_TRUE(Events().WaitForDevice(DT_DISCONNECT));
        ASSERT_TRUE(Events().WaitForDevice(DT_AVAILABLE));
        ASSERT_TRUE(CmdApi_Unregister());
    }
    std::string DmsFaultPoint(const char* point) const {
        return platform::DeviceFaultPoint(point, World::Instance().ServiceFileName(m_modemId, 2));
    }
};

// Nothing listed yet when the connection is asked for, at once after
// registering: its record lists the adapters present all the same, also when
// they changed since the last registration. (The monitor here ends before it
// lists anything, its notification failing, so only the connection can list
// them.)
TEST_F(DeviceRecords, ConnectAtOnceAfterRegisterListsTheAdaptersPresent) {
    for (const bool withEthernet : {true, false}) {
        SCOPED_TRACE(withEthernet);
        if (withEthernet) {
            World::Instance().Plug(EthernetId());
        } else {
            World::Instance().Unplug(EthernetId());
        }
        const Names present = withEthernet ? Names{MODEM, ETHERNET} : Names{MODEM};
        Events().Clear();
        platform::fault::FailOnce(platform::registry::FAULT_NOTIFY);
        ASSERT_TRUE(CmdApi_Register(&EventRecorder::Callback));
        ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
        RecordedEvent connected;
        ASSERT_TRUE(Events().WaitForDevice(DT_CONNECT, &connected));
        EXPECT_EQ(connected.text, CONNECTED);
        EXPECT_EQ(connected.names, present);
        EndAndUnregister();
        // Every list the caller heard was the adapters present, but the
        // monitor's own answer that it lists none (which may come first).
        const auto events = Events().Events();
        for (size_t i = 0; i < events.size(); ++i) {
            const RecordedEvent& e = events[i];
            if (e.IsDevice(DT_AVAILABLE) && !(i == 0 && e.names.empty())) {
                EXPECT_EQ(e.names, present) << e;
            }
        }
        platform::fault::ClearAll();
    }
}

// A device monitor that cannot start answers the registration with an empty
// list and says why in the debugger output; a connection asked for then still
// lists the adapters present.
TEST_F(DeviceRecords, AMonitorThatCannotStartAnswersWithAnEmptyList) {
    struct Case {
        std::string point;
        std::string reason;
    };
    const Case cases[] = {
        {platform::registry::QualifiedFaultPoint(platform::registry::FAULT_OPEN, platform::sim::SERIAL_PORT_MAP_KEY),
         "Unable to open registry key."},
        {platform::registry::FAULT_NOTIFY, "Unable to establish registry key notification."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Events().Clear();
        m_capture.Clear();
        platform::fault::FailOnce(c.point);
        ASSERT_TRUE(CmdApi_Register(&EventRecorder::Callback));
        RecordedEvent available;
        ASSERT_TRUE(Events().WaitForDevice(DT_AVAILABLE, &available));
        EXPECT_EQ(available.text, AVAILABLE);
        EXPECT_EQ(available.names, Names{});
        const std::string reason = "DeviceMonitor: not running: " + c.reason + "\n";
        EXPECT_TRUE(WaitUntil([&] {
            const auto lines = m_capture.Lines();
            return std::find(lines.begin(), lines.end(), reason) != lines.end();
        }));

        ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
        RecordedEvent connected;
        ASSERT_TRUE(Events().WaitForDevice(DT_CONNECT, &connected));
        EXPECT_EQ(connected.names, (Names{MODEM, ETHERNET}));
        EndAndUnregister();
        platform::fault::ClearAll();
    }
}

// What follows CmdApi_TerminateDevice: with a connection, DT_DISCONNECT and
// then the adapters present; without one (none yet, or a second call), nothing:
// the next record is the answer to the next request.
TEST_F(DeviceRecords, TerminateIsAnsweredOnlyWhenAConnectionEnds) {
    Register();
    const auto next = [this](uint32_t code) {
        RecordedEvent e;
        EXPECT_TRUE(Events().WaitFor([](const RecordedEvent&) { return true; }, &e));
        EXPECT_TRUE(e.IsDevice(code)) << e;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // No connection: the first round has had none, the second ended its own.
        ASSERT_TRUE(CmdApi_TerminateDevice());
        ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
        next(DT_CONNECT);
        ASSERT_TRUE(CmdApi_TerminateDevice());
        next(DT_DISCONNECT);
        next(DT_AVAILABLE);
    }
}

// The driver's "device not connected" on the detach watch, at once or as the
// watch's result, reports the modem's removal.
TEST_F(DeviceRecords, DeviceNotConnectedOnTheDetachWatchIsADetach) {
    Register();
    platform::fault::FailOnce(DmsFaultPoint(platform::FAULT_DEVICEFILE_CONTROL), 1,
                              platform::ERROR_DEVICE_NOT_CONNECTED);
    ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
    RecordedEvent ended;
    ASSERT_TRUE(Events().WaitFor(IsEnding, &ended));
    EXPECT_TRUE(ended.IsDevice(DT_DETACH)) << ended;
    EXPECT_EQ(ended.text, DETACHED);
    EXPECT_EQ(ended.names, (Names{ETHERNET}));
    // The modem is still there: listed again.
    RecordedEvent listed;
    ASSERT_TRUE(Events().WaitForDevice(DT_AVAILABLE, &listed));
    EXPECT_EQ(listed.names, (Names{MODEM, ETHERNET}));
}

// The modem unplugged as soon as its connection is reported, many times: each
// connection ends in a detach, never in a failure.
TEST_F(DeviceRecords, UnplugRightAfterConnectingIsADetach) {
    Register();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
        ASSERT_TRUE(Events().WaitForDevice(DT_CONNECT));
        World::Instance().Unplug(m_modemId);
        RecordedEvent ended;
        ASSERT_TRUE(Events().WaitFor(IsEnding, &ended));
        EXPECT_TRUE(ended.IsDevice(DT_DETACH)) << ended;
        EXPECT_EQ(ended.names, (Names{ETHERNET}));
        World::Instance().Plug(m_modemId);
        ASSERT_TRUE(Events().WaitFor([](const RecordedEvent& e) {
            return e.IsDevice(DT_AVAILABLE) && e.names == Names{MODEM, ETHERNET};
        }));
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
