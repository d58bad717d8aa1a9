// SPDX-License-Identifier: MIT
// The message manager: sending requests by their text form, receiving and
// publishing messages, start and stop, and the whole path through the
// simulated modem.
#include "core/messagemanager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "core/parsingandlogic/wdsstartnetworkinterfacemsg.h"
#include "tests/device/devicefixture.h"

using platform::sim::World;

namespace {

const std::string START = "QMI_WDS_START_NETWORK_INTERFACE_REQ\n{\n}";
const std::string STOP = "QMI_WDS_STOP_NETWORK_INTERFACE_REQ\n{\n  PktDataHandle 4097\n}";
const std::string ABORT = "QMI_WDS_ABORT_REQ\n{\n  TxId 1\n}";

struct MsgEntry {
    MessageKey key;
    uint16_t transactionId;
    bool operator==(const MsgEntry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MsgEntry& e) {
    return os << std::hex << "{key 0x" << e.key << ", id 0x" << e.transactionId << std::dec << "}";
}

std::vector<MsgEntry> MsgEntries(const NoticeCapture& capture) {
    std::vector<MsgEntry> out;
    for (const auto& n : capture.Notices()) {
        if (n->GetKind() != NOTICE_MSG) continue;
        const Message& m = *static_cast<const MsgNotice&>(*n).GetMessage();
        out.push_back(
            {MakeMessageKey(m.GetServiceType(), m.GetControlFlags(), m.GetMessageId()), m.GetTransactionId()});
    }
    return out;
}

constexpr MessageKey START_REQ = 0x01000020;
constexpr MessageKey START_RSP = 0x01020020;
constexpr MessageKey STOP_REQ = 0x01000021;
constexpr MessageKey STOP_RSP = 0x01020021;
constexpr MessageKey ABORT_REQ = 0x01000002;
constexpr MessageKey ABORT_RSP = 0x01020002;

std::string Hex(uint8_t b) {
    const char* digits = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

}  // namespace

class MessageManagerTest : public DeviceTest {
protected:
    MessageManager& Manager() { return MessageManager::Instance(); }
    void StartAndConnect() {
        ASSERT_TRUE(Manager().Start());
        ASSERT_TRUE(WaitDeviceNotices(m_capture, DT_AVAILABLE));
        ConnectModem();
        m_capture.Clear();
    }
    size_t WdsOpens() { return platform::fault::Calls(FaultPoint(platform::FAULT_DEVICEFILE_OPEN, QMI_SERVICE_WDS)); }
    // The statuses without the factory's reports of SDUs that the modem sends
    // on its own and that no message class reads: they come when they come.
    std::vector<StatusEntry> Statuses() {
        auto all = m_capture.Statuses();
        std::erase_if(all, [](const StatusEntry& e) {
            return e.text.starts_with("Warning: unable to create message from MsgBuf:");
        });
        return all;
    }
    bool WaitMsg(MsgEntry entry) {
        return Eventually([&] {
            auto all = MsgEntries(m_capture);
            return std::find(all.begin(), all.end(), entry) != all.end();
        });
    }
};

TEST_F(MessageManagerTest, SendWithoutConnectionFailsAfterTheBuild) {
    StartAndConnect();
    uint16_t first = 0;
    ASSERT_TRUE(Manager().SendMessage(START, first));
    ASSERT_TRUE(WaitMsg({START_RSP, first}));
    Manager().TerminateDevice();
    m_capture.Clear();

    uint16_t id = 77;
    EXPECT_FALSE(Manager().SendMessage(START, id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Statuses(),
              (std::vector<StatusEntry>{
                  {"Error: Unable to send message:  \nNo device connection has been established.\n\n", 0}}));
    EXPECT_TRUE(MsgEntries(m_capture).empty());

    // The refused request still took a transaction id.
    ConnectModem();
    uint16_t third = 0;
    ASSERT_TRUE(Manager().SendMessage(START, third));
    EXPECT_EQ(third, static_cast<uint16_t>(first + 2));
}

TEST_F(MessageManagerTest, TextThatMakesNoMessageSendsNothing) {
    StartAndConnect();
    uint16_t id = 5;
    EXPECT_FALSE(Manager().SendMessage("QMI_NO_SUCH_REQ\n{\n}", id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(m_capture.StatusTexts(),
              (std::vector<std::string>{"Warning: unable to create message from string:\n\nQMI_NO_SUCH_REQ\n{\n}\n\n"
                                        "The message type, QMI_NO_SUCH_REQ, cannot be matched to a known message.\n"
                                        "Message string disregarded.\n\n"}));
    EXPECT_EQ(Modem().TotalRequests(), 0u);
}

TEST_F(MessageManagerTest, FirstSendOpensTheServiceOnce) {
    StartAndConnect();
    platform::fault::Clear(FaultPoint(platform::FAULT_DEVICEFILE_OPEN, QMI_SERVICE_WDS));
    EXPECT_FALSE(Manager().GetService(QMI_SERVICE_WDS).IsOpen());
    uint16_t a = 0, b = 0;
    ASSERT_TRUE(Manager().SendMessage(START, a));
    ASSERT_TRUE(Manager().SendMessage(ABORT, b));
    EXPECT_EQ(b, static_cast<uint16_t>(a + 1));
    EXPECT_EQ(WdsOpens(), 1u);
    EXPECT_TRUE(Manager().GetService(QMI_SERVICE_WDS).IsOpen());
    EXPECT_EQ(Modem().TotalRequests(), 2u);
}

TEST_F(MessageManagerTest, ServiceThatCannotOpenFailsTheSend) {
    StartAndConnect();
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_OPEN, QMI_SERVICE_WDS));
    uint16_t id = 9;
    EXPECT_FALSE(Manager().SendMessage(START, id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Statuses(),
              (std::vector<StatusEntry>{
                  {"Error: Unable to open service:\n  Device Name: Zelv QMI Modem\n  Service Type: WDS\n\n", 0}}));
    EXPECT_TRUE(MsgEntries(m_capture).empty());
    EXPECT_TRUE(DeviceMonitor::Instance().IsConnected());
    EXPECT_TRUE(Manager().SendMessage(START, id));
}

TEST_F(MessageManagerTest, WriteFailureClosesOnlyThatServiceAndTheNextSendReopensIt) {
    StartAndConnect();
    platform::fault::Clear(FaultPoint(platform::FAULT_DEVICEFILE_OPEN, QMI_SERVICE_WDS));
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_WRITE, QMI_SERVICE_WDS));
    uint16_t id = 9;
    EXPECT_FALSE(Manager().SendMessage(START, id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(Manager().GetService(QMI_SERVICE_WDS).IsOpen());
    EXPECT_TRUE(Manager().GetService(QMI_SERVICE_DMS).IsOpen());
    EXPECT_TRUE(DeviceMonitor::Instance().IsConnected());

    uint16_t next = 0;
    ASSERT_TRUE(Manager().SendMessage(START, next));
    EXPECT_EQ(WdsOpens(), 2u);
    const uint16_t failed = static_cast<uint16_t>(next - 1);
    EXPECT_EQ(Statuses(),
              (std::vector<StatusEntry>{{"Error: Message buffer was not sent successfully:\n  Service Type: WDS\n"
                                         "Buffer (7 bytes): \n0000: 00 " +
                                             Hex(failed & 0xFF) + " " + Hex(failed >> 8) + " 20 00 00 00 \n\n",
                                         0}}));
    EXPECT_EQ(Modem().RequestCount(QMI_SERVICE_WDS, 0x20), 1u);
}

// The DMS file also carries the connection's detach watch: its failed write
// closes the service as any other, and the connection goes on, watched.
TEST_F(MessageManagerTest, WriteFailureOnDmsKeepsTheConnectionAndItsDetachWatch) {
    const std::string PIN_STATUS = "QMI_DMS_UIM_GET_PIN_STATUS_REQ\n{}\n";
    constexpr MessageKey PIN_STATUS_RSP = 0x0202002B;
    StartAndConnect();
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_WRITE, QMI_SERVICE_DMS));
    uint16_t id = 9;
    EXPECT_FALSE(Manager().SendMessage(PIN_STATUS, id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(Manager().GetService(QMI_SERVICE_DMS).IsOpen());
    EXPECT_TRUE(DeviceMonitor::Instance().IsConnected());

    // The next request reopens the service and is answered.
    ASSERT_TRUE(Manager().SendMessage(PIN_STATUS, id));
    EXPECT_TRUE(WaitMsg({PIN_STATUS_RSP, id}));
    EXPECT_TRUE(DeviceMonitor::Instance().IsConnected());
    EXPECT_TRUE(DeviceMonitorTestAccess::DetachThreadWaiting());
    for (const auto& e : DeviceEntries(m_capture)) ADD_FAILURE() << e;

    // The removal is still seen.
    World::Instance().Unplug(m_modemId);
    EXPECT_EQ(WaitEndedThenListed(m_capture, DT_DETACH).front().type, DT_DETACH);
    for (uint8_t t = 0; t < QMI_SERVICE_COUNT; ++t) EXPECT_FALSE(Manager().GetService(t).IsOpen()) << int(t);
}

TEST_F(MessageManagerTest, RequestsAndTheirResponsesArePublished) {
    StartAndConnect();
    uint16_t start = 0, stop = 0, abort = 0;
    ASSERT_TRUE(Manager().SendMessage(START, start));
    ASSERT_TRUE(WaitMsg({START_RSP, start}));
    ASSERT_TRUE(Manager().SendMessage(STOP, stop));
    ASSERT_TRUE(WaitMsg({STOP_RSP, stop}));
    ASSERT_TRUE(Manager().SendMessage(ABORT, abort));
    ASSERT_TRUE(WaitMsg({ABORT_RSP, abort}));
    // A response may be published before its request: the modem answers
    // while the request is written, and the request is published after.
    auto entries = MsgEntries(m_capture);
    // The call's indications (connected, then disconnected) come on their own.
    const auto indications = std::erase_if(entries, [](const MsgEntry& e) { return (e.key >> 16 & 0xFF) == 4; });
    EXPECT_EQ(indications, 2u);
    // Each request with its response (a request's key is below its response's).
    std::ranges::sort(entries, {}, [](const MsgEntry& e) { return std::pair(e.transactionId, e.key); });
    EXPECT_EQ(entries, (std::vector<MsgEntry>{
                           {START_REQ, start},
                           {START_RSP, start},
                           {STOP_REQ, stop},
                           {STOP_RSP, stop},
                           {ABORT_REQ, abort},
                           {ABORT_RSP, abort},
                       }));
    // The response carries what the modem sent.
    for (const auto& n : m_capture.Notices()) {
        if (n->GetKind() != NOTICE_MSG) continue;
        const Message& m = *static_cast<const MsgNotice&>(*n).GetMessage();
        if (m.GetMessageId() == 0x20 && m.GetControlFlags() == QMI_MSG_RESPONSE) {
            const auto& rsp = static_cast<const WDSStartNetworkInterfaceRsp&>(m);
            EXPECT_EQ(rsp.PacketDataHandleTlv.PktDataHandle, 0x1001u);
            EXPECT_EQ(rsp.ResultCodeTlv.ResultCode, 0);
        }
    }
}

TEST_F(MessageManagerTest, UnmatchedSduGivesOnlyTheFactoryWarning) {
    StartAndConnect();
    uint16_t id = 0;
    ASSERT_TRUE(Manager().SendMessage(ABORT, id));  // opens the WDS service
    ASSERT_TRUE(WaitMsg({ABORT_RSP, id}));
    m_capture.Clear();
    Modem().SendRaw(QMI_SERVICE_WDS, {0x02, 0x01, 0x00, 0x77, 0x00, 0x00, 0x00});
    // The received-message thread takes SDUs in order: once a later answer is
    // through, everything the stray SDU gives has been published. (The
    // request's own notice may come after its answer.)
    ASSERT_TRUE(Manager().SendMessage(ABORT, id));
    ASSERT_TRUE(WaitMsg({ABORT_RSP, id}));
    ASSERT_TRUE(WaitMsg({ABORT_REQ, id}));
    EXPECT_EQ(m_capture.StatusTexts(), (std::vector<std::string>{
                                           "Warning: unable to create message from MsgBuf:\n"
                                           "Buffer (7 bytes): \n0000: 02 01 00 77 00 00 00 \n\n"
                                           "Message buffer cannot be matched to a known message.\n"
                                           "  Service Type: WDS\n  Control Type: 2\n  Transaction Id: 1\n"
                                           "  Message Type: 77\nMessage buffer disregarded.\n\n",
                                       }));
    EXPECT_THAT(MsgEntries(m_capture),
                ::testing::UnorderedElementsAre(MsgEntry{ABORT_REQ, id}, MsgEntry{ABORT_RSP, id}));
}

TEST_F(MessageManagerTest, StopThenStartRunsBothThreadsAgain) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        StartAndConnect();
        EXPECT_TRUE(Manager().IsRunning());
        EXPECT_TRUE(DeviceMonitor::Instance().IsRunning());
        uint16_t id = 0;
        ASSERT_TRUE(Manager().SendMessage(ABORT, id));
        ASSERT_TRUE(WaitMsg({ABORT_RSP, id}));
        EXPECT_TRUE(Manager().Stop());
        EXPECT_FALSE(Manager().IsRunning());
        EXPECT_FALSE(DeviceMonitor::Instance().IsRunning());
        EXPECT_FALSE(DeviceMonitor::Instance().IsConnected());
        // The monitor keeps its list: start the next round from an empty one.
        World::Instance().Unplug(m_modemId);
        World::Instance().Unplug(m_ethernetId);
        DeviceMonitor::Instance().UpdateAttachedDevices();
        World::Instance().Plug(m_modemId);
        World::Instance().Plug(m_ethernetId);
    }
}

// Removal with the driver keeping its pending reads: only the closing of the
// services ends them, so their state at the notice is the manager's doing.
class RemovalTest : public MessageManagerTest {
protected:
    void ConfigureModem(platform::sim::AdapterConfig& config) override { config.abortPendingOnRemoval = false; }
};

namespace {

// Looks at the services while the detach notice is delivered.
class DetachWatcher : public NoticeSubscriber {
public:
    DetachWatcher() { Subscribe(MessageManager::Instance()); }
    ~DetachWatcher() override { Unsubscribe(MessageManager::Instance()); }
    void Update(Publisher<TRCPointer<Notice>>&, const TRCPointer<Notice>& notice) override {
        if (!IsDevice(*notice, DT_DETACH)) return;
        for (uint8_t t = 0; t < QMI_SERVICE_COUNT; ++t) {
            openAtNotice[t] = MessageManager::Instance().GetService(t).IsOpen();
        }
        ++seen;
    }
    std::atomic<int> seen{0};
    std::array<std::atomic<bool>, QMI_SERVICE_COUNT> openAtNotice{};
};

}  // namespace

TEST_F(RemovalTest, UnplugPublishesDetachThenClosesTheServicesThenListsTheRest) {
    DetachWatcher watcher;
    StartAndConnect();
    uint16_t id = 0;
    ASSERT_TRUE(Manager().SendMessage(START, id));
    ASSERT_TRUE(WaitMsg({START_RSP, id}));
    ASSERT_TRUE(WaitMsg({0x01040022, 0}));  // the call's indication
    // Both read threads wait for their next SDU.
    for (uint8_t t : {QMI_SERVICE_DMS, QMI_SERVICE_WDS}) {
        ASSERT_TRUE(Eventually([&] { return ServiceTestAccess::ReadThreadWaiting(Manager().GetService(t)); }));
    }
    m_capture.Clear();

    World::Instance().Unplug(m_modemId);
    EXPECT_EQ(
        WaitEndedThenListed(m_capture, DT_DETACH),
        (std::vector<DeviceEntry>{
            {"The device, Zelv QMI Modem, has been detached.\nClosing service handles...\n\n", DT_DETACH, {ETHERNET}},
            {"Attached Network Adapters.", DT_AVAILABLE, {ETHERNET}},
        }));
    EXPECT_EQ(watcher.seen, 1);
    EXPECT_TRUE(watcher.openAtNotice[QMI_SERVICE_DMS]);
    EXPECT_TRUE(watcher.openAtNotice[QMI_SERVICE_WDS]);
    for (uint8_t t = 0; t < QMI_SERVICE_COUNT; ++t) EXPECT_FALSE(Manager().GetService(t).IsOpen()) << int(t);
    EXPECT_FALSE(DeviceMonitor::Instance().IsConnected());
    // Closing the services ended their reads quietly (an SDU of the modem's
    // that no message class reads may still be reported).
    for (const auto& text : m_capture.StatusTexts()) {
        EXPECT_TRUE(text.starts_with("Warning: unable to create message from MsgBuf:")) << text;
    }

    uint16_t none = 1;
    EXPECT_FALSE(Manager().SendMessage(START, none));
    EXPECT_EQ(none, 0);
    Manager().Stop();
}

// A restart hears of the adapters present, although the list did not change.
TEST_F(MessageManagerTest, RestartPublishesTheAdaptersAgain) {
    ASSERT_TRUE(Manager().Start());
    ASSERT_TRUE(WaitDeviceNotices(m_capture, DT_AVAILABLE));
    ASSERT_TRUE(Manager().Stop());
    m_capture.Clear();
    ASSERT_TRUE(Manager().Start());
    ASSERT_TRUE(WaitDeviceNotices(m_capture, DT_AVAILABLE));
    EXPECT_EQ(DeviceEntries(m_capture).front(),
              (DeviceEntry{"Attached Network Adapters.", DT_AVAILABLE, {MODEM, ETHERNET}}));
}
