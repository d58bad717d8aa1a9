/* SPDX-License-Identifier: MIT */
// Display texts of QMI values, indexed directly by the value they name. Shared
// by the library and the desktop program; an index outside a table has no entry.
#pragma once

#include <cstddef>
#include <iterator>

// Indexed by QmiServiceType; qmitables.cpp asserts that its length equals QMI_SERVICE_COUNT, so a
// new service needs its name added here.
inline constexpr const char* QMI_SERVICE_STRINGS[] = {"CTL", "WDS", "DMS", "NAS", "QOS"};

// Indexed by QMI error code, 0 to 45; codes 18, 20 and 21 keep a placeholder text so that later
// entries stay at their own index, and qmitables.cpp asserts the 46 entries.
inline constexpr const char* QMI_ERROR_STRINGS[] = {
    "None",                           // 0
    "Malformed Message",              // 1
    "No Memmory",                     // 2
    "Internal",                       // 3
    "Aborted",                        // 4
    "Client IDs Exausted",            // 5
    "Unabortable Transaction",        // 6
    "Invalid Client ID",              // 7
    "No Thresholds",                  // 8
    "Invalid Handle",                 // 9
    "Invalid Profile",                // 10
    "Invalid Pin ID",                 // 11
    "Incorrect Pin",                  // 12
    "No Network Found",               // 13
    "Call Failed",                    // 14
    "Out Of Call",                    // 15
    "Not Provisioned",                // 16
    "Missing Arguement",              // 17
    "UNSUPPORTED ERROR CODE",         // 18
    "Arguement Too Long",             // 19
    "UNSUPPORTED ERROR CODE",         // 20
    "UNSUPPORTED ERROR CODE",         // 21
    "Invalid Transaction ID",         // 22
    "Device In Use",                  // 23
    "OP Network Unsupported",         // 24
    "OP Device Unsupported",          // 25
    "No Effect",                      // 26
    "No Free Profile",                // 27
    "Invalid PDP Type",               // 28
    "Invalid Technology Preference",  // 29
    "Invalid Profile Type",           // 30
    "Invalid Service Type",           // 31
    "Invalid Register Action",        // 32
    "Invalid PS Attach Action",       // 33
    "Authentication Failed",          // 34
    "Pin Blocked",                    // 35
    "Pin Permanently Blocked",        // 36
    "Sim Not Initialized",            // 37
    "Max QOS Requests In Use",        // 38
    "Incorrect Flow Filter",          // 39
    "Network QOS Unaware",            // 40
    "Invalid QOS Id",                 // 41
    "Num QOS Ids",                    // 42
    "QOS Unavailable",                // 43
    "Flow Suspended",                 // 44
    "Invalid Data Format",            // 45
};

// Six entries for radio interface values 0 to 5, with 0 for no service; the length is asserted in
// qmitables.cpp.
inline constexpr const char* QMI_RADIO_IF_STRINGS[] = {
    "No Service", "CDMA2000 1x", "CDMA2000 HRPD", "AMPS", "GSM", "UMTS",
};

// Eight PIN states, values 0 to 7; the length is asserted in qmitables.cpp.
inline constexpr const char* QMI_PIN_STATUS_STRINGS[] = {
    "Pin Not Initialized", "Pin Enabled, Not Verified", "Pin Enabled, Verified", "Pin Disabled",
    "Pin Blocked",         "Pin Permanently Blocked",   "Pin Unblocked",         "Pin Changed",
};

// Index 0 holds the invalid-technology text, so a bearer value of 0 still finds an entry; the six
// entries are asserted.
inline constexpr const char* QMI_DATA_BEARER_TECH_STRINGS[] = {
    "INVALID DATA BEARER TECHNOLOGY", "CDMA2000 1x", "CDMA2000 HRPD (1xEV-DO)", "GSM", "UMTS", "IEEE 802.11 (WiFi)",
};

inline constexpr const char* QMI_3GPP_STRING = "3GPP";

// Entry of a table, or null when the index has none.
template <size_t N>
constexpr const char* QmiTableEntry(const char* const (&table)[N], size_t index) {
    // N is the table's own length, so no caller passes a bound: QmiTableEntry(QMI_SERVICE_STRINGS,
    // QMI_SERVICE_NONE) finds 255 >= 5 and returns null, which Service::ServiceTypeLine turns into
    // empty text.
    return index < N ? table[index] : nullptr;
}
