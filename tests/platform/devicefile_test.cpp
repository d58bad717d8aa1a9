// SPDX-License-Identifier: MIT
#include "platform/devicefile/devicefile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devicefile/devicedriver.h"
#include "platform/fault/faultinjection.h"
#include "platform/sim/world.h"
#include "platform/threads/thread.h"

using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;

// A driver whose reads take queued units, whose writes complete at once, and
// whose control requests wait until the test completes them.
class ScriptedDevice : public Device, public std::enable_shared_from_this<ScriptedDevice> {
public:
    // One object per open. Each callback takes the device's mutex, because requests, cancellation
    // and the tests' Offer and CompleteControl run on different threads.
    class File : public DeviceOpenFile {
    public:
        explicit File(ScriptedDevice& device) : m_device(device) {}
        // A read takes the oldest queued unit at once, or else waits in `reads`. A write is
        // recorded and completed at once. A control request waits in `controls` until
        // CompleteControl.
        void Start(const IoRequestPtr& r) override {
            std::lock_guard g(m_device.mutex);
            switch (r->Kind()) {
                case IoKind::Read:
                    if (!m_device.units.empty()) {
                        Bytes unit = m_device.units.front();
                        m_device.units.pop_front();
                        r->Complete(ERROR_SUCCESS, unit);
                    } else {
                        m_device.reads.push_back(r);
                    }
                    break;
                case IoKind::Write:
                    m_device.written.push_back(r->Input());
                    // Completes with no output bytes and a count equal to the input's size; 7
                    // bytes in gives a count of 7.
                    r->Complete(ERROR_SUCCESS, {}, static_cast<uint32_t>(r->Input().size()));
                    break;
                case IoKind::Control:
                    m_device.controls.push_back(r);
                    break;
            }
        }
        // Only counts the requests; they stay in `reads`. Offer later drops them when their
        // Complete returns false.
        void Cancelled(const std::vector<IoRequestPtr>& requests) override {
            std::lock_guard g(m_device.mutex);
            m_device.cancelled += requests.size();
        }
        // Counted, so the tests can check that one open is closed exactly once, however many
        // copies share it.
        void Closed() override {
            std::lock_guard g(m_device.mutex);
            ++m_device.closed;
        }

    private:
        ScriptedDevice& m_device;
    };

    // A nonzero `refuse` fails every open with that error. Otherwise each open gets a new File
    // that refers back to this device, so the device must outlive its files; the fixture holds it
    // in a shared_ptr.
    std::shared_ptr<DeviceOpenFile> Open(uint32_t& error) override {
        std::lock_guard g(mutex);
        if (refuse != ERROR_SUCCESS) {
            error = refuse;
            return nullptr;
        }
        return std::make_shared<File>(*this);
    }

    // Hands a unit to the oldest pending read, or queues it.
    void Offer(Bytes unit) {
        std::lock_guard g(mutex);
        // Pending reads that have already ended (cancelled, or their record gone) return false
        // from Complete and are dropped. The unit then goes to the next read, or is queued if none
        // takes it.
        while (!reads.empty()) {
            auto r = reads.front();
            reads.pop_front();
            if (r->Complete(ERROR_SUCCESS, unit)) return;
        }
        units.push_back(std::move(unit));
    }
    // Completes the oldest waiting control request. Returns false when none is waiting, which lets
    // a completer thread poll until the request arrives.
    bool CompleteControl(uint32_t status, Bytes out) {
        std::lock_guard g(mutex);
        if (controls.empty()) return false;
        auto r = controls.front();
        controls.pop_front();
        return r->Complete(status, out);
    }

    std::mutex mutex;
    // Units offered while no read was waiting, handed out one per read in the order offered.
    std::deque<Bytes> units;
    std::deque<IoRequestPtr> reads;
    std::deque<IoRequestPtr> controls;
    std::vector<Bytes> written;
    size_t cancelled = 0;
    int closed = 0;
    // ERROR_SUCCESS lets opens through; any other value is the error every open fails with.
    uint32_t refuse = ERROR_SUCCESS;
};

