#include "platform/profile/registryprofilestore.h"

#include <cstdio>

#include "platform/registry/registry.h"

namespace platform::profile {

using registry::Key;
using registry::Root;
using registry::ValueType;

RegistryProfileStore::RegistryProfileStore(std::shared_ptr<UserRegistryFile> file) : m_file(std::move(file)) {}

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
    std::string error;
    const bool saved = m_file->Save(&error);
    std::function<void(const std::string&)> tell;
    {
        std::lock_guard guard(m_lock);
        if (saved) {
            m_lastError.clear();
            return true;
        }
        // Said once per cause, not at every value of a save that keeps failing.
        if (error != m_lastError) {
            std::fprintf(stderr, "settings not saved: %s\n", error.c_str());
            std::fflush(stderr);
            tell = m_onSaveError;
        }
        m_lastError = error;
    }
    if (tell) tell(error);
    return false;
}

void RegistryProfileStore::SetSaveErrorHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard guard(m_lock);
    m_onSaveError = std::move(handler);
}

std::string RegistryProfileStore::LastSaveError() const {
    std::lock_guard guard(m_lock);
    return m_lastError;
}

}  // namespace platform::profile
