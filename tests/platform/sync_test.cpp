// SPDX-License-Identifier: MIT
#include "platform/sync/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/threads/thread.h"

using namespace platform;

namespace {

// Guards against a lost wake-up turning into a hung run: a thread that does not
// end within this long has missed its signal.
constexpr uint32_t kHang = 60000;

// Returns once n threads sleep in a wait that includes h (a failure if they do
// not within kHang). Tests use it to make sure a signal or a close reaches
// waiters that are really blocked; no time is measured.
void AwaitBlocked(const WaitHandle& h, size_t n) {
    for (uint32_t waited = 0; h.BlockedWaiters() < n; ++waited) {
        if (waited == kHang) {
            ADD_FAILURE() << "fewer than " << n << " threads ever blocked";
            return;
        }
        Sleep(1);
    }
}

// The ASSERT inside this void helper returns only from JoinAll, so a join that fails stops the
// remaining joins while the calling test goes on.
void JoinAll(std::vector<Thread>& threads) {
    for (auto& t : threads) ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
}

}  // namespace

// ---- events

TEST(Event, AutoResetReleasesExactlyOneBlockedWaiterPerSet) {
    // e is auto-reset and starts unset, and stop is manual-reset. The woke semaphore counts wakes,
    // so the main thread can wait for each one before the next round.
    Event e = Event::Create(false, false);
    Event stop = Event::Create(true, false);
    Semaphore woke = Semaphore::Create(0, 100);
    ASSERT_TRUE(e && stop && woke);
    std::atomic<int> wakes{0};
    std::vector<Thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.push_back(Thread::Create([&] {
            for (;;) {
                // Each waiter lists e first. Index 1 means stop fired, and since stop is
                // manual-reset it stays set and ends all four waiters; any failure ends a waiter
                // too.
                WaitResult r = WaitAny({&e, &stop}, INFINITE);
                if (r.status != WaitStatus::Signalled || r.index != 0) return 0u;
                ++wakes;
                woke.Release();
            }
        }));
        ASSERT_TRUE(waiters.back());
    }
    // Each round waits until all four are blocked on e before setting it, so one Set faces four
    // real waiters. Waiting on woke then confirms that one of them took the signal before the next
    // round starts.
    for (int round = 1; round <= 3; ++round) {
        AwaitBlocked(e, 4);
        ASSERT_TRUE(e.Set());
        ASSERT_EQ(Wait(woke, kHang), WaitStatus::Signalled);
    }
    // This makes sure the last woken waiter is back in its wait, so no waiter is between loops
    // when stop fires.
    AwaitBlocked(e, 4);
    stop.Set();
    JoinAll(waiters);
    // Three sets give three wakes, so woke has no spare count left. Each set was consumed by the
    // waiter it released, so e is unset again.
    EXPECT_EQ(wakes.load(), 3);
    EXPECT_EQ(Wait(woke, 0), WaitStatus::Timeout);
    EXPECT_EQ(Wait(e, 0), WaitStatus::Timeout);
}

TEST(Event, ManualResetWakesEveryWaiterAndStaysSetUntilReset) {
    Event e = Event::Create(true, false);
    ASSERT_TRUE(e);
    std::vector<Thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.push_back(Thread::Create([&] { return Wait(e, INFINITE) == WaitStatus::Signalled ? 1u : 0u; }));
    AwaitBlocked(e, 4);
    ASSERT_TRUE(e.Set());
    JoinAll(waiters);
    for (auto& t : waiters) {
        uint32_t code = 0;
        ASSERT_TRUE(t.GetExitCode(code));
        EXPECT_EQ(code, 1u);
    }
    // Waits on a manual-reset event do not consume it: both zero-timeout waits succeed, and only
    // Reset clears it.
    EXPECT_EQ(Wait(e, 0), WaitStatus::Signalled);
    EXPECT_EQ(Wait(e, 0), WaitStatus::Signalled);
    ASSERT_TRUE(e.Reset());
    EXPECT_EQ(Wait(e, 0), WaitStatus::Timeout);
}

