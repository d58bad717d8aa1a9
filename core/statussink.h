/* SPDX-License-Identifier: MIT */
// Where the lower layers of the core (the buffer, the message base, the
// factory and the catalogue) publish their status texts, so that they know no
// engine above them. The message manager installs itself as the sink when it is
// built; a text published while no sink is installed has no subscriber to reach
// and is dropped.
#pragma once

#include <cstdint>
#include <string>

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // level: 0 error, 1 warning.
    virtual void PublishStatus(const std::string& text, uint8_t level) = 0;
};

namespace status {

// Installs the sink of the process; null removes it.
void Install(StatusSink* sink);
void Publish(const std::string& text, uint8_t level);

}  // namespace status
