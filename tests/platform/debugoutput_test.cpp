// SPDX-License-Identifier: MIT
#include "platform/debug/debugoutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sync/sync.h"
#include "platform/threads/thread.h"

extern char** environ;

using namespace platform;

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kChildFlag = "ZELV_DEBUG_OUTPUT_TEST_CHILD";
constexpr int kChildThreads = 4, kChildLinesPerThread = 50;

std::string ThreadLine(int thread, int line) {
    return "thread " + std::to_string(thread) + " line " + std::to_string(line);
}

// Writes from several threads at once; returns the lines written, in no order.
Lines WriteFromThreads(int threads, int perThread) {
    std::vector<Thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.push_back(Thread::Create([t, perThread] {
            for (int i = 0; i < perThread; ++i) OutputDebugLine(ThreadLine(t, i) + "\n");
            return 0u;
        }));
    }
    for (auto& w : writers) EXPECT_EQ(w.Join(60000), WaitStatus::Signalled);
    Lines all;
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i) all.push_back(ThreadLine(t, i) + "\n");
    return all;
}

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

TEST(DebugCapture, KeepsEachCallAsWritten) {
    DebugCapture capture;
    OutputDebugLine("first line\n");
    OutputDebugLine("no line feed");
    OutputDebugLine("");
    OutputDebugLine("two\nlines\n");
    EXPECT_EQ(capture.Lines(), (Lines{"first line\n", "no line feed", "", "two\nlines\n"}));
    capture.Clear();
    EXPECT_EQ(capture.Lines(), Lines{});
    OutputDebugLine("after clear\n");
    EXPECT_EQ(capture.Lines(), Lines{"after clear\n"});
}

TEST(DebugCapture, EachCaptureSeesOnlyItsOwnLifetime) {
    OutputDebugLine("before both\n");
    DebugCapture outer;
    OutputDebugLine("outer only\n");
    {
        DebugCapture inner;
        OutputDebugLine("both\n");
        inner.Clear();  // clears the inner capture alone
        OutputDebugLine("both again\n");
        EXPECT_EQ(inner.Lines(), Lines{"both again\n"});
    }
    OutputDebugLine("outer after\n");
    EXPECT_EQ(outer.Lines(), (Lines{"outer only\n", "both\n", "both again\n", "outer after\n"}));
}

TEST(DebugCapture, IsTheListenerWithoutASink) {
    const char* sink = std::getenv(DEBUG_OUTPUT_ENV);
    if (sink != nullptr && *sink != '\0') GTEST_SKIP() << "the variable names a sink";
    EXPECT_FALSE(IsDebugOutputListened());
    {
        DebugCapture outer;
        EXPECT_TRUE(IsDebugOutputListened());
        {
            DebugCapture inner;
            EXPECT_TRUE(IsDebugOutputListened());
        }
        EXPECT_TRUE(IsDebugOutputListened());
    }
    EXPECT_FALSE(IsDebugOutputListened());
}

TEST(DebugCapture, CollectsWholeLinesFromManyThreads) {
    DebugCapture capture;
    const Lines written = WriteFromThreads(8, 200);
    EXPECT_EQ(Sorted(capture.Lines()), Sorted(written));
}

// Run by the sink tests below in a child process of this program, whose sink
// is chosen by the environment the parent gives it; skipped in a normal run.
TEST(DebugOutputChild, WritesLines) {
    if (std::getenv(kChildFlag) == nullptr) GTEST_SKIP() << "runs only as the sink tests' child";
    // The child's sink is its listener: it is there before the first line.
    if (!IsDebugOutputListened()) OutputDebugLine("not listened\n");
    OutputDebugLine("first line\n");
    OutputDebugLine("no line feed");
    OutputDebugLine("");
    WriteFromThreads(kChildThreads, kChildLinesPerThread);
}

namespace {

// Runs this program's child test with ZELV_DEBUG_OUTPUT set to sink (unset when
// null), its standard error going to errPath. Returns the exit status.
int RunChild(const char* sink, const std::string& errPath) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, DEBUG_OUTPUT_ENV, std::strlen(DEBUG_OUTPUT_ENV)) == 0 &&
            (*e)[std::strlen(DEBUG_OUTPUT_ENV)] == '=')
            continue;
        env.emplace_back(*e);
    }
    env.push_back(std::string(kChildFlag) + "=1");
    if (sink) env.push_back(std::string(DEBUG_OUTPUT_ENV) + "=" + sink);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=DebugOutputChild.WritesLines";
    char* argv[] = {exe.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class DebugOutputSink : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string base = ::testing::TempDir() + "zelv_debugoutput_" + std::to_string(getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_sinkPath = base + ".log";
        m_errPath = base + ".err";
        std::remove(m_sinkPath.c_str());
    }
    void TearDown() override {
        std::remove(m_sinkPath.c_str());
        std::remove(m_errPath.c_str());
    }

    // What the child writes, split in its fixed head and the threads' lines.
    static void ExpectChildLines(const std::string& text, const std::string& before = "") {
        ASSERT_EQ(text.substr(0, before.size()), before);
        std::istringstream in(text.substr(before.size()));
        Lines lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
        const Lines head = {"first line\n", "no line feed\n", "\n"};
        ASSERT_GE(lines.size(), head.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), head);
        Lines expected;
        for (int t = 0; t < kChildThreads; ++t)
            for (int i = 0; i < kChildLinesPerThread; ++i) expected.push_back(ThreadLine(t, i) + "\n");
        EXPECT_EQ(Sorted(Lines(lines.begin() + 3, lines.end())), Sorted(expected));
        EXPECT_EQ(text.back(), '\n');
    }

    std::string m_sinkPath, m_errPath;
};

}  // namespace

