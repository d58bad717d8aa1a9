// SPDX-License-Identifier: MIT
// ByteList against std::vector<uint8_t>: the same operations in the same order
// leave the same bytes, across the step from its own bytes to a heap block.
#include "core/parsingandlogic/bytelist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

TEST(ByteList, BehavesAsAVectorOfBytes) {
    // The fixed seed makes every run draw the same operations and values, so a failing sequence
    // comes back each time.
    std::mt19937 random(5);
    // Stopping at the first failed round keeps one broken sequence from burying its trace under
    // the rounds after it.
    for (int round = 0; round < 400 && !HasFailure(); ++round) {
        ByteList list;
        std::vector<uint8_t> model;
        std::vector<int> steps;
        for (int step = 0; step < 40; ++step) {
            // Ops 0 and 1 both push, so a push is twice as likely as any other op, and lists keep
            // growing past the inline capacity.
            const int op = static_cast<int>(random() % 8);
            steps.push_back(op);
            SCOPED_TRACE(testing::PrintToString(steps));
            const uint8_t value = static_cast<uint8_t>(random());
            // Sizes on both sides of the inline capacity.
            const size_t n = random() % 3 ? random() % (ByteList::INLINE + 4) : random() % 100;
            switch (op) {
                case 0:
                case 1:
                    list.push_back(value);
                    model.push_back(value);
                    break;
                case 2:
                    list.assign(n, value);
                    model.assign(n, value);
                    break;
                case 3:
                    list.reserve(n);
                    // reserve has no model counterpart: it may change the capacity but never the
                    // bytes, which the checks after the switch confirm.
                    EXPECT_GE(list.capacity(), n);
                    break;
                case 4: {
                    const ByteList copy(list);
                    // Assigning a copy back over its source must leave the bytes unchanged,
                    // whether they sit inline or in a heap block.
                    list = copy;
                    EXPECT_EQ(copy, model);
                    break;
                }
                case 5: {
                    ByteList moved(std::move(list));
                    // A moved-from list must read as empty, and moving back must restore the
                    // bytes, which are checked below against the model.
                    EXPECT_TRUE(list.empty());
                    list = std::move(moved);
                    EXPECT_TRUE(moved.empty());
                    break;
                }
                case 6: {
                    ByteList other{1, 2, 3};
                    // Copy-assigning over a list that already holds three bytes must replace them,
                    // not keep or append them.
                    other = list;
                    list = std::move(other);
                    break;
                }
                case 7:
                    if (random() % 4 == 0) {
                        list.clear();
                        model.clear();
                    } else if (!model.empty()) {
                        // The index is drawn only when the model is not empty, since the modulo
                        // would otherwise divide by zero.
                        const size_t i = random() % model.size();
                        list[i] = value;
                        model[i] = value;
                    }
                    break;
            }
            ASSERT_EQ(list.size(), model.size());
            EXPECT_GE(list.capacity(), list.size());
            EXPECT_EQ(list, model);
            // Iteration and the conversion to a vector must give the same bytes as the equality
            // with the model.
            EXPECT_EQ(std::vector<uint8_t>(list.begin(), list.end()), model);
            EXPECT_EQ(static_cast<std::vector<uint8_t>>(list), model);
        }
    }
}
