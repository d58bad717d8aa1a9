#include "platform/debug/debugoutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

struct Sinks {
    std::mutex lock;
    bool opened = false;
    FILE* file = nullptr;  // stderr or the named file; null when nobody listens
    bool ownsFile = false;
    unsigned captures = 0;
    std::vector<std::string> captured;

    ~Sinks() {
        if (ownsFile && file) std::fclose(file);
    }

    void OpenOnce() {
        if (opened) return;
        opened = true;
        const char* target = std::getenv(DEBUG_OUTPUT_ENV);
        if (!target || !*target) return;
        if (std::strcmp(target, "stderr") == 0) {
            file = stderr;
        } else if ((file = std::fopen(target, "a")) != nullptr) {
            ownsFile = true;
        }
    }
};

Sinks& TheSinks() {
    static Sinks sinks;
    return sinks;
}

}  // namespace

void OutputDebugLine(std::string_view text) {
    Sinks& s = TheSinks();
    std::lock_guard g(s.lock);
    s.OpenOnce();
    if (s.file) {
        std::fwrite(text.data(), 1, text.size(), s.file);
        if (text.empty() || text.back() != '\n') std::fputc('\n', s.file);
        std::fflush(s.file);
    }
    if (s.captures) s.captured.emplace_back(text);
}

DebugCapture::DebugCapture() {
    Sinks& s = TheSinks();
    std::lock_guard g(s.lock);
    if (s.captures++ == 0) s.captured.clear();
}

DebugCapture::~DebugCapture() {
    Sinks& s = TheSinks();
    std::lock_guard g(s.lock);
    if (--s.captures == 0) s.captured.clear();
}

std::vector<std::string> DebugCapture::Lines() const {
    Sinks& s = TheSinks();
    std::lock_guard g(s.lock);
    return s.captured;
}

void DebugCapture::Clear() {
    Sinks& s = TheSinks();
    std::lock_guard g(s.lock);
    s.captured.clear();
}

}  // namespace platform
