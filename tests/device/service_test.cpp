// SPDX-License-Identifier: MIT
// Service files: opening, the read thread and its failures, sending, closing.
#include "core/service.h"

#include <gtest/gtest.h>

#include "core/qmitypes.h"
#include "platform/threads/thread.h"
#include "tests/device/devicefixture.h"

using platform::sim::World;

namespace {

const std::string WDS_LINE = "  Service Type: WDS\n";

// A WDS response with an unknown message id: one SDU the factory rejects.
const platform::sim::Sdu STRAY = {0x02, 0x01, 0x00, 0x77, 0x00, 0x00, 0x00};

}  // namespace

// Each test drives its own WDS service, built against the manager singleton, through Open, Send
// and Close, and checks the status notices collected by the fixture's capture and the requests
// seen by the simulated modem.
class ServiceTest : public DeviceTest {
protected:
    // Counts the open handles on the WDS service file name in the simulated device namespace, so
    // the tests can check that every success or failure path leaves exactly the expected number of
    // files open.
    size_t OpenFiles() { return platform::devicenamespace::OpenCount(ServiceFileName(QMI_SERVICE_WDS)); }
    // Waits for a status notice with exactly this text, since the read thread reports from its own
    // thread and not during the call that set it off.
    bool WaitStatus(const std::string& text) {
        return m_capture.WaitFor([&](const Notice& n) { return IsStatus(n, text); });
    }
    Service m_service{MessageManager::Instance(), QMI_SERVICE_WDS};
};

TEST_F(ServiceTest, ClosingAServiceNeverOpenedDoesNothing) {
    EXPECT_TRUE(m_service.Close());
    EXPECT_TRUE(m_capture.Notices().empty());
}

TEST_F(ServiceTest, OpenStartsReadingAndCloseEndsIt) {
    ASSERT_TRUE(m_service.Open(MODEM));
    EXPECT_TRUE(m_service.IsOpen());
    EXPECT_EQ(OpenFiles(), 1u);
    // A second Open on an open service returns true without opening the file again, so the count
    // stays at 1.
    EXPECT_TRUE(m_service.Open(MODEM));  // already open: nothing more
    EXPECT_EQ(OpenFiles(), 1u);
    EXPECT_TRUE(m_service.Close());
    EXPECT_FALSE(m_service.IsOpen());
    EXPECT_EQ(OpenFiles(), 0u);
    EXPECT_TRUE(m_capture.Notices().empty());
}

// The first Open fails at the file itself because the adapter name matches nothing; the second
// opens the file, then fails to create its read thread and still leaves no file open. Each failure
// gives its own level 0 status naming the device it tried.
TEST_F(ServiceTest, OpenFailures) {
    EXPECT_FALSE(m_service.Open("No Such Adapter"));
    platform::fault::FailOnce(platform::FAULT_CREATE_THREAD);
    EXPECT_FALSE(m_service.Open(MODEM));
    EXPECT_FALSE(m_service.IsOpen());
    EXPECT_EQ(OpenFiles(), 0u);
    EXPECT_EQ(m_capture.Statuses(),
              (std::vector<StatusEntry>{
                  {"Error: Unable to open service:\n  Device Name: No Such Adapter\n" + WDS_LINE + "\n", 0},
                  {"Error: Unable to start service thread:\n  Device Name: Zelv QMI Modem\n" + WDS_LINE + "\n", 0},
              }));
}