constexpr const char* NAME = "ZelvTestDevice";
// The device-path form of NAME, the only form Open accepts (OpensOnlyTheDevicePathForm).
constexpr const char* PATH = "\\\\.\\ZelvTestDevice";

class DeviceFileTest : public ::testing::Test {
protected:
    // Registers a fresh device under NAME for each test; the ASSERT stops the test if the name is
    // already taken. TearDown frees the name for the next test.
    void SetUp() override {
        sim::World::Instance().Reset();
        device = std::make_shared<ScriptedDevice>();
        ASSERT_TRUE(devicenamespace::Register(NAME, device));
    }
    void TearDown() override { devicenamespace::Remove(NAME); }

    DeviceFile OpenOverlapped() { return DeviceFile::Open(PATH, FileFlags::Overlapped); }

    fault::Scope faults;
    std::shared_ptr<ScriptedDevice> device;
    Event event = Event::Create(true, false);
};

// Only "\\.\" followed by exactly a registered name opens, in any letter case. Other prefixes, an
// empty name, a longer name or extra path parts fail with ERROR_FILE_NOT_FOUND.
TEST_F(DeviceFileTest, OpensOnlyTheDevicePathForm) {
    struct Case {
        const char* path;
        bool opens;
    } cases[] = {
        {"\\\\.\\ZelvTestDevice", true},     {"\\\\.\\zelvtestdevice", true},
        {"ZelvTestDevice", false},           {"\\\\.\\", false},
        {"\\\\?\\ZelvTestDevice", false},    {"\\\\.\\ZelvTestDevice2", false},
        {"\\\\.\\ZelvTestDevice\\x", false}, {"", false},
    };
    for (const auto& c : cases) {
        // Cleared before each case, so that an error left over from the last case cannot pass the
        // check.
        SetLastError(ERROR_SUCCESS);
        DeviceFile f = DeviceFile::Open(c.path, FileFlags::None);
        EXPECT_EQ(f.IsValid(), c.opens) << c.path;
        if (!c.opens) {
            EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND) << c.path;
        }
    }
    device->refuse = ERROR_ACCESS_DENIED;
    EXPECT_FALSE(DeviceFile::Open(PATH, FileFlags::None));
    EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
}

TEST_F(DeviceFileTest, PendingReadCompletesLaterAndSignalsItsEvent) {
    DeviceFile f = OpenOverlapped();
    ASSERT_TRUE(f);
    uint8_t buffer[16] = {};
    Overlapped ov(event);
    uint32_t count = 99;
    // No unit is queued, so the read pends: it returns false with ERROR_IO_PENDING. A GetResult
    // that does not wait reports ERROR_IO_INCOMPLETE, and the event stays unset.
    EXPECT_FALSE(f.Read(buffer, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_IO_PENDING);
    EXPECT_TRUE(ov.IsPending());
    EXPECT_FALSE(f.GetResult(ov, count, false));
    EXPECT_EQ(LastError(), ERROR_IO_INCOMPLETE);
    EXPECT_EQ(Wait(event, 0), WaitStatus::Timeout);

    // The read is pending (above); GetResult waits for it to complete, whether
    // the completion comes before or while it waits.
    Thread completer = Thread::Create([this] {
        device->Offer({0x01, 0x0C, 0x00, 0x00});
        return 0u;
    });
    EXPECT_TRUE(f.GetResult(ov, count, true));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x01, 0x0C, 0x00, 0x00}));
    EXPECT_EQ(Wait(event, 0), WaitStatus::Signalled);
    EXPECT_FALSE(ov.IsPending());
    // Joined before the file and device go out of scope, so that the thread has finished using
    // them.
    completer.Join(INFINITE);
}

// Three units are queued, one of them empty. Each read takes exactly one unit, so the empty unit
// reads as count 0 and does not merge with the next one.
TEST_F(DeviceFileTest, ReadOfAQueuedUnitCompletesAtOnceOneUnitPerRead) {
    DeviceFile f = OpenOverlapped();
    device->Offer({1, 2, 3});
    device->Offer({});
    device->Offer({4, 5, 6, 7, 8});
    uint8_t buffer[8] = {};
    Overlapped ov(event);
    uint32_t count = 0;
    ASSERT_TRUE(f.Read(buffer, &count, &ov));
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{1, 2, 3}));
    EXPECT_EQ(Wait(event, 0), WaitStatus::Signalled);  // set for an at-once completion too
    ASSERT_TRUE(f.Read(buffer, &count, &ov));
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(f.Read(buffer, &count, &ov));
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{4, 5, 6, 7, 8}));
}

