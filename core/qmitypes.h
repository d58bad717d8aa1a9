/* SPDX-License-Identifier: MIT */
// The QMI values every part of the core shares: service types, control flags,
// the SDU header size and the binary message key.
#pragma once

#include <cstdint>

enum QmiServiceType : uint8_t {
    QMI_SERVICE_CTL = 0,
    QMI_SERVICE_WDS = 1,
    QMI_SERVICE_DMS = 2,
    QMI_SERVICE_NAS = 3,
    QMI_SERVICE_QOS = 4,
};

// Number of service types; every per-service table has this many entries.
inline constexpr unsigned QMI_SERVICE_COUNT = 5;
// Service type of a buffer that belongs to no service file.
inline constexpr uint8_t QMI_SERVICE_NONE = 255;

enum QmiMessageType : uint8_t {
    QMI_MSG_REQUEST = 0,
    QMI_MSG_RESPONSE = 2,
    QMI_MSG_INDICATION = 4,
};

// Control flags, transaction id, message id, TLV length.
inline constexpr uint16_t QMI_SDU_HEADER_BYTES = 7;

// service type << 24 | control flags << 16 | message id
using MessageKey = uint32_t;

constexpr MessageKey MakeMessageKey(uint8_t serviceType, uint8_t controlFlags, uint16_t messageId) {
    return static_cast<MessageKey>(serviceType) << 24 | static_cast<MessageKey>(controlFlags) << 16 | messageId;
}
