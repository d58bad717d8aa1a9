// Where the application's profile values live: a key path below the current
// user's tree ("Software\<company>\<application>\<section>") and a value name.
// Key paths and names compare without regard to case, as in the registry.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::ui {

using ProfileValue = std::variant<std::string, uint32_t, std::vector<uint8_t>>;

class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    virtual std::optional<ProfileValue> Read(const std::string& keyPath, const std::string& name) = 0;
    // Creates the key path as needed. False when the value cannot be stored.
    virtual bool Write(const std::string& keyPath, const std::string& name, const ProfileValue& value) = 0;
};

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
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

}  // namespace platform::ui
