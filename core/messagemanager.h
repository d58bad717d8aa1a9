// The library's engine and the one publisher of notices.
#pragma once

#include <cstdint>
#include <string>

#include "core/publisher.h"

class MessageManager : public NoticePublisher {
public:
    static MessageManager& Instance();

    ~MessageManager() override;
    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

    // Publishes a new status notice (level 0 error, 1 warning) to every
    // subscriber, on the calling thread. Safe from any thread.
    void PublishStatus(const std::string& text, uint8_t level);

private:
    MessageManager();
};
