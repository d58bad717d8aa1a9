/* SPDX-License-Identifier: MIT */
// A fresh folder for one test, removed with everything in it when the test
// ends; the current user's config folder (XDG_CONFIG_HOME) points into it
// meanwhile.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelv-desktop-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
        EXPECT_FALSE(m_path.empty());
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_oldConfig = old, m_hadConfig = true;
        ::setenv("XDG_CONFIG_HOME", (m_path + "/config").c_str(), 1);
    }
    ~TempFolder() {
        if (m_hadConfig) {
            ::setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Config() const { return m_path + "/config/zelv"; }

    static void Write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // The whole file in one read (the profile tests read files of 16 MiB;
    // a character at a time is minutes under the sanitizers); empty when it
    // cannot be read.
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (size < 0) return {};
        std::string text(static_cast<size_t>(size), '\0');
        in.seekg(0);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        return text;
    }
    static bool Exists(const std::string& file) {
        struct stat st {};
        return ::lstat(file.c_str(), &st) == 0;
    }

private:
    std::string m_path;
    std::string m_oldConfig;
    bool m_hadConfig = false;
};
