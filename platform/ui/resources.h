/* SPDX-License-Identifier: MIT */
// The program's resources as data: dialog templates, string table and icons,
// produced at build time from the resource script by the resource compiler
// (platform/ui/rc). Each binary's generated resource file registers its module
// from a static initialiser; lookups search every registered module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::ui {

enum class ControlKind : uint8_t {
    Label,       // LTEXT, CTEXT, RTEXT, "Static"
    Icon,        // ICON, "Static" with SS_ICON
    PushButton,  // PUSHBUTTON, DEFPUSHBUTTON, "Button"
    CheckBox,    // "Button" with BS_AUTOCHECKBOX
    GroupBox,    // GROUPBOX, "Button" with BS_GROUPBOX
    Edit,        // EDITTEXT, "Edit"
    ComboBox,    // COMBOBOX, "ComboBox"
    IpAddress,   // "SysIPAddress32"
    Progress,    // "msctls_progress32"
};

// The enumerator's name, as the generated code writes it.
constexpr const char* ControlKindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return "Label";
        case ControlKind::Icon:
            return "Icon";
        case ControlKind::PushButton:
            return "PushButton";
        case ControlKind::CheckBox:
            return "CheckBox";
        case ControlKind::GroupBox:
            return "GroupBox";
        case ControlKind::Edit:
            return "Edit";
        case ControlKind::ComboBox:
            return "ComboBox";
        case ControlKind::IpAddress:
            return "IpAddress";
        case ControlKind::Progress:
            return "Progress";
    }
    return "?";
}

// Positions and sizes are in dialog units, as written in the script.
struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* text;
    int iconId;  // ICON controls: the icon resource shown at first; 0 when none
    int16_t x, y, cx, cy;
    uint32_t style;
};

struct DialogTemplate {
    int id;
    int16_t x, y, cx, cy;
    uint32_t style;
    const char* caption;
    int fontSize;
    const char* fontName;
    const ControlTemplate* controls;
    size_t controlCount;

    std::span<const ControlTemplate> Controls() const { return {controls, controlCount}; }
};

struct StringResource {
    int id;
    const char* text;
};

// An icon resource: the bytes of its .ico file.
struct IconResource {
    int id;
    const unsigned char* data;
    size_t size;
};

struct ResourceModule {
    const char* name;  // the script's file name, for diagnostics
    const DialogTemplate* dialogs;
    size_t dialogCount;
    const StringResource* strings;
    size_t stringCount;
    const IconResource* icons;
    size_t iconCount;
};

// Registers a module for the lifetime of the process (called by generated code).
void RegisterResources(const ResourceModule& module);

// Lookups over every registered module; null when no module has the id.
const DialogTemplate* FindDialogTemplate(int id);
const IconResource* FindIconResource(int id);
// The ids of every registered module's dialogs, in the order of the modules.
std::vector<int> DialogTemplateIds();
// The string's text; false when no module has it.
bool FindString(int id, std::string& text);

// Registers a module from a static initialiser.
struct ResourceRegistration {
    explicit ResourceRegistration(const ResourceModule& module) { RegisterResources(module); }
};

}  // namespace platform::ui
