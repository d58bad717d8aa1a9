/* SPDX-License-Identifier: MIT */
// Per-user data protection: a secret is sealed with a key that only the
// current user can read, so a value kept in the profile is of no use to
// anyone else, and any change to it is detected.
//
// The key is 32 random bytes in a key file, by default
// $XDG_CONFIG_HOME/zelv/protect.key, made on first use with mode 0600. A key
// file that others may read or write, that belongs to another user, that is
// not a regular file or that does not hold exactly 32 bytes is refused, and so
// is any key in a folder that is not the user's own or that others may write
// to. Temporary key files left by a process killed while it made the key are
// removed.
//
// A protected value is
//   "ZLVP" 0x01 | nonce (24 bytes) | ciphertext of the secret | tag (16 bytes)
// sealed with XChaCha20-Poly1305 (the first five bytes as associated data).
// The marker tells it apart from a secret kept in clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::protect {

inline constexpr uint8_t PROTECTED_MARKER[5] = {'Z', 'L', 'V', 'P', 0x01};
inline constexpr size_t KEY_SIZE = 32;
inline constexpr size_t NONCE_SIZE = 24;
inline constexpr size_t TAG_SIZE = 16;
inline constexpr size_t PROTECTED_OVERHEAD = sizeof PROTECTED_MARKER + NONCE_SIZE + TAG_SIZE;

// True when the bytes start with the marker of a protected value (of any
// format version: the first four bytes).
bool HasProtectedMarker(std::span<const uint8_t> value);

class DataProtection {
public:
    explicit DataProtection(std::string keyPath);

    // <config folder>/protect.key; empty when no folder is known.
    static std::string DefaultKeyPath();

    const std::string& KeyPath() const { return m_keyPath; }

    // Seals the secret. Makes the key file when there is none. False, with a
    // message, when the key cannot be had.
    bool Protect(std::string_view secret, std::vector<uint8_t>& value, std::string& error) const;
    // Opens a value made by Protect. Never makes a key file: without one no
    // value can be opened. False, with a message, for a damaged, foreign or
    // truncated value, a value sealed with another key, or a bad key file.
    bool Unprotect(std::span<const uint8_t> value, std::string& secret, std::string& error) const;

private:
    bool LoadKey(uint8_t (&key)[KEY_SIZE], bool create, std::string& error) const;
    bool CreateKey(std::string& error) const;

    std::string m_keyPath;
};

}  // namespace platform::protect
