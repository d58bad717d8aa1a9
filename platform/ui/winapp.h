/* SPDX-License-Identifier: MIT */
// The application object: one per program, constructed as a global. It keeps
// the application's name (the program file's base name unless given), the show
// command the program was started with, the main window and the profile.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/icon.h"
#include "platform/ui/profilestore.h"
#include "platform/ui/wnd.h"

namespace platform::ui {

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    // The application's start; the program ends when it returns false.
    virtual bool InitInstance();
    virtual int ExitInstance();

    const MessageMap* GetMessageMap() const override;
    // The help command: there is no help system here, so it does nothing.
    void OnHelp();

    // Profile values then lie under Software\<company>\<application name>.
    // Before it is called the profile functions read defaults and write nothing.
    void SetRegistryKey(const std::string& company);
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue = {}) const;
    int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) const;
    bool GetProfileBinary(const std::string& section, const std::string& entry, std::vector<uint8_t>& value) const;
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
    bool WriteProfileBinary(const std::string& section, const std::string& entry, std::span<const uint8_t> value);
    // The key path of a section, empty before SetRegistryKey.
    std::string SectionKeyPath(const std::string& section) const;

    IconHandle LoadIcon(int id) const { return LoadIconResource(id); }

    std::string m_appName;
    std::string m_registryKey;
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;

    // The store behind the profile functions (an in-memory one by default).
    static void SetProfileStore(std::shared_ptr<ProfileStore> store);
    static std::shared_ptr<ProfileStore> GetProfileStore();
};

// The application object; null when none exists.
CWinApp* CurrentApp();

// A message box owned by the active window, with the application's name as its
// title; returns the button pressed (IDOK).
int AppMessageBox(const std::string& text, uint32_t type = MB_OK);

// The program's start: picks the backend (ZELV_UI=headless|fltk, FLTK when
// unset), reads the command line ("-iconic": started minimised), names the
// application after the program file when it has no name, runs InitInstance
// and then ExitInstance. Returns the exit code.
int AppMain(int argc, char** argv);

}  // namespace platform::ui
