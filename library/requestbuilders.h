/* SPDX-License-Identifier: MIT */
// The text forms of the requests the command interface sends: the message
// name on its own line, then the attributes in braces, one "  Name value" line
// each (or "{}" for a request without attributes). The builders validate
// nothing; the exports refuse what a request cannot carry before they build.
#pragma once

#include <cstdint>
#include <string>

#include "core/sendabletext.h"

// The texts in the order of START_TEXT_FIELDS, each written as its row says;
// a null one is left out. A Trimmed text (ApnName, Username, Password) is
// trimmed and written "NULL" when nothing is left; the others (the four DNS
// and NBNS texts and the IPv4 text) are written unchanged. AuthPref only when
// not 0.
std::string Build_WDSStartNetworkInterfaceReq(const char* const (&texts)[START_TEXT_COUNT], uint32_t authPreference);
std::string Build_WDSAbortReq(uint32_t transactionId);
std::string Build_WDSStopNetworkInterfaceReq(uint32_t packetDataHandle);
std::string Build_NASGetSignalStrengthReq();
// Any non-zero flag is written 1; one SignalStrengthThreshold line per threshold.
std::string Build_NASSetEventReportReq(uint8_t reportSigStrength, uint32_t thresholdCount, const int8_t* thresholds);
std::string Build_NASGetServingSystemReq();
std::string Build_DMSUimGetPinStatusReq();
// The PIN is written unchanged, or "0" when it is null or empty.
std::string Build_DMSUimSetPinProtectionReq(int32_t pinId, uint8_t enable, const char* pinValue);
std::string Build_DMSUimVerifyPinReq(int32_t pinId, const char* pinValue);

// Removes REQUEST_TRIM_SET (core/sendabletext.h) from both ends.
std::string TrimRequestText(const std::string& text);
