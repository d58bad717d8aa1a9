// SPDX-License-Identifier: MIT
#include "platform/protect/dataprotection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/pipewrite.h"
#include "platform/files/regularfile.h"
#include "platform/module/modulepath.h"
#include "platform/profile/configfolder.h"

namespace platform::protect {
namespace {

// Ties the header's sizes to libsodium's XChaCha20-Poly1305 constants (32-byte key, 24-byte nonce,
// 16-byte tag), so the layout that Protect and Unprotect rely on cannot drift from the cipher.
static_assert(KEY_SIZE == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(NONCE_SIZE == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(TAG_SIZE == crypto_aead_xchacha20poly1305_ietf_ABYTES);

std::atomic<unsigned> g_tempCounter{0};

// CreateKey names its temporary with this tag, and LoadKey removes stale temporaries with the same
// one.
constexpr const char* KEY_TEMP_TAG = ".new-";

std::string Errno(int e) { return std::strerror(e); }

bool SodiumReady(std::string& error) {
    // A function-local static, so sodium_init runs once per process even across threads. A failure
    // is remembered and never retried.
    static const bool ready = ::sodium_init() >= 0;
    if (!ready) error = "the cryptography library cannot be initialised";
    return ready;
}

// Wipes the key when it goes.
struct KeyBytes {
    // Zeroed on construction and wiped by sodium_memzero on every return path. Copying is deleted,
    // so no unwiped copy of a key can exist.
    uint8_t bytes[KEY_SIZE] = {};
    KeyBytes() = default;
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;
    ~KeyBytes() { ::sodium_memzero(bytes, sizeof bytes); }
};

}  // namespace

bool HasProtectedMarker(std::span<const uint8_t> value) {
    // Only the first four bytes are compared; the fifth, the format byte, is checked by Unprotect.
    return value.size() >= 4 && std::equal(value.begin(), value.begin() + 4, PROTECTED_MARKER);
}

DataProtection::DataProtection(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

std::string DataProtection::DefaultKeyPath() {
    std::string folder = profile::ConfigFolder();
    return folder.empty() ? std::string() : folder + "/protect.key";
}

bool DataProtection::CreateKey(std::string& error) const {
    const std::string folder = FolderOf(m_keyPath);
    if (!profile::MakeFolders(folder, 0700, error)) return false;
    if (!profile::CheckPrivateFolder(folder, error)) return false;
    // The key is written under a temporary name first and then linked into place, so a reader
    // never sees a partial key.
    const std::string temp = profile::TemporaryName(m_keyPath, KEY_TEMP_TAG, g_tempCounter.fetch_add(1));
    files::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        error = "cannot create the key file " + temp + ": " + Errno(errno);
        return false;
    }
    KeyBytes key;
    ::randombytes_buf(key.bytes, sizeof key.bytes);
    const bool written =
        files::WriteWhole(fd.get(), std::string_view(reinterpret_cast<const char*>(key.bytes), sizeof key.bytes));
    // Saved right after the write, because fchmod, fsync and the error text below can each change
    // errno before it is reported.
    const int writeErrno = errno;
    // fchmod sets exactly 0600, since the mode given to open is reduced by the umask.
    bool ok = written && ::fchmod(fd.get(), 0600) == 0 && ::fsync(fd.get()) == 0;
    if (!ok) error = "cannot write the key file " + temp + ": " + Errno(written ? errno : writeErrno);
    // A close failure is reported only when nothing failed before it, so the first cause is kept.
    if (!fd.Close() && ok) {
        ok = false;
        error = "cannot write the key file " + temp + ": " + Errno(errno);
    }
    // The key appears whole under its name or not at all; when another
    // process got there first, its key is the one.
    if (ok && ::link(temp.c_str(), m_keyPath.c_str()) != 0 && errno != EEXIST) {
        ok = false;
        error = "cannot create the key file " + m_keyPath + ": " + Errno(errno);
    }
    ::unlink(temp.c_str());
    std::string syncError;
    // A failed folder flush is ignored: the key is already in place and readable.
    if (ok) profile::SyncFolder(folder, syncError);
    return ok;
}

bool DataProtection::LoadKey(uint8_t (&key)[KEY_SIZE], bool create, std::string& error) const {
    if (!SodiumReady(error)) return false;
    if (m_keyPath.empty()) {
        error = "no key file: the user has no home folder";
        return false;
    }
    // A key planted in a folder that others can write to is no key of ours.
    if (!profile::CheckPrivateFolder(FolderOf(m_keyPath), error)) return false;
    profile::RemoveStaleTemporaries(m_keyPath, KEY_TEMP_TAG);
    // Without blocking: a FIFO in the key's place must not hang the program.
    constexpr int OPEN_FLAGS = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int raw = ::open(m_keyPath.c_str(), OPEN_FLAGS);
    // Only Protect passes create. When two processes race to create the key, both reopen the file
    // by name, so both read the same key.
    if (raw < 0 && errno == ENOENT && create) {
        if (!CreateKey(error)) return false;
        raw = ::open(m_keyPath.c_str(), OPEN_FLAGS);
    }
    files::UniqueFd fd(raw);
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            error = "the key file " + m_keyPath + " does not exist; no protected value can be opened";
        } else if (errno == ELOOP) {
            error = "the key file " + m_keyPath + " is a symbolic link; it must be a regular file";
        } else {
            error = "cannot open the key file " + m_keyPath + ": " + Errno(errno);
        }
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = "cannot examine the key file " + m_keyPath + ": " + Errno(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "the key file " + m_keyPath + " is not a regular file";
        return false;
    }
    // The mask 077 refuses any group or other permission at all, which is stricter than the 022
    // applied to the settings file.
    if (!files::IsPrivate(st, "the key file " + m_keyPath, 077, error)) return false;
    // One byte more than a key, to see a file that grew since fstat.
    uint8_t buffer[KEY_SIZE + 1];
    size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(fd.get(), buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::sodium_memzero(buffer, sizeof buffer);
            error = "cannot read the key file " + m_keyPath + ": " + Errno(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    // Both the bytes read and the size fstat gave must equal KEY_SIZE. For example, a file that
    // grew to 33 bytes after fstat reads 33 bytes here and is refused.
    if (got != KEY_SIZE || st.st_size != static_cast<off_t>(KEY_SIZE)) {
        ::sodium_memzero(buffer, sizeof buffer);
        // off_t is signed, so the reported size is clamped at zero.
        error = "the key file " + m_keyPath + " holds " + std::to_string(std::max<off_t>(st.st_size, 0)) +
                " bytes; a key is " + std::to_string(KEY_SIZE);
        return false;
    }
    std::memcpy(key, buffer, KEY_SIZE);
    ::sodium_memzero(buffer, sizeof buffer);
    return true;
}

bool DataProtection::Protect(std::string_view secret, std::vector<uint8_t>& value, std::string& error) const {
    KeyBytes key;
    if (!LoadKey(key.bytes, true, error)) return false;
    // Layout: marker, then nonce, then ciphertext with its tag. The marker is the additional data,
    // so changing it makes decryption fail.
    std::vector<uint8_t> out(PROTECTED_OVERHEAD + secret.size());
    std::copy(std::begin(PROTECTED_MARKER), std::end(PROTECTED_MARKER), out.begin());
    uint8_t* nonce = out.data() + sizeof PROTECTED_MARKER;
    ::randombytes_buf(nonce, NONCE_SIZE);
    unsigned long long sealed = 0;
    ::crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + NONCE_SIZE, &sealed,
                                                 reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                                                 PROTECTED_MARKER, sizeof PROTECTED_MARKER, nullptr, nonce, key.bytes);
    // Trimmed to the length actually sealed. For a 10-byte secret, that is the marker, the nonce
    // and 26 bytes (10 plus the 16-byte tag).
    out.resize(sizeof PROTECTED_MARKER + NONCE_SIZE + static_cast<size_t>(sealed));
    value = std::move(out);
    return true;
}

bool DataProtection::Unprotect(std::span<const uint8_t> value, std::string& secret, std::string& error) const {
    if (!HasProtectedMarker(value)) {
        error = "the value is not a protected value";
        return false;
    }
    // Byte 4 is the format. An unknown format is named in the error instead of being reported as
    // damage.
    if (value.size() > 4 && value[4] != PROTECTED_MARKER[4]) {
        error = "the protected value has format " + std::to_string(value[4]) + ", which is not known here";
        return false;
    }
    // A value this short cannot hold a marker, a nonce and a tag, so it is refused before any key
    // is loaded.
    if (value.size() < PROTECTED_OVERHEAD) {
        error = "the protected value is truncated (" + std::to_string(value.size()) + " bytes; at least " +
                std::to_string(PROTECTED_OVERHEAD) + ")";
        return false;
    }
    KeyBytes key;
    // create is false here: a new key could open no existing value, so Unprotect never makes one.
    if (!LoadKey(key.bytes, false, error)) return false;
    const uint8_t* nonce = value.data() + sizeof PROTECTED_MARKER;
    const uint8_t* sealed = nonce + NONCE_SIZE;
    const size_t sealedSize = value.size() - sizeof PROTECTED_MARKER - NONCE_SIZE;
    // At least one byte, so plain.data() is a real buffer even when the sealed part is only a tag
    // and the secret is empty.
    std::vector<uint8_t> plain(std::max<size_t>(sealedSize - TAG_SIZE, 1));
    unsigned long long plainSize = 0;
    // Decryption checks the tag over the ciphertext and the marker, and returns nonzero on any
    // mismatch, whether from a changed byte or from another key.
    if (::crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, sealed, sealedSize,
                                                     PROTECTED_MARKER, sizeof PROTECTED_MARKER, nonce,
                                                     key.bytes) != 0) {
        error = "the protected value is damaged or was sealed with another key";
        return false;
    }
    secret.assign(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(plainSize));
    ::sodium_memzero(plain.data(), plain.size());
    return true;
}

}  // namespace platform::protect