TEST_F(DeviceFileTest, ShortBufferGetsTheUnitsHeadWithMoreDataAndTheRestIsDropped) {
    DeviceFile f = OpenOverlapped();
    device->Offer({1, 2, 3, 4, 5, 6});
    device->Offer({7, 8});
    uint8_t buffer[4] = {};
    Overlapped ov(event);
    uint32_t count = 0;
    // The 6-byte unit meets a 4-byte buffer. The read fails with ERROR_MORE_DATA and a count of 4;
    // bytes 5 and 6 are discarded, so the next read gets {7, 8}.
    EXPECT_FALSE(f.Read(buffer, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_MORE_DATA);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
    ASSERT_TRUE(f.Read(buffer, &count, &ov));
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{7, 8}));

    // The same for a read that pended.
    EXPECT_FALSE(f.Read(buffer, &count, &ov));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);
    device->Offer({9, 9, 9, 9, 9});
    // A pended read of a 5-byte unit into the same 4-byte buffer ends the same way:
    // ERROR_MORE_DATA with a count of 4.
    EXPECT_FALSE(f.GetResult(ov, count, true));
    EXPECT_EQ(LastError(), ERROR_MORE_DATA);
    EXPECT_EQ(count, 4u);
}

TEST_F(DeviceFileTest, WriteAndControlCarryTheirBytes) {
    DeviceFile f = OpenOverlapped();
    Overlapped ov(event);
    uint32_t count = 0;
    const Bytes sdu{0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00};
    ASSERT_TRUE(f.Write(sdu, &count, &ov));
    EXPECT_EQ(count, 7u);
    ASSERT_EQ(device->written.size(), 1u);
    EXPECT_EQ(device->written[0], sdu);

    uint8_t out[4] = {};
    const uint8_t in[1] = {2};
    // The control request pends until CompleteControl. Its reply lands in `out`, and the count is
    // the reply's 4 bytes.
    EXPECT_FALSE(f.Control(0x222004, in, out, &count, &ov));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);
    EXPECT_TRUE(device->CompleteControl(ERROR_SUCCESS, {1, 0, 0, 0}));
    ASSERT_TRUE(f.GetResult(ov, count, true));
    EXPECT_EQ(Bytes(out, out + count), (Bytes{1, 0, 0, 0}));
}

