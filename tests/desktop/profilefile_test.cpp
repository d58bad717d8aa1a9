// SPDX-License-Identifier: MIT
// The current user's profile kept on disk: written through the application's
// profile functions, read back at the next start, rewritten; damaged files set
// aside; a writer killed in the middle of a save.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desktop/protectedprofile.h"
#include "platform/fault/faultinjection.h"
#include "platform/profile/regfile.h"
#include "platform/profile/registryprofilestore.h"
#include "platform/profile/userregistryfile.h"
#include "platform/protect/dataprotection.h"
#include "platform/registry/registry.h"
#include "platform/ui/messagemap.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "tempfolder.h"

using namespace platform;
using namespace platform::profile;
using platform::registry::KeyRecord;
using platform::registry::Root;
using platform::registry::ValueRecord;
using platform::registry::ValueType;
using platform::ui::CWinApp;

namespace {

// Returns the folder's entries without "." and "..", sorted so comparisons do not depend on the
// order readdir gives. A folder that cannot be opened yields an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A parse failure is recorded with its line and message, and the keys parsed so far are still
// returned, so the caller goes on with whatever is there.
std::vector<KeyRecord> ParseFile(const std::string& path) {
    std::vector<KeyRecord> keys;
    RegFileError error;
    EXPECT_TRUE(ParseRegFile(TempFolder::Read(path), keys, error))
        << path << ":" << error.line << ": " << error.message;
    return keys;
}

// Returns the first value of that name in the first key whose path matches exactly, or nullptr.
// The pointer points into `keys` and is valid only while that vector lives.
const ValueRecord* FindValue(const std::vector<KeyRecord>& keys, const std::string& path, const std::string& name) {
    for (const KeyRecord& k : keys)
        if (k.path == path)
            for (const ValueRecord& v : k.values)
                if (v.name == name) return &v;
    return nullptr;
}

// One run of the program: the application object with its profile on the file.
class ProfileFileTest : public ::testing::Test {
protected:
    // Clearing the in-memory CurrentUser tree makes every test start with no keys, whatever a test
    // before it left.
    void SetUp() override { registry::ClearTree(Root::CurrentUser); }
    void TearDown() override {
        // The store is detached before the tree is cleared, so CWinApp profile calls made later in
        // the process do not write through this test's file.
        CWinApp::SetProfileStore(nullptr);
        registry::ClearTree(Root::CurrentUser);
    }

    // The first test expects this path under the TempFolder's config directory, so the default
    // follows the environment the fixture sets up.
    std::string FilePath() const { return UserRegistryFile::DefaultPath(); }
    // Creates (or opens) Software\Test in the in-memory tree. The damaged-file test uses it to put
    // values there that a load must discard or a save must write.
    static registry::Key TestKey() {
        registry::Key k;
        EXPECT_EQ(registry::Key::Create(Root::CurrentUser, "Software\\Test", k), ERROR_SUCCESS);
        return k;
    }

    // Starts a run: loads the file into the registry and puts the profile on it.
    std::unique_ptr<CWinApp> StartRun(UserRegistryFile::LoadStatus expected = UserRegistryFile::LoadStatus::Loaded) {
        // The tree is cleared so that a run sees only what its own Load brings in, as a newly
        // started program would.
        registry::ClearTree(Root::CurrentUser);
        m_file = std::make_shared<UserRegistryFile>(FilePath());
        // A fresh UserRegistryFile is loaded each run. The expected status is NoFile for a first
        // run and Loaded when an earlier run saved.
        EXPECT_EQ(m_file->Load().status, expected);
        m_store = std::make_shared<RegistryProfileStore>(m_file);
        // The store is installed globally, so every CWinApp's profile functions read and write the
        // tree through it and save to m_file.
        CWinApp::SetProfileStore(m_store);
        auto app = std::make_unique<CWinApp>("Zelvane");
        // With the program name "Zelvane" and this key, the profile paths are
        // Software\Manufacturer\Zelvane\<section>, the paths FindValue looks under below.
        app->SetRegistryKey("Manufacturer");
        return app;
    }

    // Members are destroyed in reverse order, so the store and file go before the failure scope
    // and the temporary folder.
    TempFolder folder;
    fault::Scope faults;
    std::shared_ptr<UserRegistryFile> m_file;
    std::shared_ptr<RegistryProfileStore> m_store;
};

TEST_F(ProfileFileTest, DefaultPathFollowsTheConfigFolder) {
    EXPECT_EQ(FilePath(), folder.Path() + "/config/zelv/user.reg");
    ::setenv("XDG_CONFIG_HOME", "relative/folder", 1);  // not absolute: ignored
    ::setenv("HOME", (folder.Path() + "/home").c_str(), 1);
    // A relative XDG_CONFIG_HOME is not used, so the path falls back to $HOME/.config.
    EXPECT_EQ(FilePath(), folder.Path() + "/home/.config/zelv/user.reg");
}

TEST_F(ProfileFileTest, WritesReadsBackAndRewritesTheProfile) {
    const std::string override = "Override";
    {
        auto app = StartRun(UserRegistryFile::LoadStatus::NoFile);
        EXPECT_TRUE(app->WriteProfileInt(override, "primaryDnsCheck", 1));
        EXPECT_TRUE(app->WriteProfileString(override, "primaryDnsIpAddr", "10.0.0.1"));
        // The quotes and backslashes must come back unchanged through the file's escaping.
        EXPECT_TRUE(app->WriteProfileString(override, "apnNameEdit", "apn \"quoted\" C:\\path"));
        EXPECT_TRUE(app->WriteProfileInt(override, "authPrefCombo", 2));
        EXPECT_TRUE(WriteProfileProtectedString(*app, override, "passwordEdit", "s3cr3t-pw"));
        EXPECT_TRUE(app->WriteProfileInt("Settings", "autoconnectCheck", 1));
    }
    // The raw file text must not hold the password anywhere, in any escaping.
    const std::string text = TempFolder::Read(FilePath());
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
    const auto keys = ParseFile(FilePath());
    const ValueRecord* pw = FindValue(keys, "Software\\Manufacturer\\Zelvane\\Override", "passwordEdit");
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->type, ValueType::Binary);
    EXPECT_TRUE(protect::HasProtectedMarker(pw->data));
    // 9 is the length of "s3cr3t-pw"; a protected value is that plus PROTECTED_OVERHEAD.
    EXPECT_EQ(pw->data.size(), protect::PROTECTED_OVERHEAD + 9);