TEST(Event, InitialStateAndConsumptionByKind) {
    // There is one row per (manual, initial) pair. An initially set auto-reset event is consumed
    // by its first wait, while a manual one stays set for both waits.
    struct Case {
        bool manual, initial;
        WaitStatus first, second;
    } cases[] = {
        {false, false, WaitStatus::Timeout, WaitStatus::Timeout},
        {false, true, WaitStatus::Signalled, WaitStatus::Timeout},
        {true, false, WaitStatus::Timeout, WaitStatus::Timeout},
        {true, true, WaitStatus::Signalled, WaitStatus::Signalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("manual ") + (c.manual ? "1" : "0") + " initial " + (c.initial ? "1" : "0"));
        Event e = Event::Create(c.manual, c.initial);
        ASSERT_TRUE(e);
        EXPECT_EQ(Wait(e, 0), c.first);
        EXPECT_EQ(Wait(e, 0), c.second);
    }
}

// Setting an auto-reset event that is already set does not add up: two Sets still allow only one
// successful wait.
TEST(Event, SetTwiceBeforeAnyWaitStillReleasesOneWait) {
    Event e = Event::Create(false, false);
    ASSERT_TRUE(e.Set());
    ASSERT_TRUE(e.Set());
    EXPECT_EQ(Wait(e, 0), WaitStatus::Signalled);
    EXPECT_EQ(Wait(e, 0), WaitStatus::Timeout);
}

// ---- semaphores

TEST(Semaphore, CountsAndRefusesReleasePastMaximum) {
    // The count starts at 2 with a maximum of 3. The first two zero-timeout waits take it to 0,
    // and the third times out.
    Semaphore s = Semaphore::Create(2, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(Wait(s, 0), WaitStatus::Signalled);
    EXPECT_EQ(Wait(s, 0), WaitStatus::Signalled);
    EXPECT_EQ(Wait(s, 0), WaitStatus::Timeout);

    long previous = -1;
    // Releasing 2 from a count of 0 reports the previous count 0 and leaves the count at 2.
    ASSERT_TRUE(s.Release(2, &previous));
    EXPECT_EQ(previous, 0);

    // LastError is cleared first, so the check sees only what this call sets. Releasing 2 more
    // would make 4, past the maximum of 3. The call is refused and leaves previous untouched at
    // -1.
    SetLastError(ERROR_SUCCESS);
    previous = -1;
    EXPECT_FALSE(s.Release(2, &previous));
    EXPECT_EQ(LastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -1);

    SetLastError(ERROR_SUCCESS);
    // A release of zero is refused as an invalid parameter rather than treated as a no-op.
    EXPECT_FALSE(s.Release(0));
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);

    ASSERT_TRUE(s.Release(1, &previous));  // the refused releases changed nothing
    // The count was still 2, so this release makes it 3. Any further single release would exceed
    // the maximum.
    EXPECT_EQ(previous, 2);
    EXPECT_FALSE(s.Release(1));
    EXPECT_EQ(LastError(), ERROR_TOO_MANY_POSTS);
    // Three waits drain the count from 3 to 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Wait(s, 0), WaitStatus::Signalled);
    EXPECT_EQ(Wait(s, 0), WaitStatus::Timeout);
}

TEST(Semaphore, CreateChecksCounts) {
    // Valid rows keep initial between 0 and maximum with a maximum of at least 1, up to
    // 0x7FFFFFFF. A rejected row must also set ERROR_INVALID_PARAMETER, and an accepted one must
    // leave LastError at ERROR_SUCCESS.
    struct Case {
        long initial, maximum;
        bool valid;
    } cases[] = {
        {0, 1, true}, {0, 0x7FFFFFFF, true}, {3, 3, true}, {-1, 1, false}, {2, 1, false}, {0, 0, false}, {0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.initial) + "/" + std::to_string(c.maximum));
        SetLastError(ERROR_SUCCESS);
        Semaphore s = Semaphore::Create(c.initial, c.maximum);
        EXPECT_EQ(s.IsValid(), c.valid);
        EXPECT_EQ(LastError(), c.valid ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
    }
}

// ---- mutexes

