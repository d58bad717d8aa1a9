// The application object of the desktop program.
#pragma once

#include "platform/ui/winapp.h"

class Zelvane : public platform::ui::CWinApp {
public:
    Zelvane();
    ~Zelvane() override;

    const platform::ui::MessageMap* GetMessageMap() const override;
    // Runs the main window modally; false, so the program ends with it.
    bool InitInstance() override;
};
