// SPDX-License-Identifier: MIT
#include "tests/library/libraryfixture.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/sync/sync.h"

namespace {

// The library's source lines, read once on first use and shared by every search; an unreadable
// file gives an empty list, so every LogLine call then fails.
const std::vector<std::string>& SourceLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        std::ifstream in(std::string(ZELV_SOURCE_ROOT) + "/library/ZelvDll.cpp");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }();
    return lines;
}

}  // namespace

// Returns the 1-based source line of the first CMDAPI_LOG statement containing text, searched from
// the first line containing after, or from the top when after is empty.
int LogLine(const std::string& text, const std::string& after) {
    const auto& lines = SourceLines();
    size_t i = 0;
    // When after is never found, i ends at the size and the search below finds nothing.
    if (!after.empty()) {
        while (i < lines.size() && lines[i].find(after) == std::string::npos) ++i;
    }
    // A statement may run over several lines: its text is looked for from the
    // line that names the stream to the one that ends the statement, and the
    // line logged is the one that names the stream.
    for (; i < lines.size(); ++i) {
        // Only lines naming the stream start a statement; text that stands only on a continuation
        // line is still found through the joining below.
        if (lines[i].find("CMDAPI_LOG") == std::string::npos) continue;
        std::string statement = lines[i];
        // Lines are appended until one holds ';', so a statement spread over several source lines
        // is searched as a whole.
        for (size_t j = i + 1; statement.find(';') == std::string::npos && j < lines.size(); ++j) {
            statement += lines[j];
        }
        // i + 1 turns the 0-based index into the line number the log prefix shows.
        if (statement.find(text) != std::string::npos) return static_cast<int>(i + 1);
    }
    // The test is failed here, and 0 yields an expected line that no real line can match.
    ADD_FAILURE() << "no logging statement with \"" << text << "\" after \"" << after << "\"";
    return 0;
}

// The exact line the capture holds for a library log: file, line number, INF level, text and
// newline.
std::string Logged(int line, const std::string& text) {
    return "ZelvDll.cpp(" + std::to_string(line) + ") : INF: " + text + "\n";
}

std::string Logged(const std::string& text, const std::string& after) { return Logged(LogLine(text, after), text); }

// The label up to " = " anchors the search to the logging statements after the named function's
// definition.
std::string Field(const std::string& function, const std::string& text) {
    const std::string label = text.substr(0, text.find(" = ") + 3);
    return Logged(LogLine(label, "void " + function + "("), text);
}

// The dispatcher's line for a message no handler takes; keyText is the svc/ctl/msg part, e.g. "svc
// 0x1 ctl 0 msg 0x21".
std::string NotProcessed(const std::string& keyText) {
    return Logged(LogLine("CmdApi: ProcessMsgNotice()"), "CmdApi: ProcessMsgNotice() " + keyText + " not processed");
}

std::vector<std::string> LibraryLines(const platform::DebugCapture& capture) {
    std::vector<std::string> out;
    for (const auto& line : capture.Lines()) {
        // Only lines starting with the library's file prefix are kept; other capture output is
        // dropped.
        if (line.rfind("ZelvDll.cpp(", 0) == 0) out.push_back(line);
    }
    return out;
}

// Polls with platform::Sleep(1) between tries for up to ten seconds; the condition is tried before
// the deadline check, so a condition that first holds at the deadline still counts.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        platform::Sleep(1);
    }
}

// Only a whole-line match counts, newline included, as Logged builds it.
bool WaitForLine(const platform::DebugCapture& capture, const std::string& line) {
    return WaitUntil([&] {
        for (const auto& l : LibraryLines(capture)) {
            if (l == line) return true;
        }
        return false;
    });
}