    {
        // A second run loads what the first saved, so the values come from disk and not from the
        // tree the first run left behind.
        auto app = StartRun();
        EXPECT_EQ(app->GetProfileInt(override, "primaryDnsCheck", 0), 1);
        EXPECT_EQ(app->GetProfileString(override, "primaryDnsIpAddr"), "10.0.0.1");
        EXPECT_EQ(app->GetProfileString(override, "apnNameEdit"), "apn \"quoted\" C:\\path");
        EXPECT_EQ(app->GetProfileInt(override, "authPrefCombo", 0), 2);
        EXPECT_EQ(app->GetProfileInt(override, "secondaryDnsCheck", 0), 0);  // never written: the default
        EXPECT_EQ(app->GetProfileInt("Settings", "autoconnectCheck", 0), 1);
        std::string password;
        EXPECT_EQ(GetProfileProtectedString(*app, override, "passwordEdit", password), ProtectedProfileRead::Protected);
        EXPECT_EQ(password, "s3cr3t-pw");

        // Overwriting with 0, an empty string and a new password shows that rewritten values
        // replace the old ones in the next file.
        EXPECT_TRUE(app->WriteProfileInt(override, "primaryDnsCheck", 0));
        EXPECT_TRUE(app->WriteProfileString(override, "apnNameEdit", ""));
        EXPECT_TRUE(WriteProfileProtectedString(*app, override, "passwordEdit", "n3w"));
    }
    {
        auto app = StartRun();
        // The default 7 shows that a stored 0 was read, not a missing value defaulted.
        EXPECT_EQ(app->GetProfileInt(override, "primaryDnsCheck", 7), 0);
        // An empty string that was written comes back as "", not as the default.
        EXPECT_EQ(app->GetProfileString(override, "apnNameEdit", "default"), "");
        EXPECT_EQ(app->GetProfileString(override, "primaryDnsIpAddr"), "10.0.0.1");
        std::string password;
        EXPECT_EQ(GetProfileProtectedString(*app, override, "passwordEdit", password), ProtectedProfileRead::Protected);
        EXPECT_EQ(password, "n3w");
    }
    // Nothing but the profile and the key in the folder: no temporary files left.
    EXPECT_EQ(FolderEntries(folder.Config()), (std::vector<std::string>{"protect.key", "user.reg"}));
}

TEST_F(ProfileFileTest, APasswordFoundInClearIsReadAndWrittenProtectedAtTheNextSave) {
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Manufacturer\\Zelvane\\Override]\n";
    struct Case {
        const char* value;  // the value line as found in the file
        const char* password;
    };
    const Case cases[] = {
        {"\"passwordEdit\"=\"clear \\\"pw\\\"\"\n", "clear \"pw\""},         // a string value
        {"\"passwordEdit\"=hex:63,6c,65,61,72,2d,62,69,6e\n", "clear-bin"},  // a binary one without the marker
    };
    for (const Case& c : cases) {
        // The file is written by hand as another program might leave it, with the password in the
        // clear under the Override key.
        TempFolder::Write(FilePath(), std::string("Windows Registry Editor Version 5.00\n\n") + key + c.value);
        auto app = StartRun();
        std::string password;
        // A value without the protected marker is read as it is and reported as Clear, so the
        // caller knows it is not protected.
        EXPECT_EQ(GetProfileProtectedString(*app, "Override", "passwordEdit", password), ProtectedProfileRead::Clear);
        EXPECT_EQ(password, c.password);

        // Writing the same password back is enough to store it protected; the clear line must then
        // be gone from the file.
        EXPECT_TRUE(WriteProfileProtectedString(*app, "Override", "passwordEdit", password));
        EXPECT_EQ(TempFolder::Read(FilePath()).find(c.value), std::string::npos);
        const auto keys = ParseFile(FilePath());
        const ValueRecord* pw = FindValue(keys, "Software\\Manufacturer\\Zelvane\\Override", "passwordEdit");
        ASSERT_NE(pw, nullptr);
        EXPECT_EQ(pw->type, ValueType::Binary);
        EXPECT_TRUE(protect::HasProtectedMarker(pw->data));

        // A new run must read it as Protected and get the same password, so nothing was lost in
        // the conversion.
        app = StartRun();
        EXPECT_EQ(GetProfileProtectedString(*app, "Override", "passwordEdit", password),
                  ProtectedProfileRead::Protected);
        EXPECT_EQ(password, c.password);
    }
}

