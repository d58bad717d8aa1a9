// A lookup table that is filled once and then only read: its entries sit in
// one array sorted by key and are found by binary search. Text keys sort by
// length first, so most steps of a search compare no characters, and a
// std::string_view finds a std::string key.
#pragma once

#include <algorithm>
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
inline bool Less(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return false;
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
        at = m_entries.emplace(at, std::forward<K>(key), std::forward<V>(value));
        return {at, true};
    }

    template <class K>
    const_iterator find(const K& key) const {
        auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, Before());
        return at != m_entries.end() && !Less(key, at->first) ? at : m_entries.end();
    }
    template <class K>
    const Value& at(const K& key) const {
        auto found = find(key);
        if (found == end()) throw std::out_of_range("SortedTable::at");
        return found->second;
    }
    void erase(const_iterator entry) { m_entries.erase(entry); }
    template <class K>
    size_t count(const K& key) const {
        return find(key) == end() ? 0 : 1;
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

private:
    // Text keys of any string type compare as std::string_view.
    using Compared = std::conditional_t<std::is_same_v<Key, std::string>, std::string_view, Key>;
    static bool Less(const Compared& a, const Compared& b) { return sortedtable::Less(a, b); }

    struct Before {
        template <class K>
        bool operator()(const value_type& entry, const K& key) const {
            return Less(entry.first, key);
        }
    };

    std::vector<value_type> m_entries;
};
