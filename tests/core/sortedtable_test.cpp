// SPDX-License-Identifier: MIT
// The hash index of SortedTable against an ordered set: every key of a table
// and every near miss is found or not found alike, after inserts and erases.
#include "core/sortedtable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

template <class Key, class Probe>
void ExpectLikeASet(const SortedTable<Key, int>& table, const std::set<Key>& keys, const Probe& probe) {
    SCOPED_TRACE(testing::PrintToString(probe));
    const auto found = table.find(probe);
    const bool present = keys.count(Key(probe)) != 0;
    ASSERT_EQ(found != table.end(), present);
    if (present) {
        EXPECT_EQ(found->first, Key(probe));
        EXPECT_EQ(found->second, static_cast<int>(std::distance(keys.begin(), keys.find(Key(probe)))));
    }
}

// Values are the keys' ranks, so a found entry must also be the right one.
template <class Key>
void Renumber(SortedTable<Key, int>& table, const std::set<Key>& keys) {
    table = SortedTable<Key, int>();
    int rank = 0;
    for (const Key& key : keys) ASSERT_TRUE(table.emplace(key, rank++).second);
}

}  // namespace

TEST(SortedTable, FindsTextKeysAndOnlyThem) {
    // Keys of every length about the word sizes, keys that agree in their
    // first and last eight bytes, a key with a NUL, and the empty key.
    std::set<std::string> keys = {"",
                                  "A",
                                  "Ab",
                                  "Abc",
                                  "Abcd",
                                  "Abcde",
                                  "Abcdefg",
                                  "Abcdefgh",
                                  "Abcdefghi",
                                  "SixteenCharsName",
                                  "SeventeenCharName",
                                  "QMI_WDS_START_NETWORK_INTERFACE_REQ",
                                  "QMI_WDS_START_NETWORK_INTERFACE_RSP",
                                  "QMI_WDS_ABORT_NETWORK_INTERFACE_REQ",
                                  "QMI_DMS_START_NETWORK_INTERFACE_REQ",
                                  std::string("Nul\0Inside", 10)};
    std::vector<std::string> probes(keys.begin(), keys.end());
    for (const std::string& key : keys) {
        // Every byte changed, one byte short, one byte more.
        for (size_t i = 0; i < key.size(); ++i) {
            std::string changed = key;
            changed[i] = static_cast<char>(changed[i] ^ 0x20);
            probes.push_back(changed);
        }
        if (!key.empty()) probes.push_back(key.substr(0, key.size() - 1));
        probes.push_back(key + "x");
        probes.push_back("x" + key);
    }

    SortedTable<std::string, int> table;
    Renumber(table, keys);
    ASSERT_EQ(table.size(), keys.size());
    for (const std::string& probe : probes) {
        ExpectLikeASet(table, keys, probe);
        ExpectLikeASet(table, keys, std::string_view(probe));
    }

    // Erasing keys, one by one, removes each and keeps the others.
    std::mt19937 random(7);
    while (!keys.empty() && !HasFailure()) {
        auto victim = keys.begin();
        std::advance(victim, static_cast<long>(random() % keys.size()));
        table.erase(table.find(*victim));
        keys.erase(victim);
        std::set<std::string> left;
        for (const auto& entry : table) left.insert(entry.first);
        EXPECT_EQ(left, keys);
        for (const std::string& probe : probes) {
            const bool present = keys.count(probe) != 0;
            EXPECT_EQ(table.find(probe) != table.end(), present) << testing::PrintToString(probe);
        }
    }
}

TEST(SortedTable, FindsIntegerKeysAndOnlyThem) {
    std::mt19937 random(3);
    // TLV types: random subsets of all 256, every byte probed.
    for (int round = 0; round < 50 && !HasFailure(); ++round) {
        std::set<uint8_t> keys;
        for (int n = static_cast<int>(random() % 40); n > 0; --n) keys.insert(static_cast<uint8_t>(random()));
        SortedTable<uint8_t, int> table;
        Renumber(table, keys);
        for (int probe = 0; probe < 256; ++probe) ExpectLikeASet(table, keys, static_cast<uint8_t>(probe));
    }
    // Message keys: service << 24 | flags << 16 | id, probed with their neighbours.
    std::set<uint32_t> keys;
    for (uint32_t service = 1; service <= 3; ++service)
        for (uint32_t flags : {0u, 2u, 4u})
            for (uint32_t id = 0x20; id < 0x30; ++id) keys.insert(service << 24 | flags << 16 | id);
    SortedTable<uint32_t, int> table;
    Renumber(table, keys);
    for (uint32_t key : keys)
        for (uint32_t probe : {key, key + 1, key - 1, key ^ 0x10000u, key ^ 0x1000000u, key ^ 0x80000000u})
            ExpectLikeASet(table, keys, probe);
}
