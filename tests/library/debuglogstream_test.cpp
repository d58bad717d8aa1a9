// SPDX-License-Identifier: MIT
// The log stream: one debugger line per line of text, each with the prefix of
// its statement, written as the line ends, at a flush, or when the stream goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/debuglogstream.h"
#include "platform/debug/debugoutput.h"

namespace {

using Lines = std::vector<std::string>;

TEST(DebugLogStream, EachLineGoesOutWithThePrefixOfItsStatement) {
    platform::DebugCapture capture;
    debuglog_stream("ZelvDll.cpp", 42).stream() << "INF: "
                                                << "first " << 7 << "\n"
                                                << "\n"
                                                << "third" << std::endl;
    EXPECT_EQ(capture.Lines(),
              (Lines{"ZelvDll.cpp(42) : INF: first 7\n", "ZelvDll.cpp(42) : \n", "ZelvDll.cpp(42) : third\n"}));
}

TEST(DebugLogStream, AnUnfinishedLineIsWrittenWhenTheStreamGoes) {
    platform::DebugCapture capture;
    {
        debuglog_stream log("ZelvDll.cpp", 7);
        log << "INF: no line feed";
        EXPECT_EQ(capture.Lines(), Lines{});
    }
    EXPECT_EQ(capture.Lines(), Lines{"ZelvDll.cpp(7) : INF: no line feed"});
}

TEST(DebugLogStream, AFlushWritesThePendingLineAndNothingWhenNoneIsPending) {
    platform::DebugCapture capture;
    {
        debuglog_stream log("x.cpp", 1);
        log << std::flush;
        EXPECT_EQ(capture.Lines(), Lines{});
        log << "part" << std::flush;
        EXPECT_EQ(capture.Lines(), Lines{"x.cpp(1) : part"});
        log << std::flush;
    }
    EXPECT_EQ(capture.Lines(), Lines{"x.cpp(1) : part"});
}

}  // namespace
