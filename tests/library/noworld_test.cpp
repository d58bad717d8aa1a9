// SPDX-License-Identifier: MIT
// A program using only the library whose device world cannot be had: a world
// file that is missing, one of more adapters than a world holds, one with a
// hardware id too long to be listed or a name the library would not take as a
// device name, or the default world missing beside the platform library. The
// library says why on standard error, also when that goes to a reader that has
// gone (never SIGPIPE, and a SIGPIPE pending for the process before stays the
// one pending); a default world that could not be loaded for want of a file
// descriptor is loaded at the next CmdApi_Register (worldclient.c). And every
// name a world file does take is one the library connects to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/library/childprocess.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class NoDeviceWorld : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "noworld_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        if (!HasFailure()) std::filesystem::remove_all(m_folder);
    }

    // The folder of the private libraries beside the library (its name carries
    // the library's major version).
    static std::string PrivateFolder() { return ZELV_PRIVATE_FOLDER; }

    // The client beside a copy of the library and the platform library, with
    // no default world beside them.
    std::string CopyWithoutTheDefaultWorld() {
        namespace fs = std::filesystem;
        const fs::path folder = m_folder + "/nodefault";
        fs::create_directories(folder / PrivateFolder());
        fs::copy_file(WORLD_CLIENT, folder / "worldclient");
        fs::copy_file(ZELVDLL_FILE, folder / ZELVDLL_SONAME);
        fs::copy_file(ZELVPLATFORM_FILE, folder / PrivateFolder() / ZELVPLATFORM_SONAME);
        return (folder / "worldclient").string();
    }

    // Runs the client to its end with its standard error on err; the
    // environment chooses no world but the one given (empty: none).
    static int Run(const std::vector<std::string>& arguments, const std::string& world, int err,
                   const sigset_t* mask = nullptr) {
        std::vector<std::string> environment = Without(Environment(), {"ZELV_DEVICE_WORLD", "ZELV_DEBUG_OUTPUT"});
        if (!world.empty()) environment.push_back("ZELV_DEVICE_WORLD=" + world);
        // Its device-file lines on standard output are no matter here.
        const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = StartChild(arguments, environment, {-1, out, err, mask});
        ::close(out);
        int status = -1;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return status;
    }

    static void ExpectExitZero(int status, const std::string& output = "") {
        ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    }

    std::string m_folder;
};

TEST_F(NoDeviceWorld, ToldOnAStandardErrorWhoseReaderHasGoneWithoutSigpipe) {
    const std::string missing = m_folder + "/missing.world";
    const std::string tooMany = m_folder + "/toomany.world", longId = m_folder + "/longid.world";
    const std::string longName = m_folder + "/longname.world", controlName = m_folder + "/controlname.world";
    {
        // Names CmdApi_EstablishDevice would refuse.
        std::ofstream(longName) << "qmi-modem | " << std::string(255, 'n')
                                << " | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001\n";
        std::ofstream(controlName)
            << "qmi-modem | Zelv QMI Modem\x01 | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001\n";
        std::ofstream many(tooMany);
        // 65 modems: one thread each, were they all made.
        for (int i = 0; i < 65; ++i)
            many << "qmi-modem | Zelv QMI Modem " << i << " | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001\n";
        std::ofstream(longId) << "qmi-modem | Zelv QMI Modem | Zelv QMI Network Adapter | USB\\"
                              << std::string(300, 'I') << "\n";
    }
    const std::string copy = CopyWithoutTheDefaultWorld();
    const struct {
        const char* what;
        std::string client, world, told;
    } cases[] = {
        {"a world file that is missing", WORLD_CLIENT, missing,
         "zelv: bad device world file (ZELV_DEVICE_WORLD): " + missing + ": cannot be read\n"},
        {"a world file of more adapters than a world holds", WORLD_CLIENT, tooMany,
         "zelv: bad device world file (ZELV_DEVICE_WORLD): " + tooMany + ": line 65: more than 64 adapters\n"},
        {"a hardware id too long to be listed", WORLD_CLIENT, longId,
         "zelv: bad device world file (ZELV_DEVICE_WORLD): " + longId +
             ": line 1: the hardware id is too long: device enumeration lists it in 306 bytes, more than 256\n"},
        {"a name of 255 bytes", WORLD_CLIENT, longName,
         "zelv: bad device world file (ZELV_DEVICE_WORLD): " + longName +
             ": line 1: the friendly name has 255 bytes, more than 254\n"},
        {"a name with a control character", WORLD_CLIENT, controlName,
         "zelv: bad device world file (ZELV_DEVICE_WORLD): " + controlName +
             ": line 1: the friendly name holds a control character\n"},
        {"no default world beside the platform library", copy, "",
         "zelv: no device world: " + m_folder + "/nodefault/" + PrivateFolder() +
             "/" ZELVSIM_SONAME ": cannot open shared object file: No such file or directory\n"},
    };
    sigset_t pipeBlocked;
    sigemptyset(&pipeBlocked);
    sigaddset(&pipeBlocked, SIGPIPE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Where it can be read, the line is there, once.
        const std::string errors = m_folder + "/stderr";
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        const int control = Run({c.client, "unlisted"}, c.world, file);
        ::close(file);
        ExpectExitZero(control, ReadFile(errors));
        EXPECT_EQ(ReadFile(errors), c.told);

        // Into a pipe whose reader has gone: with SIGPIPE's default handling
        // (which would end the client), and with SIGPIPE blocked in the
        // client's thread and one pending for it before (the one pending at
        // the end).
        for (const bool pending : {false, true}) {
            SCOPED_TRACE(pending ? "a SIGPIPE pending for the thread" : "SIGPIPE's default handling");
            int pipe[2];
            ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
            ::close(pipe[0]);
            std::vector<std::string> arguments{c.client, "unlisted"};
            if (pending) arguments.push_back("pending");
            const int status = Run(arguments, c.world, pipe[1], pending ? &pipeBlocked : nullptr);
            ::close(pipe[1]);
            ExpectExitZero(status);
        }
    }
}

