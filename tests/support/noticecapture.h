/* SPDX-License-Identifier: MIT */
// A subscriber for tests: attached to the message manager for its lifetime, it
// records every notice published, with the status texts and levels at hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/messagemanager.h"
#include "core/notice.h"
#include "core/publisher.h"

struct StatusEntry {
    std::string text;
    int level;
    bool operator==(const StatusEntry&) const = default;
};

class NoticeCapture : public NoticeSubscriber {
public:
    NoticeCapture();
    ~NoticeCapture() override;

    void Update(Publisher<TRCPointer<Notice>>& publisher, const TRCPointer<Notice>& notice) override;

    std::vector<TRCPointer<Notice>> Notices() const;
    std::vector<StatusEntry> Statuses() const;
    std::vector<std::string> StatusTexts() const;
    void Clear();

    // Runs on the publishing thread for every notice, after it is recorded (null: nothing).
    void SetHook(std::function<void(const Notice&)> hook);

    // Waits (up to the time-out) until a recorded notice satisfies the predicate.
    bool WaitFor(const std::function<bool(const Notice&)>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TRCPointer<Notice>> m_notices;
    std::function<void(const Notice&)> m_hook;
};

// The status texts published while the capture exists, one whole text each.
std::ostream& operator<<(std::ostream& os, const StatusEntry& entry);
