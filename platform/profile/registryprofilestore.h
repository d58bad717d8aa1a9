// The application's profile over the registry: values live in the current
// user's tree under the key path CWinApp gives
// ("Software\<company>\<program>\<section>"), and, when a file is given,
// every write is saved to it before Write returns, so a value reported stored
// survives a crash.
//
// At program start:
//   auto file = std::make_shared<UserRegistryFile>(UserRegistryFile::DefaultPath());
//   file->Load();
//   CWinApp::SetProfileStore(std::make_shared<RegistryProfileStore>(file));
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/profile/userregistryfile.h"
#include "platform/profile/profilestore.h"

namespace platform::profile {

class RegistryProfileStore : public ProfileStore {
public:
    explicit RegistryProfileStore(std::shared_ptr<UserRegistryFile> file = nullptr);

    // A string (without its terminating zero), a dword or binary bytes; none for
    // a missing value or key and for a value of another type.
    std::optional<ProfileValue> Read(const std::string& keyPath, const std::string& name) override;
    // Sets the value and saves the file. False when the registry refuses it or
    // the file cannot be saved (the reason goes to standard error and to
    // LastError; the value stays set in the registry).
    bool Write(const std::string& keyPath, const std::string& name, const ProfileValue& value) override;

    std::string LastSaveError() const;

    // Called (on the writing thread, outside the store's lock) with the reason
    // each time a save fails for another reason than the last one did, the
    // same moment the reason goes to standard error.
    void SetSaveErrorHandler(std::function<void(const std::string&)> handler);

private:
    std::shared_ptr<UserRegistryFile> m_file;
    mutable std::mutex m_lock;
    std::string m_lastError;
    std::function<void(const std::string&)> m_onSaveError;
};

}  // namespace platform::profile
