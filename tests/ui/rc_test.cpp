// SPDX-License-Identifier: MIT
// The resource compiler: a small script in, the data it stands for out; and a
// clear error with file and line for what it does not understand.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ui/rc/rcscript.h"
#include "platform/ui/uidefs.h"

using namespace platform::ui;
using namespace platform::ui::rc;

namespace {

const std::string FIXTURES = std::string(ZELV_SOURCE_DIR) + "/tests/ui/fixtures";

// One fresh folder for the test process, removed with its scripts when the
// process that made it ends (a forked child's end leaves it alone).
class ScratchFolder {
public:
    ScratchFolder() : m_owner(::getpid()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "rc_test_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty() && ::getpid() == m_owner) std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    pid_t m_owner;
    std::string m_path;
};

std::string Folder() {
    static const ScratchFolder folder;
    EXPECT_FALSE(folder.Path().empty());
    return folder.Path();
}

std::string Write(const std::string& name, const std::string& text) {
    std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ErrorOf(const std::string& path) {
    try {
        ReadScript(path);
    } catch (const RcError& e) {
        return e.what();
    }
    return "no error";
}

constexpr uint32_t CHILD = WS_CHILD | WS_VISIBLE;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
constexpr bool SANITIZED = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool SANITIZED = false;
#endif

// ErrorOf in a child process that the kernel stops once it has used a minute
// of processor time or (without a sanitizer, whose shadow memory an address
// space limit would not allow) 512 MiB of address space: a script that would
// not finish or would exhaust the memory fails the test instead of stalling
// or swapping the machine. A crash or an exception other than RcError is the
// result instead of an error line.
constexpr rlim_t MEMORY_LIMIT = 512ul << 20;
std::string BoundedErrorOf(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const rlimit cpu{60, 62};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (!SANITIZED) {
            const rlimit memory{MEMORY_LIMIT, MEMORY_LIMIT};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        std::string result;
        try {
            result = ErrorOf(path);
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        }
        const bool written = ::write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    std::string result;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return "no child";
    if (WIFSIGNALED(status)) return std::string("ended by signal: ") + ::strsignal(WTERMSIG(status));
    return result;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// "#define <name>0 <first>" and each next level the one before fan times, up
// to <name><levels>.
std::string Fanning(const std::string& name, const std::string& first, int fan, int levels) {
    std::string out = "#define " + name + "0 " + first + "\n";
    for (int i = 1; i <= levels; ++i) {
        out += "#define " + name + std::to_string(i) + Repeat(" " + name + std::to_string(i - 1), fan) + "\n";
    }
    return out;
}
std::string Doubling(const std::string& name, const std::string& first, int levels) {
    return Fanning(name, first, 2, levels);
}

// A 64 KiB string given 10,000 times by the use of S4 on line 7: 640 MiB.
std::string TenThousandStrings(const std::string& use) {
    return "#define T \"" + std::string(65536, 'x') + "\"\n" + Fanning("S", "T", 10, 4) + use;
}

// The lines of one string table block of a version resource, from line 7 on,
// and what closes them.
const std::string VERSION_VALUES =
    "1 VERSIONINFO\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904b0\"\n  BEGIN\n";
const std::string VERSION_END = "  END\n END\nEND\n";
std::string VersionValues(int count) {
    std::string values = VERSION_VALUES;
    for (int i = 0; i < count; ++i) values += "  VALUE \"k" + std::to_string(i) + "\", \"\"\n";
    return values;
}

// What a shell command writes, and its wait status.
std::string Shell(const std::string& command, int& status) {
    std::string text;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return "no shell";
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    status = ::pclose(p);
    return text;
}

std::string IconBytes() {
    std::ifstream ico(FIXTURES + "/tiny.ico", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(ico)), {});
}

}  // namespace

TEST(ResourceCompiler, ReadsTheDialogStringsAndIconOfASmallScript) {
    RcScript s = ReadScript(FIXTURES + "/small.rc");
    ASSERT_EQ(s.dialogs.size(), 1u);
    RcDialog expected;
    expected.id = 200;
    expected.x = 10, expected.y = 20, expected.cx = 120, expected.cy = 60;
    expected.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    expected.caption = "Small \"quoted\" box";
    expected.fontSize = 8;
    expected.fontName = "MS Shell Dlg";
    expected.controls = {
        {ControlKind::Icon, -1, "", 201, 4, 4, 21, 20, CHILD | SS_ICON},
        {ControlKind::Label, 1001, "Name:\tvalue", 0, 30, 4, 80, 8, CHILD | WS_GROUP | SS_LEFT | SS_NOPREFIX},
        {ControlKind::Label, 1002, "", 0, 30, 14, 80, 8, CHILD | WS_GROUP | SS_CENTER},
        {ControlKind::Edit, 1003, "", 0, 30, 24, 80, 12, WS_CHILD | WS_TABSTOP | WS_BORDER | ES_PASSWORD},
        {ControlKind::CheckBox, 1004, "Tick", 0, 4, 40, 40, 10, CHILD | BS_AUTOCHECKBOX | WS_TABSTOP},
        {ControlKind::IpAddress, 1005, "", 0, 50, 40, 60, 12, CHILD | WS_TABSTOP},
        {ControlKind::ComboBox, 1006, "", 0, 4, 52, 60, 40, CHILD | WS_TABSTOP | CBS_DROPDOWNLIST | WS_DISABLED},
        {ControlKind::Progress, 1007, "", 0, 4, 66, 60, 8, CHILD | PBS_SMOOTH},
        {ControlKind::PushButton, IDOK, "OK", 0, 70, 52, 40, 14, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    EXPECT_EQ(s.dialogs[0], expected);
    EXPECT_EQ(s.strings, (std::vector<RcString>{{300, "Hello, world"}, {301, "second"}}));
    ASSERT_EQ(s.icons.size(), 1u);
    EXPECT_EQ(s.icons[0].id, 201);
    std::ifstream ico(FIXTURES + "/tiny.ico", std::ios::binary);
    EXPECT_EQ(s.icons[0].bytes, std::vector<uint8_t>((std::istreambuf_iterator<char>(ico)), {}));
    // Each with the statement that named it, which the dependency file's errors name.
    std::vector<std::string> files;
    for (const RcFile& f : s.files) files.push_back(f.path + " " + f.namedIn + ":" + std::to_string(f.line));
    EXPECT_EQ(files,
              (std::vector<std::string>{FIXTURES + "/tiny.ico " + FIXTURES + "/small.rc:10", FIXTURES + "/small.rc :0",
                                        FIXTURES + "/small.h " + FIXTURES + "/small.rc:3"}));
    EXPECT_FALSE(s.version);
}

TEST(ResourceCompiler, GeneratesTheModuleAndTheVersionBlock) {
    std::string path = Write("gen.rc",
                             "7 DIALOGEX 0, 0, 40, 20\n"
                             "CAPTION \"T\\\\x?\"\n"
                             "BEGIN\n"
                             "    PUSHBUTTON \"Go\", 9, 1, 2, 30, 14\n"
                             "END\n"
                             "8 DIALOG 0, 0, 5, 5\n"
                             "BEGIN\n"
                             "END\n"
                             "STRINGTABLE BEGIN 5 \"caf\xC3\xA9\" END\n"
                             "1 VERSIONINFO\n"
                             " FILEVERSION 1,5,0,2\n"
                             "BEGIN\n"
                             "END\n");
    std::string source = GenerateSource(ReadScript(path));
    EXPECT_EQ(source,
              "// Generated by the resource compiler from \"gen.rc\". Do not edit.\n"
              "#include \"platform/ui/resources.h\"\n"
              "\n"
              "namespace {\n"
              "\n"
              "using platform::ui::ControlKind;\n"
              "\n"
              "const platform::ui::ControlTemplate kDialog7Controls[] = {\n"
              "    {ControlKind::PushButton, 9, \"Go\", 0, 1, 2, 30, 14, 0x50010000u},\n"
              "};\n"
              "\n"
              "const platform::ui::DialogTemplate kDialogs[] = {\n"
              "    {7, 0, 0, 40, 20, 0x80880000u, \"T\\\\x\\077\", 0, \"\", kDialog7Controls, 1},\n"
              "    {8, 0, 0, 5, 5, 0x80880000u, \"\", 0, \"\", nullptr, 0},\n"
              "};\n"
              "\n"
              "const platform::ui::StringResource kStrings[] = {\n"
              "    {5, \"caf\\303\\251\"},\n"
              "};\n"
              "\n"
              "const platform::ui::ResourceModule kModule{\"gen.rc\", kDialogs, 2, kStrings, 1, nullptr, 0};\n"
              "const platform::ui::ResourceRegistration kRegistration{kModule};\n"
              "\n"
              "// The version information, read back from the file on disk.\n"
              "__attribute__((section(\".zelv_version\"), used)) const unsigned char kVersionBlock[] = {\n"
              "    0x5A, 0x56, 0x45, 0x52, 0x49, 0x4E, 0x46, 0x4F, 0x38, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,\n"
              "    0x05, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,\n"
              "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,\n"
              "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,\n"
              "};\n"
              "\n"
              "}  // namespace\n");
}

TEST(ResourceCompiler, ReportsWhatItDoesNotUnderstandWithFileAndLine) {
    Write("bad.h", "#define FINE 1\n#ifdef FINE\n#endif\n");
    Write("text.ico", "not an icon at all, just some text\n");
    const struct {
        const char* script;
        const char* error;  // after "<path>:"
    } cases[] = {
        {"#if 0\n", "1: error: unsupported preprocessor directive '#if'"},
        {"#define M(x) x\n", "1: error: macros with parameters are not supported"},
        {"#include \"bad.h\"\n", "bad.h:2: error: unsupported preprocessor directive '#ifdef'"},
        {"#include \"none.h\"\n", "1: error: included file \"none.h\" not found"},
        {"\n\n100 MENU\n", "3: error: unsupported resource type 'MENU'"},
        {"IDD_NOPE DIALOGEX 0, 0, 1, 1\n", "1: error: 'IDD_NOPE' is not defined (named resources are not supported)"},
        {"\"named\" ICON \"x.ico\"\n", "1: error: named resources are not supported; give the resource a number"},
        {"100 DIALOGEX 0,0,10,10\nBEGIN\n  LISTBOX 1, 0,0,10,10\nEND\n", "3: error: unsupported control 'LISTBOX'"},
        {"100 DIALOGEX 0,0,10,10\nBEGIN\n CONTROL \"\",1,\"SysListView32\",0,0,0,1,1\nEND\n",
         "3: error: unsupported control class \"SysListView32\""},
        {"100 DIALOGEX 0,0,10,10\nBEGIN\n CONTROL \"\",1,\"Button\",BS_GROUPBOX+2,0,0,1,1\nEND\n",
         "3: error: unsupported button style 9"},
        {"100 DIALOGEX 0,0,10,10\nBEGIN\n LTEXT \"a\",1,0,0,1,1,0,0\nEND\n",
         "3: error: extended styles are not supported"},
        {"100 DIALOGEX 0,0,10,10\nMENU 5\nBEGIN\nEND\n", "2: error: unsupported dialog option 'MENU'"},
        {"100 DIALOGEX 0,0,10,10\nBEGIN\n ICON 5,-1,0,0\nEND\n", "3: error: icon 5 is not defined before its use"},
        {"100 DIALOGEX NOT 1, 0, 1, 1\n", "1: error: NOT is allowed in styles only"},
        {"100 DIALOGEX 0, 0, 70000, 1\n", "1: error: width 70000 is out of range (-32768 to 32767)"},
        {"100 DIALOGEX 0, 0, 1\n", "1: error: expected ',', found the end of the file"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\n", "3: error: string not closed"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\\q\"\nEND\n", "3: error: unknown escape \\q in a string"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "4: error: string 1 is defined twice"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n", "3: error: BEGIN without END"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\" @\nEND\n", "3: error: unexpected character '@'"},
        {"/* open\n\n", "1: error: comment not closed"},
        {"\n1 ICON \"missing.ico\"\n", "2: error: cannot read icon file \"missing.ico\""},
        {"\n1 ICON \".\"\n", "2: error: cannot read icon file \".\" (Is a directory)"},
        {"\n\n1 ICON \"fifo.ico\"\n", "3: error: cannot read icon file \"fifo.ico\" (not a regular file)"},
        {"1 ICON \"text.ico\"\n", "1: error: \"text.ico\" is not an icon file"},
        {"1 VERSIONINFO\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"0000\"\n",
         "5: error: \"0000\" is not eight hex digits of language and code page"},
        {"1 VERSIONINFO\n FILEVERSION 1,2,3,70000\n", "2: error: version part 70000 is out of range (0 to 65535)"},
        {"1 VERSIONINFO\nBEGIN\nEND\n1 VERSIONINFO\n", "4: error: a second VERSIONINFO"},
        {"1 ICON 0x1FFFFFFFF\n", "1: error: number too large: 0x1FFFFFFFF"},
        {"1 ICON \"tiny.ico\\0.txt\"\n", "1: error: the icon's file name holds a NUL character"},
    };
    const std::string fifo = Folder() + "/fifo.ico";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& c : cases) {
        std::string path = Write("bad.rc", c.script);
        std::string error = c.error;
        std::string where = error.compare(0, 6, "bad.h:") == 0 ? Folder() + "/" : path + ":";
        EXPECT_EQ(ErrorOf(path), where + error) << c.script;
    }
}

TEST(ResourceCompiler, TheToolReportsErrorsAndWritesNothing) {
    Write("line\nbreak.ico", IconBytes());
    const struct {
        std::string script;
        std::string error;
        bool memoryBound;  // run with 512 MiB of address space (not under a sanitizer)
    } cases[] = {
        {"\n100 MENU\n", ":2: error: unsupported resource type 'MENU'\n", false},
        {"\n1 ICON \".\"\n", ":2: error: cannot read icon file \".\" (Is a directory)\n", false},
        // The source could be written, the dependency file not: neither is.
        {"\n\n1 ICON \"line\\nbreak.ico\"\n",
         ":3: error: a dependency file cannot name \"" + Folder() +
             "/line\\012break.ico\" (make reads no control character, backslash or any of ;|=*?[ in a name)\n",
         false},
        {TenThousandStrings("STRINGTABLE BEGIN 1 S4 END\n"),
         ":7: error: macro 'S4' takes macro expansions past 32 MiB of text in all\n", !SANITIZED},
    };
    for (const auto& c : cases) {
        std::string path = Write("tool.rc", c.script);
        std::string out = Folder() + "/tool.cpp";
        std::string dep = Folder() + "/tool.d";
        std::remove(out.c_str());
        std::remove(dep.c_str());
        std::string command =
            std::string(c.memoryBound ? "ulimit -v " + std::to_string(MEMORY_LIMIT >> 10) + "; " : "") + ZELV_RC_TOOL +
            " '" + path + "' -o '" + out + "' -d '" + dep + "' 2>&1";
        int status = 0;
        const std::string text = Shell(command, status);
        EXPECT_TRUE(WIFEXITED(status)) << c.error;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.error;
        EXPECT_EQ(text, path + c.error);
        EXPECT_FALSE(std::ifstream(out).good());
        EXPECT_FALSE(std::ifstream(dep).good());
    }
}

TEST(ResourceCompiler, FileNamesAreEscapedInTheSourceAndTheDependencyFile) {
    Write("line\nbreak.ico", IconBytes());
    Write("linebreak.ico", IconBytes());
    // A name in a comment is a literal: the source is that of a plain name but
    // for the comment, and it compiles.
    std::string odd = GenerateSource(ReadScript(Write("odd.rc", "1 ICON \"line\\nbreak.ico\"\n")));
    const std::string plain = GenerateSource(ReadScript(Write("odd.rc", "1 ICON \"linebreak.ico\"\n")));
    const std::string comment = "\n// \"line\\012break.ico\"\n";
    const size_t at = odd.find(comment);
    ASSERT_NE(at, std::string::npos) << odd.substr(0, 300);
    EXPECT_EQ(odd.replace(at, comment.size(), "\n// \"linebreak.ico\"\n"), plain);
    const std::string compile = std::string(ZELV_CXX) + " -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I'" +
                                ZELV_SOURCE_DIR + "' '" + Write("odd.cpp", odd) + "'";
    EXPECT_EQ(std::system(compile.c_str()), 0) << compile;

    // A dependency file names each file as make reads it back: one path,
    // which make reports missing once it is gone.
    const std::string name = "a b#c$d:e%f,g.ico";
    Write(name, IconBytes());
    const std::string deps = GenerateDepfile(ReadScript(Write("deps.rc", "1 ICON \"" + name + "\"\n")), "deps.cpp");
    Write("deps.d", deps);
    std::remove((Folder() + "/" + name).c_str());
    int status = 0;
    const std::string said = Shell("cd '" + Folder() + "' && make -f deps.d deps.cpp 2>&1", status);
    EXPECT_NE(said.find("No rule to make target '" + Folder() + "/" + name + "', needed by 'deps.cpp'"),
              std::string::npos)
        << deps << said;

    // What make cannot read as one name is refused, at the statement that
    // named it; so is an output that would make the rule a pattern.
    const auto refusal = [](const std::string& scriptText, const std::string& output) {
        const std::string script = Write("refused.rc", scriptText);
        try {
            GenerateDepfile(ReadScript(script), output);
        } catch (const RcError& e) {
            return std::string(e.what()).substr(script.size());
        }
        return std::string("no error");
    };
    const std::string why = " (make reads no control character, backslash or any of ;|=*?[ in a name)";
    const struct {
        std::string file;     // the icon's file name
        std::string script;   // as the script writes it
        std::string written;  // as the error writes it
    } refused[] = {
        {"line\nbreak.ico", "line\\nbreak.ico", "line\\012break.ico"},
        {"tab\there.ico", "tab\\there.ico", "tab\\011here.ico"},
        {"semi;colon.ico", "semi;colon.ico", "semi;colon.ico"},
        {"equals=.ico", "equals=.ico", "equals=.ico"},
        {"star*.ico", "star*.ico", "star*.ico"},
    };
    for (const auto& r : refused) {
        Write(r.file, IconBytes());
        EXPECT_EQ(refusal("\n1 ICON \"" + r.script + "\"\n", "deps.cpp"),
                  ":2: error: a dependency file cannot name \"" + Folder() + "/" + r.written + "\"" + why);
    }
    Write("tab\there.h", "");
    EXPECT_EQ(refusal("#include \"tab\there.h\"\n", "deps.cpp"),
              ":1: error: a dependency file cannot name \"" + Folder() + "/tab\\011here.h\"" + why);
    EXPECT_EQ(refusal("", "deps%.cpp"),
              ":0: error: a dependency file cannot name the output \"deps%.cpp\" (make reads no control character, "
              "backslash or any of ;|=*?[% in a name)");
}

TEST(ResourceCompiler, HostileScriptsEndInAnErrorLine) {
    const std::string nested = "100 DIALOGEX 0,0," + Repeat("-(", 128) + "1" + Repeat(")", 128) + ",1\n";
    std::string many64KiBStrings;  // the use on line 521 is the 513th: 32 MiB and 64 KiB
    for (int i = 0; i < 600; ++i) many64KiBStrings += std::to_string(i) + " T\n";
    std::string strings;
    for (int i = -1; i <= 65535; ++i) strings += std::to_string(i) + " \"s\"\n";
    const struct {
        std::string script;
        std::string error;  // after "<path>:"
    } cases[] = {
        // Expressions nest up to 256 levels; deeper ones would use up the stack.
        {Repeat("(", 50000), "1: error: expression nested too deeply (more than 256 levels)"},
        {Repeat("-", 50000) + "1", "1: error: expression nested too deeply (more than 256 levels)"},
        {"\n" + Repeat("~", 50000) + "1", "2: error: expression nested too deeply (more than 256 levels)"},
        {Repeat("(", 257) + "1" + Repeat(")", 257) + " ICON \"x.ico\"\n",
         "1: error: expression nested too deeply (more than 256 levels)"},
        {"#define OPEN (\n" + Repeat("OPEN ", 50000), "2: error: expression nested too deeply (more than 256 levels)"},
        {nested + "BEGIN\n LTEXT \"a\",1,0,0,1,1\n LTEXT \"b\",1,0,0,1," + Repeat("(", 257),
         "4: error: expression nested too deeply (more than 256 levels)"},
        // Numbers are 32 bits wide, whatever their 64-bit pattern.
        {"100 DIALOGEX 0,0,10,10\nBEGIN\n LTEXT \"a\",0xFFFFFFFFFFFFFFFF,0,0,1,1\nEND\n",
         "3: error: number too large: 0xFFFFFFFFFFFFFFFF"},
        {"-0x8000000000000000 ICON \"x.ico\"\n", "1: error: number too large: 0x8000000000000000"},
        {"0x8000000000000001 ICON \"x.ico\"\n", "1: error: number too large: 0x8000000000000001"},
        {"18446744073709551615 ICON \"x.ico\"\n", "1: error: number too large: 18446744073709551615"},
        {"4294967296 ICON \"x.ico\"\n", "1: error: number too large: 4294967296"},
        {"0x100000000 ICON \"x.ico\"\n", "1: error: number too large: 0x100000000"},
        {"0xFFFFFFFF ICON \"x.ico\"\n", "1: error: resource id 4294967295 is out of range (-1 to 65535)"},
        // One use of a macro gives at most 65536 tokens; all uses in a script
        // come to at most 1048576 tokens and macro uses together: a few
        // hundred bytes cannot ask for gigabytes.
        {Doubling("A", "1", 30) + "A30 ICON \"x.ico\"\n", "32: error: macro 'A30' expands to more than 65536 tokens"},
        {Doubling("B", "1 |", 15) + "100 DIALOGEX 0,0,1,1 STYLE " + Repeat("B15 ", 20000) + "1\n",
         "17: error: macro expansions exceed 1048576 tokens and macro uses in all"},
        // Macros that give nothing count as they are used: 20 to a level over
        // 8 levels would be 25 billion uses of the empty one.
        {Fanning("E", "", 20, 8) + "100 DIALOGEX 0,0,1,1 STYLE E8 1\n",
         "10: error: macro expansions exceed 1048576 tokens and macro uses in all"},
        // And at most 32 MiB of text in all, counted before it is copied: a
        // string of 64 KiB given 10,000 times by one use, or once by each of
        // many uses, would ask for 640 MiB or keep hundreds of MiB.
        {TenThousandStrings("STRINGTABLE BEGIN 1 S4 END\n"),
         "7: error: macro 'S4' takes macro expansions past 32 MiB of text in all"},
        {TenThousandStrings("STRINGTABLE\nBEGIN\n" + many64KiBStrings + "END\n"),
         "521: error: macro 'T' takes macro expansions past 32 MiB of text in all"},
        // Duplicates among many entries are found without comparing every pair.
        {"STRINGTABLE\nBEGIN\n" + strings + "65535 \"again\"\nEND\n", "65540: error: string 65535 is defined twice"},
        {VersionValues(65535) + "  VALUE \"k65534\", \"again\"\n", "65542: error: value \"k65534\" given twice"},
        // A version block holds texts of at most 65535 bytes and lists of at
        // most 65535 entries: past them, the line that gave one too many.
        {VersionValues(65535) + "  VALUE \"k65535\", \"\"\n" + VERSION_END,
         "65542: error: more than 65535 values in block \"040904b0\""},
        {VersionValues(2) + "  VALUE \"long\", \"" + std::string(65536, 'v') + "\"\n" + VERSION_END,
         "9: error: a value or its name is longer than 65535 bytes"},
        {"1 VERSIONINFO\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n" +
             Repeat("  BLOCK \"040904b0\" BEGIN END\n", 65536) + " END\nEND\n",
         "65540: error: more than 65535 string tables"},
        {"1 VERSIONINFO\nBEGIN\n BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\"" + Repeat(", 1, 2", 65536) +
             "\n END\nEND\n",
         "5: error: more than 65535 translations"},
    };
    for (const auto& c : cases) {
        const std::string path = Write("hostile.rc", c.script);
        EXPECT_EQ(BoundedErrorOf(path), path + ":" + c.error) << c.script.substr(0, 200);
    }
    // Includes open at most 1024 files in all, the script counted, however
    // often one header is included and however they nest: a hundred of them
    // in each of three levels would otherwise be a million files.
    Write("leaf.h", "#define LEAF 1\n");
    Write("fan1.h", Repeat("#include \"leaf.h\"\n", 100));
    Write("fan2.h", Repeat("#include \"fan1.h\"\n", 100));
    EXPECT_EQ(BoundedErrorOf(Write("fan.rc", Repeat("#include \"fan2.h\"\n", 100))),
              Folder() + "/fan1.h:12: error: includes open more than 1024 files in all");
    EXPECT_EQ(ErrorOf(Write("many.rc", Repeat("#include \"leaf.h\"\n", 1023) + "LEAF ICON \"none.ico\"\n")),
              Folder() + "/many.rc:1024: error: cannot read icon file \"none.ico\"");
    EXPECT_EQ(ErrorOf(Write("many.rc", Repeat("#include \"leaf.h\"\n", 1024))),
              Folder() + "/many.rc:1024: error: includes open more than 1024 files in all");
    // The name of the file that tokens come from is not copied with each: 65536
    // tokens that a macro gives in a file whose name is 4 KB long would be
    // 256 MiB of copies of it.
    Write("long.h", Doubling("B", "1 |", 15) + "100 DIALOGEX 0,0,1,1 STYLE B15 1\nBEGIN\nEND\n@\n");
    const std::string longName = Repeat("./", 2000) + "long.h";
    EXPECT_EQ(BoundedErrorOf(Write("long.rc", "#include \"" + longName + "\"\n")),
              Folder() + "/" + longName + ":20: error: unexpected character '@'");
    // And at most 32 MiB: a file of 12 MiB twice, not three times.
    Write("big.h", "//" + std::string(12u << 20, 'x') + "\n");
    EXPECT_EQ(ErrorOf(Write("big.rc", "#include \"big.h\"\n#include \"big.h\"\nLEAF ICON \"x.ico\"\n")),
              Folder() + "/big.rc:3: error: 'LEAF' is not defined (named resources are not supported)");
    EXPECT_EQ(ErrorOf(Write("big.rc", "#include \"big.h\"\n#include \"big.h\"\n#include \"big.h\"\n")),
              Folder() + "/big.rc:3: error: includes read more than 32 MiB in all");

    // Icons are kept whole: at most 32 MiB of them in all.
    std::string icon(12u << 20, '\0');
    icon.replace(0, 22, std::string("\0\0\1\0\1\0\0\0\0\0\0\0\0\0\0\0\0\0\x16\0\0\0", 22));
    Write("big.ico", icon);
    EXPECT_EQ(ErrorOf(Write("icons.rc", "1 ICON \"big.ico\"\n2 ICON \"big.ico\"\n3 ICON \"big.ico\"\n")),
              Folder() + "/icons.rc:3: error: icon files come to more than 32 MiB in all");
    EXPECT_EQ(ReadScript(Write("icons.rc", "1 ICON \"big.ico\"\n2 ICON \"big.ico\"\n")).icons.size(), 2u);

    // The deepest nesting allowed and the largest number still compile.
    RcScript s = ReadScript(Write("deep.rc", "100 DIALOGEX 0,0,10," + Repeat("(", 256) + "7" + Repeat(")", 256) +
                                                 "\nSTYLE 0xFFFFFFFF\nBEGIN\nEND\n"));
    ASSERT_EQ(s.dialogs.size(), 1u);
    EXPECT_EQ(s.dialogs[0].cy, 7);
    EXPECT_EQ(s.dialogs[0].style, 0xFFFFFFFFu);
}
