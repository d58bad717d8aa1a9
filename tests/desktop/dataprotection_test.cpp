// SPDX-License-Identifier: MIT
#include "platform/protect/dataprotection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/module/modulepath.h"
#include "tempfolder.h"

using namespace platform::protect;
using platform::FolderOf;

namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets a fresh TempFolder, so the key file starts out absent. The first test expects
// DataProtection::DefaultKeyPath() to name this same file, so the default path follows the
// temporary folder.
class DataProtectionTest : public ::testing::Test {
protected:
    // The key file lives in the folder's Config() directory. The test checking permissions also
    // expects that directory to have no group or other bits.
    std::string KeyPath() const { return folder.Config() + "/protect.key"; }

    // A new DataProtection is built on each call, so each seal finds the key file on disk rather
    // than in an object kept between calls. The value is returned even when Protect fails; the
    // failure is recorded by EXPECT_TRUE together with its message.
    Bytes Sealed(const std::string& secret) {
        Bytes value;
        std::string error;
        EXPECT_TRUE(DataProtection(KeyPath()).Protect(secret, value, error)) << error;
        return value;
    }

    TempFolder folder;
};

TEST_F(DataProtectionTest, SealsAndOpensSecretsWithAKeyMadeOnFirstUse) {
    EXPECT_EQ(DataProtection::DefaultKeyPath(), KeyPath());
    // The NUL-and-0xff secret passes an explicit length of 11, since a literal cut at its first
    // NUL would give only "nul". The cases run from the empty secret through one byte to 1000
    // bytes.
    const std::string secrets[] = {"", "p", "s3cr3t-password", std::string("nul\0inside\xff", 11),
                                   std::string(1000, 'x')};
    for (const std::string& secret : secrets) {
        const Bytes a = Sealed(secret);
        const Bytes b = Sealed(secret);
        // The sealed size is PROTECTED_OVERHEAD plus the secret's own length. For the empty secret
        // the value is exactly the overhead, 45 bytes, as the truncation messages below state.
        EXPECT_EQ(a.size(), PROTECTED_OVERHEAD + secret.size());
        EXPECT_TRUE(std::equal(std::begin(PROTECTED_MARKER), std::end(PROTECTED_MARKER), a.begin()));
        EXPECT_NE(a, b);  // a fresh nonce each time
        // Only secrets of four bytes or more are searched for in the sealed bytes. A one-byte
        // secret like "p" could turn up by chance among random nonce and ciphertext bytes.
        if (secret.size() >= 4) {
            EXPECT_EQ(std::search(a.begin(), a.end(), secret.begin(), secret.end()), a.end());
        }
        // Both seals of the same secret must open to it, so the different nonces change the bytes
        // but not what they open to.
        for (const Bytes& v : {a, b}) {
            std::string opened, error;
            EXPECT_TRUE(DataProtection(KeyPath()).Unprotect(v, opened, error)) << error;
            EXPECT_EQ(opened, secret);
        }
    }
    // The key file was made by the first Protect in the loop, which is the "made on first use" of
    // the test's name.
    struct stat st {};
    ASSERT_EQ(::stat(KeyPath().c_str(), &st), 0);
    // Masking with 07777 also keeps the setuid, setgid and sticky bits, so any of those would fail
    // the 0600 check as well.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    struct stat dir {};
    ASSERT_EQ(::stat(folder.Config().c_str(), &dir), 0);
    // Only the group and other bits of the folder are checked; the owner's bits may be anything.
    EXPECT_EQ(dir.st_mode & 0077, 0u);
}

// Opening must never create the key: a key made at that moment could not open anything sealed
// before it.
TEST_F(DataProtectionTest, OpeningNeverMakesAKey) {
    std::string opened, error;
    // The value is the marker followed by zeros, exactly PROTECTED_OVERHEAD bytes long. It
    // therefore passes the marker and length checks and reaches the key lookup, which is what this
    // test is about.
    Bytes value(PROTECTED_OVERHEAD, 0);
    std::copy(std::begin(PROTECTED_MARKER), std::end(PROTECTED_MARKER), value.begin());
    EXPECT_FALSE(DataProtection(KeyPath()).Unprotect(value, opened, error));
    EXPECT_EQ(error, "the key file " + KeyPath() + " does not exist; no protected value can be opened");
    EXPECT_FALSE(TempFolder::Exists(KeyPath()));
}

