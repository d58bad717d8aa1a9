// SPDX-License-Identifier: MIT
#include "core/rcobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/messagemanager.h"
#include "core/notice.h"
#include "core/publisher.h"
#include "tests/support/noticecapture.h"
#include "tests/support/testmessage.h"

using namespace devicenotice;

namespace {

// Counts live Tracked objects, so the tests can see exactly when a reference drop destroys one.
int g_alive = 0;

class Tracked : public IRCObject {
public:
    Tracked() { ++g_alive; }
    ~Tracked() override { --g_alive; }
};

// Appends its id on every update, so the log records both the order and the number of deliveries.
class Recorder : public NoticeSubscriber {
public:
    explicit Recorder(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    void Update(Publisher<TRCPointer<Notice>>&, const TRCPointer<Notice>&) override { m_log.push_back(m_id); }

private:
    std::vector<int>& m_log;
    int m_id;
};

}  // namespace

TEST(RefCounting, FirstReferenceAndLastReleaseDestroy) {
    // A new heap object starts at a count of 0; the raw pointer holds no reference.
    auto* o = new THeapObject<Tracked>();
    EXPECT_EQ(o->GetRefCount(), 0);
    EXPECT_EQ(o->AddRef(), 1);
    EXPECT_EQ(o->AddRef(), 2);
    EXPECT_EQ(o->Release(), 1);
    EXPECT_EQ(g_alive, 1);
    // The release that reaches 0 destroys the object, so o must not be used after this line.
    EXPECT_EQ(o->Release(), 0);
    EXPECT_EQ(g_alive, 0);
}

TEST(RefCounting, PointerTakesAndDropsReferences) {
    TRCPointer<Tracked> empty;
    TRCPointer<Tracked> copyOfEmpty(empty);
    copyOfEmpty.Reset();
    EXPECT_TRUE(empty == nullptr);
    {
        // Constructing a pointer from the raw object takes the first reference.
        TRCPointer<Tracked> a(new THeapObject<Tracked>());
        EXPECT_EQ(a->GetRefCount(), 1);
        TRCPointer<Tracked> b(a);
        EXPECT_EQ(a->GetRefCount(), 2);
        // A move hands the reference over without changing the count and leaves b empty.
        TRCPointer<Tracked> c(std::move(b));
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_TRUE(b == nullptr);
        // c already holds the same object, so the old reference is dropped and a new one is added,
        // leaving the count at 2.
        c = a;
        EXPECT_EQ(a->GetRefCount(), 2);
        c.Reset();
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(g_alive, 1);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(RefCounting, ConcurrentHoldersDestroyExactlyOnce) {
    TRCPointer<Tracked> shared(new THeapObject<Tracked>());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread owns a copy in its closure, and each loop pass adds and drops a reference
        // concurrently with the other threads.
        threads.emplace_back([copy = shared]() mutable {
            for (int i = 0; i < 10000; ++i) {
                TRCPointer<Tracked> again(copy);
            }
        });
    }
    // shared lets go while the workers still run, so the count can only reach zero through the
    // threads' copies; g_alive ends at 0 only if the object is destroyed exactly once.
    shared.Reset();
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_alive, 0);
}

TEST(Notices, MsgNoticePublishedToNobodyTakesItsMessageAlong) {
    TestMessageTracker tracker;
    Message* message = new THeapObject<TestRsp>();
    {
        TRCPointer<Message> held(message);
        // The notice holds its own reference to the message, which raises the count to 2.
        TRCPointer<Notice> notice(MakeMsgNotice(held));
        EXPECT_EQ(notice->GetKind(), NOTICE_MSG);
        EXPECT_EQ(static_cast<MsgNotice&>(*notice).GetMessage().Get(), message);
        EXPECT_EQ(message->GetRefCount(), 2);
        held.Reset();
        // After held is reset, only the notice keeps the message alive, and publishing does not
        // release it.
        MessageManager::Instance().Publish(notice);
        EXPECT_EQ(tracker.Alive(), 1);
    }
    // Leaving the scope drops the notice, which drops the last reference to the message.
    EXPECT_EQ(tracker.Alive(), 0);
}

TEST(Notices, FieldsAndKinds) {
    TRCPointer<Notice> status(new THeapObject<StatusNotice>("Warning: x\n\n", 1));
    EXPECT_EQ(status->GetKind(), NOTICE_STATUS);
    EXPECT_EQ(static_cast<StatusNotice&>(*status).GetText(), "Warning: x\n\n");
    EXPECT_EQ(static_cast<StatusNotice&>(*status).GetLevel(), 1);

    std::vector<std::string> names = {"a", "b"};
    TRCPointer<Notice> device(new THeapObject<DeviceNotice>("Attached Network Adapters.", DT_AVAILABLE, names));
    // Growing the caller's vector afterwards must not change the notice's names.
    names.push_back("c");  // the notice keeps its own copy
    auto& d = static_cast<DeviceNotice&>(*device);
    EXPECT_EQ(device->GetKind(), NOTICE_DEVICE);
    EXPECT_EQ(d.GetDeviceNoticeType(), DT_AVAILABLE);
    EXPECT_EQ(d.GetDeviceNames(), (std::vector<std::string>{"a", "b"}));
}

TEST(Publisher, DeliversInSubscriptionOrderAndUnsubscribesFirstMatch) {
    NoticePublisher publisher;
    std::vector<int> log;
    Recorder one(log, 1), two(log, 2);
    one.Subscribe(publisher);
    two.Subscribe(publisher);
    // Subscribing the same subscriber twice gives two entries, so one is updated twice per
    // publish.
    one.Subscribe(publisher);
    TRCPointer<Notice> n(new THeapObject<StatusNotice>("x\n", 0));
    publisher.Publish(n);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));

    log.clear();
    // Only the first matching entry is removed, leaving the order 2, 1.
    one.Unsubscribe(publisher);
    publisher.Publish(n);
    EXPECT_EQ(log, (std::vector<int>{2, 1}));

    Recorder stranger(log, 3);
    stranger.Unsubscribe(publisher);  // not in the list: nothing changes
    EXPECT_EQ(publisher.GetSubscribers().size(), 2u);
}

TEST(Publisher, StatusFromSeveralThreadsReachesTheSubscriber) {
    NoticeCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const std::string text = 't' + std::to_string(t) + '\n';
            for (int i = 0; i < 50; ++i) MessageManager::Instance().PublishStatus(text, 0);
        });
    }
    for (auto& t : threads) t.join();
    // Four threads times 50 statuses is 200, so no concurrent publish may be lost.
    EXPECT_EQ(capture.Statuses().size(), 200u);
}
