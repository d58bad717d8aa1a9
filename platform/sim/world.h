/* SPDX-License-Identifier: MIT */
// The simulated device world: the network adapters of this machine, with their
// registry entries, device files and, for QMI modems, the simulated driver in
// front of a ModemBehaviour.
//
// Each adapter has a number (its ordinal n, counted from 0 over the world's
// life) from which its names follow:
//   registry   Enum\<bus>\<device id>\<instance>   FriendlyName, DeviceDesc, Driver
//              Control\Class\{class}\<nnnn>         DriverDesc, and for modems
//                                                   QCDeviceControlFile
//              HARDWARE\DEVICEMAP\SERIALCOMM        a value per plugged adapter
//   files      ZelvQmiControl<n>                    the control file (modems)
//              ZelvQmi<n>CTL, ZelvQmi<n>WDS, ...    one per service type 0 to 4
// <bus> and <device id> come from the first hardware id ("USB\VID_1D5A&PID_7001
// &REV_0100" -> Enum\USB\VID_1D5A&PID_7001). An unplugged adapter keeps its
// Enum and Class entries (as a device that was once attached does) but has no
// device files and is not present for device enumeration.
//
// Plugging registers the files, attaches the modem, then adds the adapter's
// SERIALCOMM value (so that a watcher of that key sees the adapter present).
// Unplugging first takes the adapter out of device enumeration, completes the
// service files' pending device-event requests with the removal mask, removes
// the files (pending reads and writes complete with ERROR_DEVICE_NOT_CONNECTED),
// detaches the modem, then deletes the SERIALCOMM value.
//
// The platform services reach the world only through the three hooks it sets
// when it is made (UseAsDeviceWorld, or the first World::Instance()): the
// registry's local-machine filler, the device namespace's driver loader and
// device enumeration's adapter table. The world is built on first use of any
// of them: from the file that ZELV_DEVICE_WORLD names (worldfile.h), else the
// default world (one QMI modem, one USB network adapter that is not a modem).
// Tests call Reset() to start from an empty world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devenum/devenum.h"
#include "platform/sim/modemlink.h"

namespace platform::sim {

inline constexpr const char* WORLD_FILE_VARIABLE = "ZELV_DEVICE_WORLD";
inline constexpr const char* SERIAL_PORT_MAP_KEY = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
inline constexpr const char* USB_ENUM_KEY = "SYSTEM\\CurrentControlSet\\Enum\\USB";
inline constexpr const char* CLASS_KEY = "SYSTEM\\CurrentControlSet\\Control\\Class";
inline constexpr const char* CONTROL_FILE_VALUE = "QCDeviceControlFile";
inline constexpr uint8_t SERVICE_TYPE_COUNT = 5;  // CTL, WDS, DMS, NAS, QOS
// The most adapters a world holds at once (each QMI modem has a thread of its
// own while it is plugged in).
inline constexpr size_t MAX_WORLD_ADAPTERS = 64;

enum class AdapterKind {
    QmiModem,    // a USB QMI modem: control file and service files
    UsbAdapter,  // a USB network adapter that is not a modem
    Adapter,     // a network adapter that is not on USB
};

// How a USB adapter's control-file entry looks.
enum class ControlFileMode {
    Normal,   // "QCDeviceControlFile" names a control file that answers
    None,     // no "QCDeviceControlFile" value
    Missing,  // the value names a file that does not exist
    Failing,  // the control file exists and fails every service-file request
};

struct AdapterConfig {
    AdapterKind kind = AdapterKind::QmiModem;
    std::string friendlyName;                           // empty: the instance has no FriendlyName
    std::string description;                            // device description (DeviceDesc ends with it)
    std::string hardwareId;                             // the first hardware id
    ControlFileMode control = ControlFileMode::Normal;  // QmiModem and UsbAdapter
    // Behind the service files of a QmiModem; null: a QmiModem with its defaults.
    std::shared_ptr<ModemBehaviour> modem;

    // Driver knobs.
    uint32_t readDelayMs = 0;    // a delivered SDU reaches the reader this much later
    uint32_t writeDelayMs = 0;   // writes pend and complete this much later
    uint32_t cancelDelayMs = 0;  // cancelling requests on a service file takes this long
    // At removal, pending reads and writes complete with ERROR_DEVICE_NOT_CONNECTED;
    // false keeps them pending until they are cancelled or their file closed.
    bool abortPendingOnRemoval = true;
};

using AdapterId = uint32_t;

// Makes the simulated world the process's device world (the program's start,
// or a test in a fresh process); it is built on first use.
void UseAsDeviceWorld();

class World {
public:
    // The one world; making it makes it the device world.
    static World& Instance();

    // Builds the world once, from ZELV_DEVICE_WORLD or the default; later calls
    // and calls during the building do nothing. A bad world file, or a world
    // whose adapter cannot be plugged in (a modem's thread cannot be made), is
    // reported on standard error and leaves the world empty (see BuildError).
    void EnsureBuilt();
    const std::string& BuildError() const;

    // Unplugs and removes every adapter; the world counts as built and empty.
    void Reset();
    // Reset, then the default world.
    void BuildDefault();
    // Reset, then the adapters of a world file; false (world left empty) and
    // the error on a bad file, or on an adapter of it that cannot be plugged
    // in ("<path>: line N: the simulated modem's thread cannot be made").
    bool LoadFile(const std::string& path, std::string& error);
    static std::vector<AdapterConfig> DefaultAdapters();

    // 0 (no adapter is ever 0), and nothing added, when the world holds
    // MAX_WORLD_ADAPTERS already, or the adapter is to be plugged in and cannot
    // be (its modem's thread cannot be made).
    AdapterId Add(AdapterConfig config, bool plugged = true);
    // False for an unknown adapter, one already in that state, or one that
    // cannot be plugged in (it stays unplugged).
    bool Plug(AdapterId id);
    bool Unplug(AdapterId id);
    // Unplugs if needed and deletes its registry entries.
    bool Remove(AdapterId id);

    // Completes the pending device-event requests on the adapter's service
    // files with this mask, without removing anything.
    bool SignalDeviceEvent(AdapterId id, uint32_t mask);
    // How many device-event requests wait on the adapter's service files (0
    // for an unknown adapter or one without service files).
    size_t PendingDeviceEvents(AdapterId id) const;
    // Changes the delay knobs of a plugged or unplugged adapter.
    bool SetDelays(AdapterId id, uint32_t readDelayMs, uint32_t writeDelayMs, uint32_t cancelDelayMs);

    std::vector<AdapterId> Adapters() const;
    bool IsPlugged(AdapterId id) const;
    // The modem behind a QmiModem adapter (null otherwise).
    std::shared_ptr<ModemBehaviour> Modem(AdapterId id) const;
    // The device name of the control file, and of a service file ("" if none).
    std::string ControlFileName(AdapterId id) const;
    std::string ServiceFileName(AdapterId id, uint8_t serviceType) const;
    // Registry paths under the local machine: the USB instance key, the class key.
    std::string InstanceKeyPath(AdapterId id) const;
    std::string ClassKeyPath(AdapterId id) const;

    // The present devices, for device enumeration.
    std::vector<devenum::DeviceRecord> PresentDevices() const;

    World(const World&) = delete;
    World& operator=(const World&) = delete;

private:
    World();
    // Reset, then the default world (empty path) or a world file's adapters.
    bool LoadWorld(const std::string& path, std::string& error);
    ~World();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::sim
