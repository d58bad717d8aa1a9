// SPDX-License-Identifier: MIT
// The device monitor: the adapter list, the device connection and every way it
// ends or fails.
#include "core/devicemonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/debug/debugoutput.h"
#include "platform/devenum/devenum.h"
#include "platform/fault/faultinjection.h"
#include "platform/registry/registry.h"
#include "platform/sync/sync.h"
#include "tests/device/devicefixture.h"

using platform::sim::AdapterConfig;
using platform::sim::AdapterKind;
using platform::sim::World;

namespace {

const std::vector<std::string> BOTH = {MODEM, ETHERNET};
const std::string DISCONNECTING = "Disconnecting from device, Zelv QMI Modem.\n\n";
const std::string AVAILABLE = "Attached Network Adapters.";
const std::string DETACHED = "The device, Zelv QMI Modem, has been detached.\nClosing service handles...\n\n";

}  // namespace

class DeviceMonitorTest : public DeviceTest {
protected:
    MessageManager& Manager() { return MessageManager::Instance(); }
    DeviceMonitor& Monitor() { return DeviceMonitor::Instance(); }

    bool WaitDevice(int type, size_t count = 1) { return WaitDeviceNotices(m_capture, type, count); }
    // Starts the monitor and waits for the first list.
    void StartAndSeeBoth() {
        ASSERT_TRUE(Manager().Start());
        ASSERT_TRUE(WaitDevice(DT_AVAILABLE));
        ASSERT_EQ(DeviceEntries(m_capture), (std::vector<DeviceEntry>{{AVAILABLE, DT_AVAILABLE, BOTH}}));
        m_capture.Clear();
    }
    // Completes the connection's device-event request with the mask, trying
    // until the detach thread has it pending.
    bool SignalUntilEnded(uint32_t mask) {
        return Eventually([&] {
            World::Instance().SignalDeviceEvent(m_modemId, mask);
            return !Monitor().IsConnected();
        });
    }
    // The notices after a connection ended on its own: the ending one, then the
    // list enumerated again.
    void ExpectEnded(const std::string& text, int type, const std::vector<std::string>& names) {
        ASSERT_TRUE(WaitDevice(DT_AVAILABLE));
        auto entries = DeviceEntries(m_capture);
        std::erase_if(entries, [](const DeviceEntry& e) { return e.type == DT_CONNECT; });
        EXPECT_EQ(entries, (std::vector<DeviceEntry>{
                               {text, type, names},
                               {AVAILABLE, DT_AVAILABLE, BOTH},
                           }));
        EXPECT_FALSE(Monitor().IsConnected());
        EXPECT_EQ(Monitor().GetDeviceName(), "");
        for (uint8_t t = 0; t < QMI_SERVICE_COUNT; ++t) EXPECT_FALSE(Manager().GetService(t).IsOpen()) << int(t);
    }
};

TEST_F(DeviceMonitorTest, PublishesTheUsbAdaptersWhenTheyChange) {
    World::Instance().Reset();
    AdapterConfig virtualAdapter;
    virtualAdapter.kind = AdapterKind::Adapter;
    virtualAdapter.description = "Zelv Virtual Ethernet Adapter";
    virtualAdapter.hardwareId = "ROOT\\ZELVNET";
    World::Instance().Add(virtualAdapter);
    ASSERT_TRUE(Manager().Start());
    // Once the monitor has enumerated: nothing to publish with no USB adapter.
    // It holds the enumeration lock until it has published, so an enumeration
    // of our own (which finds the same list) returns only after the monitor's.
    ASSERT_TRUE(Eventually([] { return platform::fault::Calls(platform::devenum::FAULT_GET_DEVICES) > 0; }));
    DeviceMonitor::Instance().UpdateAttachedDevices();
    EXPECT_TRUE(DeviceEntries(m_capture).empty());

    AdapterConfig described;  // no friendly name: listed by its description
    described.kind = AdapterKind::UsbAdapter;
    described.description = "Zelv USB 2.0 Ethernet Adapter";
    described.hardwareId = "USB\\VID_F5E1&PID_0100&REV_0200";
    const auto id = World::Instance().Add(described);
    ASSERT_TRUE(WaitDevice(DT_AVAILABLE));
    World::Instance().Unplug(id);
    ASSERT_TRUE(WaitDevice(DT_AVAILABLE, 2));
    EXPECT_EQ(DeviceEntries(m_capture), (std::vector<DeviceEntry>{
                                            {AVAILABLE, DT_AVAILABLE, {"Zelv USB 2.0 Ethernet Adapter"}},
                                            {AVAILABLE, DT_AVAILABLE, {}},
                                        }));
    EXPECT_TRUE(Monitor().IsRunning());
}

