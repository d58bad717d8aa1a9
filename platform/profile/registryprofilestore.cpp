// SPDX-License-Identifier: MIT
#include "platform/profile/registryprofilestore.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/files/pipewrite.h"
#include "platform/registry/registry.h"

namespace platform::profile {

using registry::Key;
using registry::Root;
using registry::ValueType;

namespace {

// The stores alive, so that what a burst left unsaved is saved when the
// program ends through exit() (a burst's frame, which holds the store, is
// never unwound then). Never destroyed: the handler runs during exit.
// Its lock is taken before a store's own (the exit handler saves the stores
// while it holds it).
struct LiveStores {
    Lock lock;
    std::vector<RegistryProfileStore*> stores GUARDED_BY(lock);
};
LiveStores& Live() {
    static LiveStores* live = new LiveStores;
    return *live;
}

void SaveLiveStoresAtExit() {
    LiveStores& live = Live();
    LockGuard guard(live.lock);
    for (RegistryProfileStore* store : live.stores) store->SaveAtEnd();
}

}  // namespace

RegistryProfileStore::RegistryProfileStore(std::shared_ptr<UserRegistryFile> file) : m_file(std::move(file)) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(SaveLiveStoresAtExit); });
    LiveStores& live = Live();
    LockGuard guard(live.lock);
    live.stores.push_back(this);
}

std::optional<ProfileValue> RegistryProfileStore::Read(const std::string& keyPath, const std::string& name) {
    Key key;
    if (Key::Open(Root::CurrentUser, keyPath, key) != ERROR_SUCCESS) return std::nullopt;
    uint32_t size = 0;
    ValueType type{};
    const uint32_t status = key.QueryValue(name, {}, size, &type);
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
    switch (type) {
        case ValueType::String: {
            std::string s;
            if (key.QueryString(name, s) == ERROR_SUCCESS) return s;
            break;
        }
        case ValueType::Dword: {
            uint32_t d = 0;
            if (key.QueryDword(name, d) == ERROR_SUCCESS) return d;
            break;
        }
        case ValueType::Binary: {
            std::vector<uint8_t> b;
            if (key.QueryBinary(name, b) == ERROR_SUCCESS) return b;
            break;
        }
    }
    return std::nullopt;
}

bool RegistryProfileStore::Write(const std::string& keyPath, const std::string& name, const ProfileValue& value) {
    if (keyPath.empty()) return false;
    Key key;
    if (Key::Create(Root::CurrentUser, keyPath, key) != ERROR_SUCCESS) return false;
    uint32_t status = ERROR_SUCCESS;
    if (const auto* s = std::get_if<std::string>(&value)) {
        status = key.SetString(name, *s);
    } else if (const auto* d = std::get_if<uint32_t>(&value)) {
        status = key.SetDword(name, *d);
    } else {
        status = key.SetBinary(name, std::get<std::vector<uint8_t>>(value));
    }
    if (status != ERROR_SUCCESS) return false;
    if (!m_file) return true;
    {
        LockGuard guard(m_lock);
        m_unsaved = true;
        if (m_bursts > 0) return true;
    }
    return Save();
}

void RegistryProfileStore::BeginBurst() {
    LockGuard guard(m_lock);
    ++m_bursts;
}

void RegistryProfileStore::EndBurst() {
    {
        LockGuard guard(m_lock);
        if (m_bursts == 0 || --m_bursts > 0 || !m_unsaved) return;
    }
    Save();
}

RegistryProfileStore::~RegistryProfileStore() {
    {
        LiveStores& live = Live();
        LockGuard guard(live.lock);
        std::erase(live.stores, this);
    }
    SaveAtEnd();
}

// The reason of a failure goes to standard error only: the handler may belong
// to what has already gone.
void RegistryProfileStore::SaveAtEnd() {
    {
        LockGuard guard(m_lock);
        if (!m_unsaved) return;
    }
    Save(false);
}

// Writes the whole tree as it is now, so every value set before this point is
// in the file once it returns true. A value set while the save runs marks the
// store unsaved again and is written by its own save or the next one.
bool RegistryProfileStore::Save(bool tellHandler) {
    if (!m_file) return true;
    {
        LockGuard guard(m_lock);
        m_unsaved = false;
    }
    std::string error;
    const bool saved = m_file->Save(&error);
    std::function<void(const std::string&)> tell;
    {
        LockGuard guard(m_lock);
        if (saved) {
            m_lastError.clear();
            return true;
        }
        // Still unsaved: a later save (or the store's end) tries again.
        m_unsaved = true;
        // Said once per cause, not at every value of a save that keeps failing.
        if (error != m_lastError) {
            files::WriteErrorLine("settings not saved: " + error);
            if (tellHandler) tell = m_onSaveError;
        }
        m_lastError = error;
    }
    if (tell) tell(error);
    return false;
}

void RegistryProfileStore::SetSaveErrorHandler(std::function<void(const std::string&)> handler) {
    LockGuard guard(m_lock);
    m_onSaveError = std::move(handler);
}

std::string RegistryProfileStore::LastSaveError() const {
    LockGuard guard(m_lock);
    return m_lastError;
}

}  // namespace platform::profile
