// SPDX-License-Identifier: MIT
#include "tests/support/noticecapture.h"

#include <ostream>

NoticeCapture::NoticeCapture() { Subscribe(MessageManager::Instance()); }

NoticeCapture::~NoticeCapture() { Unsubscribe(MessageManager::Instance()); }

// The hook is copied under the lock and called only after the lock is released, so a hook that
// calls back into this capture (Notices, SetHook, Clear) does not lock the non-recursive m_lock a
// second time on the same thread.
void NoticeCapture::Update(Publisher<TRCPointer<Notice>>&, const TRCPointer<Notice>& notice) {
    std::function<void(const Notice&)> hook;
    {
        std::lock_guard g(m_lock);
        m_notices.push_back(notice);
        hook = m_hook;
    }
    // The notify comes after the notice is stored and the lock is dropped; each woken WaitFor
    // rechecks its predicate against every recorded notice.
    m_changed.notify_all();
    if (hook) hook(*notice);
}

void NoticeCapture::SetHook(std::function<void(const Notice&)> hook) {
    std::lock_guard g(m_lock);
    m_hook = std::move(hook);
}

std::vector<TRCPointer<Notice>> NoticeCapture::Notices() const {
    std::lock_guard g(m_lock);
    return m_notices;
}

// The casts run on a snapshot taken by Notices(), outside the lock; only NOTICE_STATUS notices are
// kept, in the order they were published.
std::vector<StatusEntry> NoticeCapture::Statuses() const {
    std::vector<StatusEntry> out;
    for (const auto& n : Notices()) {
        if (n->GetKind() == NOTICE_STATUS) {
            const auto& s = static_cast<const StatusNotice&>(*n);
            out.push_back({s.GetText(), s.GetLevel()});
        }
    }
    return out;
}

std::vector<std::string> NoticeCapture::StatusTexts() const {
    std::vector<std::string> out;
    for (const auto& s : Statuses()) out.push_back(s.text);
    return out;
}

// Only the recorded notices are dropped; a hook set earlier stays in place.
void NoticeCapture::Clear() {
    std::lock_guard g(m_lock);
    m_notices.clear();
}

bool NoticeCapture::WaitFor(const std::function<bool(const Notice&)>& predicate, std::chrono::milliseconds timeout) {
    std::unique_lock g(m_lock);
    // wait_for with a predicate checks it before the first wait, so a matching notice recorded
    // before the call returns true at once; false means nothing matched by the time-out. The
    // predicate runs with m_lock held.
    return m_changed.wait_for(g, timeout, [&] {
        for (const auto& n : m_notices)
            if (predicate(*n)) return true;
        return false;
    });
}

std::ostream& operator<<(std::ostream& os, const StatusEntry& entry) {
    return os << "{level " << entry.level << ": \"" << entry.text << "\"}";
}