TEST_F(DeviceMonitorTest, StartFailures) {
    struct Case {
        unsigned nth;  // which thread creation fails
        std::string text;
        std::vector<DeviceEntry> devices;
    };
    const Case cases[] = {
        {1, "Error: Unable to start received message process thread.\n\n", {}},
        // The start fails, and its caller says so: no list is published.
        {2, "Error: Unable to start device monitor thread.\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_capture.Clear();
        platform::fault::FailOnce(platform::FAULT_CREATE_THREAD, c.nth);
        EXPECT_FALSE(Manager().Start());
        EXPECT_FALSE(Manager().IsRunning());
        EXPECT_FALSE(Monitor().IsRunning());
        EXPECT_EQ(m_capture.Statuses(), (std::vector<StatusEntry>{{c.text, 0}}));
        EXPECT_EQ(DeviceEntries(m_capture), c.devices);
    }
    // Nothing was left running: a start now works.
    m_capture.Clear();
    StartAndSeeBoth();
}

// A monitor thread that fails before it has listed the adapters answers with
// an empty list, and says why in the debugger output.
TEST_F(DeviceMonitorTest, MonitorThreadFailuresEndIt) {
    struct Case {
        std::string point;
        std::string reason;
    };
    const Case cases[] = {
        {platform::registry::QualifiedFaultPoint(platform::registry::FAULT_OPEN, DeviceMonitor::SERIAL_PORT_MAP),
         "Unable to open registry key."},
        {platform::FAULT_CREATE_EVENT, "Unable to create event flag."},
        {platform::registry::FAULT_NOTIFY, "Unable to establish registry key notification."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        m_capture.Clear();
        platform::DebugCapture debug;
        platform::fault::FailOnce(c.point);
        ASSERT_TRUE(Manager().Start());
        const std::string text = "Error: MonitorThread:\n" + c.reason + "\n\n";
        ASSERT_TRUE(WaitDevice(DT_AVAILABLE));
        ASSERT_TRUE(Eventually([&] { return !Monitor().IsRunning(); }));
        EXPECT_EQ(m_capture.Statuses(), (std::vector<StatusEntry>{{text, 0}}));
        EXPECT_EQ(DeviceEntries(m_capture), (std::vector<DeviceEntry>{{AVAILABLE, DT_AVAILABLE, {}}}));
        EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"DeviceMonitor: not running: " + c.reason + "\n"}));
        EXPECT_TRUE(Manager().Stop());
    }
}

// Once the adapters were listed, a monitor that stops watching them publishes
// no empty list.
TEST_F(DeviceMonitorTest, MonitorThreadFailureAfterListingKeepsTheList) {
    StartAndSeeBoth();
    platform::fault::FailOnce(platform::registry::FAULT_NOTIFY);
    World::Instance().Unplug(m_ethernetId);  // wakes the monitor, which arms its notification again
    const std::string text = "Error: MonitorThread:\nUnable to establish registry key notification.\n\n";
    ASSERT_TRUE(m_capture.WaitFor([&](const Notice& n) { return IsStatus(n, text); }));
    ASSERT_TRUE(Eventually([&] { return !Monitor().IsRunning(); }));
    EXPECT_TRUE(DeviceEntries(m_capture).empty());
    // A connection still carries the adapters present.
    Manager().EstablishDevice(MODEM);
    EXPECT_EQ(DeviceEntries(m_capture),
              (std::vector<DeviceEntry>{{"Connection established with Zelv QMI Modem.\n\n", DT_CONNECT, BOTH}}));
}