TEST_F(ProfileFileTest, APasswordThatCannotBeOpenedReadsEmptyWithTheReason) {
    auto app = StartRun(UserRegistryFile::LoadStatus::NoFile);
    ASSERT_TRUE(WriteProfileProtectedString(*app, "Override", "passwordEdit", "pw"));
    std::string password = "left", error;
    // The first read succeeds with the key present; this shows the failure below comes from the
    // removed key alone.
    EXPECT_EQ(GetProfileProtectedString(*app, "Override", "passwordEdit", password), ProtectedProfileRead::Protected);

    // The key is gone (another machine, a new home): the value cannot be opened.
    ::unlink((folder.Config() + "/protect.key").c_str());
    // The error is prefixed with "section\value: " ahead of the key file's own message.
    EXPECT_EQ(GetProfileProtectedString(*app, "Override", "passwordEdit", password, &error),
              ProtectedProfileRead::Failed);
    // On failure the password is set to "" rather than left as it was.
    EXPECT_EQ(password, "");
    EXPECT_EQ(error, "Override\\passwordEdit: the key file " + folder.Config() +
                         "/protect.key does not exist; no protected value can be opened");
    // A value that was never written is Missing, which the caller can tell from Failed.
    EXPECT_EQ(GetProfileProtectedString(*app, "Override", "missing", password), ProtectedProfileRead::Missing);

    // A key that nobody may trust: nothing is written, not even in clear.
    TempFolder::Write(folder.Config() + "/protect.key", std::string(32, 'k'));
    ::chmod((folder.Config() + "/protect.key").c_str(), 0644);
    // A key file readable by others is refused. The write fails with the reason prefixed by
    // "section\value not written: ".
    EXPECT_FALSE(WriteProfileProtectedString(*app, "Override", "other", "pw2", &error));
    EXPECT_EQ(error, "Override\\other not written: the key file " + folder.Config() +
                         "/protect.key has mode 0644; only its owner may have access (0600)");
    // Missing here proves that nothing, not even a clear copy, was stored after the refusal.
    EXPECT_EQ(GetProfileProtectedString(*app, "Override", "other", password), ProtectedProfileRead::Missing);
}

// Concatenates `piece` `times` times; zero gives an empty string.
std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct DamagedFile {
    std::string text;
    std::string fault;  // the report after "<file>: "
};

TEST_F(ProfileFileTest, ADamagedOrForeignFileIsReportedAndSetAsideNeverOverwritten) {
    const std::string h = "Windows Registry Editor Version 5.00\n\n";
    const DamagedFile cases[] = {
        {"[Zelv]\nProductName=x\n", "line 1: the first line is not \"Windows Registry Editor Version 5.00\""},
        {h + "[HKEY_CURRENT_USER\\Software\\A]\n\"a\"=dword:1\n\"b\"=hex:0\n",
         "line 5: a hex list holds \"0\" where two hex digits belong"},
        {h + "[HKEY_LOCAL_MACHINE\\SYSTEM]\n",
         "line 3: the key \"HKEY_LOCAL_MACHINE\\SYSTEM\" is not under HKEY_CURRENT_USER"},
        {"", "the file is empty; it lacks the line \"Windows Registry Editor Version 5.00\""},
        {std::string(16 * 1024 * 1024 + 1, 'x'), "the file is larger than 16 MiB"},
        // One key nested 40,000 levels deep (80 KB): refused at load, before
        // any walk of such a tree.
        {h + "[HKEY_CURRENT_USER" + Repeat("\\k", 40000) + "]\n",
         "line 3: the key \"HKEY_CURRENT_USER" + Repeat("\\k", 151) + "\\...\" is nested deeper than 512 levels"},
        // One key 512 levels deep of 255-character names (128 KiB), which a
        // save writes as 512 keys with their whole paths: 38 bytes of head,
        // 21 of the root and 256 d + 21 for the key at depth d.
        {h + "[HKEY_CURRENT_USER" + Repeat("\\" + std::string(255, 'k'), 512) + "]\n",
         "it would be written back as 33630779 bytes (each key on a line of its own, with its whole path), more "
         "than 16 MiB"},
    };
    std::vector<std::string> setAside;
    for (const DamagedFile& c : cases) {
        TempFolder::Write(FilePath(), c.text);
        TestKey().SetString("stale", "from before the load");  // the tree is replaced, not merged

        UserRegistryFile file(FilePath());
        ::testing::internal::CaptureStderr();
        // The file is constructed before stderr is captured. Only Load's output is compared with
        // the message it returns.
        const UserRegistryFile::LoadResult result = file.Load();
        const std::string said = ::testing::internal::GetCapturedStderr();

        ASSERT_EQ(result.status, UserRegistryFile::LoadStatus::SetAside);
        // The set-aside name is the profile path plus ".corrupt-" and a suffix that the end of the
        // test requires to be unique.
        EXPECT_EQ(result.setAsidePath.rfind(FilePath() + ".corrupt-", 0), 0u) << result.setAsidePath;
        EXPECT_EQ(result.message, FilePath() + ": " + c.fault + "; set aside as " + result.setAsidePath);
        // The message is printed to stderr once, with a single newline.
        EXPECT_EQ(said, result.message + "\n");
        // The damaged file is moved away, not copied, so nothing is left at the profile path.
        EXPECT_FALSE(TempFolder::Exists(FilePath()));
        EXPECT_EQ(TempFolder::Read(result.setAsidePath), c.text);
        // After a set-aside load the tree holds only the empty root. The "stale" value written
        // before the load is gone too.
        EXPECT_EQ(registry::ExportTree(Root::CurrentUser), (std::vector<KeyRecord>{{"", {}}}));
        setAside.push_back(result.setAsidePath);

        // A new profile starts; the damaged one stays where it was put.
        TestKey().SetString("new", "value");
        std::string error;
        // A save after a set-aside starts a new file. The set-aside copy must stay byte for byte
        // as it was.
        EXPECT_TRUE(file.Save(&error)) << error;
        EXPECT_EQ(TempFolder::Read(result.setAsidePath), c.text);
    }
    // Each set-aside file kept its own name, even within one second.
    std::vector<std::string> unique = setAside;
    std::sort(unique.begin(), unique.end());
    // std::unique returns end only when no two neighbouring sorted names are equal, that is, when
    // every name differs.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
}