// Each way the read thread can end on its own: it reports, closes the file and
// leaves the service closed; the next open starts over.
TEST_F(ServiceTest, ReadThreadEndsOnErrorAndClosesTheFile) {
    // Each case pairs a fault point with the status it must produce; only the pending-read failure
    // reports at level 1.
    struct Case {
        const char* name;
        std::string point;
        StatusEntry status;
    };
    const Case cases[] = {
        {"event", platform::FAULT_CREATE_EVENT, {"Unable to create overlapped event for service file.\n\n", 0}},
        {"read",
         FaultPoint(platform::FAULT_DEVICEFILE_READ, QMI_SERVICE_WDS),
         {"Service file read failure.\nLast error code: 31\n\n", 0}},
        {"pending read",
         FaultPoint(platform::FAULT_DEVICEFILE_READ_RESULT, QMI_SERVICE_WDS),
         {"Error: Unexpected error in get overlapped of service read.\nLast error code: 31\n\n", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_capture.Clear();
        // FailOnce arms the fault for its next hit only, so the Open that follows works and the
        // read thread meets the fault later.
        platform::fault::FailOnce(c.point);
        ASSERT_TRUE(m_service.Open(MODEM));
        // SDUs until one of them meets a read that pends.
        ASSERT_TRUE(Eventually([&] {
            Modem().SendRaw(QMI_SERVICE_WDS, STRAY);
            return m_capture.WaitFor([&](const Notice& n) { return IsStatus(n, c.status.text); },
                                     std::chrono::milliseconds(5));
        }));
        // The read thread closes the service itself after reporting, so IsOpen turns false without
        // any Close call.
        ASSERT_TRUE(Eventually([&] { return !m_service.IsOpen(); }));
        EXPECT_EQ(OpenFiles(), 0u);
        // Only the expected entry's level is checked, because the stray SDUs also add factory
        // warnings to the capture.
        for (const auto& s : m_capture.Statuses()) {
            if (s.text == c.status.text) {
                EXPECT_EQ(s.level, c.status.level);
            }
        }
        // Close on the service the thread already closed still returns true; ClearAll then resets
        // the fault state before the next case.
        EXPECT_TRUE(m_service.Close());
        platform::fault::ClearAll();
    }
    // Opened again: a new read thread reads.
    MessageManager::Instance().Start();
    m_capture.Clear();
    ASSERT_TRUE(m_service.Open(MODEM));
    Modem().SendRaw(QMI_SERVICE_WDS, STRAY);
    EXPECT_TRUE(m_capture.WaitFor([](const Notice& n) {
        const std::string factory = "Warning: unable to create message from MsgBuf:";
        return n.GetKind() == NOTICE_STATUS && static_cast<const StatusNotice&>(n).GetText().starts_with(factory);
    }));
}

// SDUs longer than the read buffer: a read takes only their first 2048 bytes.
// Each is reported once, with its service and the size its header gives, and
// dropped; the thread reads on.
TEST_F(ServiceTest, SduLargerThanTheReadBufferIsReportedAndDroppedAndReadingGoesOn) {
    // Builds an SDU of size bytes filled with 0xA5, whose first 7 bytes are the stray WDS header
    // with headerLength written low byte first at bytes 5 and 6. For 3000 and 2993, the 7 header
    // bytes plus 2993 make 3000, the size then reported.
    const auto oversized = [](size_t size, uint16_t headerLength) {
        platform::sim::Sdu sdu(size, 0xA5);
        const uint8_t head[] = {
            0x02, 0x01, 0x00, 0x77, 0x00, static_cast<uint8_t>(headerLength), static_cast<uint8_t>(headerLength >> 8)};
        std::copy(std::begin(head), std::end(head), sdu.begin());
        return sdu;
    };
    const std::string warning = "Warning: Received SDU larger than the read buffer, dropped:\n" + WDS_LINE;
    MessageManager::Instance().Start();
    ASSERT_TRUE(m_service.Open(MODEM));
    Modem().SendRaw(QMI_SERVICE_WDS, oversized(3000, 2993));
    // 2049 bytes with a header length of 0: header plus body gives 7, which cannot be the size of
    // an SDU that filled the buffer, so the report says only more than 2048 bytes.
    Modem().SendRaw(QMI_SERVICE_WDS, oversized(2049, 0));     // its header says less
    // Exactly 2048 bytes fits the buffer, so it is not dropped and reaches the factory as an
    // unknown message, giving the third status.
    Modem().SendRaw(QMI_SERVICE_WDS, oversized(2048, 2041));  // fits
    Modem().SendRaw(QMI_SERVICE_WDS, STRAY);
    const std::string factory = "Warning: unable to create message from MsgBuf:";
    // The 7-byte stray is sent last, and SDUs are read in order, so once its factory warning
    // appears all four SDUs have been handled.
    ASSERT_TRUE(m_capture.WaitFor([&](const Notice& n) {
        return n.GetKind() == NOTICE_STATUS &&
               static_cast<const StatusNotice&>(n).GetText().find("Buffer (7 bytes)") != std::string::npos;
    })) << "the SDU after them was not read";
    EXPECT_TRUE(m_service.IsOpen());
    const std::vector<StatusEntry> statuses = m_capture.Statuses();
    // Exactly four statuses: the two drop warnings at level 1, then the factory warnings for the
    // 2048-byte SDU and the stray.
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[0], (StatusEntry{warning + "  SDU Size: 3000 bytes\n\n", 1}));
    EXPECT_EQ(statuses[1], (StatusEntry{warning + "  SDU Size: more than 2048 bytes\n\n", 1}));
    EXPECT_TRUE(statuses[2].text.starts_with(factory)) << statuses[2].text;
    EXPECT_TRUE(statuses[3].text.starts_with(factory)) << statuses[3].text;
}

// A failed close still marks the service closed and releases its file; Close returns false and
// reports at level 0.
TEST_F(ServiceTest, FileThatFailsToCloseIsMarkedClosed) {
    const std::string text = "Error: Service did not close successfully:\n" + WDS_LINE + "\n";
    ASSERT_TRUE(m_service.Open(MODEM));
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_CLOSE, QMI_SERVICE_WDS));
    EXPECT_FALSE(m_service.Close());
    EXPECT_FALSE(m_service.IsOpen());
    EXPECT_EQ(OpenFiles(), 0u);
    EXPECT_EQ(m_capture.Statuses(), (std::vector<StatusEntry>{{text, 0}}));

    // The same when the read thread closes the file after a read error.
    m_capture.Clear();
    // Both faults are armed before Open: the first read fails and is reported, then the thread's
    // own close of the file fails and gives the same close error as Close did.
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_READ, QMI_SERVICE_WDS));
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_CLOSE, QMI_SERVICE_WDS));
    ASSERT_TRUE(m_service.Open(MODEM));
    ASSERT_TRUE(WaitStatus(text));
    EXPECT_FALSE(m_service.IsOpen());
    EXPECT_EQ(m_capture.Statuses(), (std::vector<StatusEntry>{
                                        {"Service file read failure.\nLast error code: 31\n\n", 0},
                                        {text, 0},
                                    }));
}