// A connection made before the monitor has listed the adapters (at once after
// a start, or with a monitor that could not start) lists them itself: every
// device notice carries the adapters present.
TEST_F(DeviceMonitorTest, ConnectBeforeTheMonitorHasListedCarriesTheAdaptersPresent) {
    StartAndSeeBoth();
    ASSERT_TRUE(Manager().Stop());
    World::Instance().Unplug(m_ethernetId);
    platform::fault::FailOnce(platform::registry::FAULT_NOTIFY);  // the monitor ends before it lists
    ASSERT_TRUE(Manager().Start());
    ASSERT_TRUE(Eventually([&] { return !Monitor().IsRunning(); }));
    m_capture.Clear();
    Manager().EstablishDevice(MODEM);
    EXPECT_EQ(DeviceEntries(m_capture), (std::vector<DeviceEntry>{
                                            {AVAILABLE, DT_AVAILABLE, {MODEM}},
                                            {"Connection established with Zelv QMI Modem.\n\n", DT_CONNECT, {MODEM}},
                                        }));
}

TEST_F(DeviceMonitorTest, ConnectPublishesTheConnectionAndAnswersARepeatedRequest) {
    StartAndSeeBoth();
    EXPECT_TRUE(Manager().EstablishDevice(MODEM));
    EXPECT_TRUE(Monitor().IsConnected());
    EXPECT_EQ(Monitor().GetDeviceName(), MODEM);
    EXPECT_TRUE(Manager().GetService(QMI_SERVICE_DMS).IsOpen());
    // Asked again, the connected device answers again: every request gets its answer.
    EXPECT_TRUE(Monitor().Connect(MODEM, Manager().GetService(QMI_SERVICE_DMS)));
    EXPECT_EQ(DeviceEntries(m_capture),
              (std::vector<DeviceEntry>{{"Connection established with Zelv QMI Modem.\n\n", DT_CONNECT, BOTH},
                                        {"Connection established with Zelv QMI Modem.\n\n", DT_CONNECT, BOTH}}));
    EXPECT_TRUE(m_capture.Statuses().empty());
    // Still one connection, with one detach thread: one disconnection.
    m_capture.Clear();
    EXPECT_TRUE(Manager().TerminateDevice());
    EXPECT_EQ(DeviceEntries(m_capture), (std::vector<DeviceEntry>{
                                            {"Successful disconnection from Zelv QMI Modem.\n\n", DT_DISCONNECT, BOTH},
                                            {AVAILABLE, DT_AVAILABLE, BOTH},
                                        }));
}

TEST_F(DeviceMonitorTest, ConnectToAnotherNameIsRefusedAndTheConnectionStays) {
    StartAndSeeBoth();
    ConnectModem();
    m_capture.Clear();
    EXPECT_FALSE(Monitor().Connect(ETHERNET, Manager().GetService(QMI_SERVICE_DMS)));
    EXPECT_EQ(DeviceEntries(m_capture),
              (std::vector<DeviceEntry>{{"Unable to establish a connection with 'Zelv USB Ethernet'.\n"
                                         "A connection is currently established with, 'Zelv QMI Modem'.\n\n",
                                         DT_CONNECT_FAIL, BOTH}}));
    EXPECT_TRUE(Monitor().IsConnected());
    EXPECT_TRUE(Manager().GetService(QMI_SERVICE_DMS).IsOpen());
    uint16_t id = 0;
    EXPECT_TRUE(Manager().SendMessage("QMI_WDS_ABORT_REQ\n{\n  TxId 1\n}", id));
}