TEST_F(ProfileFileTest, AFileThatCannotBeReadBlocksSaving) {
    // A directory occupies the profile's path, so the file cannot be opened for reading.
    std::filesystem::create_directories(FilePath());  // a folder where the file belongs
    UserRegistryFile file(FilePath());
    ::testing::internal::CaptureStderr();
    const auto result = file.Load();
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The OS reason ("Is a directory") is given in parentheses. The same text comes back from
    // Load, from stderr and from every later Save.
    const std::string expected = FilePath() + ": cannot be read (Is a directory); settings will not be saved";
    EXPECT_EQ(result.status, UserRegistryFile::LoadStatus::Failed);
    EXPECT_EQ(result.message, expected);
    EXPECT_EQ(said, expected + "\n");
    std::string error;
    EXPECT_FALSE(file.Save(&error));
    EXPECT_EQ(error, expected);
    // The refused save leaves the directory where it was.
    EXPECT_TRUE(std::filesystem::is_directory(FilePath()));
}

TEST_F(ProfileFileTest, AFailedSaveLeavesTheFileBeforeAndSaysSoOnce) {
    auto app = StartRun(UserRegistryFile::LoadStatus::NoFile);
    ASSERT_TRUE(app->WriteProfileString("Settings", "kept", "1"));
    const std::string before = TempFolder::Read(FilePath());

    // One failure point makes writing the temporary file fail and the other makes putting it in
    // place fail; each case runs separately.
    for (const char* point : {FAULT_PROFILE_WRITE, FAULT_PROFILE_RENAME}) {
        // FailFrom makes every later pass through the point fail until Clear, so both writes below
        // fail.
        fault::FailFrom(point);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(app->WriteProfileString("Settings", "lost", "2"));
        EXPECT_FALSE(app->WriteProfileString("Settings", "lost", "3"));
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string why = std::string(FilePath() + ": its temporary file ") +
                                (point == FAULT_PROFILE_WRITE ? "cannot be written" : "cannot be put in place") +
                                ": Input/output error";
        // Two failed writes print a single line, so a repeated failure is reported once.
        EXPECT_EQ(said, "settings not saved: " + why + "\n");
        // LastSaveError holds the reason without the "settings not saved: " prefix.
        EXPECT_EQ(m_store->LastSaveError(), why);
        EXPECT_EQ(TempFolder::Read(FilePath()), before);
        // The failed save leaves no temporary file beside the profile.
        EXPECT_EQ(FolderEntries(folder.Config()), std::vector<std::string>{"user.reg"});
        fault::Clear(point);
    }
    // With the point cleared, the next save writes the tree, and the "lost" value from the failed
    // writes goes with it. So failed saves kept the values in memory.
    EXPECT_TRUE(app->WriteProfileString("Settings", "saved", "4"));
    EXPECT_EQ(m_store->LastSaveError(), "");
    const auto keys = ParseFile(FilePath());
    ASSERT_NE(FindValue(keys, "Software\\Manufacturer\\Zelvane\\Settings", "lost"), nullptr);
    EXPECT_NE(FindValue(keys, "Software\\Manufacturer\\Zelvane\\Settings", "saved"), nullptr);
}

// A window that saves its settings as it closes, as the main window does: one
// value per field and check box.
class ClosingWindow : public platform::ui::CWnd {
public:
    // Even indexes are written as integers ("check…") and odd ones as strings ("field…"), 12 of
    // each.
    static constexpr int VALUES = 24;
    void OnClose() {
        CWinApp* app = platform::ui::CurrentApp();
        for (int i = 0; i < VALUES; ++i)
            if (i % 2 == 0)
                app->WriteProfileInt("Override", "check" + std::to_string(i), i);
            else
                app->WriteProfileString("Override", "field" + std::to_string(i), "value " + std::to_string(i));
    }
    // The map is built once, as a function-local static, and chains to the base CWnd map so
    // unmapped messages still reach it. It sends WM_CLOSE to OnClose.
    const platform::ui::MessageMap* GetMessageMap() const override {
        static const platform::ui::MessageMap messages{CWnd::GetMessageMap(),
                                                       {platform::ui::map::Close(&ClosingWindow::OnClose)}};
        return &messages;
    }
};

TEST_F(ProfileFileTest, AWindowMessageSavesTheFileOnceForAllItsWrites) {
    auto app = StartRun(UserRegistryFile::LoadStatus::NoFile);
    ClosingWindow window;
    // The message goes through WindowProc, as a real close would.
    window.WindowProc(platform::ui::WM_CLOSE, 0, 0);
    // All 24 writes made while the message was handled give one save, not 24.
    EXPECT_EQ(m_file->SavesWritten(), 1u);
    const auto keys = ParseFile(FilePath());
    for (int i = 0; i < ClosingWindow::VALUES; ++i)
        EXPECT_NE(FindValue(keys, "Software\\Manufacturer\\Zelvane\\Override",
                            (i % 2 == 0 ? "check" : "field") + std::to_string(i)),
                  nullptr)
            << i;

    // A write of its own, outside any message, is on the disk when it returns.
    ASSERT_TRUE(app->WriteProfileInt("Settings", "alone", 1));
    // A write outside any message adds exactly one save.
    EXPECT_EQ(m_file->SavesWritten(), 2u);
    EXPECT_NE(FindValue(ParseFile(FilePath()), "Software\\Manufacturer\\Zelvane\\Settings", "alone"), nullptr);
}