TEST_F(ServiceTest, CancelFailureAtStopIsReportedAndClosingGoesOn) {
    ASSERT_TRUE(m_service.Open(MODEM));
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_CANCEL, QMI_SERVICE_WDS));
    EXPECT_TRUE(m_service.Close());
    EXPECT_FALSE(m_service.IsOpen());
    EXPECT_EQ(OpenFiles(), 0u);
    EXPECT_EQ(m_capture.Statuses(),
              (std::vector<StatusEntry>{{"Error cancelling IO on service read exit.\nLast error code: 31\n\n", 0}}));
}

TEST_F(ServiceTest, ReadThreadThatDoesNotEndInTimeIsReportedAndTheFileClosed) {
    // Cancelling the pending read takes longer than Close waits.
    World::Instance().SetDelays(m_modemId, 0, 0, Service::READ_THREAD_EXIT_TIMEOUT_MS + 500);
    ASSERT_TRUE(m_service.Open(MODEM));
    EXPECT_FALSE(m_service.Close());
    EXPECT_FALSE(m_service.IsOpen());
    EXPECT_EQ(OpenFiles(), 0u);
    EXPECT_EQ(m_capture.Statuses(),
              (std::vector<StatusEntry>{{"Error: Abnormal exit from service thread:\n" + WDS_LINE + "\n", 1}}));
    // The late thread must not touch the service's next opening.
    World::Instance().SetDelays(m_modemId, 0, 0, 0);
    ASSERT_TRUE(m_service.Open(MODEM));
    // 700 ms outlasts the extra 500 ms of delay, so the late thread has finished by now; the new
    // opening must still be open with one file.
    platform::Sleep(700);
    EXPECT_TRUE(m_service.IsOpen());
    EXPECT_EQ(OpenFiles(), 1u);
}