TEST_F(DeviceMonitorTest, ConnectFailures) {
    StartAndSeeBoth();
    EXPECT_TRUE(Manager().EstablishDevice(ETHERNET));
    platform::fault::FailOnce(platform::FAULT_CREATE_THREAD, 2);  // the first is the DMS read thread
    EXPECT_TRUE(Manager().EstablishDevice(MODEM));
    EXPECT_FALSE(Monitor().IsConnected());
    EXPECT_FALSE(Manager().GetService(QMI_SERVICE_DMS).IsOpen());
    EXPECT_EQ(DeviceEntries(m_capture),
              (std::vector<DeviceEntry>{
                  {"Unable to establish a connection to the device, 'Zelv USB Ethernet'.\n"
                   "Make sure the device name is correct and the device is attched properly.\n\n",
                   DT_CONNECT_FAIL, BOTH},
                  {"Unable to start the device detach notification thread.\n\n", DT_CONNECT_FAIL, BOTH},
              }));
    EXPECT_EQ(m_capture.StatusTexts(), (std::vector<std::string>{
                                           "Error: Unable to open service:\n  Device Name: Zelv USB Ethernet\n"
                                           "  Service Type: DMS\n\n",
                                       }));
    // A later connection works.
    ConnectModem();
}

TEST_F(DeviceMonitorTest, TerminateDisconnectsAndListsTheAdaptersAgain) {
    EXPECT_TRUE(Manager().TerminateDevice());  // no connection: nothing happens
    StartAndSeeBoth();
    ConnectModem();
    m_capture.Clear();
    EXPECT_TRUE(Manager().TerminateDevice());
    EXPECT_EQ(DeviceEntries(m_capture), (std::vector<DeviceEntry>{
                                            {"Successful disconnection from Zelv QMI Modem.\n\n", DT_DISCONNECT, BOTH},
                                            {AVAILABLE, DT_AVAILABLE, BOTH},
                                        }));
    EXPECT_FALSE(Monitor().IsConnected());
    EXPECT_FALSE(Manager().GetService(QMI_SERVICE_DMS).IsOpen());
    // And again.
    m_capture.Clear();
    ConnectModem();
    EXPECT_TRUE(Manager().TerminateDevice());
    EXPECT_EQ(DeviceEntries(m_capture).size(), 3u);
}

// A connection being torn down: its ending notice is held on the detach
// thread, before the services are closed.
class EndingConnectionTest : public DeviceMonitorTest {
protected:
    void SetUp() override {
        DeviceMonitorTest::SetUp();
        StartAndSeeBoth();
        ConnectModem();
        m_capture.Clear();
        m_terminating = std::thread([this] { Manager().TerminateDevice(); });
        ASSERT_TRUE(m_gate.WaitHeld());
    }
    void TearDown() override {
        m_gate.Release();
        if (m_terminating.joinable()) m_terminating.join();
        DeviceMonitorTest::TearDown();
    }

    NoticeGate m_gate{m_capture, [](const Notice& n) { return IsDevice(n, DT_DISCONNECT); }};
    std::thread m_terminating;
};

