/* SPDX-License-Identifier: MIT */
// The application's profile over the registry: values live in the current
// user's tree under the key path CWinApp gives
// ("Software\<company>\<program>\<section>"), and, when a file is given,
// they are saved to it: a write outside a burst before Write returns, so a
// value reported stored survives a crash; the writes of a burst (all those of
// one window message, for instance) with one save of the whole file when the
// outermost burst ends. Values still unsaved when the store goes, or when the
// program ends through exit() in the middle of a burst, are saved then.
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

#include "platform/profile/profilestore.h"
#include "platform/profile/userregistryfile.h"
#include "platform/sync/lock.h"

namespace platform::profile {

class RegistryProfileStore : public ProfileStore {
public:
    explicit RegistryProfileStore(std::shared_ptr<UserRegistryFile> file = nullptr);
    // Saves what a burst left unsaved.
    ~RegistryProfileStore() override;
    // Saves what is unsaved, telling a failure to standard error only: for the
    // store's end and the program's (exit() saves every store alive).
    void SaveAtEnd() EXCLUDES(m_lock);

    // A string (without its terminating zero), a dword or binary bytes; none for
    // a missing value or key and for a value of another type.
    std::optional<ProfileValue> Read(const std::string& keyPath, const std::string& name) override;
    // Sets the value and saves the file, or, inside a burst, leaves the save
    // to the burst's end. False when the registry refuses it or the file cannot
    // be saved (the reason goes to standard error and to LastSaveError; the
    // value stays set in the registry). A save at a burst's end that fails is
    // reported the same way.
    bool Write(const std::string& keyPath, const std::string& name, const ProfileValue& value) override
        EXCLUDES(m_lock);

    void BeginBurst() override EXCLUDES(m_lock);
    void EndBurst() override EXCLUDES(m_lock);

    std::string LastSaveError() const EXCLUDES(m_lock);

    // Called (on the writing thread, outside the store's lock) with the reason
    // each time a save fails for another reason than the last one did, the
    // same moment the reason goes to standard error.
    void SetSaveErrorHandler(std::function<void(const std::string&)> handler) EXCLUDES(m_lock);

private:
    bool Save(bool tellHandler = true) EXCLUDES(m_lock);

    std::shared_ptr<UserRegistryFile> m_file;
    mutable Lock m_lock;
    unsigned m_bursts GUARDED_BY(m_lock) = 0;   // bursts under way
    bool m_unsaved GUARDED_BY(m_lock) = false;  // a value was set that no save has written yet
    std::string m_lastError GUARDED_BY(m_lock);
    std::function<void(const std::string&)> m_onSaveError GUARDED_BY(m_lock);
};

}  // namespace platform::profile
