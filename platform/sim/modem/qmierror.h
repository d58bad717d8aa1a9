/* SPDX-License-Identifier: MIT */
// QMI result and error codes the simulated modem answers with.
#pragma once

#include <cstdint>

namespace platform::sim {

// Result word of a response; ResultOf pairs QMI_ERR_NONE with success and every other error code
// with failure.
inline constexpr uint16_t QMI_RESULT_SUCCESS = 0;
inline constexpr uint16_t QMI_RESULT_FAILURE = 1;

// Error codes the simulated modem writes into the result TLV; several come straight from the PIN
// operations, whose returned code becomes the response's error.
inline constexpr uint16_t QMI_ERR_NONE = 0;
inline constexpr uint16_t QMI_ERR_MALFORMED_MESSAGE = 1;
inline constexpr uint16_t QMI_ERR_ABORTED = 4;
inline constexpr uint16_t QMI_ERR_NO_THRESHOLDS = 8;
inline constexpr uint16_t QMI_ERR_INVALID_HANDLE = 9;
inline constexpr uint16_t QMI_ERR_INVALID_PIN_ID = 11;
inline constexpr uint16_t QMI_ERR_INCORRECT_PIN = 12;
inline constexpr uint16_t QMI_ERR_NO_NETWORK_FOUND = 13;
inline constexpr uint16_t QMI_ERR_CALL_FAILED = 14;
inline constexpr uint16_t QMI_ERR_OUT_OF_CALL = 15;
// Answered when a request lacks the TLV 0x01 an operation reads.
inline constexpr uint16_t QMI_ERR_MISSING_ARGUMENT = 17;
inline constexpr uint16_t QMI_ERR_INVALID_TRANSACTION_ID = 22;
inline constexpr uint16_t QMI_ERR_OP_DEVICE_UNSUPPORTED = 25;
inline constexpr uint16_t QMI_ERR_NO_EFFECT = 26;
inline constexpr uint16_t QMI_ERR_INVALID_SERVICE_TYPE = 31;
// PIN blocked codes are ones the PIN operations can return.
inline constexpr uint16_t QMI_ERR_PIN_BLOCKED = 35;
inline constexpr uint16_t QMI_ERR_PIN_PERMANENTLY_BLOCKED = 36;

}  // namespace platform::sim