TEST_F(EndingConnectionTest, ARequestIsRefusedAndOpensNoService) {
    uint16_t id = 9;
    EXPECT_FALSE(Manager().SendMessage("QMI_WDS_ABORT_REQ\n{\n  TxId 1\n}", id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(Manager().GetService(QMI_SERVICE_WDS).IsOpen());
    EXPECT_EQ(m_capture.StatusTexts(), (std::vector<std::string>{"Error: Unable to send message:  \n"
                                                                 "No device connection has been established.\n\n"}));
    m_gate.Release();
    m_terminating.join();
    for (uint8_t t = 0; t < QMI_SERVICE_COUNT; ++t) EXPECT_FALSE(Manager().GetService(t).IsOpen()) << int(t);
    EXPECT_EQ(Modem().TotalRequests(), 0u);
}

TEST_F(EndingConnectionTest, EstablishIsAnsweredOnceTheConnectionHasEnded) {
    std::atomic<bool> returned{false};
    std::thread establishing([&] {
        Manager().EstablishDevice(MODEM);
        returned = true;
    });
    // Either it answered at once or it waits for the ending connection.
    EXPECT_TRUE(Eventually([&] { return returned || DeviceMonitorTestAccess::DetachThreadJoiners() >= 2; }));
    m_gate.Release();
    m_terminating.join();
    establishing.join();
    auto entries = DeviceEntries(m_capture);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().type, DT_DISCONNECT);
    EXPECT_EQ(entries.back(), (DeviceEntry{"Connection established with Zelv QMI Modem.\n\n", DT_CONNECT, BOTH}));
    EXPECT_TRUE(Monitor().IsConnected());
    EXPECT_TRUE(Manager().GetService(QMI_SERVICE_DMS).IsOpen());
}

// An adapter whose name cannot be read is listed with an empty name; that name
// reaches no modem, and no second connection starts beside the first.
class NamelessModemTest : public DeviceMonitorTest {
protected:
    void ConfigureModem(AdapterConfig& modem) override { modem.friendlyName.clear(); }
};

TEST_F(NamelessModemTest, TheEmptyNameConnectsNothing) {
    const std::string listed = "Zelv QMI Network Adapter";  // its description
    ASSERT_TRUE(Manager().Start());
    ASSERT_TRUE(WaitDevice(DT_AVAILABLE));
    m_capture.Clear();
    EXPECT_TRUE(Manager().EstablishDevice(""));
    EXPECT_FALSE(Monitor().IsConnected());
    EXPECT_EQ(DeviceEntries(m_capture),
              (std::vector<DeviceEntry>{{"Unable to establish a connection to the device, ''.\n"
                                         "Make sure the device name is correct and the device is attched properly.\n\n",
                                         DT_CONNECT_FAIL,
                                         {listed, ETHERNET}}}));
    m_capture.Clear();
    EXPECT_TRUE(Manager().EstablishDevice(listed));
    ASSERT_TRUE(Monitor().IsConnected());
    EXPECT_TRUE(Manager().EstablishDevice(""));
    EXPECT_EQ(DeviceEntries(m_capture).back(),
              (DeviceEntry{"Unable to establish a connection with ''.\nA connection is currently established with, '" +
                               listed + "'.\n\n",
                           DT_CONNECT_FAIL,
                           {listed, ETHERNET}}));
    m_capture.Clear();
    EXPECT_TRUE(Manager().TerminateDevice());
    EXPECT_EQ(DeviceEntries(m_capture),
              (std::vector<DeviceEntry>{
                  {"Successful disconnection from " + listed + ".\n\n", DT_DISCONNECT, {listed, ETHERNET}},
                  {AVAILABLE, DT_AVAILABLE, {listed, ETHERNET}},
              }));
}

TEST_F(DeviceMonitorTest, CancelFailureAtDisconnectIsPartOfTheNotice) {
    StartAndSeeBoth();
    ConnectModem();
    m_capture.Clear();
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_CANCEL, QMI_SERVICE_DMS));
    EXPECT_TRUE(Manager().TerminateDevice());
    ExpectEnded("Error cancelling IO on detach notification exit.\nLast error code: 31\n" + DISCONNECTING +
                    "Successful disconnection from Zelv QMI Modem.\n\n",
                DT_DISCONNECT, BOTH);
}