TEST(Mutex, IsRecursiveAndOnlyItsOwnerReleasesIt) {
    Mutex m = Mutex::Create(false);
    ASSERT_TRUE(m);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(m.Release());  // nobody owns it
    EXPECT_EQ(LastError(), ERROR_NOT_OWNER);

    // Two acquisitions by the same thread leave the mutex held with two acquisitions to undo.
    ASSERT_EQ(Wait(m, 0), WaitStatus::Signalled);
    ASSERT_EQ(Wait(m, INFINITE), WaitStatus::Signalled);  // recursion does not block

    // The helper runs body on a new thread, joins it and returns its exit code. That is why the
    // wait results below are cast to uint32_t.
    auto other = [&](std::function<uint32_t()> body) {
        Thread t = Thread::Create(std::move(body));
        uint32_t code = 0;
        EXPECT_EQ(t.Join(kHang), WaitStatus::Signalled);
        EXPECT_TRUE(t.GetExitCode(code));
        return code;
    };
    // While this thread holds the mutex, another thread can neither take it with a zero timeout
    // nor release it.
    EXPECT_EQ(other([&] { return static_cast<uint32_t>(Wait(m, 0)); }), static_cast<uint32_t>(WaitStatus::Timeout));
    EXPECT_EQ(other([&] { return m.Release() ? ERROR_SUCCESS : LastError(); }), ERROR_NOT_OWNER);

    // One release undoes one acquisition, so the mutex is still held and the other thread still
    // times out. The second release frees it, and a third fails.
    ASSERT_TRUE(m.Release());
    EXPECT_EQ(other([&] { return static_cast<uint32_t>(Wait(m, 0)); }), static_cast<uint32_t>(WaitStatus::Timeout));
    ASSERT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());
    EXPECT_EQ(LastError(), ERROR_NOT_OWNER);
    // Free now: another thread takes it (and, ending, gives it back).
    EXPECT_EQ(other([&] { return static_cast<uint32_t>(Wait(m, 0)); }), static_cast<uint32_t>(WaitStatus::Signalled));
    // The thread that took it ended, so the mutex is free again for this thread.
    EXPECT_EQ(Wait(m, 0), WaitStatus::Signalled);
    EXPECT_TRUE(m.Release());
}

TEST(Mutex, CreatedOwnedBlocksOthersUntilReleased) {
    // The mutex is created owned by this thread. taken tells the main thread that the worker got
    // the mutex, and release holds the worker until the main thread has checked ownership.
    Mutex m = Mutex::Create(true);
    ASSERT_TRUE(m);
    Event taken = Event::Create(true, false);
    Event release = Event::Create(true, false);
    Thread t = Thread::Create([&] {
        if (Wait(m, INFINITE) != WaitStatus::Signalled) return 1u;
        taken.Set();
        Wait(release, INFINITE);
        return m.Release() ? 0u : 2u;
    });
    // The worker is known to be blocked on m before the release, so the hand-off goes to a real
    // waiter.
    AwaitBlocked(m, 1);
    // taken still being unset shows the worker could not get m while this thread owned it.
    EXPECT_EQ(Wait(taken, 0), WaitStatus::Timeout);
    ASSERT_TRUE(m.Release());
    ASSERT_EQ(Wait(taken, kHang), WaitStatus::Signalled);
    EXPECT_EQ(Wait(m, 0), WaitStatus::Timeout);  // the other thread owns it now
    release.Set();
    ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
    uint32_t code = 99;
    ASSERT_TRUE(t.GetExitCode(code));
    // Exit code 0 means the worker both acquired and released the mutex. Codes 1 and 2 mark which
    // of those steps failed.
    EXPECT_EQ(code, 0u);
    // The worker released the mutex, so this thread can take it immediately.
    EXPECT_EQ(Wait(m, 0), WaitStatus::Signalled);
    EXPECT_TRUE(m.Release());
}

TEST(Mutex, OwnerThatEndsHandsItToTheNextWaiter) {
    // The owner takes the mutex twice and ends without releasing it. Afterwards a single Release
    // by the main thread frees it, so the main thread's acquisition counts once, not the two the
    // ended thread held.
    Mutex m = Mutex::Create(false);
    Thread owner = Thread::Create([&] {
        Wait(m, 0);
        Wait(m, 0);  // twice: all its acquisitions go with the thread
        return 0u;
    });
    ASSERT_EQ(owner.Join(kHang), WaitStatus::Signalled);
    ASSERT_EQ(Wait(m, 0), WaitStatus::Signalled);
    EXPECT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());
}

