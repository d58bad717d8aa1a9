// SPDX-License-Identifier: MIT
#include "desktop/productinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/module/modulepath.h"
#include "platform/profile/registryprofilestore.h"
#include "platform/registry/registry.h"
#include "platform/ui/winapp.h"
#include "tempfolder.h"

namespace {

// This suite carries its own version resource (testversion.rc); a copy of its
// file under another name stands for the program, with an INI file beside it.
class ProductInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = folder.Path() + "/prog.exe";
        std::filesystem::copy_file(platform::ProgramPath(), program);
    }
    void WriteIni(const std::string& text) { TempFolder::Write(folder.Path() + "/prog.ini", text); }

    TempFolder folder;
    std::string program;
};

TEST_F(ProductInfoTest, WithoutAnIniFileEverythingComesFromTheVersionResource) {
    ProductInfo info(program);
    EXPECT_EQ(info.IniPath(), folder.Path() + "/prog.ini");
    EXPECT_EQ(info.GetProductName(), "Test Product");
    EXPECT_EQ(info.GetCompanyName(), "Manufacturer");
    EXPECT_EQ(info.GetProductDescription(), "Test Description");
    EXPECT_EQ(info.GetLegalCopyright(), "Copyright (C) Test Maker");
    EXPECT_EQ(info.GetProductVersion(), "1.5.0.0");  // the product version, not the file version 9.8.7.6
    EXPECT_EQ(info.GetVersionString("InternalName"), "test_desktop");
    EXPECT_EQ(info.GetVersionString("OriginalFilename"), "test_desktop.exe");
    EXPECT_EQ(info.GetVersionString("NoSuchString"), "Could not find NoSuchString");

    // The profile then lies under Software, Manufacturer, the program's base name.
    platform::ui::CWinApp app("prog");
    app.SetRegistryKey(info.GetCompanyName());
    EXPECT_EQ(app.SectionKeyPath("Override"), "Software\\Manufacturer\\prog\\Override");
}

TEST_F(ProductInfoTest, TheIniFileComesFirst) {
    struct Case {
        const char* ini;
        const char* product;
        const char* company;
        const char* description;
    };
    const Case cases[] = {
        {"[Zelv]\nProductName=Zelvane Plus\n", "Zelvane Plus", "Manufacturer", "Zelvane Plus"},
        {"[Zelv]\nCompanyName=Acme\n", "Test Product", "Acme", "Test Description"},
        {"[Zelv]\nCompanyName=\n", "Test Product", "Test Maker", "Test Description"},
        {"[Zelv]\nProductName=\n", "Test Product", "Manufacturer", "Test Description"},
        {"[Other]\nProductName=Elsewhere\nCompanyName=Elsewhere\n", "Test Product", "Manufacturer", "Test Description"},
        {"[zelv]\nproductname = Spaced Name \ncompanyname=Maker Two\n", "Spaced Name", "Maker Two", "Spaced Name"},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        ProductInfo info(program);
        EXPECT_EQ(info.GetProductName(), c.product) << c.ini;
        EXPECT_EQ(info.GetCompanyName(), c.company) << c.ini;
        EXPECT_EQ(info.GetProductDescription(), c.description) << c.ini;
        EXPECT_EQ(info.GetLegalCopyright(), "Copyright (C) Test Maker") << c.ini;
    }
    // Read anew at every call.
    ProductInfo info(program);
    WriteIni("[Zelv]\nProductName=First\n");
    EXPECT_EQ(info.GetProductName(), "First");
    WriteIni("[Zelv]\nProductName=Second\n");
    EXPECT_EQ(info.GetProductName(), "Second");
}