TEST_F(ProfileFileTest, ABurstSavesWhenTheOutermostEndsAndAFailedSaveIsToldAndTriedAgain) {
    auto app = StartRun(UserRegistryFile::LoadStatus::NoFile);
    {
        // Bursts nest; only the end of the outermost one saves.
        WriteBurst outer(m_store);
        {
            WriteBurst inner(m_store);
            EXPECT_TRUE(app->WriteProfileString("Settings", "a", "1"));
        }
        EXPECT_TRUE(app->WriteProfileString("Settings", "b", "2"));
        // No save and no file exist while the outer burst is open, even after the inner burst has
        // ended.
        EXPECT_EQ(m_file->SavesWritten(), 0u);
        EXPECT_FALSE(TempFolder::Exists(FilePath()));
    }
    EXPECT_EQ(m_file->SavesWritten(), 1u);
    auto keys = ParseFile(FilePath());
    EXPECT_NE(FindValue(keys, "Software\\Manufacturer\\Zelvane\\Settings", "a"), nullptr);
    EXPECT_NE(FindValue(keys, "Software\\Manufacturer\\Zelvane\\Settings", "b"), nullptr);

    // The burst's save fails: said once, at its end; the value is kept and
    // goes with the next save.
    std::vector<std::string> told;
    // The handler gets the same reason that is printed and kept in LastSaveError.
    m_store->SetSaveErrorHandler([&](const std::string& error) { told.push_back(error); });
    // FailOnce fails only the next pass through the point, so the retry below succeeds.
    fault::FailOnce(FAULT_PROFILE_WRITE);
    ::testing::internal::CaptureStderr();
    {
        WriteBurst burst(m_store);
        EXPECT_TRUE(app->WriteProfileString("Settings", "late", "3"));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string why = FilePath() + ": its temporary file cannot be written: Input/output error";
    EXPECT_EQ(said, "settings not saved: " + why + "\n");
    EXPECT_EQ(told, std::vector<std::string>{why});
    EXPECT_EQ(m_store->LastSaveError(), why);
    // The failed save left the file without "late", though the value is still in the tree.
    EXPECT_EQ(FindValue(ParseFile(FilePath()), "Software\\Manufacturer\\Zelvane\\Settings", "late"), nullptr);
    { WriteBurst empty(m_store); }  // nothing written in it: still the unsaved value goes
    // The empty burst still saved, since a change was waiting from the failed save, and the
    // successful save cleared the error.
    EXPECT_EQ(m_store->LastSaveError(), "");
    EXPECT_NE(FindValue(ParseFile(FilePath()), "Software\\Manufacturer\\Zelvane\\Settings", "late"), nullptr);
}

// The program ends through exit() in the middle of a burst: the burst's frame
// is never unwound, and its writes are saved all the same.
TEST_F(ProfileFileTest, WritesOfABurstCutShortByExitAreSaved) {
    // The exit happens in a child process so that std::exit does not end the test run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto app = StartRun(UserRegistryFile::LoadStatus::NoFile);
        // Held by an automatic unique_ptr, which std::exit does not destroy, so the burst's end
        // never runs.
        auto burst = std::make_unique<WriteBurst>(m_store);  // never ended
        app->WriteProfileString("Settings", "atExit", "1");
        // The exit status is 0 only if nothing was saved before exit. The file checked below must
        // therefore have been written during exit itself.
        std::exit(m_file->SavesWritten() == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The value is on disk, so the pending write of the unfinished burst was saved as the child
    // exited.
    EXPECT_NE(FindValue(ParseFile(FilePath()), "Software\\Manufacturer\\Zelvane\\Settings", "atExit"), nullptr);
}

// The values of one generation of the killed writer: all of one save agree.
void WriteGeneration(uint32_t generation) {
    // All three values are written together, so any save holds all three of one generation.
    registry::Key key;
    ASSERT_EQ(registry::Key::Create(Root::CurrentUser, "Software\\Manufacturer\\Zelvane\\Settings", key),
              ERROR_SUCCESS);
    key.SetDword("generation", generation);
    key.SetString("text", "generation " + std::to_string(generation));
    // The payload is 48 KiB of the generation's low byte, so a file with values from two different
    // saves would not pass CheckGeneration.
    key.SetBinary("payload", std::vector<uint8_t>(48 * 1024, static_cast<uint8_t>(generation)));
}

// The generation of a whole, consistent file.
uint32_t CheckGeneration(const std::vector<KeyRecord>& keys) {
    const std::string path = "Software\\Manufacturer\\Zelvane\\Settings";
    const ValueRecord* g = FindValue(keys, path, "generation");
    const ValueRecord* t = FindValue(keys, path, "text");
    const ValueRecord* p = FindValue(keys, path, "payload");
    EXPECT_TRUE(g != nullptr && t != nullptr && p != nullptr);
    // Returns 0 when a value is missing or the dword is not 4 bytes. The EXPECT before it has
    // already recorded the failure.
    if (g == nullptr || t == nullptr || p == nullptr || g->data.size() != 4) return 0;
    // The bytes are joined little-endian. The cast of the top byte keeps the 24-bit shift in
    // uint32_t rather than in a signed int that a byte of 128 or more would overflow.
    const uint32_t n = g->data[0] | g->data[1] << 8 | g->data[2] << 16 | static_cast<uint32_t>(g->data[3]) << 24;
    const std::string text = "generation " + std::to_string(n);
    std::vector<uint8_t> expectedText(text.begin(), text.end());
    // The string value is stored with its terminating NUL, so the expected bytes include it.
    expectedText.push_back(0);
    EXPECT_EQ(t->data, expectedText);
    EXPECT_EQ(p->data, std::vector<uint8_t>(48 * 1024, static_cast<uint8_t>(n)));
    return n;
}

TEST_F(ProfileFileTest, KillingTheWriterMidSaveLeavesTheOldOrTheNewFile) {
    // The fixed seed makes the sequence of kill delays the same on every run.
    std::mt19937 random(7);
    uint32_t last = 0;
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        // The pipe lets the child tell the parent that its first save is complete before any kill.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The writer: continues from the file it finds and saves in a loop.
            ::close(ready[0]);
            UserRegistryFile file(FilePath());
            // The child exits with 3 if the file it finds was set aside, which the parent reports
            // because the child did not end by signal.
            if (file.Load().status == UserRegistryFile::LoadStatus::SetAside) ::_exit(3);
            uint32_t n = 0;
            registry::Key key;
            // The child continues from the generation on disk, so generations keep rising across
            // rounds.
            if (registry::Key::Open(Root::CurrentUser, "Software\\Manufacturer\\Zelvane\\Settings", key) ==
                ERROR_SUCCESS)
                key.QueryDword("generation", n);
            // 100000 rounds are far more than the at most 20 ms before the kill, so the writer is
            // expected to be killed, not to finish.
            for (uint32_t i = 0; i < 100000; ++i) {
                WriteGeneration(++n);
                if (!file.Save()) ::_exit(2);
                // The signal follows the first completed save, so at least generation n+1 is on
                // disk before the parent starts its timer.
                if (i == 0 && ::write(ready[1], "r", 1) != 1) ::_exit(4);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the writer ended before its first save";
        ::close(ready[0]);
        // Waits 0 to 19999 microseconds, so the kill lands at a different point of a save each
        // round.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with " << WEXITSTATUS(status);

        // The file must parse and be consistent after the kill, whether it is the last complete
        // save or the one before.
        const uint32_t generation = CheckGeneration(ParseFile(FilePath()));
        // Each child saved at least once beyond the generation it found, so each round's
        // generation is at least one above the last. For example, finding 5 means at least 6 is on
        // disk.
        EXPECT_GE(generation, last + 1) << "round " << round;
        last = generation;
    }
    // Never a damaged file: nothing was set aside.
    for (const std::string& name : FolderEntries(folder.Config()))
        EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;
}

TEST_F(ProfileFileTest, KeysAsDeepAsTheLimitLoadSaveAndLoadAgain) {
    const std::string h = "Windows Registry Editor Version 5.00\n\n";
    std::string path = "Software";
    // "Software" plus MAX_KEY_DEPTH - 1 levels of "\k" gives a key exactly MAX_KEY_DEPTH levels
    // deep, the deepest a load accepts.
    for (size_t depth = 1; depth < MAX_KEY_DEPTH; ++depth) path += "\\k";
    TempFolder::Write(FilePath(), h + "[HKEY_CURRENT_USER\\" + path + "]\n\"deep\"=dword:00000007\n");
    UserRegistryFile file(FilePath());
    ASSERT_EQ(file.Load().status, UserRegistryFile::LoadStatus::Loaded);
    std::string error;
    ASSERT_TRUE(file.Save(&error)) << error;
    // The tree is cleared so the second load gets the key from the saved file alone.
    registry::ClearTree(Root::CurrentUser);
    ASSERT_EQ(file.Load().status, UserRegistryFile::LoadStatus::Loaded);
    const auto tree = registry::ExportTree(Root::CurrentUser);
    const ValueRecord* deep = FindValue(tree, path, "deep");
    ASSERT_NE(deep, nullptr);
    // The dword 7 comes back as its four little-endian bytes.
    EXPECT_EQ(deep->data, (std::vector<uint8_t>{7, 0, 0, 0}));
}

// A key MAX_KEY_DEPTH levels deep of 120-character names and, in it, a value
// that makes the text a save writes of it exactly `size` bytes: that text
// (every key on its way, with its whole path), and the same tree in short
// (the deepest key alone).
struct DeepProfile {
    // The text as a save writes it: every ancestor key on a line of its own, each with its whole
    // path.
    std::string written;
    // The same tree written as the deepest key alone. It is much shorter than `written`, yet it
    // loads to the same tree.
    std::string compact;
};
DeepProfile DeepProfileOfSize(size_t size) {
    const std::string h = "Windows Registry Editor Version 5.00\n\n";
    // The save writes the root key's header first, followed by an empty line.
    std::string path, keys = "[HKEY_CURRENT_USER]\n\n";
    for (size_t depth = 1; depth <= MAX_KEY_DEPTH; ++depth) {
        path += (depth == 1 ? "" : "\\") + std::string(120, 'n');
        // Every ancestor below the deepest key gets its own header; the deepest one is written
        // with its value.
        if (depth < MAX_KEY_DEPTH) keys += "[HKEY_CURRENT_USER\\" + path + "]\n\n";
    }
    const std::string deepest = "[HKEY_CURRENT_USER\\" + path + "]\n\"pad\"=\"";
    // The 3 subtracted are the closing quote and the two newlines added after the padding. `size`
    // must exceed the fixed parts, or this size_t subtraction wraps around.
    const size_t padding = size - h.size() - keys.size() - deepest.size() - 3;
    const std::string value = std::string(padding, 'p') + "\"\n\n";
    return {h + keys + deepest + value, h + deepest + value};
}

// The text a save would write of a file is what a load measures, not the
// file: a file whose save is MAX_PROFILE_FILE bytes loads and saves back (in
// the form a save writes, byte for byte); one whose save would be a byte more
// is set aside at the load, however small the file.
TEST_F(ProfileFileTest, AFileLoadsOnlyWhenItsSaveFitsTheBound) {
    const DeepProfile fits = DeepProfileOfSize(MAX_PROFILE_FILE);
    const DeepProfile over = DeepProfileOfSize(MAX_PROFILE_FILE + 1);
    // The written form is exactly MAX_PROFILE_FILE bytes, which is the largest a load accepts.
    ASSERT_EQ(fits.written.size(), MAX_PROFILE_FILE);
    // The compact form of the oversized tree is under an eighth of the bound, so a refusal can
    // only come from measuring the would-be save.
    ASSERT_LT(over.compact.size(), MAX_PROFILE_FILE / 8);
    for (const std::string* text : {&fits.written, &fits.compact}) {
        SCOPED_TRACE(text == &fits.written ? "as a save writes it" : "the deepest key alone");
        TempFolder::Write(FilePath(), *text);
        UserRegistryFile file(FilePath());
        ASSERT_EQ(file.Load().status, UserRegistryFile::LoadStatus::Loaded);
        std::string error;
        ASSERT_TRUE(file.Save(&error)) << error;
        // EXPECT_TRUE on == keeps a mismatch from printing two 16 MiB strings. Both inputs must be
        // saved back as the full written form.
        EXPECT_TRUE(TempFolder::Read(FilePath()) == fits.written) << "saved back otherwise";
    }
    TempFolder::Write(FilePath(), over.compact);
    UserRegistryFile file(FilePath());
    ::testing::internal::CaptureStderr();
    const UserRegistryFile::LoadResult result = file.Load();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(result.status, UserRegistryFile::LoadStatus::SetAside);
    // 16777217 is 16 × 1024 × 1024 + 1, one byte over the 16 MiB bound.
    EXPECT_EQ(result.message, FilePath() +
                                  ": it would be written back as 16777217 bytes (each key on a line of its "
                                  "own, with its whole path), more than 16 MiB; set aside as " +
                                  result.setAsidePath);
    EXPECT_TRUE(TempFolder::Read(result.setAsidePath) == over.compact);
    // The refused load leaves only the empty root, as every set-aside load does.
    EXPECT_EQ(registry::ExportTree(Root::CurrentUser), (std::vector<KeyRecord>{{"", {}}}));
}

TEST_F(ProfileFileTest, ASaveLargerThanALoadAcceptsIsRefusedAndTheFileKept) {
    auto app = StartRun(UserRegistryFile::LoadStatus::NoFile);
    ASSERT_TRUE(app->WriteProfileString("Settings", "kept", "1"));
    const std::string before = TempFolder::Read(FilePath());
    // 6 MiB of bytes are 18 MiB of hex text.
    ::testing::internal::CaptureStderr();
    // The write is refused before anything is written, since its save could not be read back.
    EXPECT_FALSE(app->WriteProfileBinary("Settings", "huge", std::vector<uint8_t>(6 << 20, 0xAB)));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_store->LastSaveError(), FilePath() +
                                            ": cannot be written: the settings would be larger than 16 MiB, which "
                                            "cannot be read back");
    // The old file stays as it was, and no temporary file is left beside it.
    EXPECT_EQ(TempFolder::Read(FilePath()), before);
    EXPECT_EQ(FolderEntries(folder.Config()), std::vector<std::string>{"user.reg"});
}

// Something else than a regular file where the profile belongs: refused at
// once (never waited on, never read endlessly), saving blocked, left in place.
TEST_F(ProfileFileTest, SpecialFilesInPlaceOfTheProfileAreRefusedAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    // A symbolic link is refused even when it leads to a valid profile.
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to a device", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
         "a symbolic link"},
        {"a link to a profile",
         [](const std::string& p) {
             TempFolder::Write(p + ".elsewhere", "Windows Registry Editor Version 5.00\n");
             ASSERT_EQ(::symlink((p + ".elsewhere").c_str(), p.c_str()), 0);
         },
         "a symbolic link"},
    };
    // No run has created the config folder yet, and the special files are made inside it.
    std::filesystem::create_directories(folder.Config());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(FilePath());
        UserRegistryFile file(FilePath());
        ::testing::internal::CaptureStderr();
        const auto result = file.Load();
        ::testing::internal::GetCapturedStderr();
        const std::string expected = FilePath() + ": cannot be read (" + c.reason + "); settings will not be saved";
        EXPECT_EQ(result.status, UserRegistryFile::LoadStatus::Failed);
        EXPECT_EQ(result.message, expected);
        std::string error;
        EXPECT_FALSE(file.Save(&error));
        EXPECT_EQ(error, expected);
        struct stat st {};
        // lstat does not follow links, so this shows that the special file or link itself is still
        // in place and was not replaced by a regular file.
        EXPECT_EQ(::lstat(FilePath().c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
        ::unlink(FilePath().c_str());
        ::unlink((FilePath() + ".elsewhere").c_str());
    }
}

