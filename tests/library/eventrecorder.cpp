// SPDX-License-Identifier: MIT
#include "tests/library/eventrecorder.h"

#include <cstring>

// Names and text are printed only for device events, because only those have their strings copied
// into the record.
std::ostream& operator<<(std::ostream& os, const RecordedEvent& e) {
    os << "{category " << e.raw.category << " code " << e.raw.eventCode;
    if (e.raw.category == CATEGORY_DEVICE) {
        os << " names [";
        for (const auto& n : e.names) os << "\"" << n << "\" ";
        os << "] text \"" << e.text << "\"";
    }
    return os << "}";
}

EventRecorder& EventRecorder::Instance() {
    static EventRecorder recorder;
    return recorder;
}

void EventRecorder::Callback(const CmdApiEvent* event) {
    RecordedEvent copy;
    // Whatever the event's pointers reach is copied into the record's own members, and those
    // pointers are nulled in the stored copy. No record then points into memory the library
    // passed.
    copy.raw = *event;
    if (event->category == CATEGORY_DEVICE) {
        const char* block = event->u.Device.DeviceNames;
        const char* p = block;
        // The loop walks NUL-terminated names until an empty one. It stops on the final NUL, which
        // nameBlock includes: "A\0\0" gives names {"A"} and a 3-byte block.
        while (*p != '\0') {
            copy.names.emplace_back(p);
            p += std::strlen(p) + 1;
        }
        copy.nameBlock.assign(block, static_cast<size_t>(p - block) + 1);
        copy.text = event->u.Device.Text;
        copy.raw.u.Device.DeviceNames = nullptr;
        copy.raw.u.Device.Text = nullptr;
    } else if (event->eventCode == MT_SERVING_SYSTEM_RSP || event->eventCode == MT_SERVING_SYSTEM_IND) {
        const bool rsp = event->eventCode == MT_SERVING_SYSTEM_RSP;
        const uint8_t* list = rsp ? event->u.ServingSystemRsp.RadioIfs : event->u.ServingSystemInd.RadioIfs;
        const uint8_t count = rsp ? event->u.ServingSystemRsp.NumRadioIfs : event->u.ServingSystemInd.NumRadioIfs;
        // A null list and an empty list stay distinguishable, since a count of 0 can come with
        // either.
        copy.radioIfsNull = list == nullptr;
        if (list != nullptr) copy.radioIfs.assign(list, list + count);
        if (rsp) {
            copy.raw.u.ServingSystemRsp.RadioIfs = nullptr;
        } else {
            copy.raw.u.ServingSystemInd.RadioIfs = nullptr;
        }
    }
    EventRecorder& self = Instance();
    // The hook is copied under the lock and called after unlocking, so a hook that calls back into
    // the recorder does not block on m_lock. It receives the library's own event, pointers
    // included.
    std::function<void(const CmdApiEvent&)> hook;
    {
        std::lock_guard g(self.m_lock);
        self.m_events.push_back(std::move(copy));
        hook = self.m_hook;
    }
    self.m_changed.notify_all();
    if (hook) hook(*event);
}

void EventRecorder::Clear() {
    std::lock_guard g(m_lock);
    m_events.clear();
    // Clearing also rewinds the cursor and drops the hook, so the next test starts from the first
    // event.
    m_next = 0;
    m_hook = nullptr;
}

std::vector<RecordedEvent> EventRecorder::Events() const {
    std::lock_guard g(m_lock);
    return m_events;
}

size_t EventRecorder::Count() const {
    std::lock_guard g(m_lock);
    return m_events.size();
}

bool EventRecorder::WaitFor(const std::function<bool(const RecordedEvent&)>& predicate, RecordedEvent* found,
                            std::chrono::milliseconds timeout) {
    // m_next is a cursor shared by all waits. Every event examined is consumed, matched or not, so
    // a later wait never sees what an earlier one skipped.
    std::unique_lock g(m_lock);
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (m_next < m_events.size()) {
            const RecordedEvent& e = m_events[m_next++];
            if (predicate(e)) {
                if (found) *found = e;
                return true;
            }
        }
        // A timeout returns false only once no unexamined event remains. Events that arrived
        // meanwhile are still checked, and the next wait_until then times out at once.
        if (m_changed.wait_until(g, end) == std::cv_status::timeout && m_next == m_events.size()) return false;
    }
}

bool EventRecorder::WaitForMessage(uint32_t code, RecordedEvent* found) {
    return WaitFor([code](const RecordedEvent& e) { return e.IsMessage(code); }, found);
}

bool EventRecorder::WaitForDevice(uint32_t code, RecordedEvent* found) {
    return WaitFor([code](const RecordedEvent& e) { return e.IsDevice(code); }, found);
}

void EventRecorder::SetHook(std::function<void(const CmdApiEvent&)> hook) {
    std::lock_guard g(m_lock);
    m_hook = std::move(hook);
}
