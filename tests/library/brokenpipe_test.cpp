// SPDX-License-Identifier: MIT
// Readers that go away while a program using only the library runs: the
// debugger output's (ZELV_DEBUG_OUTPUT naming a FIFO, or standard error piped
// into a reader) and standard output's, where the device-file lines go. The
// program's whole session goes on after them, no write raises SIGPIPE and the
// program finds SIGPIPE's handling as it left it (brokenpipeclient.c).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/library/childprocess.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads from the descriptor until a whole line has come; false when none came
// within the limit.
bool ReadOneLine(int fd) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string got;
    while (got.find('\n') == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r > 0) {
            got.append(buffer, static_cast<size_t>(r));
        } else {
            // No writer (yet, or any more): poll would not wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return true;
}

class BrokenPipe : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "/brokenpipe_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        if (!HasFailure()) {
            EXPECT_EQ(std::system(("rm -rf '" + m_folder + "'").c_str()), 0);
        }
    }

    // Starts the client with these descriptors as its standard input, output
    // and error, the debugger output sent to the target (nowhere when empty),
    // and these arguments.
    static pid_t Start(int in, int out, int err, const std::string& target,
                       const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> environment = Without(Environment(), {"ZELV_DEBUG_OUTPUT"});
        if (!target.empty()) environment.push_back("ZELV_DEBUG_OUTPUT=" + target);
        std::vector<std::string> command{BROKENPIPE_CLIENT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return StartChild(command, environment, {in, out, err});
    }

    static void ExpectExitZero(pid_t pid, const std::string& output) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    }

    std::string m_folder;
};

TEST_F(BrokenPipe, FifoWhoseReaderEndsIsClosedWithOneLineAndTheSessionGoesOn) {
    const std::string fifo = m_folder + "/debug.fifo", errors = m_folder + "/stderr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader comes first: a FIFO without one is not opened.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    // Standard output's reader is gone from the start.
    ::close(out[0]);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    const pid_t client = Start(in[0], out[1], err, fifo);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err);
    ASSERT_GT(client, 0);

    // The registration's line comes through; then the reader goes, and the
    // client goes on.
    const bool line = ReadOneLine(reader);
    ::close(reader);
    ::close(in[1]);
    EXPECT_TRUE(line) << "no debugger line came through the FIFO";
    ExpectExitZero(client, ReadFile(errors));
    EXPECT_EQ(ReadFile(errors),
              "ZELV_DEBUG_OUTPUT: " + fifo + " closed (its reader has gone); debugger lines go nowhere\n");
}

TEST_F(BrokenPipe, StandardErrorAndOutputPipedIntoAReaderThatEnds) {
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t client = Start(in[0], out[1], out[1], "stderr");
    ::close(in[0]);
    ::close(out[1]);
    ASSERT_GT(client, 0);

    const bool line = ReadOneLine(out[0]);
    ::close(out[0]);
    ::close(in[1]);
    EXPECT_TRUE(line) << "no debugger line came through standard error";
    ExpectExitZero(client, "");
}

// Standard output line-buffered (as stdbuf -oL or setvbuf make it), its
// reader gone from the start: the stream does not tell that the flush of the
// device-file line failed, and still its SIGPIPE is taken, whether the program
// left SIGPIPE's default disposition (which would end it) or set a handler
// (which does not run).
TEST_F(BrokenPipe, LineBufferedStandardOutputWithoutAReader) {
    for (const char* disposition : {"default", "handler"}) {
        SCOPED_TRACE(disposition);
        const std::string errors = m_folder + "/stderr-" + disposition;
        int in[2], out[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ::close(out[0]);
        ::close(in[1]);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        const pid_t client = Start(in[0], out[1], err, "", {"linebuffered", disposition});
        ::close(in[0]);
        ::close(out[1]);
        ::close(err);
        ASSERT_GT(client, 0);
        ExpectExitZero(client, ReadFile(errors));
    }
}

}  // namespace