TEST_F(DeviceFileTest, RequestsNeedARecordOnAnOverlappedFileAndOneRequestPerRecord) {
    DeviceFile f = OpenOverlapped();
    uint8_t buffer[4];
    uint32_t count = 0;
    // On an overlapped file, a null record is refused. A record whose request is still pending
    // cannot start a second one. GetResult on a record that never started a request also fails
    // with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(f.Read(buffer, &count, nullptr));
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
    Overlapped ov(event);
    EXPECT_FALSE(f.Read(buffer, &count, &ov));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);
    EXPECT_FALSE(f.Read(buffer, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
    Overlapped unused;
    EXPECT_FALSE(f.GetResult(unused, count, false));
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceFileTest, FileWithoutOverlappedWaitsForEachRequest) {
    DeviceFile f = DeviceFile::Open(PATH, FileFlags::None);
    Thread completer = Thread::Create([this] {
        // Polls every millisecond, for at most 10000 tries, until the blocked Control's request
        // reaches the device.
        for (int waited = 0; !device->CompleteControl(ERROR_SUCCESS, {'D', 'M', 'S', 0}) && waited < 10000; ++waited)
            Sleep(1);
        return 0u;
    });
    uint8_t out[8] = {};
    const uint8_t in[1] = {2};
    uint32_t count = 0;
    EXPECT_TRUE(f.Control(0x223430, in, out, &count, nullptr));
    // `out` was zero-filled and the reply ends in 0, so it reads as the string "DMS". The count of
    // 4 includes that terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "DMS");
    EXPECT_EQ(count, 4u);
    completer.Join(INFINITE);
}

TEST_F(DeviceFileTest, CancelIoEndsOnlyTheCallingThreadsRequests) {
    DeviceFile f = OpenOverlapped();
    uint8_t mine[4], theirs[4];
    Overlapped myRecord(event);
    Event theirEvent = Event::Create(true, false);
    Overlapped theirRecord(theirEvent);
    uint32_t count = 0;
    // The other thread starts a read with its own record and returns its last error, which must be
    // ERROR_IO_PENDING, before the main thread starts a read of its own.
    Thread other = Thread::Create([&] {
        f.Read(theirs, nullptr, &theirRecord);
        return LastError();
    });
    ASSERT_EQ(other.Join(INFINITE), WaitStatus::Signalled);
    uint32_t code = 0;
    other.GetExitCode(code);
    ASSERT_EQ(code, ERROR_IO_PENDING);
    EXPECT_FALSE(f.Read(mine, &count, &myRecord));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);

    // Ends only the main thread's read, which is signalled and aborted. The other thread's read
    // stays pending, the device is told of exactly one cancelled request, and the offered unit
    // goes to the remaining read.
    EXPECT_TRUE(f.CancelIo());
    EXPECT_EQ(Wait(event, 0), WaitStatus::Signalled);
    EXPECT_FALSE(f.GetResult(myRecord, count, true));
    EXPECT_EQ(LastError(), ERROR_OPERATION_ABORTED);
    EXPECT_TRUE(theirRecord.IsPending());
    EXPECT_EQ(device->cancelled, 1u);

    device->Offer({5});
    ASSERT_TRUE(f.GetResult(theirRecord, count, true));
    EXPECT_EQ(theirs[0], 5);
}

