// A lookup table that is filled once and then only read: its entries sit in
// one array sorted by key. Text keys (a std::string_view finds a std::string
// key) are found through a hash index over that array, which is rebuilt at
// every insert, so a look-up compares one key in most cases; other keys by
// binary search.
#pragma once

#include <algorithm>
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

// Key equality without a library call: keys are short.
inline bool Equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return false;
    }
    for (; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Mixes the length with the first and the last four characters: names of one
// table rarely agree in all three, and a clash costs one more probe only.
inline uint32_t Hash(std::string_view text) {
    uint32_t head = 0, tail = 0;
    if (text.size() >= 4) {
        std::memcpy(&head, text.data(), 4);
        std::memcpy(&tail, text.data() + text.size() - 4, 4);
    } else {
        for (char c : text) head = head << 8 | static_cast<unsigned char>(c);
    }
    const uint32_t h = (head * 0x9E3779B1u) ^ (tail * 0x85EBCA77u) ^ static_cast<uint32_t>(text.size());
    return h ^ h >> 15;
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
        if constexpr (TEXT) {
            if (m_slots.empty()) return end();
            const std::string_view wanted(key);
            const size_t mask = m_slots.size() - 1;
            for (size_t i = sortedtable::Hash(wanted) & mask;; i = (i + 1) & mask) {
                const uint32_t slot = m_slots[i];
                if (slot == 0) return end();
                if (sortedtable::Equal(m_entries[slot - 1].first, wanted)) return begin() + (slot - 1);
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
    // Text keys of any string type compare as std::string_view.
    using Compared = std::conditional_t<TEXT, std::string_view, Key>;

    // Open addressing, at most half full: entry index + 1, 0 for a free slot.
    void Reindex() {
        if constexpr (TEXT) {
            size_t size = 8;
            while (size < 2 * m_entries.size()) size *= 2;
            m_slots.assign(size, 0);
            for (size_t e = 0; e < m_entries.size(); ++e) {
                size_t i = sortedtable::Hash(m_entries[e].first) & (size - 1);
                while (m_slots[i] != 0) i = (i + 1) & (size - 1);
                m_slots[i] = static_cast<uint32_t>(e + 1);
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
    std::vector<uint32_t> m_slots;
};
