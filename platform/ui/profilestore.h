/* SPDX-License-Identifier: MIT */
// The application's profile store (the interface lives with the profile
// services: platform/profile/profilestore.h), and one that keeps the values in
// memory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/threadsafety.h"
#include "platform/profile/profilestore.h"
#include "platform/sync/lock.h"

namespace platform::ui {

using profile::ProfileStore;
using profile::ProfileValue;

// Keeps the values in memory for the life of the object.
class MemoryProfileStore : public ProfileStore {
public:
    std::optional<ProfileValue> Read(const std::string& keyPath, const std::string& name) override;
    bool Write(const std::string& keyPath, const std::string& name, const ProfileValue& value) override;

    struct Entry {
        std::string keyPath;
        std::string name;
        ProfileValue value;
    };
    // Every value, in the order first written.
    std::vector<Entry> Entries() const;

private:
    mutable Lock m_lock;
    std::vector<Entry> m_entries GUARDED_BY(m_lock);
};

}  // namespace platform::ui