TEST_F(DeviceFileTest, CloseEndsPendingRequestsForEveryCopy) {
    DeviceFile f = OpenOverlapped();
    // Both copies share one open, so the open count is 1. Closing through either copy ends pending
    // requests with ERROR_OPERATION_ABORTED, makes every copy invalid and calls the driver's
    // Closed once.
    DeviceFile copy = f;
    uint8_t buffer[4];
    Overlapped ov(event);
    uint32_t count = 0;
    EXPECT_FALSE(copy.Read(buffer, &count, &ov));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);
    EXPECT_EQ(devicenamespace::OpenCount(NAME), 1u);

    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsValid());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(copy.GetResult(ov, count, true));
    EXPECT_EQ(LastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(device->closed, 1);
    EXPECT_EQ(devicenamespace::OpenCount(NAME), 0u);

    // After the close, requests and a second Close fail with ERROR_INVALID_HANDLE, as CancelIo
    // does on a default-constructed file.
    EXPECT_FALSE(copy.Read(buffer, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(copy.Close());
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(DeviceFile().CancelIo());
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceFileTest, LastCopyGoingClosesTheFile) {
    {
        DeviceFile f = OpenOverlapped();
        DeviceFile copy = f;
        // The copy and the moved-to file share the open. The driver is closed once, when the last
        // of them goes out of scope.
        DeviceFile moved = std::move(copy);
    }
    EXPECT_EQ(device->closed, 1);
}

TEST_F(DeviceFileTest, RemovalEndsPendingRequestsAndLaterOnes) {
    DeviceFile f = OpenOverlapped();
    uint8_t buffer[4];
    Overlapped ov(event);
    uint32_t count = 0;
    EXPECT_FALSE(f.Read(buffer, &count, &ov));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);

    // Removal ends the pending read with ERROR_DEVICE_NOT_CONNECTED and sets its event. Later
    // requests on the still-open file fail the same way, the path no longer opens, and Close still
    // succeeds.
    ASSERT_TRUE(devicenamespace::Remove(NAME));
    EXPECT_EQ(Wait(event, 0), WaitStatus::Signalled);
    EXPECT_FALSE(f.GetResult(ov, count, true));
    EXPECT_EQ(LastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(f.Write(Bytes{1}, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(DeviceFile::Open(PATH, FileFlags::Overlapped));
    EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(f.Close());
}

// Requests racing the device's removal either fail at once or are ended by
// it: none is left pending for ever.
TEST_F(DeviceFileTest, RequestsRacingTheRemovalAreNeverLeftPending) {
    constexpr const char* RACING = "ZelvRacingDevice";
    // Repeated many times, because where the removal lands among the reads varies from run to run.
    constexpr int ROUNDS = 150;
    for (int round = 0; round < ROUNDS; ++round) {
        // A fresh device each round, under the same name, which the previous round's removal
        // freed.
        ASSERT_TRUE(devicenamespace::Register(RACING, std::make_shared<ScriptedDevice>()));
        DeviceFile f = DeviceFile::Open("\\\\.\\ZelvRacingDevice", FileFlags::Overlapped);
        ASSERT_TRUE(f);
        std::atomic<bool> removed{false};
        // Keeps the file's own lock busy, as other users of the file do, so
        // that the requests and the removal often meet at it.
        std::thread asking([&] {
            while (!removed) (void)f.IsValid();
        });
        std::thread removing([&] {
            std::this_thread::yield();
            devicenamespace::Remove(RACING);
            removed = true;
        });
        // Reads (each pending, each with its own record) until one is refused.
        std::deque<Overlapped> records;
        uint8_t buffer[4];
        uint32_t count = 0;
        for (;;) {
            // A deque keeps earlier records at their addresses as it grows, which pending requests
            // need. The loop ends at the first read that does not pend, and that read must be
            // refused as not connected.
            Overlapped& ov = records.emplace_back(Event::Create(true, false));
            if (f.Read(buffer, &count, &ov)) continue;
            if (LastError() != ERROR_IO_PENDING) break;
        }
        EXPECT_EQ(LastError(), ERROR_DEVICE_NOT_CONNECTED);
        removing.join();
        asking.join();
        // The last record belongs to the refused read, which never pended, so it is not waited on.
        records.pop_back();
        for (auto& ov : records) {
            // Every earlier read must be signalled within 10 s and report not connected; a read
            // left pending would time out here.
            ASSERT_EQ(Wait(ov.event, 10000), WaitStatus::Signalled) << "round " << round;
            EXPECT_FALSE(f.GetResult(ov, count, true));
            EXPECT_EQ(LastError(), ERROR_DEVICE_NOT_CONNECTED);
        }
    }
}

TEST_F(DeviceFileTest, RemovalCanLeavePendingRequestsToTheirCancel) {
    DeviceFile f = OpenOverlapped();
    uint8_t buffer[4];
    Overlapped ov(event);
    uint32_t count = 0;
    EXPECT_FALSE(f.Read(buffer, &count, &ov));
    // With false, removal leaves pending requests alone. The read stays pending until CancelIo
    // aborts it.
    ASSERT_TRUE(devicenamespace::Remove(NAME, false));
    EXPECT_TRUE(ov.IsPending());
    EXPECT_TRUE(f.CancelIo());
    EXPECT_FALSE(f.GetResult(ov, count, true));
    EXPECT_EQ(LastError(), ERROR_OPERATION_ABORTED);
}

TEST_F(DeviceFileTest, RecordGoingWhilePendingLeavesItsBufferAlone) {
    DeviceFile f = OpenOverlapped();
    auto buffer = std::make_unique<uint8_t[]>(8);
    {
        Overlapped ov(event);
        uint32_t count = 0;
        // The record is destroyed while its read pends, and then the buffer is freed. Offer's
        // Complete on that read returns false, so the unit is queued and the next read gets it at
        // once.
        EXPECT_FALSE(f.Read(std::span<uint8_t>(buffer.get(), 8), &count, &ov));
        ASSERT_EQ(LastError(), ERROR_IO_PENDING);
    }
    buffer.reset();  // a completion now would write into freed memory
    device->Offer({1, 2, 3});
    // The unit went to no one: it waits for the next read.
    uint8_t next[8];
    Overlapped ov(event);
    uint32_t count = 0;
    ASSERT_TRUE(f.Read(next, &count, &ov));
    EXPECT_EQ(Bytes(next, next + count), (Bytes{1, 2, 3}));
}

// Each fault point, as it is and qualified with the device's name.
class DeviceFileFaultTest : public DeviceFileTest, public ::testing::WithParamInterface<bool> {
protected:
    // True qualifies the point with NAME through DeviceFaultPoint; false uses the plain point.
    // Both forms must fail this device's requests.
    std::string Point(const char* point) { return GetParam() ? DeviceFaultPoint(point, NAME) : std::string(point); }
};

TEST_P(DeviceFileFaultTest, RequestsFailAtOnceWithTheArmedError) {
    DeviceFile f = OpenOverlapped();
    uint8_t buffer[4];
    Overlapped ov(event);
    uint32_t count = 0;
    // Each armed point fails the next matching request at once with the armed error. The failed
    // write never reaches the driver, and the last write succeeds because each point was armed for
    // one call.
    fault::FailOnce(Point(FAULT_DEVICEFILE_READ), 1, ERROR_GEN_FAILURE);
    EXPECT_FALSE(f.Read(buffer, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_GEN_FAILURE);
    fault::FailOnce(Point(FAULT_DEVICEFILE_WRITE), 1, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(f.Write(Bytes{1, 2}, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(device->written.empty());
    fault::FailOnce(Point(FAULT_DEVICEFILE_CONTROL), 1, ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(f.Control(0x222004, {}, buffer, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_NOT_SUPPORTED);
    // Each failed once only.
    EXPECT_TRUE(f.Write(Bytes{1, 2}, &count, &ov));
}

TEST_P(DeviceFileFaultTest, FetchingAResultFailsWithTheArmedError) {
    DeviceFile f = OpenOverlapped();
    uint8_t buffer[4];
    Overlapped ov(event);
    uint32_t count = 0;
    struct Case {
        const char* point;
        std::function<bool()> start;
        std::function<void()> complete;
    } cases[] = {
        {FAULT_DEVICEFILE_READ_RESULT, [&] { return f.Read(buffer, &count, &ov); }, [&] { device->Offer({1}); }},
        {FAULT_DEVICEFILE_CONTROL_RESULT, [&] { return f.Control(0x222004, {}, buffer, &count, &ov); },
         [&] {
             device->CompleteControl(ERROR_SUCCESS, {1, 0, 0, 0});
         }},
        {FAULT_DEVICEFILE_WRITE_RESULT, [&] { return f.Write(Bytes{1}, &count, &ov); }, [] {}},
    };
    // Each case arms a result point, starts its request (pending for a read or control, completed
    // at once for a write) and completes it. GetResult then reports the armed error in place of
    // the real outcome.
    for (auto& c : cases) {
        fault::FailOnce(Point(c.point), 1, ERROR_GEN_FAILURE);
        c.start();
        c.complete();
        EXPECT_FALSE(f.GetResult(ov, count, true)) << c.point;
        EXPECT_EQ(LastError(), ERROR_GEN_FAILURE) << c.point;
    }
}

TEST_P(DeviceFileFaultTest, OpenCancelAndCloseFail) {
    // An open fault fails Open with the armed error. A cancel fault leaves the read pending. A
    // close fault returns its error, but the file is closed anyway: the read ends and the driver
    // is closed once.
    fault::FailOnce(Point(FAULT_DEVICEFILE_OPEN), 1, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(OpenOverlapped());
    EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);

    DeviceFile f = OpenOverlapped();
    uint8_t buffer[4];
    Overlapped ov(event);
    uint32_t count = 0;
    f.Read(buffer, &count, &ov);
    fault::FailOnce(Point(FAULT_DEVICEFILE_CANCEL), 1, ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(f.CancelIo());
    EXPECT_EQ(LastError(), ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(ov.IsPending());

    fault::FailOnce(Point(FAULT_DEVICEFILE_CLOSE), 1, ERROR_INVALID_HANDLE);
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    // Closed all the same.
    EXPECT_FALSE(ov.IsPending());
    EXPECT_EQ(device->closed, 1);
}

// Bool() runs each fault test twice: false uses plain points, true uses points qualified with the
// device's name.
INSTANTIATE_TEST_SUITE_P(PlainAndQualified, DeviceFileFaultTest, ::testing::Bool());

}  // namespace