// With no file descriptor free at the first CmdApi_Register the default world
// cannot be loaded (said once); the next CmdApi_Register loads it, and the
// modem is listed. (Under AddressSanitizer the sanitizers' own checks need
// free descriptors, a pipe each, while the client holds them all: there the
// default world is missing at the first CmdApi_Register instead, and put in
// place before the next.)
TEST_F(NoDeviceWorld, ADefaultWorldNotLoadedAtOneRegisterIsLoadedAtTheNext) {
    std::vector<std::string> arguments{WORLD_CLIENT, "retry"};
    std::string reason = "Too many open files";
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    const std::string client = CopyWithoutTheDefaultWorld();
    const std::string world = m_folder + "/nodefault/" + PrivateFolder() + "/" ZELVSIM_SONAME;
    std::filesystem::copy_file(ZELVSIM_FILE, world + ".later");
    arguments = {client, "retry", world + ".later", world};
    reason = "No such file or directory";
#endif
#endif
    const std::string errors = m_folder + "/stderr";
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const int status = Run(arguments, "", file);
    ::close(file);
    const std::string told = ReadFile(errors);
    ExpectExitZero(status, told);
    EXPECT_EQ(told.rfind("zelv: no device world: ", 0), 0u) << told;
    EXPECT_NE(told.find(reason), std::string::npos) << told;
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

// Every name a world file takes is one the library takes back as a device
// name: the longest (in one-byte and in three-byte characters), one given only
// as the description, and names with what no request's text may hold (braces,
// blanks, the word NULL, bytes that are no UTF-8). Each is listed, taken by
// CmdApi_EstablishDevice and connects (worldclient.c).
TEST_F(NoDeviceWorld, EveryNameAWorldFileListsIsOneTheLibraryConnectsTo) {
    std::string euros;
    for (int i = 0; i < 84; ++i) euros += "\xE2\x82\xAC";
    const std::string names[] = {
        std::string(254, 'n'), euros + "ab", "Modem {1} NULL", "\xFF\xFE Modem \xC3", "Modem @Home & #5",
    };
    const std::string world = m_folder + "/names.world";
    {
        std::ofstream file(world);
        for (const std::string& name : names)
            file << "qmi-modem | " << name << " | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001\n";
        // Listed by its description.
        file << "qmi-modem | | " << std::string(254, 'd') << " | USB\\VID_F5E1&PID_0001\n";
    }
    const std::string errors = m_folder + "/stderr";
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const int status = Run({WORLD_CLIENT, "names", std::to_string(std::size(names) + 1)}, world, file);
    ::close(file);
    ExpectExitZero(status, ReadFile(errors));
    EXPECT_EQ(ReadFile(errors), "");
}

}  // namespace
