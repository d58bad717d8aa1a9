// SPDX-License-Identifier: MIT
#include "desktop/productinfo.h"

#include <variant>

#include "platform/base/text.h"
#include "platform/ini/inifile.h"
#include "platform/module/modulepath.h"
#include "platform/profile/regfile.h"
#include "platform/version/versioninfo.h"

namespace {

// Section read from the ini file that IniPathForProgram derives from the program path;
// INI_VALUE_BUFFER is the size limit passed to each read.
constexpr const char* INI_SECTION = "Zelv";
constexpr size_t INI_VALUE_BUFFER = 1024;
// The translation of the program's version strings: neutral language, Unicode.
constexpr const char* VERSION_TRANSLATION = "000004b0";

}  // namespace

// Fails on an empty name, on a reported size of 0, or when the read fails; otherwise the buffer is
// sized to the reported size before reading.
bool ReadVersionBlock(const std::string& fileName, std::vector<uint8_t>& buffer) {
    if (fileName.empty()) return false;
    const uint32_t size = platform::FileVersionInfoSize(fileName);
    if (size == 0) return false;
    buffer.resize(size);
    return platform::ReadFileVersionInfo(fileName, buffer);
}

// Built on first use from the running program's path; the ini path is derived once, in the
// constructor.
ProductInfo& ProductInfo::Instance() {
    static ProductInfo instance(platform::ProgramPath());
    return instance;
}

ProductInfo::ProductInfo(std::string programPath)
    : m_programPath(std::move(programPath)), m_iniPath(platform::ini::IniPathForProgram(m_programPath)) {}

std::string ProductInfo::IniValue(const char* key, const char* defaultValue) const {
    return platform::ini::ReadIniString(m_iniPath, INI_SECTION, key, defaultValue, INI_VALUE_BUFFER);
}

// An ini value wins; only an empty result falls back to the version resource.
std::string ProductInfo::GetProductName() const {
    std::string name = IniValue("ProductName", "");
    return name.empty() ? GetVersionString("ProductName") : name;
}

std::string ProductInfo::GetCompanyName() const {
    // With DEFAULT_COMPANY_NAME as the ini default, the version resource is reached only when the
    // ini gives an empty value.
    std::string name = IniValue("CompanyName", DEFAULT_COMPANY_NAME);
    return name.empty() ? GetVersionString("CompanyName") : name;
}

// Checks whether the company name can form a registry path by testing the program's key with one
// plain section name below it. On success problem is empty and the company is returned; otherwise
// problem explains the failure and DEFAULT_COMPANY_NAME is used.
std::string ProductInfo::GetSettingsCompanyName(const std::string& programName, std::string& problem) const {
    problem.clear();
    const std::string company = GetCompanyName();
    // The sections: one plain name each below the program's key.
    const std::string key = "Software\\" + company + "\\" + programName + "\\";
    std::string why;
    if (platform::profile::KeepableKeyPath(key + "Section", why)) return company;
    constexpr size_t SHOWN = 120;  // bytes: a name of 1000 is not read in a box
    // The key is cut to SHOWN bytes by CutAtCharacter, and "..." is always appended, even when
    // nothing was cut.
    const std::string shown = std::string(platform::CutAtCharacter(key, SHOWN)) + "...";
    problem = "The company name in " + m_iniPath + " cannot form the key the settings are kept under: the key \"" +
              shown + "\" " + why + ".\n\nThe settings are kept under Software\\" + DEFAULT_COMPANY_NAME + "\\" +
              programName + " instead.";
    return DEFAULT_COMPANY_NAME;
}

std::string ProductInfo::GetProductDescription() const {
    // The ini ProductName also serves as the description; otherwise the resource's FileDescription
    // is used.
    std::string name = IniValue("ProductName", "");
    return name.empty() ? GetVersionString("FileDescription") : name;
}

std::string ProductInfo::GetLegalCopyright() const { return GetVersionString("LegalCopyright"); }

// Failures return message text rather than an empty string, so a caller displays it as is.
std::string ProductInfo::GetProductVersion() const {
    std::vector<uint8_t> block;
    if (!ReadVersionBlock(m_programPath, block)) return "GetVersionInfo Failed";
    platform::VersionValue value;
    if (!platform::QueryVersionValue(block, "\\", value) || !std::holds_alternative<platform::FixedVersionInfo>(value))
        return "Failed to find fixed version info";
    const auto& fixed = std::get<platform::FixedVersionInfo>(value);
    return std::to_string(fixed.productVersionMS >> 16) + "." + std::to_string(fixed.productVersionMS & 0xFFFF) + "." +
           std::to_string(fixed.productVersionLS >> 16) + "." + std::to_string(fixed.productVersionLS & 0xFFFF);
}

std::string ProductInfo::GetVersionString(const std::string& key) const {
    std::vector<uint8_t> block;
    if (!ReadVersionBlock(m_programPath, block)) return "Failed to get version info";
    platform::VersionValue value;
    // Only the VERSION_TRANSLATION table is queried; a string kept under another translation is
    // reported as not found.
    const std::string path = std::string("\\StringFileInfo\\") + VERSION_TRANSLATION + "\\" + key;
    if (!platform::QueryVersionValue(block, path, value) || !std::holds_alternative<std::string>(value))
        return "Could not find " + key;
    const std::string& text = std::get<std::string>(value);
    // Cut at the first NUL, so any terminator included in the value is not returned.
    return text.substr(0, text.find('\0'));
}