void LibraryTest::SetUp() {
    // Faults and records of the previous test are cleared before the simulated world is rebuilt;
    // stdout is captured so TearDown can scan it for secrets.
    platform::fault::ClearAll();
    EventRecorder::Instance().Clear();
    testing::internal::CaptureStdout();

    auto& world = platform::sim::World::Instance();
    world.Reset();
    platform::sim::QmiModemConfig config;
    config.pin1 = {PIN1, PUK1, true, 3, 10};
    config.pin2 = {PIN2, PUK2, true, 3, 10};
    // ConfigureModem sees the config, and may change it, before the modem is built from it.
    ConfigureModem(config);
    m_modem = std::make_shared<platform::sim::QmiModem>(config);

    auto adapters = platform::sim::World::DefaultAdapters();
    // The first default adapter carries the modem, and its id is kept.
    adapters[0].modem = m_modem;
    m_modemId = world.Add(adapters[0]);
    world.Add(adapters[1]);
    platform::sim::AdapterConfig pci;
    pci.kind = platform::sim::AdapterKind::Adapter;
    pci.friendlyName = "Zelv PCI Ethernet";
    pci.description = "Zelv PCI Ethernet Adapter";
    pci.hardwareId = "PCI\\VEN_F5E1&DEV_0200";
    // The PCI adapter must not appear in DT_AVAILABLE, which Register requires to name exactly the
    // modem and the Ethernet adapter.
    world.Add(pci);

    // When RegisterAtStart is false the test starts unregistered and calls Register itself.
    if (RegisterAtStart()) Register();
}

void LibraryTest::Register() {
    ASSERT_TRUE(CmdApi_Register(&EventRecorder::Callback));
    RecordedEvent available;
    ASSERT_TRUE(Events().WaitForDevice(DT_AVAILABLE, &available));
    ASSERT_EQ(available.names, (std::vector<std::string>{MODEM, ETHERNET}));
}

void LibraryTest::Connect() {
    ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
    ASSERT_TRUE(Events().WaitForDevice(DT_CONNECT));
}

uint32_t LibraryTest::StartCall() {
    const int32_t id =
        CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    // Every argument is null or zero; if no response arrives, the zero-initialised record yields a
    // handle of 0.
    EXPECT_GE(id, 1);
    RecordedEvent rsp;
    EXPECT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &rsp));
    return rsp.raw.u.StartConnectionRsp.PktDataHandle;
}

void LibraryTest::TearDown() {
    EXPECT_TRUE(CmdApi_Unregister());
    // Copied before Clear below empties the recorder, so device texts can still be checked for
    // secrets.
    const std::vector<RecordedEvent> events = Events().Events();

    // Unregistering stops the device monitor; the next test's registration
    // publishes its adapters again, changed or not (Register asserts that it
    // does).
    platform::sim::World::Instance().Reset();
    Events().Clear();
    m_modem.reset();
    platform::fault::ClearAll();

    // The captured stdout is printed again, since CaptureStdout withheld it from the console.
    const std::string out = testing::internal::GetCapturedStdout();
    // The test's own failure reports were captured with the rest.
    std::fputs(out.c_str(), stdout);
    // Every text that could leak a PIN: stdout, each debugger line, and each device record's text.
    std::vector<std::string> texts{out};
    for (std::string line : m_capture.Lines()) {
        // The registration's line shows the callback's address, whose hex
        // digits may spell a PIN by chance: the address is left out.
        const std::string registration = "CmdApi: CmdApi_Register(";
        if (const size_t at = line.find(registration); at != std::string::npos) {
            const size_t from = at + registration.size();
            // Erases everything between the parenthesis after CmdApi_Register and the next ')',
            // leaving "CmdApi: CmdApi_Register()" followed by the rest of the line.
            line.erase(from, line.find(')', from) - from);
        }
        texts.push_back(line);
    }
    for (const auto& e : events) texts.push_back(e.text);
    for (const std::string& text : texts) {
        // Each text is checked against every entry of SECRETS.
        for (const char* secret : SECRETS) {
            EXPECT_EQ(text.find(secret), std::string::npos) << "a secret in: " << text;
        }
    }
}
