/* SPDX-License-Identifier: MIT */
// What the resource compiler reads from a resource script: dialogs with their
// controls, the string table, icons and the version information.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/resources.h"
#include "platform/version/versionblock.h"

namespace platform::ui::rc {

// An error at a place in a script or one of its included files.
class RcError : public std::runtime_error {
public:
    RcError(std::string file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": error: " + message),
          m_file(std::move(file)),
          m_line(line) {}
    const std::string& File() const { return m_file; }
    int Line() const { return m_line; }

private:
    std::string m_file;
    int m_line;
};

struct RcControl {
    ControlKind kind = ControlKind::Label;
    int id = 0;
    std::string text;
    int iconId = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0;
    bool operator==(const RcControl&) const = default;
};

struct RcDialog {
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0;
    std::string caption;
    int fontSize = 0;
    std::string fontName;
    std::vector<RcControl> controls;
    bool operator==(const RcDialog&) const = default;
};

struct RcString {
    int id = 0;
    std::string text;
    bool operator==(const RcString&) const = default;
};

struct RcIcon {
    int id = 0;
    std::string path;  // as resolved
    std::vector<uint8_t> bytes;
};

// A file a script read, and the statement that named it: the file and line of
// the #include or ICON (none for the script itself).
struct RcFile {
    std::string path;
    std::string namedIn;
    int line = 0;
};

struct RcScript {
    std::string path;
    std::vector<RcDialog> dialogs;
    std::vector<RcString> strings;
    std::vector<RcIcon> icons;
    std::optional<VersionData> version;
    // Every file read: the script, its includes, the icons.
    std::vector<RcFile> files;

    bool HasUiResources() const { return !dialogs.empty() || !strings.empty() || !icons.empty(); }
};

// Reads a script. Includes are searched beside the including file, then in the
// include folders. Throws RcError at the first thing it does not understand.
RcScript ReadScript(const std::string& path, const std::vector<std::string>& includeDirs = {});

// The generated C++ source of a script: the resource module (registered at start)
// and the version block in its own section.
std::string GenerateSource(const RcScript& script);

// The dependency file of a script compiled to output: a make rule that names
// every file read. A name make cannot read back as that one file throws
// RcError at the statement that named it.
std::string GenerateDepfile(const RcScript& script, const std::string& output);

}  // namespace platform::ui::rc
