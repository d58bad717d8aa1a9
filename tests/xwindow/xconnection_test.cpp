// SPDX-License-Identifier: MIT
// The connection the real-window suites look at other clients' windows
// through (tests/ui/xdesktop.h): a window that goes while it is looked at (a
// menu closing between XQueryTree and XGetWindowAttributes) is no error there,
// and errors of other connections still reach the handler that was in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

#include "tests/ui/xdesktop.h"
#include "tests/ui/xvfb.h"

namespace {

using namespace zelvtest;

// The errors that reach the handler in place before the suite's own.
std::vector<unsigned char> g_before;
int RecordError(Display*, XErrorEvent* e) {
    g_before.push_back(e->error_code);
    return 0;
}

TEST(XConnectionTest, AWindowThatGoesWhileItIsLookedAtIsNoError) {
    if (!VirtualDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay xvfb;
    const std::string display = xvfb.Start();
    if (display.empty()) GTEST_SKIP() << "no X server could be started";
    // Another client, with two windows on the screen.
    Display* other = XOpenDisplay(display.c_str());
    ASSERT_NE(other, nullptr);
    const Window going = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 40, 30, 0, 0, 0);
    const Window staying = XCreateSimpleWindow(other, DefaultRootWindow(other), 50, 0, 40, 30, 0, 0, 0);
    XMapWindow(other, going);
    XMapWindow(other, staying);
    XSync(other, False);
    g_before.clear();
    const XErrorHandler original = XSetErrorHandler(RecordError);
    {
        XConnection x(display);
        ASSERT_NE(x.get(), nullptr);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_NE(XQueryTree(x.get(), DefaultRootWindow(x.get()), &root, &parent, &children, &count), 0);
        const std::vector<Window> listed(children, children + count);
        if (children != nullptr) XFree(children);
        ASSERT_NE(std::find(listed.begin(), listed.end(), going), listed.end());
        // Gone between the list and the look at it.
        XDestroyWindow(other, going);
        XSync(other, False);
        size_t seen = 0;
        for (const Window w : listed) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x.get(), w, &a) != 0) ++seen;
        }
        EXPECT_EQ(seen, listed.size() - 1);
        // A request whose error comes later, and one of a window not viewable.
        XSetInputFocus(x.get(), going, RevertToParent, CurrentTime);
        XUnmapWindow(other, staying);
        XSync(other, False);
        XSetInputFocus(x.get(), staying, RevertToParent, CurrentTime);
        XSync(x.get(), False);
        EXPECT_EQ(x.Ignored(), 3u);
        std::vector<Window> shown;
        for (const TopLevelWindow& w : TopLevelWindows(x)) shown.push_back(w.id);
        EXPECT_EQ(std::find(shown.begin(), shown.end(), going), shown.end());
        EXPECT_NE(std::find(shown.begin(), shown.end(), staying), shown.end());
        EXPECT_TRUE(g_before.empty()) << g_before.size() << " errors of the test's connection were not its own";
    }
    // The other client's own errors are not the suite's to ignore.
    XWindowAttributes a;
    EXPECT_EQ(XGetWindowAttributes(other, going, &a), 0);
    XSync(other, False);
    EXPECT_EQ(g_before, std::vector<unsigned char>{BadWindow});
    XSetErrorHandler(original);
    XCloseDisplay(other);
}

}  // namespace
