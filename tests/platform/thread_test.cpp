// SPDX-License-Identifier: MIT
#include "platform/threads/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/sync/sync.h"

using namespace platform;

namespace {
constexpr uint32_t kHang = 60000;  // a thread that takes this long has hung
}

TEST(Thread, ExitCodeIsStillActiveUntilTheBodyReturns) {
    Event go = Event::Create(true, false);
    Thread t = Thread::Create([&] {
        Wait(go, INFINITE);
        return 42u;
    });
    ASSERT_TRUE(t);
    uint32_t code = 0;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(t.Join(0), WaitStatus::Timeout);
    EXPECT_EQ(t.Join(20), WaitStatus::Timeout);

    go.Set();
    ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(t.Join(0), WaitStatus::Signalled);  // stays signalled
    EXPECT_EQ(Wait(t, 0), WaitStatus::Signalled);
}

TEST(Thread, HandleIsWaitableBesideOtherObjects) {
    Event stop = Event::Create(true, false);
    Event go = Event::Create(true, false);
    Thread t = Thread::Create([&] {
        Wait(go, INFINITE);
        return 0u;
    });
    EXPECT_EQ(WaitAny({&stop, &t}, 0).status, WaitStatus::Timeout);
    go.Set();
    WaitResult r = WaitAny({&stop, &t}, kHang);
    EXPECT_EQ(r.status, WaitStatus::Signalled);
    EXPECT_EQ(r.index, 1u);
}

TEST(Thread, BodyCapturesAreGoneWhenTheThreadCountsAsEnded) {
    auto held = std::make_shared<int>(7);
    Thread t = Thread::Create([copy = held] { return static_cast<uint32_t>(*copy); });
    ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
    EXPECT_EQ(held.use_count(), 1);
    uint32_t code = 0;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 7u);
}

TEST(Thread, ManyThreadsEachWithItsOwnExitCode) {
    std::vector<Thread> threads;
    for (uint32_t i = 0; i < 32; ++i) threads.push_back(Thread::Create([i] { return i * 3; }));
    for (uint32_t i = 0; i < threads.size(); ++i) {
        ASSERT_EQ(threads[i].Join(kHang), WaitStatus::Signalled);
        uint32_t code = 0;
        ASSERT_TRUE(threads[i].GetExitCode(code));
        EXPECT_EQ(code, i * 3);
    }
}

TEST(Thread, ClosingTheHandleFailsItsWaitersButTheThreadRunsOn) {
    Event go = Event::Create(true, false);
    Event done = Event::Create(true, false);
    Thread t = Thread::Create([&] {
        Wait(go, INFINITE);
        done.Set();
        return 0u;
    });
    Thread copy = t;
    Thread waiter = Thread::Create([&] { return static_cast<uint32_t>(copy.Join(kHang)); });
    for (uint32_t waited = 0; t.BlockedWaiters() < 1; ++waited) {
        ASSERT_LT(waited, kHang) << "the waiter never blocked";
        Sleep(1);
    }
    ASSERT_TRUE(t.Close());
    ASSERT_EQ(waiter.Join(kHang), WaitStatus::Signalled);
    uint32_t code = 0;
    ASSERT_TRUE(waiter.GetExitCode(code));
    EXPECT_EQ(code, static_cast<uint32_t>(WaitStatus::Failed));

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(copy.GetExitCode(code));
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    go.Set();
    EXPECT_EQ(Wait(done, kHang), WaitStatus::Signalled);
}

TEST(Thread, InvalidUses) {
    SetLastError(ERROR_SUCCESS);
    Thread empty = Thread::Create(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);

    uint32_t code = 5;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Thread().GetExitCode(code));
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(Thread().Join(0), WaitStatus::Failed);
}

namespace {

// The thread's state letter in /proc ('S' while it sleeps); 0 if unreadable.
char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

bool ThreadExists(pid_t tid) {
    struct stat info;
    return ::stat(("/proc/self/task/" + std::to_string(tid)).c_str(), &info) == 0;
}

struct Ending {
    pid_t joiner = 0;
    std::atomic<bool> joinReturned{false};
};

}  // namespace

// What the system runs after the body (here a destructor of thread-specific
// data, which waits until the joiner sleeps or has returned) is over when
// Join returns: the thread is gone from the process.
TEST(Thread, AJoinedThreadIsGoneFromTheSystem) {
    static pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key,
                                 [](void* data) {
                                     const Ending& ending = *static_cast<Ending*>(data);
                                     for (uint32_t waited = 0; !ending.joinReturned.load() &&
                                                               ThreadState(ending.joiner) != 'S' && waited < kHang;
                                          ++waited) {
                                         Sleep(1);
                                     }
                                 }),
              0);
    Ending ending;
    ending.joiner = ::gettid();
    std::atomic<pid_t> tid{0};
    Thread t = Thread::Create([&] {
        tid.store(::gettid());
        pthread_setspecific(key, &ending);
        return 0u;
    });
    ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
    const bool gone = !ThreadExists(tid.load());
    ending.joinReturned.store(true);
    EXPECT_TRUE(gone) << "thread " << tid.load() << " still runs after its join";
    EXPECT_EQ(t.Join(0), WaitStatus::Signalled);
    pthread_key_delete(key);
}