TEST_F(DebugOutputSink, FileNamedByTheVariableIsAppendedTo) {
    {
        std::ofstream existing(m_sinkPath, std::ios::binary);
        existing << "kept\n";
    }
    ASSERT_EQ(RunChild(m_sinkPath.c_str(), m_errPath), 0) << ReadFile(m_errPath);
    ExpectChildLines(ReadFile(m_sinkPath), "kept\n");
    EXPECT_EQ(ReadFile(m_errPath), "");
}

TEST_F(DebugOutputSink, StderrWhenTheVariableSaysSo) {
    ASSERT_EQ(RunChild("stderr", m_errPath), 0) << ReadFile(m_errPath);
    ExpectChildLines(ReadFile(m_errPath));
}

TEST_F(DebugOutputSink, NowhereWithoutTheVariable) {
    for (const char* sink : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(sink ? "empty" : "unset");
        ASSERT_EQ(RunChild(sink, m_errPath), 0) << ReadFile(m_errPath);
        EXPECT_EQ(ReadFile(m_errPath), "");
    }
}

// The file the variable names holds what the program says: a new one is its
// owner's alone, and a symbolic link in its place (planted to have the lines
// written, or a file created, elsewhere) is not followed.
TEST_F(DebugOutputSink, ANewFileIsTheOwnersAloneAndALinkInItsPlaceIsNotFollowed) {
    struct stat st {};
    ASSERT_EQ(RunChild(m_sinkPath.c_str(), m_errPath), 0) << ReadFile(m_errPath);
    ASSERT_EQ(::lstat(m_sinkPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ExpectChildLines(ReadFile(m_sinkPath));
    std::remove(m_sinkPath.c_str());

    const std::string target = m_sinkPath + ".target";
    const std::string refused = std::string(DEBUG_OUTPUT_ENV) + ": " + m_sinkPath +
                                " not opened (a symbolic link); debugger lines go nowhere\n";
    for (bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "link to a file" : "link to nothing");
        if (targetExists) std::ofstream(target, std::ios::binary) << "kept\n";
        ASSERT_EQ(::symlink(target.c_str(), m_sinkPath.c_str()), 0);
        ASSERT_EQ(RunChild(m_sinkPath.c_str(), m_errPath), 0) << ReadFile(m_errPath);
        EXPECT_EQ(ReadFile(m_errPath), refused);
        if (targetExists) {
            EXPECT_EQ(ReadFile(target), "kept\n");
        } else {
            EXPECT_NE(::lstat(target.c_str(), &st), 0) << "the link's target was created";
        }
        std::remove(m_sinkPath.c_str());
        std::remove(target.c_str());
    }
}

// A file another user owns, or one that group or others may write to, is not
// written to (the lines would go where others read or change them): refused
// as the settings files are, and said once; the file is left as it was.
TEST_F(DebugOutputSink, AFileOfAnotherUserOrWritableByOthersIsRefusedOnce) {
    const struct {
        const char* what;
        uid_t owner;  // 0: the test's own
        mode_t mode;
        std::string reason;
    } cases[] = {
        {"another user's", 65534, 0600, "it belongs to another user (uid 65534)"},
        {"group-writable", 0, 0620, "it has mode 0620; other users may write to it"},
        {"writable by others", 0, 0602, "it has mode 0602; other users may write to it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(m_sinkPath, std::ios::binary) << "kept\n";
        ASSERT_EQ(::chmod(m_sinkPath.c_str(), c.mode), 0);
        if (c.owner != 0 && ::chown(m_sinkPath.c_str(), c.owner, static_cast<gid_t>(-1)) != 0) {
            std::printf("[ SKIPPED ] %s: cannot give a file to another user here\n", c.what);
            continue;
        }
        ASSERT_EQ(RunChild(m_sinkPath.c_str(), m_errPath), 0) << ReadFile(m_errPath);
        EXPECT_EQ(ReadFile(m_errPath), std::string(DEBUG_OUTPUT_ENV) + ": " + m_sinkPath + " refused: " + c.reason +
                                           "; debugger lines go nowhere\n");
        EXPECT_EQ(ReadFile(m_sinkPath), "kept\n");
        std::remove(m_sinkPath.c_str());
    }
}

// A sink whose write fails (a full disk; /dev/full fails every write) is given
// up at its first failed line, which is said once; the program goes on.
TEST_F(DebugOutputSink, AWriteThatFailsIsSaidOnceAndTheSinkGivenUp) {
    ASSERT_EQ(RunChild("/dev/full", m_errPath), 0) << ReadFile(m_errPath);
    EXPECT_EQ(ReadFile(m_errPath), std::string(DEBUG_OUTPUT_ENV) +
                                       ": /dev/full closed (a write failed: No space left on device); debugger "
                                       "lines go nowhere\n");
}
