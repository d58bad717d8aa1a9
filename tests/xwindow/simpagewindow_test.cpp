// SPDX-License-Identifier: MIT
// The program's SIM page in a real window: the main window in this process on
// the FLTK backend, on a virtual X server of its own, against the library and
// the simulated SIM. What the page draws is read from the toolkit's drawing; a
// screenshot shows it. Skipped when Xvfb, xwd or convert is missing.
#include <cstdio>
#include <cstdlib>

#include "tests/xwindow/inprocesswindow.h"

using namespace platform::ui;

// The toolkit and the X and font libraries below it keep caches for the life
// of the process (and are not built with the sanitizers): their allocations are
// not this suite's concern. Read by LeakSanitizer, when it runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libX11.so\nleak:libXft.so\nleak:libfltk.so\nleak:libxcb.so\n";
}

namespace {

std::string Drawn(WindowHandle control) {
    std::string out;
    for (const auto& run : headless::DrawnTexts(control)) out += run.text;
    return out;
}

class SimPageWindowTest : public InProcessWindowTest {
protected:
    SimPageWindowTest() : InProcessWindowTest({"xwd", "convert"}) {}

    bool Screenshot(const std::string& file) {
        const std::string command = "xwd -silent -id " +
                                    std::to_string(headless::NativeWindowId(m_dlg->GetSafeHwnd())) +
                                    " | convert xwd:- png:'" + file + "'";
        return std::system(command.c_str()) == 0;
    }
};

TEST_F(SimPageWindowTest, APinThatBecomesPermanentlyBlockedShowsSoOnItsStatusLine) {
    Open();
    Establish();
    ASSERT_TRUE(headless::ClickTab(m_dlg->GetSafeHwnd(), 1));
    const WindowHandle status = Item(Sim(), IDC_PIN1_STATUS);
    ASSERT_TRUE(ShownUntil([&] { return Drawn(status) == "Status: Pin Enabled, Not Verified"; })) << Drawn(status);

    // The PUK's attempts used up elsewhere; the next status tells.
    ASSERT_TRUE(m_modem->SetPin(1, {PIN1, PUK1, true, 0, 0}));
    ASSERT_TRUE(CmdApi_GetPinStatusReq());
    ASSERT_TRUE(ShownUntil([&] {
        return Drawn(Item(Sim(), IDC_PIN1_UNBLOCK_LEFT)) == "Unblock Retries Left: 0" &&
               Drawn(Item(Sim(), IDC_PIN1_VERIFY_LEFT)) == "Verify Retries Left: 0";
    }));
    EXPECT_EQ(Drawn(status), "Status: Pin Permanently Blocked");
    EXPECT_EQ(Drawn(Item(Sim(), IDC_PIN2_STATUS)), "Status: Pin Enabled, Not Verified");

    const std::string shot = ::testing::TempDir() + "/zelvane_sim_blocked.png";
    ASSERT_TRUE(Screenshot(shot));
    std::printf("screenshot of the SIM page: %s\n", shot.c_str());
}

}  // namespace
