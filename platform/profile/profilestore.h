// Where the application's profile values live: a key path below the current
// user's tree ("Software\<company>\<application>\<section>") and a value name.
// Key paths and names compare without regard to case, as in the registry.
// The window layer reads and writes the profile through this interface
// (CWinApp::SetProfileStore); RegistryProfileStore keeps it in the registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::profile {

using ProfileValue = std::variant<std::string, uint32_t, std::vector<uint8_t>>;

class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    virtual std::optional<ProfileValue> Read(const std::string& keyPath, const std::string& name) = 0;
    // Creates the key path as needed. False when the value cannot be stored.
    virtual bool Write(const std::string& keyPath, const std::string& name, const ProfileValue& value) = 0;
};

}  // namespace platform::profile
