// SPDX-License-Identifier: MIT
// Registration and unregistration from several threads at once: an Unregister
// made inside the callback, with far more answers on their way than the notice
// queue keeps, while another thread registers again as soon as it can.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "tests/library/libraryfixture.h"

namespace {

class ReRegistration : public LibraryTest {};

// A hung library cannot be torn down: the test ends the process.
void EndHung(const char* what) {
    std::fprintf(stderr, "hung: %s\n", what);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

TEST_F(ReRegistration, UnregisterInsideTheCallbackReturnsWhileAnotherThreadRegisters) {
    constexpr int ROUNDS = 20;
    constexpr int QUEUED = 400;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        Connect();
        ASSERT_TRUE(CmdApi_GetSignalStrengthReq());  // opens the NAS service
        ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));

        // The first indication's callback waits until every indication was
        // sent, then unregisters; the other thread registers from the moment
        // the callback is about to be cleared.
        std::promise<void> sent;
        std::shared_future<void> allSent = sent.get_future().share();
        auto unregistering = std::make_shared<std::atomic<bool>>(false);
        auto unregistered = std::make_shared<std::promise<bool>>();
        auto held = std::make_shared<std::atomic<bool>>(false);
        Events().SetHook([=](const CmdApiEvent& e) {
            if (e.category != CATEGORY_MESSAGE || e.eventCode != MT_EVENT_REPORT_IND || held->exchange(true)) return;
            allSent.wait();
            *unregistering = true;
            unregistered->set_value(CmdApi_Unregister());
        });
        std::atomic<bool> registered{false};
        std::thread registering([&] {
            while (!*unregistering) std::this_thread::yield();
            while (!CmdApi_Register(&EventRecorder::Callback)) std::this_thread::yield();
            registered = true;
        });
        for (int i = 0; i <= QUEUED; ++i) Modem().SendSignalIndication();
        sent.set_value();

        auto result = unregistered->get_future();
        if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            EndHung("CmdApi_Unregister inside the callback did not return");
        }
        EXPECT_TRUE(result.get());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!registered && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        if (!registered) EndHung("CmdApi_Register did not return");
        registering.join();
        Events().SetHook(nullptr);

        // The new registration runs a whole engine: it lists the adapters
        // again and connects.
        RecordedEvent available;
        ASSERT_TRUE(Events().WaitFor(
            [](const RecordedEvent& e) { return e.IsDevice(DT_AVAILABLE) && !e.names.empty(); }, &available));
        EXPECT_EQ(available.names, (std::vector<std::string>{MODEM, ETHERNET}));
    }
}

}  // namespace
