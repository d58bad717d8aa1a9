/* SPDX-License-Identifier: MIT */
// Device enumeration: the set of devices of a setup class that are present
// (plugged in) right now, taken as a snapshot, and their properties.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/errors.h"

namespace platform::devenum {

// Fault points: taking the set fails; reading one property fails (as if the
// device had no such property).
inline constexpr const char* FAULT_GET_DEVICES = "devenum.GetDevices";
inline constexpr const char* FAULT_HARDWARE_ID = "devenum.HardwareId";
inline constexpr const char* FAULT_FRIENDLY_NAME = "devenum.FriendlyName";
inline constexpr const char* FAULT_DESCRIPTION = "devenum.Description";

// The network adapter setup class.
inline constexpr const char* NETWORK_ADAPTER_CLASS = "{4D36E972-E325-11CE-BFC1-08002BE10318}";

enum class DeviceProperty {
    HardwareId,    // a list of zero-terminated ids, closed by one more zero
    FriendlyName,  // zero-terminated text
    Description,   // zero-terminated text
};

// What a device-enumeration source (the driver world) tells about one device.
struct DeviceRecord {
    std::string classGuid;
    std::vector<std::string> hardwareIds;
    std::string friendlyName;  // empty: the device has none
    std::string description;   // empty: the device has none
};

// The adapter table: the devices present right now, from whoever plays the
// machine's hardware (the device world), which sets it at start-up. Until one
// is set, the first enumeration loads the default world
// (platform/module/defaultworld.h); without any world no device is present.
using AdapterTable = std::vector<DeviceRecord> (*)();
void SetAdapterTable(AdapterTable table);

class DeviceSet {
public:
    DeviceSet() = default;
    // The present devices of the class (compared without regard to case).
    // Invalid and the last error set on failure.
    static DeviceSet GetPresent(std::string_view classGuid);

    bool IsValid() const { return m_valid; }
    explicit operator bool() const { return m_valid; }
    size_t Count() const { return m_devices.size(); }

    // Copies the property of the index-th device into the buffer. required
    // receives its size in bytes. False and the last error: ERROR_NO_MORE_ITEMS
    // past the last device, ERROR_INVALID_DATA when the device has no such
    // property, ERROR_INSUFFICIENT_BUFFER when it does not fit (nothing copied),
    // ERROR_INVALID_HANDLE on an invalid set.
    bool GetProperty(size_t index, DeviceProperty property, std::span<uint8_t> buffer, uint32_t* required) const;

    // Releases the set.
    void Release();

private:
    bool m_valid = false;
    std::vector<DeviceRecord> m_devices;
};

}  // namespace platform::devenum
