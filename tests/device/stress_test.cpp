// SPDX-License-Identifier: MIT
// Many connections in a row, each with requests sent from several threads and
// ended by unplugging the modem or by disconnecting: every connection ends with
// exactly one notice, every answered request's response is published, and
// stopping ends every thread.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "tests/device/devicefixture.h"

using platform::sim::World;

namespace {

// Senders pick request (s + i) % 3, so each sender walks all three from its own offset: sender 2
// sends indexes 2, 0, 1, 2.
const char* const REQUESTS[] = {
    "QMI_WDS_START_NETWORK_INTERFACE_REQ\n{\n}",
    "QMI_WDS_STOP_NETWORK_INTERFACE_REQ\n{\n  PktDataHandle 4097\n}",
    "QMI_WDS_ABORT_REQ\n{\n  TxId 1\n}",
};
// Even cycles end by disconnecting and odd ones by unplugging, so 200 cycles give 100 of each.
constexpr int CYCLES = 200;
constexpr int SENDERS = 3;
// Each cycle makes 3 × 4 = 12 sends, and a disconnect cycle expects all 12 to be accepted.
constexpr int SENDS_PER_SENDER = 4;

size_t Count(const std::vector<DeviceEntry>& entries, int type) {
    size_t n = 0;
    for (const auto& e : entries) n += e.type == type;
    return n;
}

// Transaction ids of the responses published so far.
std::set<uint16_t> ResponseIds(const NoticeCapture& capture) {
    std::set<uint16_t> ids;
    for (const auto& n : capture.Notices()) {
        if (n->GetKind() != NOTICE_MSG) continue;
        const Message& m = *static_cast<const MsgNotice&>(*n).GetMessage();
        // Requests and messages with other control flags are left out, so the set holds only ids
        // that were answered.
        if (m.GetControlFlags() == QMI_MSG_RESPONSE) ids.insert(m.GetTransactionId());
    }
    return ids;
}

}  // namespace

class StressTest : public DeviceTest {};

TEST_F(StressTest, ConnectSendAndEndManyTimes) {
    auto& manager = MessageManager::Instance();
    auto& monitor = DeviceMonitor::Instance();
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(WaitDeviceNotices(m_capture, DT_AVAILABLE));
    const std::vector<std::string> both = {MODEM, ETHERNET};

    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        SCOPED_TRACE(cycle);
        // Each cycle counts only its own notices, so the previous cycle's are dropped first.
        m_capture.Clear();
        ASSERT_TRUE(manager.EstablishDevice(MODEM));
        ASSERT_TRUE(monitor.IsConnected());
        // Sends and the unplug start only once DeviceMonitorTestAccess::DetachThreadWaiting holds,
        // so every cycle begins from the same monitor state.
        ASSERT_TRUE(Eventually(DeviceMonitorTestAccess::DetachThreadWaiting));

        const bool unplug = cycle % 2 == 1;
        std::mutex idsLock;
        std::set<uint16_t> sent;
        std::vector<std::thread> senders;
        for (int s = 0; s < SENDERS; ++s) {
            // s is copied because the loop variable changes while the thread runs; sent, idsLock
            // and manager are shared by reference.
            senders.emplace_back([&, s] {
                for (int i = 0; i < SENDS_PER_SENDER; ++i) {
                    uint16_t id = 0;
                    // Only ids of accepted sends are kept; on an unplug cycle some sends may fail.
                    if (manager.SendMessage(REQUESTS[(s + i) % 3], id)) {
                        std::lock_guard g(idsLock);
                        sent.insert(id);
                    }
                }
            });
        }
        if (unplug) {
            // Waits 0, 1 or 2 ms (cycle 1: 1, cycle 3: 0, cycle 5: 2) so the unplug lands at
            // different points among the sends.
            platform::Sleep(static_cast<uint32_t>(cycle % 3));
            World::Instance().Unplug(m_modemId);
        }
        // Joining first makes sent complete before it is read without the lock.
        for (auto& t : senders) t.join();

        if (unplug) {
            ASSERT_TRUE(WaitDeviceNotices(m_capture, DT_DETACH));
            ASSERT_TRUE(Eventually([&] { return !monitor.IsConnected(); }));
            // Plugging back lets the next cycle's EstablishDevice find the modem; the wait ends
            // when the latest device entry lists both adapters again.
            World::Instance().Plug(m_modemId);
            ASSERT_TRUE(Eventually([&] {
                auto entries = DeviceEntries(m_capture);
                return !entries.empty() && entries.back().type == DT_AVAILABLE && entries.back().names == both;
            }));
        } else {
            // Nothing sent on a working connection goes unanswered.
            EXPECT_EQ(sent.size(), static_cast<size_t>(SENDERS * SENDS_PER_SENDER));
            ASSERT_TRUE(Eventually([&] {
                auto got = ResponseIds(m_capture);
                // std::includes needs sorted ranges, which std::set gives; got may hold more ids
                // than sent.
                return std::includes(got.begin(), got.end(), sent.begin(), sent.end());
            }));
            ASSERT_TRUE(manager.TerminateDevice());
            EXPECT_FALSE(monitor.IsConnected());
        }

        const auto entries = DeviceEntries(m_capture);
        // One connect per cycle and exactly one ending notice: DT_DISCONNECT after
        // TerminateDevice, DT_DETACH after the unplug.
        EXPECT_EQ(Count(entries, DT_CONNECT), 1u);
        EXPECT_EQ(Count(entries, DT_CONNECT_FAIL), 0u);
        EXPECT_EQ(Count(entries, DT_DISCONNECT), unplug ? 0u : 1u);
        EXPECT_EQ(Count(entries, DT_DETACH), unplug ? 1u : 0u);
        for (const auto& s : m_capture.StatusTexts()) {
            EXPECT_EQ(s.find("Abnormal exit"), std::string::npos) << s;
        }
        // Stopping at the first failing cycle keeps one fault from being reported up to 200 times.
        if (::testing::Test::HasFailure()) break;
    }

    // After the last cycle, Stop must leave neither the manager nor the monitor running.
    EXPECT_TRUE(manager.Stop());
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_FALSE(monitor.IsRunning());
}
