// Debugger output: one call per line of text. Goes nowhere unless someone
// listens: the sink named by ZELV_DEBUG_OUTPUT ("stderr" or a file path, appended
// to), and any DebugCapture alive in the process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* DEBUG_OUTPUT_ENV = "ZELV_DEBUG_OUTPUT";

void OutputDebugLine(std::string_view text);

// Collects every debugger line written while it exists, exactly as written.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() const;
    void Clear();
};

}  // namespace platform