TEST_F(DeviceMonitorTest, DetachRequestFailures) {
    StartAndSeeBoth();
    struct Case {
        std::string point;  // armed once
        uint32_t mask;      // 0: not signalled
        std::string text;
    };
    const Case cases[] = {
        {FaultPoint(platform::FAULT_DEVICEFILE_CONTROL, QMI_SERVICE_DMS), 0,
         "Unexpected error in detach notification.\nLast error code: 31\n" + DISCONNECTING},
        {FaultPoint(platform::FAULT_DEVICEFILE_CONTROL_RESULT, QMI_SERVICE_DMS), 1,
         "Error: Unexpected error in get overlapped of detach notification.\nLast error code: 31\n" + DISCONNECTING},
        {"", 2, "Unknown device notification received: Mask:  0x2\n" + DISCONNECTING},
        {"", 0x30, "Unknown device notification received: Mask:  0x30\n" + DISCONNECTING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_capture.Clear();
        if (!c.point.empty()) platform::fault::FailOnce(c.point);
        Manager().EstablishDevice(MODEM);
        if (c.mask != 0) {
            ASSERT_TRUE(SignalUntilEnded(c.mask));
        }
        ASSERT_TRUE(WaitDevice(DT_CONNECT_FAIL));
        ExpectEnded(c.text, DT_CONNECT_FAIL, BOTH);
        EXPECT_EQ(DeviceEntries(m_capture).front(),
                  (DeviceEntry{"Connection established with Zelv QMI Modem.\n\n", DT_CONNECT, BOTH}));
        platform::fault::ClearAll();
    }
}

TEST_F(DeviceMonitorTest, DetachEventFailureDisconnectsWithoutEnumerating) {
    StartAndSeeBoth();
    // Every event creation fails, so the DMS read thread's too.
    platform::fault::FailFrom(platform::FAULT_CREATE_EVENT);
    Manager().EstablishDevice(MODEM);
    ASSERT_TRUE(WaitDevice(DT_DISCONNECT));
    // The connection counts as ended before its services close: wait for the closing.
    ASSERT_TRUE(
        Eventually([&] { return !Monitor().IsConnected() && !Manager().GetService(QMI_SERVICE_DMS).IsOpen(); }));
    platform::fault::ClearAll();
    EXPECT_EQ(DeviceEntries(m_capture),
              (std::vector<DeviceEntry>{
                  {"Connection established with Zelv QMI Modem.\n\n", DT_CONNECT, BOTH},
                  {"Unable to create overlapped event for detach notification.\n" + DISCONNECTING, DT_DISCONNECT, BOTH},
              }));
    EXPECT_FALSE(Manager().GetService(QMI_SERVICE_DMS).IsOpen());
    EXPECT_EQ(Monitor().GetAttachedDevices(), BOTH);
}

TEST_F(DeviceMonitorTest, RemovalPublishesDetachWithoutTheDevice) {
    StartAndSeeBoth();
    ConnectModem();
    m_capture.Clear();
    World::Instance().Unplug(m_modemId);
    EXPECT_EQ(
        WaitEndedThenListed(m_capture, DT_DETACH),
        (std::vector<DeviceEntry>{
            {"The device, Zelv QMI Modem, has been detached.\nClosing service handles...\n\n", DT_DETACH, {ETHERNET}},
            {AVAILABLE, DT_AVAILABLE, {ETHERNET}},
        }));
    EXPECT_FALSE(Monitor().IsConnected());
    // Plugged in again: listed again.
    m_capture.Clear();
    World::Instance().Plug(m_modemId);
    ASSERT_TRUE(WaitDevice(DT_AVAILABLE));
    EXPECT_EQ(DeviceEntries(m_capture), (std::vector<DeviceEntry>{{AVAILABLE, DT_AVAILABLE, BOTH}}));
}

// "Device not connected" on the detach watch is the device's removal.
TEST_F(DeviceMonitorTest, DeviceNotConnectedOnTheDetachWatchIsADetach) {
    StartAndSeeBoth();
    struct Case {
        std::string point;  // armed once with ERROR_DEVICE_NOT_CONNECTED
        uint32_t mask;      // 0: not signalled
    };
    const Case cases[] = {
        {FaultPoint(platform::FAULT_DEVICEFILE_CONTROL, QMI_SERVICE_DMS), 0},
        {FaultPoint(platform::FAULT_DEVICEFILE_CONTROL_RESULT, QMI_SERVICE_DMS), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        m_capture.Clear();
        platform::fault::FailOnce(c.point, 1, platform::ERROR_DEVICE_NOT_CONNECTED);
        Manager().EstablishDevice(MODEM);
        if (c.mask != 0) {
            ASSERT_TRUE(SignalUntilEnded(c.mask));
        }
        ASSERT_TRUE(WaitDevice(DT_DETACH));
        ExpectEnded(DETACHED, DT_DETACH, {ETHERNET});
        platform::fault::ClearAll();
    }
}

// The modem removed between the connection's opening of its DMS file and the
// start of the detach watch: the watch finds the device gone, which is a
// detach, whether or not the DMS read thread has ended on the removal already.
class UnplugBeforeTheWatchTest : public DeviceMonitorTest {
protected:
    void UnplugWhileConnecting(bool readThreadEnds) {
        StartAndSeeBoth();
        {
            NoticeGate gate(m_capture, [](const Notice& n) { return IsDevice(n, DT_CONNECT); });
            std::thread connecting([this] { Manager().EstablishDevice(MODEM); });
            // The detach thread waits for the connection mutex, which the
            // held DT_CONNECT keeps.
            ASSERT_TRUE(gate.WaitHeld());
            if (!readThreadEnds) {
                // Its read pending, the driver keeps it at the removal.
                Service& dms = Manager().GetService(QMI_SERVICE_DMS);
                EXPECT_TRUE(Eventually([&] { return ServiceTestAccess::ReadThreadWaiting(dms); }));
            }
            World::Instance().Unplug(m_modemId);
            if (readThreadEnds) {
                EXPECT_TRUE(Eventually([&] { return !Manager().GetService(QMI_SERVICE_DMS).IsOpen(); }));
            }
            gate.Release();
            connecting.join();
        }
        // The connection's one ending notice, then the list enumerated again
        // (the monitor may list the rest before).
        std::vector<DeviceEntry> ended;
        ASSERT_TRUE(Eventually([&] {
            auto entries = DeviceEntries(m_capture);
            ended.clear();
            std::copy_if(entries.begin(), entries.end(), std::back_inserter(ended),
                         [](const DeviceEntry& e) { return e.type != DT_CONNECT && e.type != DT_AVAILABLE; });
            return !ended.empty() && entries.back().type == DT_AVAILABLE;
        }));
        EXPECT_EQ(ended, (std::vector<DeviceEntry>{{DETACHED, DT_DETACH, {ETHERNET}}}));
        EXPECT_EQ(DeviceEntries(m_capture).back(), (DeviceEntry{AVAILABLE, DT_AVAILABLE, {ETHERNET}}));
        ASSERT_TRUE(Eventually([&] { return !Monitor().IsConnected() && Monitor().GetDeviceName().empty(); }));
        for (uint8_t t = 0; t < QMI_SERVICE_COUNT; ++t) EXPECT_FALSE(Manager().GetService(t).IsOpen()) << int(t);
    }
};

TEST_F(UnplugBeforeTheWatchTest, TheReadThreadHasEndedOnTheRemoval) { UnplugWhileConnecting(true); }

class UnplugKeepingReadsBeforeTheWatchTest : public UnplugBeforeTheWatchTest {
protected:
    void ConfigureModem(AdapterConfig& modem) override { modem.abortPendingOnRemoval = false; }
};

TEST_F(UnplugKeepingReadsBeforeTheWatchTest, TheReadIsStillPending) { UnplugWhileConnecting(false); }
