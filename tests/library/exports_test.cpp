// SPDX-License-Identifier: MIT
// The library's face: exactly the thirteen exports, the public record layout
// the same in C and C++, and a load that fails without ending the program that
// links it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/ZelvDll.h"
#include "tests/library/childprocess.h"

extern "C" size_t ZelvDllHeaderOffsetsC(size_t* out, size_t capacity);
extern "C" int ZelvDllExportsBoundC(void);

namespace {

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buffer;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
        ::pclose(p);
    }
    return out;
}

// Each of the version named after the SONAME version (ZELVDLL_1 for
// libZelvDll.so.1), the default one: a plugin on another major version that
// the same process loads calls its own library's.
TEST(ZelvDllExports, DynamicSymbolsAreExactlyTheThirteenExports) {
    const std::string symbols = RunCommand("nm -D --defined-only '" ZELVDLL_FILE "' | awk '{print $NF}' | sort");
    const std::string soname = ZELVDLL_SONAME;
    const std::string node = "ZELVDLL_" + soname.substr(soname.rfind('.') + 1);
    std::string expected;
    for (const char* name :
         {"CmdApi_AbortConnectionReq", "CmdApi_EstablishDevice", "CmdApi_GetPinStatusReq", "CmdApi_GetServingSystemReq",
          "CmdApi_GetSignalStrengthReq", "CmdApi_Register", "CmdApi_SetEventReportReq", "CmdApi_SetPinProtectionReq",
          "CmdApi_StartConnectionReq", "CmdApi_StopConnectionReq", "CmdApi_TerminateDevice", "CmdApi_Unregister",
          "CmdApi_VerifyPinReq"}) {
        expected += std::string(name) + "@@" + node + "\n";
    }
    EXPECT_EQ(symbols, expected + node + "\n");
}

// The library's static initialisers in the order the loader runs them: the
// entries of its initialiser array, named by the functions they point to.
std::vector<std::string> InitialiserOrder() {
    std::map<uint64_t, std::string> functions;
    std::istringstream nm(RunCommand("nm '" ZELVDLL_FILE "'"));
    for (std::string line; std::getline(nm, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && (type == "t" || type == "T")) {
            functions[std::stoull(address, nullptr, 16)] = name;
        }
    }
    uint64_t start = 0, size = 0;
    std::istringstream sections(RunCommand("readelf -SW '" ZELVDLL_FILE "' | grep ' .init_array '"));
    for (std::string word, prev; sections >> word;) {
        if (word == "INIT_ARRAY") {
            std::string offset, length;
            sections >> word >> offset >> length;
            start = std::stoull(word, nullptr, 16);
            size = std::stoull(length, nullptr, 16);
        }
    }
    std::map<uint64_t, std::string> entries;
    std::istringstream relocations(RunCommand("readelf -rW '" ZELVDLL_FILE "' | grep R_X86_64_RELATIVE"));
    for (std::string offset, info, type, addend; relocations >> offset >> info >> type >> addend;) {
        const uint64_t at = std::stoull(offset, nullptr, 16);
        if (at >= start && at < start + size) entries[at] = functions[std::stoull(addend, nullptr, 16)];
    }
    std::vector<std::string> order;
    for (const auto& [at, name] : entries) order.push_back(name);
    return order;
}

TEST(ZelvDllLoad, LoadHandlerRunsAfterEveryMessageCreatorIsRegistered) {
    const std::vector<std::string> order = InitialiserOrder();
    if (order.empty()) GTEST_SKIP() << "no x86-64 initialiser array to read";
    // The load handler is the last static object of ZelvDll.cpp, whose
    // initialiser comes after those of every catalogue file.
    EXPECT_EQ(order.back(), "_GLOBAL__sub_I_ZelvDll.cpp");
    size_t catalogue = 0;
    for (const auto& name : order) catalogue += name.ends_with("msg.cpp") ? 1 : 0;
    EXPECT_GE(catalogue, 10u);
}

TEST(ZelvDllExports, BoundFromC) { EXPECT_EQ(ZelvDllExportsBoundC(), 1); }

TEST(ZelvDllHeader, RecordLayoutIsNaturallyAlignedAndTheSameInC) {
    constexpr size_t P = sizeof(void*);
    const std::vector<size_t> cxx = {
        sizeof(CmdApiEvent),
        offsetof(CmdApiEvent, eventCode),
        offsetof(CmdApiEvent, u),
        offsetof(CmdApiEvent, u.StartConnectionRsp.ErrorCode),
        offsetof(CmdApiEvent, u.GetSignalStrengthRsp.SignalStrength),
        offsetof(CmdApiEvent, u.GetSignalStrengthRsp.RadioIf),
        offsetof(CmdApiEvent, u.EventReportInd.RadioIf),
        offsetof(CmdApiEvent, u.GetPinStatusRsp.Pin2UnblockRetriesLeft),
        offsetof(CmdApiEvent, u.VerifyPinRsp.UnblockRetriesLeft),
        offsetof(CmdApiEvent, u.ServingSystemRsp.NumRadioIfs),
        offsetof(CmdApiEvent, u.ServingSystemRsp.RadioIfs),
        offsetof(CmdApiEvent, u.ServingSystemInd.NumRadioIfs),
        offsetof(CmdApiEvent, u.ServingSystemInd.RadioIfs),
        offsetof(CmdApiEvent, u.Device.DeviceNames),
        offsetof(CmdApiEvent, u.Device.Text),
    };
    // Header 8 bytes; the u32 codes, then the bytes, then a pointer at its own alignment.
    const std::vector<size_t> expected = {
        8 + (P == 8 ? 24 : 20),    4, 8,     16, 16, 17, 9, 23, 18, 20, 8 + ((8 + 5 + P - 1) / P) * P, 12,
        8 + ((5 + P - 1) / P) * P, 8, 8 + P,
    };
    EXPECT_EQ(cxx, expected);
    std::vector<size_t> c(cxx.size());
    EXPECT_EQ(ZelvDllHeaderOffsetsC(c.data(), c.size()), cxx.size());
    EXPECT_EQ(c, cxx);
}

// Runs this test program again with more environment entries.
Child RunSelf(const std::vector<std::string>& entries) {
    std::vector<std::string> environment = Environment();
    environment.insert(environment.end(), entries.begin(), entries.end());
    return RunChild({"/proc/self/exe", "--gtest_list_tests"}, environment);
}

// A program linking the library starts, whether its load steps all succeed or
// one fails; the failure is said in the debugger output (the library's every
// load step that can fail: LibraryLifecycle.ALoadThatFailsLeavesTheLibraryRefusingEveryCall).
TEST(ZelvDllLoad, ProgramStartsAlsoWhenTheLoadFails) {
    for (const char* faults : {"ZELV_FAULTS=", "ZELV_FAULTS=sync.CreateSemaphore"}) {
        SCOPED_TRACE(faults);
        const Child child = RunSelf({faults, "ZELV_DEBUG_OUTPUT=stderr"});
        ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
        EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.output;
        EXPECT_NE(child.output.find("ZelvDllLoad."), std::string::npos);
        const bool failed = std::string(faults) != "ZELV_FAULTS=";
        const std::string reason =
            "INF: CmdApi: the library cannot be used: the notice semaphore cannot be created (error 31)\n";
        EXPECT_EQ(child.output.find(reason) != std::string::npos, failed);
    }
}

}  // namespace
