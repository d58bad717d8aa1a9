// SPDX-License-Identifier: MIT
// Runs the FLTK smoke program under a virtual X server and checks its
// screenshots. Skipped when no X server can be started here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/ui/xdesktop.h"
#include "tests/ui/xvfb.h"

namespace {

using zelvtest::RunCommand;

struct PngSize {
    uint32_t width = 0, height = 0;
};

bool ReadPngSize(const std::string& path, PngSize& size) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    auto be = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
    };
    size = {be(16), be(20)};
    return true;
}

}  // namespace

TEST(FltkSmoke, OpensDialogsFromTheResourceScriptAndTakesScreenshots) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1 && "
                    "command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run, xwd or convert is not installed";
    std::string folder = ::testing::TempDir() + "/zelvui_smoke_" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    // The toolkit and the X libraries are not built with the sanitizers; their
    // own allocations are not this test's concern.
    std::string command = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' '" +
                          std::string(ZELV_UI_SMOKE) + "' '" + folder + "' 2>&1";
    int status = 0;
    std::string out = RunCommand(command, status);
    if (status == 77 || out.find("xvfb-run: error") != std::string::npos)
        GTEST_SKIP() << "no X server could be started: " << out;
    ASSERT_EQ(status, 0) << out;
    // Client sizes: the About box's 235 x 79 dialog units; the sheet around its
    // 250 x 222 pages with the tab row and the button row: 268 x 275. A dialog
    // unit is a quarter of the base unit across and an eighth of it down.
    int ux = 0, uy = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "units %dx%d", &ux, &uy), 2) << out;
    EXPECT_TRUE(ux >= 5 && ux <= 8 && uy >= 12 && uy <= 16) << out;
    const uint32_t aboutW = 235 * ux / 4, aboutH = 79 * uy / 8, sheetW = 268 * ux / 4, sheetH = 275 * uy / 8;
    EXPECT_EQ(out, "units " + std::to_string(ux) + "x" + std::to_string(uy) + "\nabout " + std::to_string(aboutW) +
                       "x" + std::to_string(aboutH) + "\nsheet " + std::to_string(sheetW) + "x" +
                       std::to_string(sheetH) + "\n");
    PngSize about, sheet, sim;
    ASSERT_TRUE(ReadPngSize(folder + "/about.png", about));
    ASSERT_TRUE(ReadPngSize(folder + "/sheet.png", sheet));
    ASSERT_TRUE(ReadPngSize(folder + "/sim.png", sim));
    EXPECT_EQ(about.width, aboutW);
    EXPECT_EQ(about.height, aboutH);
    EXPECT_EQ(sheet.width, sheetW);
    EXPECT_EQ(sheet.height, sheetH);
    EXPECT_EQ(sim.width, sheetW);
    EXPECT_EQ(sim.height, sheetH);
    // More than a blank window: the controls put many colours on it.
    std::string colours = RunCommand("convert '" + folder + "/sheet.png' -format %k info:", status);
    EXPECT_GT(std::atoi(colours.c_str()), 20) << colours;
    std::printf("screenshots in %s\n", folder.c_str());
}

// The toolkit's display is opened once: on a server that ends with its last
// client (-terminate), a second opening after a first one closed finds no server.
TEST(FltkSmoke, StartsOnAServerThatEndsWithItsLastClient) {
    if (!zelvtest::VirtualDisplay::Installed() || std::system("command -v xwd >/dev/null 2>&1 && "
                                                              "command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb, xwd or convert is not installed";
    zelvtest::VirtualDisplay display;
    const std::string name = display.Start({"-terminate"});
    if (name.empty()) GTEST_SKIP() << "no X server could be started";
    std::string folder = ::testing::TempDir() + "/zelvui_smoke_once_" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    int status = 0;
    const std::string out = RunCommand(
        "DISPLAY=" + name + " ASAN_OPTIONS=detect_leaks=0 '" + std::string(ZELV_UI_SMOKE) + "' '" + folder + "' 2>&1",
        status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("sheet "), std::string::npos) << out;
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}
