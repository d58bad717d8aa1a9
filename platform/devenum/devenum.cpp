// SPDX-License-Identifier: MIT
#include "platform/devenum/devenum.h"

#include <cstring>

#include <atomic>

#include "platform/fault/faultinjection.h"
#include "platform/module/defaultworld.h"

namespace platform::devenum {
namespace {

// Only a to z are folded to upper case, so "{abc}" matches "{ABC}"; texts of different lengths
// never match.
bool SameClass(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

void AppendText(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Null until SetAdapterTable; GetPresent then yields a valid set with no devices.
std::atomic<AdapterTable> g_adapterTable{nullptr};

}  // namespace

void SetAdapterTable(AdapterTable table) {
    deviceworld::NoteChosen();
    // The release store pairs with the acquire load in GetPresent, so a reader that sees the table
    // also sees what was written before it.
    g_adapterTable.store(table, std::memory_order_release);
}

DeviceSet DeviceSet::GetPresent(std::string_view classGuid) {
    deviceworld::EnsureChosen();
    const AdapterTable table = g_adapterTable.load(std::memory_order_acquire);
    std::vector<DeviceRecord> present;
    if (table) present = table();
    // The fault is checked after the table was read; the set it returns is not marked valid as the
    // one below is.
    if (fault::ShouldFail(FAULT_GET_DEVICES)) return DeviceSet();
    DeviceSet set;
    set.m_valid = true;
    for (auto& d : present) {
        if (SameClass(d.classGuid, classGuid)) set.m_devices.push_back(std::move(d));
    }
    return set;
}

bool DeviceSet::GetProperty(size_t index, DeviceProperty property, std::span<uint8_t> buffer,
                            uint32_t* required) const {
    // Zeroed first, so every failure before the size is known leaves 0.
    if (required) *required = 0;
    if (!m_valid) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (index >= m_devices.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return false;
    }
    const DeviceRecord& d = m_devices[index];
    std::vector<uint8_t> data;
    switch (property) {
        case DeviceProperty::HardwareId:
            if (fault::ShouldFail(FAULT_HARDWARE_ID)) return false;
            if (d.hardwareIds.empty()) break;
            for (const auto& id : d.hardwareIds) AppendText(data, id);
            // A list of texts, each ending in 0, closed by one more 0: ids "A" and "BC" give
            // 'A',0,'B','C',0,0, which is six bytes.
            data.push_back(0);
            break;
        case DeviceProperty::FriendlyName:
            if (fault::ShouldFail(FAULT_FRIENDLY_NAME)) return false;
            if (!d.friendlyName.empty()) AppendText(data, d.friendlyName);
            break;
        case DeviceProperty::Description:
            if (fault::ShouldFail(FAULT_DESCRIPTION)) return false;
            if (!d.description.empty()) AppendText(data, d.description);
            break;
    }
    if (data.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    // Set before the size check so the caller can retry: a 4-byte buffer for that six-byte list
    // fails with ERROR_INSUFFICIENT_BUFFER and *required set to 6.
    if (required) *required = static_cast<uint32_t>(data.size());
    if (buffer.size() < data.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer.data(), data.data(), data.size());
    return true;
}

void DeviceSet::Release() {
    // Later GetProperty calls fail with ERROR_INVALID_HANDLE.
    m_valid = false;
    m_devices.clear();
}

}  // namespace platform::devenum
