// SPDX-License-Identifier: MIT
#include "core/statussink.h"

#include <atomic>

namespace status {
namespace {
// Atomic, so Install on one thread and Publish on another need no lock; null means no sink.
std::atomic<StatusSink*> g_sink{nullptr};
}

void Install(StatusSink* sink) { g_sink.store(sink); }

void Publish(const std::string& text, uint8_t level) {
    if (StatusSink* sink = g_sink.load()) sink->PublishStatus(text, level);
}

}  // namespace status
