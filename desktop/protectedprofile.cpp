// SPDX-License-Identifier: MIT
#include "desktop/protectedprofile.h"

#include <vector>

#include "platform/protect/dataprotection.h"

using platform::protect::DataProtection;

namespace {

// An empty key path picks DataProtection::DefaultKeyPath(), so callers that pass nothing all use
// the per-user key. A new DataProtection object is made for each read and each write.
DataProtection Protection(const std::string& keyPath) {
    return DataProtection(keyPath.empty() ? DataProtection::DefaultKeyPath() : keyPath);
}

// The error is optional: with a null pointer the text is dropped, and with a pointer it replaces
// whatever was there before.
void Say(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

ProtectedProfileRead GetProfileProtectedString(const platform::ui::CWinApp& app, const std::string& section,
                                               const std::string& entry, std::string& value, std::string* error,
                                               const std::string& keyPath) {
    value.clear();
    std::vector<uint8_t> stored;
    // A binary value is looked at first. Only a binary value that lacks the protection's marker is
    // taken as clear text, copied byte for byte into the string.
    if (app.GetProfileBinary(section, entry, stored)) {
        if (!platform::protect::HasProtectedMarker(stored)) {
            value.assign(stored.begin(), stored.end());
            return ProtectedProfileRead::Clear;
        }
        std::string reason;
        if (Protection(keyPath).Unprotect(stored, value, reason)) return ProtectedProfileRead::Protected;
        // The value is cleared after a failed open, so Failed always hands back empty text. The
        // reason gets section\entry in front of it so the person can tell which stored value could
        // not be opened.
        value.clear();
        Say(error, section + "\\" + entry + ": " + reason);
        return ProtectedProfileRead::Failed;
    }
    // A string value (or none): the default tells the two apart.
    static const std::string none(1, '\0');
    std::string text = app.GetProfileString(section, entry, none);
    // Example: an entry that does not exist gives back the one-NUL default, so the result is
    // Missing and value stays empty from the clear at the start.
    if (text == none) return ProtectedProfileRead::Missing;
    value = std::move(text);
    return ProtectedProfileRead::Clear;
}

bool WriteProfileProtectedString(platform::ui::CWinApp& app, const std::string& section, const std::string& entry,
                                 const std::string& value, std::string* error, const std::string& keyPath) {
    std::vector<uint8_t> sealed;
    std::string reason;
    // Sealing happens before anything is written. A failed seal leaves the stored value as it was,
    // whether clear or sealed.
    if (!Protection(keyPath).Protect(value, sealed, reason)) {
        Say(error, section + "\\" + entry + " not written: " + reason);
        return false;
    }
    // A sealed value is always stored as binary, so GetProfileProtectedString reads it through the
    // binary branch and finds the marker there.
    if (!app.WriteProfileBinary(section, entry, sealed)) {
        Say(error, section + "\\" + entry + " could not be stored");
        return false;
    }
    return true;
}
