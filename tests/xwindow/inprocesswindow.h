/* SPDX-License-Identifier: MIT */
// The program's main window in the suite's own process, on the FLTK backend and
// a virtual X server of the process's own (the toolkit opens its display once),
// against the library and the simulated world. Skipped when Xvfb or a tool the
// suite names is missing.
#pragma once

#include <FL/Fl.H>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/backend.h"
#include "tests/ui/xvfb.h"
#include "tests/zelvane/zelvanefixture.h"

class InProcessWindowTest : public ZelvaneTest {
protected:
    // The commands the suite runs besides Xvfb (xwd, xdotool, ...).
    explicit InProcessWindowTest(std::vector<std::string> tools) : m_tools(std::move(tools)) {}

    void SetUp() override {
        std::string missing = zelvtest::VirtualDisplay::Installed() ? "" : "Xvfb";
        for (const std::string& tool : m_tools) {
            if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
                missing += (missing.empty() ? "" : ", ") + tool;
        }
        if (!missing.empty()) GTEST_SKIP() << missing << " not installed";
        static zelvtest::VirtualDisplay display;
        if (display.Name().empty() && !display.Start().empty()) ::setenv("DISPLAY", display.Name().c_str(), 1);
        if (display.Name().empty()) GTEST_SKIP() << "no X server could be started";
        m_displayName = display.Name();
        ZelvaneTest::SetUp();
        ASSERT_TRUE(SelectBackend(platform::ui::BackendKind::Fltk));
    }

    // Pumps the window thread's messages and the toolkit's events (drawing
    // included) until the condition holds; false after the limit, which a
    // busy machine does not reach.
    static bool ShownUntil(const std::function<bool()>& condition, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            platform::ui::PumpMessages();
            Fl::wait(0.02);
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
    }

    std::string m_displayName;

private:
    std::vector<std::string> m_tools;
};
