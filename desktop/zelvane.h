/* SPDX-License-Identifier: MIT */
// The application object of the desktop program.
#pragma once

#include <set>
#include <string>

#include "platform/ui/winapp.h"

class Zelvane : public platform::ui::CWinApp {
public:
    Zelvane();
    ~Zelvane() override;

    const platform::ui::MessageMap* GetMessageMap() const override;
    // Runs the main window modally; false, so the program ends with it.
    bool InitInstance() override;

    // Tells the person of a problem with the settings (a settings file set
    // aside or refused, settings not saved, a stored password that cannot be
    // read, a company name that cannot form the settings key): a message box titled with the product name, over the
    // main window when there is one. The same text is told once per run.
    void ReportSettingsProblem(const std::string& text);

private:
    std::set<std::string> m_settingsProblemsTold;
};

// Reports through the application object when it is the program's own; with
// any other application object, the box is shown each time.
void ReportSettingsProblem(const std::string& text);
