/* SPDX-License-Identifier: MIT */
// A secret kept in the application's profile: written sealed with the
// per-user data protection as a binary value, never in clear. Reading takes a
// sealed value, and also a value found stored in clear (a string value, or a
// binary one without the protection's marker), which the next write replaces
// with a sealed one.
#pragma once

#include <string>

#include "platform/ui/winapp.h"

enum class ProtectedProfileRead {
    Missing,    // no such value: the text is empty
    Protected,  // a sealed value, opened
    Clear,      // a value stored in clear, taken as it is
    Failed,     // a sealed value that could not be opened: the text is empty
};

// The key file is the per-user one (DataProtection::DefaultKeyPath) unless
// one is given.
ProtectedProfileRead GetProfileProtectedString(const platform::ui::CWinApp& app, const std::string& section,
                                               const std::string& entry, std::string& value,
                                               std::string* error = nullptr, const std::string& keyPath = {});

// Seals the text and writes it. False, with the reason, when it cannot be
// sealed (nothing is written then) or not stored.
bool WriteProfileProtectedString(platform::ui::CWinApp& app, const std::string& section, const std::string& entry,
                                 const std::string& value, std::string* error = nullptr,
                                 const std::string& keyPath = {});