// The company name the INI file gives is the settings key's when a key can be
// made of it and kept in the settings file; otherwise the settings go under
// the default company, and the person is told why.
TEST_F(ProductInfoTest, ACompanyNameThatCannotFormTheSettingsKeyGivesWayToTheDefault) {
    // Levels of the company's own: with Software, the program and a section
    // 509 make the 512 that a settings file keeps.
    auto levels = [](int n) {
        std::string company = "a";
        for (int i = 1; i < n; ++i) company += "\\a";
        return company;
    };
    struct Case {
        std::string company;
        std::string fault;  // how the key fails; empty when it is made
    };
    const Case cases[] = {
        {"Acme", ""},
        {"Maker\\Division", ""},
        {std::string(255, 'c'), ""},
        {levels(509), ""},
        {"Maker\\\\Division", "has an empty name"},
        {"\\Acme", "has an empty name"},
        {"Acme\\", "has an empty name"},
        {std::string(256, 'c'), "has a name longer than 255 bytes"},
        {"Acme\\" + std::string(300, 'c'), "has a name longer than 255 bytes"},
        {levels(510), "is nested deeper than 512 levels"},
    };
    const std::string told = ".\n\nThe settings are kept under Software\\Manufacturer\\prog instead.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        WriteIni("[Zelv]\nCompanyName=" + c.company + "\n");
        std::string problem = "left";
        const std::string company = ProductInfo(program).GetSettingsCompanyName("prog", problem);
        if (c.fault.empty()) {
            EXPECT_EQ(company, c.company);
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(company, "Manufacturer");
            EXPECT_EQ(problem.rfind("The company name in " + folder.Path() +
                                        "/prog.ini cannot form the key the "
                                        "settings are kept under: the key \"Software\\",
                                    0),
                      0u)
                << problem;
            EXPECT_EQ(problem.substr(problem.size() - std::min(problem.size(), c.fault.size() + told.size())),
                      c.fault + told);
        }

        // The program's settings are written under the key chosen and read back.
        platform::registry::ClearTree(platform::registry::Root::CurrentUser);
        platform::ui::CWinApp::SetProfileStore(std::make_shared<platform::profile::RegistryProfileStore>());
        platform::ui::CWinApp app("prog");
        app.SetRegistryKey(company);
        EXPECT_TRUE(app.WriteProfileString("Settings", "apnNameEdit", "kept.apn"));
        EXPECT_EQ(app.GetProfileString("Settings", "apnNameEdit"), "kept.apn");
        platform::ui::CWinApp::SetProfileStore(nullptr);
    }
    platform::registry::ClearTree(platform::registry::Root::CurrentUser);

    // The text whole, for a short name.
    WriteIni("[Zelv]\nCompanyName=Maker\\\\Division\n");
    std::string problem;
    ProductInfo(program).GetSettingsCompanyName("prog", problem);
    EXPECT_EQ(problem, "The company name in " + folder.Path() +
                           "/prog.ini cannot form the key the settings are kept under: the key "
                           "\"Software\\Maker\\\\Division\\prog\\...\" has an empty name" +
                           told);
}

// The key told is cut at 120 bytes, never inside a character: one that the
// bound would split is left out whole.
TEST_F(ProductInfoTest, TheKeyOfACompanyNameToldIsCutBetweenCharacters) {
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
    // "Software\\" is 9 bytes: the company's bytes 0 to 110 are the key's first 120.
    const struct {
        size_t before;  // 'c's before the character
        std::string character;
        size_t shownBefore;  // 'c's of the key's text before "..."
        bool characterShown;
    } cases[] = {
        {110, e, 110, false},    {109, e, 109, true},      {109, euro, 109, false},  {110, euro, 110, false},
        {108, euro, 108, true},  {108, smile, 108, false}, {109, smile, 109, false}, {110, smile, 110, false},
        {107, smile, 107, true}, {111, smile, 111, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " before a character of " + std::to_string(c.character.size()));
        // Too long a name, whatever it holds.
        const std::string company = std::string(c.before, 'c') + c.character + std::string(300, 'c');
        WriteIni("[Zelv]\nCompanyName=" + company + "\n");
        std::string problem;
        ProductInfo(program).GetSettingsCompanyName("prog", problem);
        const std::string shown =
            "Software\\" + std::string(c.shownBefore, 'c') + (c.characterShown ? c.character : "");
        EXPECT_NE(problem.find("the key \"" + shown + "...\" has a name longer than 255 bytes"), std::string::npos)
            << problem;
    }
}

TEST_F(ProductInfoTest, AProgramWithoutVersionInformation) {
    const std::string plain = folder.Path() + "/plain.exe";
    TempFolder::Write(plain, "#!/bin/sh\n");
    for (const std::string& path : {plain, folder.Path() + "/missing.exe", std::string()}) {
        ProductInfo info(path);
        EXPECT_EQ(info.GetProductName(), "Failed to get version info") << path;
        EXPECT_EQ(info.GetCompanyName(), "Manufacturer") << path;
        EXPECT_EQ(info.GetProductDescription(), "Failed to get version info") << path;
        EXPECT_EQ(info.GetLegalCopyright(), "Failed to get version info") << path;
        EXPECT_EQ(info.GetVersionString("ProductName"), "Failed to get version info") << path;
        EXPECT_EQ(info.GetProductVersion(), "GetVersionInfo Failed") << path;
    }
    TempFolder::Write(folder.Path() + "/plain.ini", "[Zelv]\nProductName=From Ini\nCompanyName=\n");
    ProductInfo info(plain);
    EXPECT_EQ(info.GetProductName(), "From Ini");
    EXPECT_EQ(info.GetCompanyName(), "Failed to get version info");
}

TEST_F(ProductInfoTest, ReadVersionBlock) {
    std::vector<uint8_t> block;
    EXPECT_FALSE(ReadVersionBlock("", block));
    EXPECT_FALSE(ReadVersionBlock(folder.Path() + "/missing.exe", block));
    ASSERT_TRUE(ReadVersionBlock(program, block));
    EXPECT_EQ(std::string(block.begin(), block.begin() + 8), "ZVERINFO");
}

TEST(ProductInfoInstance, IsTheRunningProgram) {
    ProductInfo& info = ProductInfo::Instance();
    EXPECT_EQ(&info, &ProductInfo::Instance());
    EXPECT_EQ(info.ProgramPath(), platform::ProgramPath());
    EXPECT_EQ(info.IniPath(), platform::ProgramPath() + ".ini");  // the suite's file has no extension
    EXPECT_EQ(info.GetProductVersion(), "1.5.0.0");
}

}  // namespace