TEST_F(ServiceTest, SendWritesOneSduAndReportsAFailedWrite) {
    ASSERT_TRUE(m_service.Open(MODEM));
    // Send writes the MsgBuf's bytes as one SDU; the service does not read them, so the stray's
    // bytes serve as well as any.
    MsgBuf sdu(STRAY.data(), static_cast<uint32_t>(STRAY.size()));
    EXPECT_TRUE(m_service.Send(&sdu));
    EXPECT_EQ(Modem().TotalRequests(), 1u);
    EXPECT_EQ(Modem().LastRequest(), STRAY);

    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_WRITE, QMI_SERVICE_WDS));
    EXPECT_FALSE(m_service.Send(&sdu));
    EXPECT_EQ(m_capture.Statuses(), (std::vector<StatusEntry>{
                                        {"Error: Message buffer was not sent successfully:\n" + WDS_LINE +
                                             "Buffer (7 bytes): \n0000: 02 01 00 77 00 00 00 \n\n",
                                         0},
                                    }));
    // TakeOutput returns the debug lines printed during the failed write, with the same last error
    // code as the status.
    EXPECT_EQ(TakeOutput(), "Got service file <" + ServiceFileName(QMI_SERVICE_WDS) + ">\nwrite error, error 31\n");
    // Send does not close: the manager does.
    EXPECT_TRUE(m_service.IsOpen());
}

// After one successful Send, FailFrom makes every later event creation fail; the next two sends
// still succeed, so they create no event of their own.
TEST_F(ServiceTest, WritesKeepTheEventOfTheFirstWrite) {
    MessageManager::Instance().Start();
    ASSERT_TRUE(m_service.Open(MODEM));
    // The read thread has its event once it has read an SDU.
    Modem().SendRaw(QMI_SERVICE_WDS, STRAY);
    ASSERT_TRUE(m_capture.WaitFor([](const Notice& n) {
        return n.GetKind() == NOTICE_STATUS && static_cast<const StatusNotice&>(n).GetText().starts_with(
                                                   "Warning: unable to create message from MsgBuf:");
    }));
    m_capture.Clear();
    MsgBuf sdu(STRAY.data(), static_cast<uint32_t>(STRAY.size()));
    EXPECT_TRUE(m_service.Send(&sdu));
    // No write needs a new event any more.
    platform::fault::FailFrom(platform::FAULT_CREATE_EVENT);
    EXPECT_TRUE(m_service.Send(&sdu));
    EXPECT_TRUE(m_service.Send(&sdu));
    platform::fault::ClearAll();
    EXPECT_EQ(Modem().TotalRequests(), 3u);
    for (const auto& status : m_capture.Statuses()) {
        EXPECT_FALSE(status.text.starts_with("Error: Message buffer was not sent successfully:")) << status.text;
    }
}

// QueueReceived hands raw bytes on as if received on this service. The factory's warning for the
// unknown message id names WDS, control type 2, transaction 9 and message type 55, all read from
// those bytes.
TEST_F(ServiceTest, QueueReceivedTagsTheBufferWithItsService) {
    MessageManager::Instance().Start();
    const uint8_t bytes[] = {0x02, 0x09, 0x00, 0x55, 0x00, 0x00, 0x00};
    m_service.QueueReceived(sizeof bytes, bytes);
    EXPECT_TRUE(m_capture.WaitFor([](const Notice& n) {
        return n.GetKind() == NOTICE_STATUS && static_cast<const StatusNotice&>(n).GetText().find(
                                                   "  Service Type: WDS\n  Control Type: 2\n"
                                                   "  Transaction Id: 9\n  Message Type: 55\n") != std::string::npos;
    }));
}
