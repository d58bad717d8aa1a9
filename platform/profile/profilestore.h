/* SPDX-License-Identifier: MIT */
// Where the application's profile values live: a key path below the current
// user's tree ("Software\<company>\<application>\<section>") and a value name.
// Key paths and names compare without regard to case, as in the registry.
// The window layer reads and writes the profile through this interface
// (CWinApp::SetProfileStore); RegistryProfileStore keeps it in the registry.
//
// A burst is a run of writes that belong together, such as the values a
// window saves as it closes: a store that keeps its values in a file may hold
// the saves of a burst's writes back and save once, when the outermost burst
// ends. The window layer makes every window message a burst.
#pragma once

#include <cstdint>
#include <memory>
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

    // Bursts nest; each BeginBurst is matched by one EndBurst (see WriteBurst).
    virtual void BeginBurst() {}
    virtual void EndBurst() {}
};

// A burst of writes to one store, for as long as this object lives.
class WriteBurst {
public:
    explicit WriteBurst(std::shared_ptr<ProfileStore> store) : m_store(std::move(store)) {
        if (m_store) m_store->BeginBurst();
    }
    ~WriteBurst() {
        if (m_store) m_store->EndBurst();
    }
    WriteBurst(const WriteBurst&) = delete;
    WriteBurst& operator=(const WriteBurst&) = delete;

private:
    std::shared_ptr<ProfileStore> m_store;
};

}  // namespace platform::profile
