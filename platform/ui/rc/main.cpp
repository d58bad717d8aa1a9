// SPDX-License-Identifier: MIT
// The resource compiler: turns a resource script into C++ program data.
//   zelvrc <script.rc> -o <out.cpp> [-d <depfile>] [-I <folder>]...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/ui/rc/rcscript.h"

namespace {

int Usage() {
    std::cerr << "usage: zelvrc <script.rc> -o <out.cpp> [-d <depfile>] [-I <folder>]...\n";
    return 2;
}

// Writes the file only when its content changes, so a rebuild stays quiet.
bool WriteIfChanged(const std::string& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == text) return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output, depfile;
    std::vector<std::string> includes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-o" || a == "-d" || a == "-I") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "-o") output = v;
            if (a == "-d") depfile = v;
            if (a == "-I") includes.push_back(v);
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else {
            return Usage();
        }
    }
    if (input.empty() || output.empty()) return Usage();
    try {
        platform::ui::rc::RcScript script = platform::ui::rc::ReadScript(input, includes);
        std::string source = platform::ui::rc::GenerateSource(script);
        // Both made before either is written: an error leaves neither.
        const std::string deps = depfile.empty() ? "" : platform::ui::rc::GenerateDepfile(script, output);
        if (!WriteIfChanged(output, source)) {
            std::cerr << output << ": error: cannot write the file\n";
            return 1;
        }
        if (!depfile.empty()) {
            if (!WriteIfChanged(depfile, deps)) {
                std::cerr << depfile << ": error: cannot write the file\n";
                return 1;
            }
        }
    } catch (const platform::ui::rc::RcError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Not meant to happen: every fault of the input is an RcError. Still
        // an error line and exit code 1, never an abort.
        std::cerr << input << ":0: error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