// A pid that no running process has: a child's, once it has ended.
pid_t EndedPid() {
    // waitpid reaps the child, so its pid no longer belongs to any process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(ProfileFileTest, StaleTemporariesOfKilledSavesGoAtTheNextStartOrSave) {
    const std::string dead = std::to_string(EndedPid());
    // The parent's pid belongs to a running process, so temporaries carrying it are not stale.
    const std::string live = std::to_string(::getppid());
    // These must survive. One has another file's prefix, two carry a live pid, one has a dead pid
    // with a non-numeric counter, and one has no pid at all.
    const std::vector<std::string> kept = {"other.reg.tmp-" + dead + "-0", "protect.key.new-" + live + "-2",
                                           "user.reg.tmp-" + live + "-1", "user.reg.tmp-" + dead + "-x",
                                           "user.reg.tmp-notours"};
    auto plant = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names) TempFolder::Write(folder.Config() + "/" + name, "left over");
    };
    auto entries = [&](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    plant(kept);
    // Profile temporaries of a dead pid with a numeric counter, here 0 and 17, must go when the
    // file is loaded.
    plant({"user.reg.tmp-" + dead + "-0", "user.reg.tmp-" + dead + "-17"});
    auto app = StartRun(UserRegistryFile::LoadStatus::NoFile);
    EXPECT_EQ(FolderEntries(folder.Config()), entries(kept));

    ASSERT_TRUE(app->WriteProfileString("Settings", "a", "1"));
    // Planted after the start, this one must go at the next save, not only at a load.
    plant({"user.reg.tmp-" + dead + "-3"});
    ASSERT_TRUE(app->WriteProfileString("Settings", "b", "2"));
    std::vector<std::string> after = kept;
    after.push_back("user.reg");
    EXPECT_EQ(FolderEntries(folder.Config()), entries(after));

    // The key's own: a killed process's copy goes when the key is next used.
    plant({"protect.key.new-" + dead + "-0"});
    EXPECT_TRUE(WriteProfileProtectedString(*app, "Override", "passwordEdit", "pw"));
    after.push_back("protect.key");
    EXPECT_EQ(FolderEntries(folder.Config()), entries(after));
}

