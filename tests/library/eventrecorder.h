/* SPDX-License-Identifier: MIT */
// The test client of the library: a callback that copies every record it is
// given (with what the record points to) and lets a test wait for records.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "library/ZelvDll.h"

struct RecordedEvent {
    CmdApiEvent raw{};               // the record as given, its pointers cleared
    std::vector<std::string> names;  // device records: the name block, split
    std::string nameBlock;           // device records: the whole block, zeros included
    std::string text;                // device records
    bool radioIfsNull = true;        // serving-system records
    std::vector<uint8_t> radioIfs;   // serving-system records

    uint32_t Category() const { return raw.category; }
    uint32_t Code() const { return raw.eventCode; }
    bool IsDevice(uint32_t code) const { return raw.category == CATEGORY_DEVICE && raw.eventCode == code; }
    bool IsMessage(uint32_t code) const { return raw.category == CATEGORY_MESSAGE && raw.eventCode == code; }
};

std::ostream& operator<<(std::ostream& os, const RecordedEvent& e);

class EventRecorder {
public:
    static EventRecorder& Instance();
    // The callback registered with the library.
    static void Callback(const CmdApiEvent* event);

    void Clear();
    std::vector<RecordedEvent> Events() const;
    // Waits for the next record (after those already taken by earlier waits)
    // that satisfies the predicate; records passed over are skipped.
    bool WaitFor(const std::function<bool(const RecordedEvent&)>& predicate, RecordedEvent* found = nullptr,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForMessage(uint32_t code, RecordedEvent* found = nullptr);
    bool WaitForDevice(uint32_t code, RecordedEvent* found = nullptr);
    // Runs inside the callback, after the record is copied (null: nothing).
    void SetHook(std::function<void(const CmdApiEvent&)> hook);
    size_t Count() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<RecordedEvent> m_events;
    size_t m_next = 0;
    std::function<void(const CmdApiEvent&)> m_hook;
};
