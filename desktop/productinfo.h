/* SPDX-License-Identifier: MIT */
// The program's product information: the product and company names, the
// description, the legal notice and the version. An optional INI file beside
// the program (section "Zelv", keys "ProductName" and "CompanyName") is
// consulted first, the program's version resource second. Failures come back
// as texts in place of the value, to be shown where the value would be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The version information of the file, sized to fit. False for an empty name
// or a file without version information.
bool ReadVersionBlock(const std::string& fileName, std::vector<uint8_t>& buffer);

// The company name when the INI file gives none.
inline constexpr const char* DEFAULT_COMPANY_NAME = "Manufacturer";

class ProductInfo {
public:
    // The one instance, for the running program; made at first use.
    static ProductInfo& Instance();

    // Product information of the program file at the given path.
    explicit ProductInfo(std::string programPath);

    std::string GetProductName() const;
    std::string GetCompanyName() const;
    std::string GetProductDescription() const;
    std::string GetLegalCopyright() const;
    std::string GetProductVersion() const;
    std::string GetVersionString(const std::string& key) const;

    // The company name the settings of the program of that name are kept
    // under, in the key Software\<company>\<program>\<section>:
    // GetCompanyName, unless with it the key could not be made or kept in the
    // settings file (an empty name between backslashes, a name longer than 255
    // bytes, a line break, more levels than the file keeps). Then
    // DEFAULT_COMPANY_NAME, and problem says why, for the person (the key cut
    // to its first 120 bytes, never inside a character); otherwise problem is
    // empty.
    std::string GetSettingsCompanyName(const std::string& programName, std::string& problem) const;

    const std::string& ProgramPath() const { return m_programPath; }
    const std::string& IniPath() const { return m_iniPath; }

private:
    std::string IniValue(const char* key, const char* defaultValue) const;

    std::string m_programPath;
    std::string m_iniPath;
};