// In a folder another user may write to, or from a file that others may
// change, nothing is taken for settings and nothing is saved; the file is left
// where it is, also when it is too large to be read (it is not the user's to
// set aside).
TEST_F(ProfileFileTest, AProfileOthersCouldPlantIsRefused) {
    const std::string dir = folder.Config();
    struct Case {
        const char* what;
        std::function<void()> open;  // opens the profile to others
        std::string reason;
    };
    const Case cases[] = {
        {"folder writable by all", [&] { ::chmod(dir.c_str(), 0777); },
         "the settings folder " + dir + " has mode 0777; other users may write to it"},
        {"folder writable by the group", [&] { ::chmod(dir.c_str(), 0770); },
         "the settings folder " + dir + " has mode 0770; other users may write to it"},
        {"file writable by others", [&] { ::chmod(FilePath().c_str(), 0646); },
         "the settings file " + FilePath() + " has mode 0646; other users may write to it"},
        {"file writable by all", [&] { ::chmod(FilePath().c_str(), 0666); },
         "the settings file " + FilePath() + " has mode 0666; other users may write to it"},
        {"file of another user", [&] { ASSERT_EQ(::chown(FilePath().c_str(), 4321, 4321), 0); },
         "the settings file " + FilePath() + " belongs to another user (uid 4321)"},
        {"folder of another user", [&] { ASSERT_EQ(::chown(dir.c_str(), 4321, 4321), 0); },
         "the settings folder " + dir + " belongs to another user (uid 4321)"},
    };
    for (const Case& c : cases) {
        // Each case also runs with a file too large to load. The check on who may write must still
        // refuse it, rather than setting it aside as damaged.
        for (const bool tooLarge : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (tooLarge ? ", larger than a load reads" : ""));
            // Giving the file or folder to another uid needs root, so those cases are skipped
            // otherwise.
            if (std::string(c.what).find("another user") != std::string::npos && ::geteuid() != 0) continue;
            {
                // The first pass finds no file. Later passes find the one the previous case left,
                // which loads.
                auto app = StartRun(TempFolder::Exists(FilePath()) ? UserRegistryFile::LoadStatus::Loaded
                                                                   : UserRegistryFile::LoadStatus::NoFile);
                ASSERT_TRUE(app->WriteProfileString("Settings", "kept", "1"));
            }
            if (tooLarge) {
                // truncate extends the file with zero bytes to one past the bound.
                ASSERT_EQ(::truncate(FilePath().c_str(), MAX_PROFILE_FILE + 1), 0);
            }
            // The text and the folder listing are taken before the change, to prove that the
            // refused load and save touch neither.
            const std::string before = TempFolder::Read(FilePath());
            const std::vector<std::string> entries = FolderEntries(dir);
            c.open();
            // Cleared so that the check below shows the refused load put nothing in the tree.
            registry::ClearTree(Root::CurrentUser);
            UserRegistryFile file(FilePath());
            ::testing::internal::CaptureStderr();
            const auto result = file.Load();
            ::testing::internal::GetCapturedStderr();
            // A refusal of this kind reads "not read: " and its reason, unlike the "cannot be read
            // (…)" of an unreadable file.
            const std::string expected = FilePath() + ": not read: " + c.reason + "; settings will not be saved";
            EXPECT_EQ(result.status, UserRegistryFile::LoadStatus::Failed);
            EXPECT_EQ(result.message, expected);
            EXPECT_EQ(registry::ExportTree(Root::CurrentUser), (std::vector<KeyRecord>{{"", {}}}));
            std::string error;
            EXPECT_FALSE(file.Save(&error));
            EXPECT_EQ(error, expected);
            EXPECT_TRUE(TempFolder::Read(FilePath()) == before) << "the file was changed";
            EXPECT_EQ(FolderEntries(dir), entries);

            // A folder opened to others after a good start: the save is refused.
            if (!tooLarge && std::string(c.what).rfind("folder writable", 0) == 0) {
                ::chmod(dir.c_str(), 0700);
                // The folder is closed again first, so this file loads normally before the folder
                // is opened to others.
                UserRegistryFile later(FilePath());
                ASSERT_EQ(later.Load().status, UserRegistryFile::LoadStatus::Loaded);
                c.open();
                EXPECT_FALSE(later.Save(&error));
                // A save refused for the same reason reads "not written: ", without the "settings
                // will not be saved" of a load.
                EXPECT_EQ(error, FilePath() + ": not written: " + c.reason);
            }
            // chown to the test's own uid and gid puts back any case that gave the file or folder
            // away. The modes are reset the same way.
            ASSERT_EQ(::chown(dir.c_str(), ::geteuid(), ::getegid()), 0);
            ASSERT_EQ(::chown(FilePath().c_str(), ::geteuid(), ::getegid()), 0);
            ::chmod(dir.c_str(), 0700);
            ::chmod(FilePath().c_str(), 0600);
            // The next case starts from a file that loads.
            if (tooLarge) {
                // Removing the oversized file lets the next pass start without a file, which the
                // status chosen at the start of each pass allows for.
                ASSERT_EQ(::unlink(FilePath().c_str()), 0);
            }
        }
    }
}

}  // namespace
