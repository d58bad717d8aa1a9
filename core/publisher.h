/* SPDX-License-Identifier: MIT */
// Publisher and subscriber over a notice pointer type. Delivery is synchronous,
// on the publishing thread, in subscription order. The subscriber list is filled
// at load and not changed while notices can be published, so it takes no lock.
#pragma once

#include <algorithm>
#include <list>

#include "core/notice.h"
#include "core/rcobject.h"

template <class NoticePtr>
class Subscriber;

template <class NoticePtr>
class Publisher {
public:
    using SubscriberList = std::list<Subscriber<NoticePtr>*>;

    virtual ~Publisher() = default;

    void Publish(const NoticePtr& notice);

    const SubscriberList& GetSubscribers() const { return m_subscribers; }

private:
    friend class Subscriber<NoticePtr>;
    SubscriberList m_subscribers;
};

template <class NoticePtr>
class Subscriber {
public:
    virtual ~Subscriber() = default;

    virtual void Subscribe(Publisher<NoticePtr>& publisher) { publisher.m_subscribers.push_back(this); }

    virtual void Unsubscribe(Publisher<NoticePtr>& publisher) {
        auto& list = publisher.m_subscribers;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) list.erase(it);
    }

    virtual void Update(Publisher<NoticePtr>& publisher, const NoticePtr& notice) = 0;
};

// Calls Update of every subscriber from first to end, in order, on this thread.
template <class Iterator, class NoticePtr>
void NotifySubscribers(Iterator first, Iterator end, Publisher<NoticePtr>& publisher, const NoticePtr& notice) {
    for (; first != end; ++first) (*first)->Update(publisher, notice);
}

template <class NoticePtr>
void Publisher<NoticePtr>::Publish(const NoticePtr& notice) {
    NotifySubscribers(m_subscribers.begin(), m_subscribers.end(), *this, notice);
}

class NoticePublisher : public Publisher<TRCPointer<Notice>> {};
class NoticeSubscriber : public Subscriber<TRCPointer<Notice>> {};