// ---- critical sections

// The lock analysis knows no recursion: this test enters again on purpose.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wthread-safety-analysis"
#endif
TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CriticalSection cs;
    // Enter followed by TryEnter on the same thread succeeds, so cs is now held twice. The probe
    // thread's TryEnter must fail, which it reports as exit code 0.
    cs.Enter();
    ASSERT_TRUE(cs.TryEnter());
    Thread probe = Thread::Create([&] {
        if (!cs.TryEnter()) return 0u;
        cs.Leave();
        return 1u;
    });
    ASSERT_EQ(probe.Join(kHang), WaitStatus::Signalled);
    uint32_t entered = 99;
    ASSERT_TRUE(probe.GetExitCode(entered));
    EXPECT_EQ(entered, 0u);
    // Two Leaves balance Enter and TryEnter, so cs is free before the workers start.
    cs.Leave();
    cs.Leave();

    long counter = 0;  // plain: the critical section alone guards it
    std::vector<Thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.push_back(Thread::Create([&] {
            for (int k = 0; k < 2000; ++k) {
                // The nested locks enter twice per iteration, so the inner lock must not block its
                // own thread. Eight workers × 2000 iterations give 16000 increments.
                CriticalSectionLock outer(cs);
                CriticalSectionLock inner(cs);
                ++counter;
            }
            return 0u;
        }));
    }
    JoinAll(workers);
    EXPECT_EQ(counter, 8 * 2000);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// ---- waiting on several objects

TEST(WaitAny, FirstSignalledInListOrderWinsAndOnlyItIsConsumed) {
    // a is unset, b is set, s has a count of 2 and c is set. Listed in that order, each
    // zero-timeout wait must take the first signalled object and consume only that one.
    Event a = Event::Create(false, false);
    Event b = Event::Create(false, true);
    Semaphore s = Semaphore::Create(2, 2);
    Event c = Event::Create(false, true);
    const WaitHandle* list[] = {&a, &b, &s, &c};

    struct Step {
        WaitStatus status;
        size_t index;
    } expected[] = {
        {WaitStatus::Signalled, 1},  // b
        {WaitStatus::Signalled, 2},  // s: 2 -> 1
        {WaitStatus::Signalled, 2},  // s: 1 -> 0
        {WaitStatus::Signalled, 3},  // c, still set: the waits before did not touch it
        {WaitStatus::Timeout, 0},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("wait " + std::to_string(i));
        WaitResult r = WaitAny(list, 0);
        EXPECT_EQ(r.status, expected[i].status);
        // The index is compared only for Signalled results; the expected index of the final
        // timeout row is not checked.
        if (r.status == WaitStatus::Signalled) {
            EXPECT_EQ(r.index, expected[i].index);
        }
    }

    // c was consumed by the fourth wait, so it is set again here; a is then set too. a comes first
    // in the list, so it wins, and c stays set.
    ASSERT_TRUE(c.Set());
    ASSERT_TRUE(a.Set());
    WaitResult r = WaitAny(list, 0);
    EXPECT_EQ(r.status, WaitStatus::Signalled);
    EXPECT_EQ(r.index, 0u);
    EXPECT_EQ(Wait(c, 0), WaitStatus::Signalled);  // not consumed by the wait that returned a
}

TEST(WaitAny, BlockedWaitReturnsTheObjectThatWasSignalled) {
    Event a = Event::Create(false, false);
    Event b = Event::Create(false, false);
    // The index is kept in an atomic because the worker writes it and the main thread reads it.
    std::atomic<size_t> index{99};
    Thread t = Thread::Create([&] {
        WaitResult r = WaitAny({&a, &b}, kHang);
        index = r.index;
        return r.status == WaitStatus::Signalled ? 0u : 1u;
    });
    // AwaitBlocked on b proves the worker is blocked in a wait that includes b before b is set.
    AwaitBlocked(b, 1);
    ASSERT_TRUE(b.Set());
    ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
    uint32_t code = 99;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(index.load(), 1u);
    // Releasing the waiter consumed b's signal.
    EXPECT_EQ(Wait(b, 0), WaitStatus::Timeout);
}

