/* SPDX-License-Identifier: MIT */
// A lookup table that is filled once and then only read: its entries sit in
// one array sorted by key. Text keys (a std::string_view finds a std::string
// key) and wider integer keys are found through a hash index over that array,
// which is rebuilt at every insert and holds a summary of each key, so a
// look-up mostly touches one slot; byte keys through a table of all 256
// values; other keys by binary search.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace sortedtable {

template <class K>
bool Less(const K& a, const K& b) {
    return a < b;
}
inline bool Less(std::string_view a, std::string_view b) { return a < b; }

// What the hash index holds of a key, so that a look-up settles most
// comparisons without reaching the entry: a text's length with its first and
// last eight bytes (shorter texts packed whole), an integer's value. Two texts
// of at most 16 bytes are equal exactly when their summaries are.
struct Summary {
    uint64_t head = 0;
    uint64_t tail = 0;
    uint64_t size = 0;
    bool operator==(const Summary&) const = default;
};

inline Summary Summarise(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    Summary s;
    s.size = n;
    if (n >= 8) {
        std::memcpy(&s.head, p, 8);
        std::memcpy(&s.tail, p + n - 8, 8);
    } else if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        s.head = static_cast<uint64_t>(last) << 32 | first;
    } else {
        for (size_t i = 0; i < n; ++i) s.head |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return s;
}

template <class K>
requires std::is_integral_v<K> Summary Summarise(K key) {
    Summary s;
    s.head = static_cast<uint64_t>(key);
    return s;
}

// Mixes the whole summary: keys of one table rarely agree in it, and a clash
// costs one more probe only.
inline uint32_t Hash(const Summary& s) {
    const uint64_t h = (s.head * 0x9E3779B97F4A7C15ull) ^ (s.tail * 0xC2B2AE3D27D4EB4Full) ^ s.size;
    return static_cast<uint32_t>(h >> 32 ^ h >> 7);
}

}  // namespace sortedtable

template <class Key, class Value>
class SortedTable {
public:
    using value_type = std::pair<Key, Value>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    SortedTable() = default;
    SortedTable(std::initializer_list<value_type> entries) {
        m_entries.reserve(entries.size());
        for (const value_type& e : entries) emplace(e.first, e.second);
    }

    // Inserts in key order; false (and nothing inserted) when the key is present.
    template <class K, class V>
    std::pair<const_iterator, bool> emplace(K&& key, V&& value) {
        auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, Before());
        if (at != m_entries.end() && !Less(key, at->first)) return {at, false};
        const size_t position = static_cast<size_t>(at - m_entries.begin());
        m_entries.emplace(at, std::forward<K>(key), std::forward<V>(value));
        Reindex();
        return {m_entries.begin() + static_cast<std::ptrdiff_t>(position), true};
    }

    template <class K>
    const_iterator find(const K& key) const {
        if constexpr (DIRECT) {
            const uint16_t entry = m_direct[static_cast<uint8_t>(Key(key))];
            return entry != 0 ? begin() + (entry - 1) : end();
        } else if constexpr (HASHED) {
            if (m_slots.empty()) return end();
            const Compared wanted(key);
            const sortedtable::Summary summary = sortedtable::Summarise(wanted);
            const size_t mask = m_slots.size() - 1;
            for (size_t i = sortedtable::Hash(summary) & mask;; i = (i + 1) & mask) {
                const Slot& slot = m_slots[i];
                if (slot.entry == 0) return end();
                // An integer's summary is its value alone.
                const bool same = TEXT ? slot.key == summary : slot.key.head == summary.head;
                if (same && (!LONG_KEYS || summary.size <= 16 || m_entries[slot.entry - 1].first == wanted))
                    return begin() + (slot.entry - 1);
            }
        } else {
            auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, Before());
            return at != m_entries.end() && !Less(key, at->first) ? at : m_entries.end();
        }
    }
    template <class K>
    const Value& at(const K& key) const {
        auto found = find(key);
        if (found == end()) throw std::out_of_range("SortedTable::at");
        return found->second;
    }
    void erase(const_iterator entry) {
        m_entries.erase(entry);
        Reindex();
    }
    template <class K>
    size_t count(const K& key) const {
        return find(key) == end() ? 0 : 1;
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

private:
    static constexpr bool TEXT = std::is_same_v<Key, std::string>;
    static constexpr bool HASHED = TEXT || std::is_integral_v<Key>;
    // Text keys of any string type compare as std::string_view.
    using Compared = std::conditional_t<TEXT, std::string_view, Key>;

    // Open addressing, at most half full: the key's summary and the entry's
    // index + 1, 0 for a free slot. Keys longer than 16 bytes are compared
    // whole once their summaries agree.
    struct Slot {
        sortedtable::Summary key;
        size_t entry = 0;
    };
    static constexpr bool LONG_KEYS = TEXT;
    // Byte keys (TLV types) index a table of all 256 values directly.
    static constexpr bool DIRECT = std::is_integral_v<Key> && sizeof(Key) == 1;

    void Reindex() {
        if constexpr (DIRECT) {
            m_direct.fill(0);
            for (size_t e = 0; e < m_entries.size(); ++e)
                m_direct[static_cast<uint8_t>(m_entries[e].first)] = static_cast<uint16_t>(e + 1);
        } else if constexpr (HASHED) {
            size_t size = 8;
            while (size < 2 * m_entries.size()) size *= 2;
            m_slots.assign(size, Slot());
            for (size_t e = 0; e < m_entries.size(); ++e) {
                const sortedtable::Summary key = sortedtable::Summarise(Compared(m_entries[e].first));
                size_t i = sortedtable::Hash(key) & (size - 1);
                while (m_slots[i].entry != 0) i = (i + 1) & (size - 1);
                m_slots[i] = Slot{key, e + 1};
            }
        }
    }
    static bool Less(const Compared& a, const Compared& b) { return sortedtable::Less(a, b); }

    struct Before {
        template <class K>
        bool operator()(const value_type& entry, const K& key) const {
            return Less(entry.first, key);
        }
    };

    std::vector<value_type> m_entries;
    std::vector<Slot> m_slots;
    // The entry index + 1 of each byte key, 0 for none (byte keys only).
    std::conditional_t<DIRECT, std::array<uint16_t, 256>, std::array<uint16_t, 0>> m_direct{};
};
