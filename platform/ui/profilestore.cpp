// SPDX-License-Identifier: MIT
#include "platform/ui/profilestore.h"

#include <algorithm>
#include <cctype>

namespace platform::ui {
namespace {

// Compares two strings byte by byte after std::tolower on each byte taken as unsigned char, with
// the lengths checked first, so "Window" matches "WINDOW" but never "Windows".
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Scans the entries in order under the lock and returns a copy of the first value whose key path
// and name both match without regard to case; nullopt when none does.
std::optional<ProfileValue> MemoryProfileStore::Read(const std::string& keyPath, const std::string& name) {
    LockGuard guard(m_lock);
    for (const Entry& e : m_entries)
        if (SameName(e.keyPath, keyPath) && SameName(e.name, name)) return e.value;
    return std::nullopt;
}

// An empty key path is refused before the lock is taken, while an empty name is accepted; a
// case-insensitive match overwrites the value in place, keeping the stored spelling and position,
// otherwise the entry is appended.
bool MemoryProfileStore::Write(const std::string& keyPath, const std::string& name, const ProfileValue& value) {
    if (keyPath.empty()) return false;
    LockGuard guard(m_lock);
    for (Entry& e : m_entries) {
        if (SameName(e.keyPath, keyPath) && SameName(e.name, name)) {
            e.value = value;
            return true;
        }
    }
    m_entries.push_back({keyPath, name, value});
    return true;
}

// Returns a copy taken under the lock, so the caller can walk it while other threads keep writing.
std::vector<MemoryProfileStore::Entry> MemoryProfileStore::Entries() const {
    LockGuard guard(m_lock);
    return m_entries;
}

}  // namespace platform::ui