TEST_F(DataProtectionTest, ADamagedValueIsAnErrorWithItsReason) {
    const Bytes good = Sealed("password");
    const std::string damaged = "the protected value is damaged or was sealed with another key";
    struct Case {
        const char* what;
        Bytes value;
        std::string error;
    };
    // Flips the lowest bit of one byte of a good sealed value, so each case differs from the good
    // one in a single bit at a known offset.
    auto flipped = [&](size_t at) {
        Bytes v = good;
        v[at] ^= 0x01;
        return v;
    };
    // 44 bytes is one below the 45-byte minimum. The "cut short" case is also one byte shorter
    // than good, but it is still at or above 45 bytes. It therefore gets the "damaged" message,
    // not this one.
    const std::string truncated = "the protected value is truncated (44 bytes; at least 45)";
    // The offsets follow the layout these cases assume: bytes 0 to 4 are the marker, with the
    // format number at index 4. The nonce runs from 5 to 28, the ciphertext starts at 29, and the
    // last byte belongs to the tag. Any single changed bit after the marker, or any change of
    // length above the minimum, fails authentication with the same message.
    const Case cases[] = {
        {"clear text", Bytes{'p', 'a', 's', 's'}, "the value is not a protected value"},
        {"empty", Bytes{}, "the value is not a protected value"},
        {"other format",
         [&] {
             Bytes v = good;
             // Index 4 is the format byte; giving it 2 keeps the rest of the value valid, so only
             // the format check can refuse it.
             v[4] = 2;
             return v;
         }(),
         "the protected value has format 2, which is not known here"},
        {"nonce", flipped(5), damaged},
        {"nonce end", flipped(28), damaged},
        {"ciphertext", flipped(29), damaged},
        {"tag", flipped(good.size() - 1), damaged},
        {"cut short", Bytes(good.begin(), good.end() - 1), damaged},
        {"longer",
         [&] {
             Bytes v = good;
             v.push_back(0);
             return v;
         }(),
         damaged},
        {"below the minimum", Bytes(good.begin(), good.begin() + 44), truncated},
        {"marker only", Bytes(good.begin(), good.begin() + 5),
         "the protected value is truncated (5 bytes; at least 45)"},
    };
    // Every failing case must also leave `opened` as it was, so a caller never sees part of a
    // secret after a refusal.
    for (const Case& c : cases) {
        std::string opened = "untouched", error;
        EXPECT_FALSE(DataProtection(KeyPath()).Unprotect(c.value, opened, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(opened, "untouched") << c.what;
    }

    // Another user's key (or a new one after the old was lost) opens nothing.
    Bytes otherKey(32, 0x5a);
    // 32 bytes of another key replace the one that sealed `good`. The expected error is the
    // damaged-value one, not a key-file one, so this file still passes the key file's own checks.
    TempFolder::Write(KeyPath(), std::string(otherKey.begin(), otherKey.end()));
    std::string opened, error;
    EXPECT_FALSE(DataProtection(KeyPath()).Unprotect(good, opened, error));
    EXPECT_EQ(error, damaged);
}

TEST_F(DataProtectionTest, AKeyFileThatIsNotTheUsersAloneIsRefused) {
    // Sealing once creates the key file, which is then read so that each case can put the good key
    // back afterwards.
    Sealed("make the key");
    const std::string key = TempFolder::Read(KeyPath());
    const std::string prefix = "the key file " + KeyPath();
    struct Case {
        const char* what;
        // The damage lambdas capture nothing, so they convert to plain function pointers. They get
        // the key file's path and the saved key bytes.
        void (*damage)(const std::string& path, const std::string& key);
        std::string error;
    };
    const Case cases[] = {
        {"readable by others", [](const std::string& p, const std::string&) { ::chmod(p.c_str(), 0644); },
         prefix + " has mode 0644; only its owner may have access (0600)"},
        {"writable by the group", [](const std::string& p, const std::string&) { ::chmod(p.c_str(), 0620); },
         prefix + " has mode 0620; only its owner may have access (0600)"},
        {"short", [](const std::string& p, const std::string& k) { TempFolder::Write(p, k.substr(0, 31)); },
         prefix + " holds 31 bytes; a key is 32"},
        {"long", [](const std::string& p, const std::string& k) { TempFolder::Write(p, k + "x"); },
         prefix + " holds 33 bytes; a key is 32"},
        {"empty", [](const std::string& p, const std::string&) { TempFolder::Write(p, ""); },
         prefix + " holds 0 bytes; a key is 32"},
        {"another owner",
         [](const std::string& p, const std::string&) { ASSERT_EQ(::chown(p.c_str(), 4321, 4321), 0); },
         prefix + " belongs to another user (uid 4321)"},
        {"symbolic link",
         [](const std::string& p, const std::string& k) {
             // The link points at a real file holding the good key with mode 0600, so only the
             // link itself is left to be refused.
             TempFolder::Write(p + ".real", k);
             ::chmod((p + ".real").c_str(), 0600);
             ::unlink(p.c_str());
             // ASSERT inside a void lambda returns only from the lambda, not from the test.
             ASSERT_EQ(::symlink((p + ".real").c_str(), p.c_str()), 0);
         },
         prefix + " is a symbolic link; it must be a regular file"},
        {"folder",
         [](const std::string& p, const std::string&) {
             ::unlink(p.c_str());
             ::mkdir(p.c_str(), 0700);
         },
         prefix + " is not a regular file"},
        {"FIFO",
         [](const std::string& p, const std::string&) {
             ::unlink(p.c_str());
             ::mkfifo(p.c_str(), 0600);
         },
         prefix + " is not a regular file"},
        // Others could put a key of their own in its place.
        {"folder writable by others",
         [](const std::string& p, const std::string&) { ::chmod(FolderOf(p).c_str(), 0733); },
         "the settings folder " + FolderOf(KeyPath()) + " has mode 0733; other users may write to it"},
    };
    for (const Case& c : cases) {
        // Handing a file to uid 4321 needs root, so without root this one case is skipped rather
        // than failed.
        if (std::string(c.what) == "another owner" && ::geteuid() != 0) continue;  // only root can give a file away
        // The value is sealed before the damage so that Unprotect has a genuine value to refuse.
        // That makes its error come from the key check and not from the value.
        const Bytes sealed = Sealed("secret");
        c.damage(KeyPath(), key);
        // Prefilling the output shows that a refused Protect leaves it untouched rather than
        // cleared or partly written.
        Bytes value = {1, 2, 3};
        std::string opened = "untouched", error;
        // Protect and Unprotect must refuse the damaged key with the same message.
        EXPECT_FALSE(DataProtection(KeyPath()).Protect("secret", value, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(value, (Bytes{1, 2, 3})) << c.what;
        // Cleared so the next expectation sees only Unprotect's message and not one left from
        // Protect.
        error.clear();
        EXPECT_FALSE(DataProtection(KeyPath()).Unprotect(sealed, opened, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(opened, "untouched") << c.what;

        // Put the good key back for the next case.
        ::chmod(FolderOf(KeyPath()).c_str(), 0700);
        // remove_all is used because some cases leave a directory or a symbolic link at the key
        // path. The ".real" target of the link case is removed too.
        std::filesystem::remove_all(KeyPath());
        std::filesystem::remove_all(KeyPath() + ".real");
        // The folder's mode is reset first, then the good key is rewritten with mode 0600, so
        // every case starts from a key file that passes all checks.
        TempFolder::Write(KeyPath(), key);
        ::chmod(KeyPath().c_str(), 0600);
    }
}

}  // namespace