TEST(WaitAny, TimesOutWhenNothingIsSignalled) {
    Event e = Event::Create(true, false);
    Semaphore s = Semaphore::Create(0, 1);
    // Timeouts of 0, 1 and 30 cover both an immediate check and short blocking waits on objects
    // that are never signalled.
    for (uint32_t timeout : {0u, 1u, 30u}) {
        SCOPED_TRACE(timeout);
        EXPECT_EQ(Wait(e, timeout), WaitStatus::Timeout);
        EXPECT_EQ(WaitAny({&e, &s}, timeout).status, WaitStatus::Timeout);
    }
}

TEST(WaitAny, InvalidArgumentsFail) {
    Event valid = Event::Create(true, true);
    // never is default-constructed. closedCopy is copied before the close, so it refers to the
    // same object as closed.
    Event never;
    Event closed = Event::Create(true, true);
    Event closedCopy = closed;
    ASSERT_TRUE(closed.Close());

    // The expected index is the position of the first bad entry. An empty list has no entry, so
    // its index is 0 and it fails with ERROR_INVALID_PARAMETER instead.
    struct Case {
        const char* what;
        std::vector<const WaitHandle*> list;
        size_t index;
        uint32_t error;
    } cases[] = {
        {"empty list", {}, 0, ERROR_INVALID_PARAMETER},
        {"never created", {&valid, &never}, 1, ERROR_INVALID_HANDLE},
        {"null pointer", {&valid, nullptr}, 1, ERROR_INVALID_HANDLE},
        {"closed handle", {&closed}, 0, ERROR_INVALID_HANDLE},
        {"copy of a closed handle", {&valid, &closedCopy}, 1, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(ERROR_SUCCESS);
        // The span is built from the vector's data and size, so the empty case passes a
        // zero-length span.
        WaitResult r = WaitAny(std::span<const WaitHandle* const>(c.list.data(), c.list.size()), 0);
        EXPECT_EQ(r.status, WaitStatus::Failed);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(LastError(), c.error);
    }
}

// ---- closing

// Each maker returns an object that is not signalled for other threads.
struct Kind {
    const char* name;
    // make returns a fresh handle each time, so each parameterised run gets its own object.
    std::function<WaitHandle()> make;
};

class CloseTest : public ::testing::TestWithParam<Kind> {};

TEST_P(CloseTest, WakesBlockedWaitersWithFailureAndLaterWaitsFail) {
    // h is the variable that gets closed. copy is taken beforehand and refers to the same object.
    WaitHandle h = GetParam().make();
    ASSERT_TRUE(h);
    const WaitHandle copy = h;
    // other is never set, so waiters 1 and 2 can only end through the close of h.
    Event other = Event::Create(true, false);

    std::vector<Thread> waiters;
    std::atomic<int> failed{0};
    for (int i = 0; i < 3; ++i) {
        waiters.push_back(Thread::Create([&, i] {
            // Waiter 0 waits on copy alone without a time limit, and the others wait on other and
            // h. Each counts only a failure that points at the closed object: index 0 for waiter 0
            // and 1 for the others, with ERROR_INVALID_HANDLE.
            WaitResult r = i == 0 ? WaitAny({&copy}, INFINITE) : WaitAny({&other, &h}, kHang);
            if (r.status == WaitStatus::Failed && r.index == (i == 0 ? 0u : 1u) && LastError() == ERROR_INVALID_HANDLE)
                ++failed;
            return 0u;
        }));
    }
    // All three waits include the object that copy refers to, so all three show up as blocked
    // here.
    AwaitBlocked(copy, 3);
    ASSERT_TRUE(h.Close());
    JoinAll(waiters);
    EXPECT_EQ(failed.load(), 3);

    // Close invalidates h itself, but copy still holds a handle, and waits through it fail.
    // Closing h a second time fails as well.
    EXPECT_FALSE(h.IsValid());
    EXPECT_TRUE(copy.IsValid());  // the copy is a handle still, to an ended object
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Wait(copy, 0), WaitStatus::Failed);
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(h.Close());
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CloseTest,
    ::testing::Values(Kind{"AutoResetEvent", [] { return WaitHandle(Event::Create(false, false)); }},
                      Kind{"ManualResetEvent", [] { return WaitHandle(Event::Create(true, false)); }},
                      Kind{"Semaphore", [] { return WaitHandle(Semaphore::Create(0, 5)); }},
                      // owned by the test's thread, so the waiters block
                      Kind{"Mutex", [] { return WaitHandle(Mutex::Create(true)); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Close, OperationsThroughACopyOfAClosedObjectFail) {
    // The copies are made before the objects are closed. Every operation below must then fail with
    // ERROR_INVALID_HANDLE, whether it goes through a copy, the closed variable or a
    // default-constructed object.
    Event e = Event::Create(false, false);
    Semaphore s = Semaphore::Create(0, 1);
    Mutex m = Mutex::Create(true);
    Event ec = e;
    Semaphore sc = s;
    Mutex mc = m;
    ASSERT_TRUE(e.Close() && s.Close() && m.Close());

    const std::pair<const char*, std::function<bool()>> ops[] = {
        {"Event::Set", [&] { return ec.Set(); }},
        {"Event::Reset", [&] { return ec.Reset(); }},
        {"Semaphore::Release", [&] { return sc.Release(); }},
        {"Mutex::Release", [&] { return mc.Release(); }},
        {"Event::Set, closed handle", [&] { return e.Set(); }},
        {"Event::Set, never created", [] { return Event().Set(); }},
        {"Semaphore::Release, never created", [] { return Semaphore().Release(); }},
        {"Mutex::Release, never created", [] { return Mutex().Release(); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(op());
        EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    }
}

// ---- races (meant for the ThreadSanitizer build as much as for the plain one)

TEST(SyncStress, SemaphoreReleasesAreEachConsumedOnce) {
    // 4 producers × 2000 gives 8000 releases. With a maximum of 0x7FFFFFFF, no release is ever
    // refused.
    constexpr int kProducers = 4, kConsumers = 4, kPerProducer = 2000;
    Semaphore s = Semaphore::Create(0, 0x7FFFFFFF);
    Event stop = Event::Create(true, false);
    std::atomic<int> consumed{0};
    std::vector<Thread> threads;
    for (int i = 0; i < kConsumers; ++i) {
        threads.push_back(Thread::Create([&] {
            // Consumers keep going while the wait picks s at index 1. Only the consumer whose
            // atomic increment reaches exactly 8000 sets stop; stop is listed first, so every
            // consumer then ends.
            while (WaitAny({&stop, &s}, INFINITE).index == 1) {
                if (++consumed == kProducers * kPerProducer) stop.Set();
            }
            return 0u;
        }));
    }
    for (int i = 0; i < kProducers; ++i) {
        threads.push_back(Thread::Create([&] {
            for (int k = 0; k < kPerProducer; ++k) s.Release();
            return 0u;
        }));
    }
    JoinAll(threads);
    EXPECT_EQ(consumed.load(), kProducers * kPerProducer);
    // No count remains, so each release was consumed exactly once.
    EXPECT_EQ(Wait(s, 0), WaitStatus::Timeout);
}

TEST(SyncStress, WaitsOnOverlappingSetsConsumeEachReleaseOnce) {
    // Each consumer waits on two neighbouring semaphores, in either order and
    // with one of them listed twice: every object has its own lock, and a wait
    // takes the locks of all its objects at once.
    constexpr int kSemaphores = 4, kConsumers = 8, kProducers = 4, kPerProducer = 2000;
    std::vector<Semaphore> s;
    for (int i = 0; i < kSemaphores; ++i) s.push_back(Semaphore::Create(0, 0x7FFFFFFF));
    Event stop = Event::Create(true, false);
    std::atomic<int> consumed{0};
    std::vector<Thread> threads;
    for (int c = 0; c < kConsumers; ++c) {
        threads.push_back(Thread::Create([&, c] {
            // Consumer c waits on s[c%4] and s[(c+1)%4], so every semaphore belongs to two
            // neighbouring pairs. Odd consumers list their pair the other way round, and each list
            // repeats one semaphore.
            const Semaphore& a = s[c % kSemaphores];
            const Semaphore& b = s[(c + 1) % kSemaphores];
            const bool reversed = c % 2 == 1;
            for (;;) {
                const WaitResult r =
                    reversed ? WaitAny({&stop, &b, &a, &b}, kHang) : WaitAny({&stop, &a, &b, &a}, kHang);
                // A timeout, a failure or stop at index 0 ends the consumer.
                if (r.status != WaitStatus::Signalled || r.index == 0) break;
                if (++consumed == kProducers * kPerProducer) stop.Set();
            }
            return 0u;
        }));
    }
    for (int p = 0; p < kProducers; ++p) {
        threads.push_back(Thread::Create([&, p] {
            // Producer p releases round-robin starting at s[p], so each semaphore gets 500
            // releases from each producer, 2000 in all.
            for (int k = 0; k < kPerProducer; ++k) s[(p + k) % kSemaphores].Release();
            return 0u;
        }));
    }
    JoinAll(threads);
    EXPECT_EQ(consumed.load(), kProducers * kPerProducer);
    for (auto& one : s) EXPECT_EQ(Wait(one, 0), WaitStatus::Timeout);
}

TEST(SyncStress, TokenPassedRoundARingOfAutoResetEvents) {
    // Each of the 8 threads passes the token 500 times, which gives 4000 passes in total.
    constexpr int kThreads = 8, kRounds = 500;
    std::vector<Event> events;
    for (int i = 0; i < kThreads; ++i) events.push_back(Event::Create(false, false));
    std::atomic<int> passes{0};
    std::vector<Thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(Thread::Create([&, i] {
            for (int r = 0; r < kRounds; ++r) {
                if (Wait(events[i], kHang) != WaitStatus::Signalled) return 1u;
                ++passes;
                // Thread i hands the token to thread i+1, wrapping around to 0, so only one event
                // in the ring is set at a time.
                events[(i + 1) % kThreads].Set();
            }
            return 0u;
        }));
    }
    // The ring starts with the token at thread 0.
    events[0].Set();
    JoinAll(threads);
    for (auto& t : threads) {
        uint32_t code = 99;
        ASSERT_TRUE(t.GetExitCode(code));
        EXPECT_EQ(code, 0u);
    }
    EXPECT_EQ(passes.load(), kThreads * kRounds);
    // The last pass signalled thread 0's event once more; nothing else is left.
    EXPECT_EQ(Wait(events[0], 0), WaitStatus::Signalled);
    // The wait above consumed event 0's last signal, so every event, event 0 included, now times
    // out.
    for (auto& e : events) EXPECT_EQ(Wait(e, 0), WaitStatus::Timeout);
}

TEST(SyncStress, CloseWhileWaitingAndSignalling) {
    // The waiters use the very handle variable that is closed under them, with
    // setters still at work: every waiter ends, each with a signal or a failure.
    for (int round = 0; round < 100; ++round) {
        // Even rounds use a manual-reset event and odd rounds an auto-reset one. s's maximum of
        // 1000 caps how far ahead the setter can run.
        Event e = Event::Create(round % 2 == 0, false);
        Semaphore s = Semaphore::Create(0, 1000);
        std::atomic<int> ended{0};
        std::vector<Thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.push_back(Thread::Create([&] {
                for (;;) {
                    // A waiter leaves only on a result that is not Signalled, which is a failure
                    // once e is closed or a timeout.
                    WaitResult r = WaitAny({&s, &e}, kHang);
                    if (r.status != WaitStatus::Signalled) break;
                }
                ++ended;
                return 0u;
            }));
        }
        threads.push_back(Thread::Create([&] {
            // The setter stops when a call fails after the close, when s reaches its maximum, or
            // when a fresh copy of e is no longer valid.
            while (e.Set() && s.Release()) {
                Event copy = e;  // copying while the handle is closed
                if (!copy.IsValid()) break;
                Sleep(0);
            }
            return 0u;
        }));
        // Sleeps of 0, 1 and 2 vary how much work has happened before the close.
        Sleep(round % 3);  // close at different points of the work
        ASSERT_TRUE(e.Close());
        JoinAll(threads);
        // All four waiters must have left their loops, whichever way their last wait ended.
        EXPECT_EQ(ended.load(), 4);
    }
}
