// SPDX-License-Identifier: MIT
#include "platform/fault/faultinjection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/debug/debugoutput.h"
#include "platform/sync/sync.h"
#include "platform/threads/thread.h"

using namespace platform;

namespace {

// The one point name most tests arm and call, so Pattern, Calls and the expected strings all refer
// to the same counter.
constexpr const char* kPoint = "test.Operation";

// Which of the next calls of the point fail: 1 for a failure, 0 for a success.
std::string Pattern(int calls) {
    std::string s;
    // Every ShouldFail call counts as a call of the point, so Pattern(6) advances the count by
    // six; for example, after FailOnce(kPoint, 3) the calls read "001000".
    for (int i = 0; i < calls; ++i) s += fault::ShouldFail(kPoint) ? '1' : '0';
    return s;
}

// The Scope member clears every fault when the fixture ends, so a point armed in one test cannot
// make a later test fail.
class FaultInjection : public ::testing::Test {
protected:
    fault::Scope scope;
};

}  // namespace

TEST_F(FaultInjection, OnceAndFromTheNthCall) {
    struct Case {
        const char* what;
        std::function<void()> arm;
        const char* pattern;
    } cases[] = {
        {"nothing armed", [] {}, "000000"},
        {"once, next call", [] { fault::FailOnce(kPoint); }, "100000"},
        {"once, 0 counts as 1", [] { fault::FailOnce(kPoint, 0); }, "100000"},
        {"once, third call", [] { fault::FailOnce(kPoint, 3); }, "001000"},
        {"from the next call", [] { fault::FailFrom(kPoint); }, "111111"},
        {"from the fourth call", [] { fault::FailFrom(kPoint, 4); }, "000111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing before each arming makes every case count from zero, and it keeps an earlier
        // FailFrom from leaking into the "nothing armed" row or later rows.
        fault::Clear(kPoint);
        c.arm();
        EXPECT_EQ(Pattern(6), c.pattern);
    }
}

TEST_F(FaultInjection, FailureSetsTheArmedLastError) {
    // With nth 2 the first call goes through and the second fails, setting the armed error only on
    // that failing call.
    fault::FailFrom(kPoint, 2, ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(fault::ShouldFail(kPoint));
    EXPECT_EQ(LastError(), ERROR_SUCCESS);  // a call that goes through leaves it alone
    EXPECT_TRUE(fault::ShouldFail(kPoint));
    EXPECT_EQ(LastError(), ERROR_NOT_ENOUGH_MEMORY);

    // Armed with no error given, a failure sets ERROR_GEN_FAILURE, as the check below shows.
    fault::FailOnce(kPoint);
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(fault::ShouldFail(kPoint));
    EXPECT_EQ(LastError(), ERROR_GEN_FAILURE);
}

TEST_F(FaultInjection, ArmingAndClearingRestartTheCount) {
    fault::Clear(kPoint);
    Pattern(3);
    EXPECT_EQ(fault::Calls(kPoint), 3u);  // counted while unarmed too

    // Arming resets the point's count to zero, which is why Calls reads 0 straight after it.
    fault::FailOnce(kPoint, 2);
    EXPECT_EQ(fault::Calls(kPoint), 0u);
    EXPECT_EQ(Pattern(1), "0");
    fault::FailOnce(kPoint, 2);  // re-arming counts from here
    // Trace: one call was made before the re-arm, but the count restarted there, so only the
    // second call after it fails, and three calls leave Calls at 3.
    EXPECT_EQ(Pattern(3), "010");
    EXPECT_EQ(fault::Calls(kPoint), 3u);

    fault::FailFrom(kPoint);
    // Clear both disarms the FailFrom and zeroes the count, so the next two calls go through.
    fault::Clear(kPoint);
    EXPECT_EQ(fault::Calls(kPoint), 0u);
    EXPECT_EQ(Pattern(2), "00");

    fault::FailFrom(kPoint);
    fault::FailFrom("test.Other");
    // ClearAll disarms every point at once, test.Other as well as kPoint.
    fault::ClearAll();
    EXPECT_EQ(Pattern(1), "0");
    EXPECT_FALSE(fault::ShouldFail("test.Other"));
}

TEST(FaultInjectionScope, ClearsEveryFaultAtItsEnd) {
    {
        fault::Scope scope;
        fault::FailFrom(kPoint);
        EXPECT_TRUE(fault::ShouldFail(kPoint));
    }
    EXPECT_FALSE(fault::ShouldFail(kPoint));
}

// The list a test process is started with: a count never reads as part of a
// point's name, and a qualified point arms only itself.
TEST_F(FaultInjection, ArmsAListOfPointsWithCountsApart) {
    // A point qualified with a colon suffix; the plain column checks that arming it never arms the
    // bare devicefile.Open.
    const char* device = "devicefile.Open:ZelvQmi0WDS";
    struct Case {
        const char* list;
        const char* point;  // the point watched
        const char* pattern;
        const char* plain;  // the unqualified devicefile.Open meanwhile
    } cases[] = {
        {"devicefile.Open:ZelvQmi0WDS", device, "1000", "0000"},
        {"3@devicefile.Open:ZelvQmi0WDS", device, "0010", "0000"},
        {"test.Operation,2@devicefile.Open:ZelvQmi0WDS", device, "0100", "0000"},
        {"test.Operation,,2@devicefile.Open:ZelvQmi0WDS", kPoint, "1000", "0000"},
        {"12@test.Operation", kPoint, "000000000001", "000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        fault::ClearAll();
        std::string error;
        // Entries are comma separated; a bare point fails once at its next call, and "n@point"
        // fails once at the nth call, so "3@..." yields "0010" and "12@..." fails only the twelfth
        // of twelve calls.
        ASSERT_TRUE(fault::ArmFromList(c.list, error)) << error;
        std::string watched, plain;
        // Each round calls the watched point and the plain point once, so the lengths of both
        // strings follow the expected pattern.
        for (size_t i = 0; i < std::string(c.pattern).size(); ++i) {
            watched += fault::ShouldFail(c.point) ? '1' : '0';
            plain += fault::ShouldFail("devicefile.Open") ? '1' : '0';
        }
        EXPECT_EQ(watched, c.pattern);
        EXPECT_EQ(plain, c.plain);
    }
    // A zero count, an empty point, a count with a non-digit, and a bare number are each rejected
    // with the same message.
    for (const char* bad : {"0@test.Operation", "2@", "2x@test.Operation", "7", "-1@test.Operation"}) {
        SCOPED_TRACE(bad);
        std::string error;
        if (bad[0] == '-') {
            // Not a count: a point name of its own (no point starts so).
            EXPECT_TRUE(fault::ArmFromList(bad, error));
            continue;
        }
        EXPECT_FALSE(fault::ArmFromList(bad, error));
        EXPECT_EQ(error,
                  std::string(1, '"').append(bad).append("\" is not a fault point nor <n>@<point> with n from 1"));
    }
}

// The second call of the point, held, stays under way until its FIFO is
// released, then goes on without failing; the point's other calls are not
// held. Armed directly and from a list.
TEST_F(FaultInjection, AHeldCallWaitsForItsReleaseAndGoesOn) {
    std::string folder = ::testing::TempDir() + "/fault_hold_XXXXXX";
    // mkdtemp rewrites the XXXXXX template in place through data() and returns null on failure.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string release = folder + "/release";
    // The FIFO is what the held call waits on; opening its write end and closing it again releases
    // the call.
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    for (const bool fromList : {false, true}) {
        SCOPED_TRACE(fromList ? "from a list" : "HoldOnce");
        platform::DebugCapture debug;
        if (fromList) {
            std::string error;
            // The hold form is "<n>@<FIFO>@<point>"; here the second call is held, and the bare
            // test.Other entry arms a single failure at its next call, checked after the release.
            ASSERT_TRUE(fault::ArmFromList("test.Other,2@" + release + "@" + kPoint, error)) << error;
        } else {
            fault::HoldOnce(kPoint, release, 2);
        }
        // The first call passes unheld, so the thread's call below is the second one, the held
        // one.
        EXPECT_FALSE(fault::ShouldFail(kPoint));
        SetLastError(ERROR_SUCCESS);
        std::atomic<bool> returned{false};
        // Starting at true means the test passes only if the thread really stored false.
        bool failed = true;
        std::thread held([&] {
            failed = fault::ShouldFail(kPoint);
            returned = true;
        });
        auto logged = [&](const std::string& line) {
            for (const std::string& l : debug.Lines())
                if (l == line) return true;
            return false;
        };
        // Held: the thread stays in the call until a writer comes and goes.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polling the debug capture for up to 60 seconds waits until the thread has reached the
        // hold, so the check below shows that it is still inside the call.
        while (!logged(std::string("fault: held at ") + kPoint + "\n") && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(returned);
        const int writer = ::open(release.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ::close(writer);
        // Joining before reading failed and LastError orders the thread's plain write before these
        // checks.
        held.join();
        EXPECT_FALSE(failed);
        EXPECT_EQ(LastError(), static_cast<uint32_t>(ERROR_SUCCESS));
        EXPECT_TRUE(logged(std::string("fault: released at ") + kPoint + "\n"));
        // The hold was for one call only, so later calls are neither held nor failed.
        EXPECT_EQ(Pattern(3), "000");
        EXPECT_EQ(fault::ShouldFail("test.Other"), fromList);
    }
    for (const char* bad : {"/no/point@", "2@/no/point"}) {
        std::string error;
        EXPECT_FALSE(fault::ArmFromList(bad, error));
        // An entry with a FIFO but an empty point, or a count and a path with no point, is
        // rejected with the hold-form message.
        EXPECT_EQ(error, std::string(1, '"').append(bad).append("\" is not [<n>@]<FIFO>@<point>"));
    }
    ::unlink(release.c_str());
    ::rmdir(folder.c_str());
}

TEST_F(FaultInjection, CountsCallsFromAllThreadsExactly) {
    // Eight threads making 1000 calls each is 8000 calls; failing once at call 5000 gives 1
    // failure, and failing from call 4001 fails calls 4001 through 8000, which is 4000.
    constexpr int kThreads = 8, kCalls = 1000;
    struct Case {
        const char* what;
        bool repeat;
        unsigned nth;
        int failures;
    } cases[] = {
        {"once, at the 5000th call", false, 5000, 1},
        {"from the 4001st call", true, 4001, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Arming resets the count, so the second case also counts its 8000 calls from zero.
        if (c.repeat)
            fault::FailFrom(kPoint, c.nth);
        else
            fault::FailOnce(kPoint, c.nth);
        std::atomic<int> failures{0};
        std::vector<Thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.push_back(Thread::Create([&] {
                for (int k = 0; k < kCalls; ++k)
                    if (fault::ShouldFail(kPoint)) ++failures;
                return 0u;
            }));
        }
        for (auto& t : threads) ASSERT_EQ(t.Join(60000), WaitStatus::Signalled);
        EXPECT_EQ(failures.load(), c.failures);
        // Calls must equal exactly 8000, so no call is lost or counted twice under contention.
        EXPECT_EQ(fault::Calls(kPoint), static_cast<unsigned>(kThreads * kCalls));
    }
}

// Every creation of a kernel object can be made to fail, once or from the nth
// call on, with an invalid handle and the armed last error.
struct Creation {
    const char* name;
    const char* point;
    std::function<bool()> create;  // true when the handle came out valid
};

class CreationFault : public ::testing::TestWithParam<Creation> {
protected:
    fault::Scope scope;

    std::string Outcomes(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            // Resetting the error before each creation keeps a stale error from satisfying the
            // check on a failed call.
            SetLastError(ERROR_SUCCESS);
            const bool valid = GetParam().create();
            if (!valid) {
                EXPECT_EQ(LastError(), ERROR_NOT_ENOUGH_MEMORY) << "call " << i + 1;
            }
            s += valid ? 'v' : 'x';
        }
        return s;
    }
};

TEST_P(CreationFault, FailsOnceAtTheNthCall) {
    // Only the second creation fails, giving "vxvv".
    fault::FailOnce(GetParam().point, 2, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(Outcomes(4), "vxvv");
}

TEST_P(CreationFault, FailsFromTheNthCallOn) {
    fault::FailFrom(GetParam().point, 3, ERROR_NOT_ENOUGH_MEMORY);
    // The third creation and every one after it fail; after Clear, creation succeeds again.
    EXPECT_EQ(Outcomes(5), "vvxxx");
    fault::Clear(GetParam().point);
    EXPECT_EQ(Outcomes(1), "v");
}

// The last lambda gives each instantiation the Creation's name as its test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Objects, CreationFault,
    ::testing::Values(Creation{"Event", FAULT_CREATE_EVENT, [] { return Event::Create(false, false).IsValid(); }},
                      Creation{"Semaphore", FAULT_CREATE_SEMAPHORE, [] { return Semaphore::Create(0, 1).IsValid(); }},
                      Creation{"Mutex", FAULT_CREATE_MUTEX, [] { return Mutex::Create(false).IsValid(); }},
                      Creation{"Thread", FAULT_CREATE_THREAD,
                               [] {
                                   Thread thread = Thread::Create([] { return 0u; });
                                   if (!thread) return false;
                                   // A thread counts as valid only if it was created and its join
                                   // comes back signalled, which also stops it from outliving the
                                   // test.
                                   return thread.Join(60000) == WaitStatus::Signalled;
                               }}),
    [](const auto& param) { return std::string(param.param.name); });