// What the system runs after the body may wait (here a destructor of
// thread-specific data waits for an event): a Join's time bounds that too, a
// later Join ends once it is over, and a thread left instead ends on its own
// (detached: ThreadSanitizer counts it as no leak).
TEST(Thread, AJoinsTimeBoundsWhatTheSystemRunsAfterTheBody) {
    static pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key, [](void* release) { Wait(*static_cast<Event*>(release), INFINITE); }), 0);
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left" : "joined again");
        Event release = Event::Create(true, false);
        std::atomic<pid_t> tid{0};
        Thread t = Thread::Create([&] {
            tid.store(::gettid());
            pthread_setspecific(key, &release);
            return 0u;
        });
        ASSERT_EQ(Wait(t, kHang), WaitStatus::Signalled);
        EXPECT_EQ(t.Join(20), WaitStatus::Timeout);
        EXPECT_TRUE(ThreadExists(tid.load()));
        if (leave) {
            t.Leave();
            release.Set();
            for (uint32_t waited = 0; ThreadExists(tid.load()); ++waited) {
                ASSERT_LT(waited, kHang) << "the thread left never ended";
                Sleep(1);
            }
            // Not joined here: a thread left undetached would count as leaked
            // under ThreadSanitizer at the end of this process.
            EXPECT_EQ(Wait(t, 0), WaitStatus::Signalled);
        } else {
            release.Set();
            // The join returns once the system has run the destructor; the
            // kernel may list the task a moment longer, so that is not asked.
            ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
        }
    }
    pthread_key_delete(key);
}

namespace {

// The two masks agree on every signal a program may block (not SIGKILL and
// SIGSTOP, and the C library keeps those between the standard and the
// real-time signals for itself).
bool SameSignals(const sigset_t& a, const sigset_t& b) {
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP || (s >= 32 && s < SIGRTMIN)) continue;
        if (sigismember(&a, s) != sigismember(&b, s)) return false;
    }
    return true;
}

}  // namespace

// Both ways of making a thread: it starts with the library's mask, every
// signal blocked but those a thread raises by its own fault and those of a
// failed write, whatever the caller's mask; and the caller's mask stays its own.
TEST(Thread, StartsWithTheLibrarysSignalMaskAndLeavesTheCallersMaskAlone) {
    const int blocked[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM, SIGRTMIN};
    const int open[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ};
    sigset_t callers;
    sigemptyset(&callers);
    sigaddset(&callers, SIGUSR2);
    sigaddset(&callers, SIGPIPE);
    sigaddset(&callers, SIGSEGV);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &callers, &before), 0);
    sigset_t seen[2];
    Thread t = Thread::Create([&] { return static_cast<uint32_t>(pthread_sigmask(SIG_BLOCK, nullptr, &seen[0])); });
    StartThread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &seen[1]); }).join();
    ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
    sigset_t after;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, &after), 0);
    for (int s = 1; s < SIGRTMIN; ++s)
        EXPECT_EQ(sigismember(&after, s), sigismember(&callers, s) == 1 ? 1 : sigismember(&before, s)) << s;
    for (const sigset_t& mask : seen) {
        for (const int s : blocked) EXPECT_EQ(sigismember(&mask, s), 1) << "signal " << s << " not blocked";
        for (const int s : open) EXPECT_EQ(sigismember(&mask, s), 0) << "signal " << s << " blocked";
        EXPECT_TRUE(SameSignals(mask, LibrarySignalMask()));
    }
}

// On a thread of the library, code of the program's runs under exactly the
// mask given (here one that blocks a fault signal and SIGPIPE, and lets
// everything else through), and the library's mask is back afterwards; a
// SIGPIPE the program's code left pending while it blocked it stays pending
// and blocked, as on the program's own thread.
TEST(Thread, ProgramCodeRunsUnderTheProgramsMaskAndTheLibrarysComesBack) {
    sigset_t program;
    sigemptyset(&program);
    sigaddset(&program, SIGUSR1);
    sigaddset(&program, SIGPIPE);
    sigaddset(&program, SIGBUS);
    for (const bool leavePending : {false, true}) {
        SCOPED_TRACE(leavePending ? "a SIGPIPE left pending" : "nothing left pending");
        sigset_t inside, afterwards;
        bool stillPending = false;
        Thread t = Thread::Create([&] {
            {
                const ProgramSignalMask mask(program);
                inside = ThisThreadSignalMask();
                if (leavePending) pthread_kill(pthread_self(), SIGPIPE);
            }
            afterwards = ThisThreadSignalMask();
            sigset_t pending;
            sigpending(&pending);
            stillPending = sigismember(&pending, SIGPIPE) == 1;
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{};
            if (stillPending) sigtimedwait(&pipe, nullptr, &now);
            return 0u;
        });
        ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
        EXPECT_TRUE(SameSignals(inside, program));
        sigset_t library = LibrarySignalMask();
        if (leavePending) sigaddset(&library, SIGPIPE);
        EXPECT_TRUE(SameSignals(afterwards, library));
        EXPECT_EQ(stillPending, leavePending);
    }
}
