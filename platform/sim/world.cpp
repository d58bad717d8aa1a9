// SPDX-License-Identifier: MIT
#include "platform/sim/world.h"
#include "platform/sim/deviceworld.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/base/threadsafety.h"
#include "platform/devenum/devenum.h"
#include "platform/devicefile/devicedriver.h"
#include "platform/files/pipewrite.h"
#include "platform/files/regularfile.h"
#include "platform/registry/registry.h"
#include "platform/sim/modem/qmimodem.h"
#include "platform/sim/qmidriver.h"
#include "platform/sim/worldfile.h"

namespace platform::sim {
namespace {

using registry::Key;
using registry::Root;

// Set by Unbuilt on this thread for the length of a change; EnsureBuilt returns at once while it
// is set, so the registry writes a change makes cannot start building the world from inside that
// change.
thread_local bool t_building = false;

// The class key's instance number: four digits.
std::string ClassIndex(uint32_t value) {
    // Room for four digits and the terminator. The value is taken modulo 10000 first: 15 gives
    // "0015", and 12345 gives "2345".
    char text[8];
    std::snprintf(text, sizeof text, "%04u", value % 10000);
    return text;
}

}  // namespace

// One adapter's state, shared through shared_ptr by the table and by every caller of Find. A
// caller can keep it after Remove has erased it from the table. present and plugged are written
// under tableMutex.
struct AdapterState {
    AdapterId id = 0;
    uint32_t ordinal = 0;
    AdapterConfig config;
    bool present = false;  // listed by device enumeration
    bool plugged = false;
    std::shared_ptr<QmiDriver> driver;  // null for adapters without files
    std::vector<std::string> hardwareIds;
    std::string enumDeviceKey;  // Enum\<bus>\<device id>
    std::string instanceKey;    // ... \<instance>
    std::string classKey;       // Control\Class\{class}\<nnnn>
    std::string serialName;     // its SERIALCOMM value name
    std::string serialPort;
};

// The changes take changeMutex and then tableMutex, in that order. The read-only members of World
// take only tableMutex, so their readers never wait for a registry write.
struct World::Impl {
    // Serialises the world's changes (add, plug, unplug, remove, reset). Held
    // while the registry and the device files change, never taken by a reader.
    Lock changeMutex ACQUIRED_BEFORE(tableMutex);
    // Guards the adapter table; held only to read or update it.
    mutable Lock tableMutex;
    std::map<AdapterId, std::shared_ptr<AdapterState>> adapters GUARDED_BY(tableMutex);
    uint32_t nextOrdinal GUARDED_BY(changeMutex) = 0;

    Lock buildMutex;
    std::atomic<bool> built{false};
    // Written under buildMutex before built is set, read once built is seen
    // set: published by the flag, not by a lock, so not GUARDED_BY.
    std::string buildError;

    // Returns a counted copy, so the state stays alive after a concurrent Remove; null for an id
    // that is not, or no longer, in the table.
    std::shared_ptr<AdapterState> Find(AdapterId id) const {
        LockGuard g(tableMutex);
        auto it = adapters.find(id);
        return it == adapters.end() ? nullptr : it->second;
    }

    // The Driver value must name the class key that AddLocked puts in classKey; both use
    // ClassIndex(10 + ordinal). A key that cannot be created is skipped without an error.
    void WriteEntries(const AdapterState& a) {
        Key key;
        if (Key::Create(Root::LocalMachine, a.instanceKey, key) == ERROR_SUCCESS) {
            if (!a.config.friendlyName.empty()) key.SetString("FriendlyName", a.config.friendlyName);
            key.SetString("DeviceDesc", "@zelvnet.inf,%zelv.devicedesc%;" + a.config.description);
            key.SetString("Driver", std::string(devenum::NETWORK_ADAPTER_CLASS) + "\\" + ClassIndex(10 + a.ordinal));
        }
        Key cls;
        if (Key::Create(Root::LocalMachine, a.classKey, cls) == ERROR_SUCCESS) {
            cls.SetString("DriverDesc", a.config.description);
            if (a.config.kind != AdapterKind::Adapter) {
                switch (a.config.control) {
                    case ControlFileMode::Normal:
                    case ControlFileMode::Failing:
                        // Normal and Failing both name the driver's control file; Missing names a
                        // different name, one the driver does not use; None writes no value.
                        cls.SetString(CONTROL_FILE_VALUE, "\\Device\\" + QmiDriver::ControlFileNameFor(a.ordinal));
                        break;
                    case ControlFileMode::Missing:
                        cls.SetString(CONTROL_FILE_VALUE, "\\Device\\ZelvQmiNoControl" + std::to_string(a.ordinal));
                        break;
                    case ControlFileMode::None:
                        break;
                }
            }
        }
    }

    // The instance and class keys go first. The Enum device key can hold the instances of several
    // adapters with the same hardware id, so it is deleted only when no subkey is left. Its handle
    // is closed before the tree is deleted.
    void DeleteEntries(const AdapterState& a) {
        Key::DeleteTree(Root::LocalMachine, a.instanceKey);
        Key::DeleteTree(Root::LocalMachine, a.classKey);
        Key device;
        uint32_t subkeys = 0;
        if (Key::Open(Root::LocalMachine, a.enumDeviceKey, device) == ERROR_SUCCESS &&
            device.QueryInfo(subkeys) == ERROR_SUCCESS && subkeys == 0) {
            device.Close();
            Key::DeleteTree(Root::LocalMachine, a.enumDeviceKey);
        }
    }

    // False, and the adapter left unplugged, when its driver cannot be plugged
    // in (its modem's thread cannot be made).
    bool PlugLocked(AdapterState& a) REQUIRES(changeMutex) {
        // The driver is plugged in first, so a failure leaves the table and the serial map as they
        // were.
        if (a.driver && !a.driver->Plug()) return false;
        {
            LockGuard g(tableMutex);
            a.plugged = true;
            a.present = true;
        }
        Key map;
        if (Key::Create(Root::LocalMachine, SERIAL_PORT_MAP_KEY, map) == ERROR_SUCCESS) {
            map.SetString(a.serialName, a.serialPort);
        }
        return true;
    }

    void UnplugLocked(AdapterState& a) REQUIRES(changeMutex) {
        {
            LockGuard g(tableMutex);
            // Cleared before the driver unplugs, so device enumeration stops listing the adapter
            // before its files go and its pending device events complete.
            a.present = false;
        }
        if (a.driver) a.driver->Unplug();
        {
            LockGuard g(tableMutex);
            // Set only after the driver has finished unplugging.
            a.plugged = false;
        }
        Key map;
        if (Key::Open(Root::LocalMachine, SERIAL_PORT_MAP_KEY, map) == ERROR_SUCCESS) map.DeleteValue(a.serialName);
    }

    void ResetLocked() REQUIRES(changeMutex) {
        std::map<AdapterId, std::shared_ptr<AdapterState>> old;
        {
            LockGuard g(tableMutex);
            // Swapping empties the table at once for readers; the old adapters are then unplugged
            // and their keys deleted without tableMutex held.
            old.swap(adapters);
        }
        for (auto& [id, a] : old) {
            if (a->plugged) UnplugLocked(*a);
            DeleteEntries(*a);
        }
        // The keys that readers open whether or not an adapter is there.
        Key key;
        // Each call reuses the same Key object; a failure is not reported.
        Key::Create(Root::LocalMachine, SERIAL_PORT_MAP_KEY, key);
        Key::Create(Root::LocalMachine, USB_ENUM_KEY, key);
        Key::Create(Root::LocalMachine, std::string(CLASS_KEY) + "\\" + devenum::NETWORK_ADAPTER_CLASS, key);
    }

    // 0, with the reason, when nothing is added: the world is full, or the
    // adapter to be plugged in cannot be.
    AdapterId AddLocked(AdapterConfig config, bool plugged, std::string& why) REQUIRES(changeMutex) {
        {
            LockGuard g(tableMutex);
            // Full is checked before an ordinal is used, so a refused add consumes no ordinal.
            if (adapters.size() >= MAX_WORLD_ADAPTERS) {
                why = "the world holds " + std::to_string(MAX_WORLD_ADAPTERS) + " adapters already";
                return 0;
            }
        }
        auto a = std::make_shared<AdapterState>();
        // nextOrdinal is never reset, not even by ResetLocked, so ordinals and ids are not reused
        // within the process. The id is ordinal + 1, so 0 is never an id and can mean failure.
        a->ordinal = nextOrdinal++;
        a->id = a->ordinal + 1;
        // Only a QmiModem has a modem: it gets a fresh QmiModem when none was given, and any other
        // kind has its modem dropped.
        if (config.kind == AdapterKind::QmiModem && !config.modem) config.modem = std::make_shared<QmiModem>();
        if (config.kind != AdapterKind::QmiModem) config.modem = nullptr;
        a->config = std::move(config);

        const std::string& hwid = a->config.hardwareId;
        a->hardwareIds.push_back(hwid);
        // With "USB\VID_F5E1&PID_0001&REV_0100", the ids become the full string and
        // "USB\VID_F5E1&PID_0001".
        if (auto rev = hwid.find("&REV_"); rev != std::string::npos) a->hardwareIds.push_back(hwid.substr(0, rev));
        std::string bus = "ROOT";
        std::string deviceId = hwid;
        // Text before the first backslash is the bus ("USB"); with no backslash the bus is "ROOT"
        // and the whole id is the device id.
        if (auto slash = hwid.find('\\'); slash != std::string::npos) {
            bus = hwid.substr(0, slash);
            deviceId = hwid.substr(slash + 1);
        }
        // The revision is cut from the device id as well, giving "VID_F5E1&PID_0001". Any
        // backslashes left become '#', so the device id stays a single key name.
        if (auto rev = deviceId.find("&REV_"); rev != std::string::npos) deviceId.erase(rev);
        for (char& c : deviceId) {
            if (c == '\\') c = '#';
        }
        // An id such as "USB\" would otherwise leave an empty key name.
        if (deviceId.empty()) deviceId = "DEVICE";
        a->enumDeviceKey = "SYSTEM\\CurrentControlSet\\Enum\\" + bus + "\\" + deviceId;
        // The ordinal at the end keeps apart the instances of adapters with the same device key.
        a->instanceKey = a->enumDeviceKey + "\\6&2a6b1c0&0&" + std::to_string(a->ordinal);
        a->classKey =
            std::string(CLASS_KEY) + "\\" + devenum::NETWORK_ADAPTER_CLASS + "\\" + ClassIndex(10 + a->ordinal);
        a->serialName = "\\Device\\ZelvSerial" + std::to_string(a->ordinal);
        // Ordinal 0 gets COM3, ordinal 1 gets COM4.
        a->serialPort = "COM" + std::to_string(a->ordinal + 3);

        const bool modem = a->config.kind == AdapterKind::QmiModem;
        // Missing and None give no control file, and an Adapter kind never has one.
        const bool control = a->config.kind != AdapterKind::Adapter && (a->config.control == ControlFileMode::Normal ||
                                                                        a->config.control == ControlFileMode::Failing);
        // The driver exists for a modem, for a control file, or for both. Service files are made
        // only for a modem (withServiceFiles). An Adapter kind never reaches here with its mode,
        // since control is false for it.
        if (modem || control) {
            QmiDriver::Knobs knobs{a->config.readDelayMs, a->config.writeDelayMs, a->config.cancelDelayMs,
                                   a->config.abortPendingOnRemoval};
            a->driver = std::make_shared<QmiDriver>(
                a->ordinal, a->config.kind == AdapterKind::Adapter ? ControlFileMode::None : a->config.control, modem,
                a->config.modem, knobs);
        }
        // Keys are written and the table entry made before plugging, because PlugLocked only
        // updates an adapter that is already complete.
        WriteEntries(*a);
        {
            LockGuard g(tableMutex);
            adapters.emplace(a->id, a);
        }
        // A failed plug undoes the keys and the table entry, so nothing of the adapter is left;
        // its ordinal stays used.
        if (plugged && !PlugLocked(*a)) {
            why = "the simulated modem's thread cannot be made";
            DeleteEntries(*a);
            LockGuard g(tableMutex);
            adapters.erase(a->id);
            return 0;
        }
        return a->id;
    }
};

World& World::Instance() {
    // Never destroyed: threads of the process may use the world until it ends.
    static World* world = new World();
    return *world;
}

void UseAsDeviceWorld() { World::Instance(); }

World::World() : m_impl(std::make_unique<Impl>()) {
    // Each hook builds the world on first use of the registry, the device namespace or device
    // enumeration. Device enumeration then gets the present adapters.
    registry::SetLocalMachineFiller([] { World::Instance().EnsureBuilt(); });
    devicenamespace::SetDriverLoader([] { World::Instance().EnsureBuilt(); });
    devenum::SetAdapterTable([] {
        World::Instance().EnsureBuilt();
        return World::Instance().PresentDevices();
    });
}
World::~World() = default;

// Runs a change of the world with the registry's first-use building turned off
// for this thread (the change itself writes the registry).
template <typename F>
auto Unbuilt(F&& change) {
    struct Guard {
        bool outer = t_building;
        Guard() { t_building = true; }
        ~Guard() { t_building = outer; }
    } guard;
    return change();
}

void World::EnsureBuilt() {
    // Double-checked: the acquire load pairs with the release store at the end, so buildError is
    // seen complete without buildMutex.
    if (m_impl->built.load(std::memory_order_acquire) || t_building) return;
    LockGuard g(m_impl->buildMutex);
    if (m_impl->built.load(std::memory_order_acquire)) return;
    const char* path = std::getenv(WORLD_FILE_VARIABLE);
    // When the variable names a file, an unreadable or bad file leaves that error and an empty
    // world; the default world is not used in its place.
    if (path != nullptr && *path != '\0') {
        std::string error;
        if (!LoadWorld(path, error)) {
            m_impl->buildError = error;
            files::WriteErrorLine(std::string("zelv: bad device world file (") + WORLD_FILE_VARIABLE + "): " + error);
        }
    } else if (!LoadWorld(std::string(), m_impl->buildError)) {
        files::WriteErrorLine("zelv: no device world: " + m_impl->buildError);
    }
    // Set even after a failure, so a failed build is not tried again; BuildError keeps the reason.
    m_impl->built.store(true, std::memory_order_release);
}

const std::string& World::BuildError() const { return m_impl->buildError; }

bool World::LoadWorld(const std::string& path, std::string& error) {
    return Unbuilt([&] {
        LockGuard g(m_impl->changeMutex);
        // Every load starts from an empty world. A file that cannot be read or parsed leaves the
        // world empty.
        m_impl->ResetLocked();
        if (path.empty()) {
            for (auto& config : DefaultAdapters()) {
                if (m_impl->AddLocked(std::move(config), true, error) == 0) {
                    // A failed add resets the whole world, so a load either adds every adapter or
                    // leaves none.
                    m_impl->ResetLocked();
                    return false;
                }
            }
            return true;
        }
        // A regular file of a bounded size only: a FIFO or a device named in
        // its place is refused at once instead of waited on or read endlessly.
        std::string text, reason;
        // Refused and TooLarge add the reader's reason; Missing adds none.
        switch (files::ReadRegularFile(path, {MAX_WORLD_FILE, true}, text, reason)) {
            case files::FileRead::Read:
                break;
            case files::FileRead::Missing:
                error = path + ": cannot be read";
                return false;
            case files::FileRead::TooLarge:
            case files::FileRead::Refused:
                error = path + ": cannot be read (" + reason + ")";
                return false;
        }
        std::vector<WorldFileEntry> entries;
        if (!ParseWorldFile(text, entries, error)) {
            error = path + ": " + error;
            return false;
        }
        for (auto& e : entries) {
            std::string why;
            if (m_impl->AddLocked(std::move(e.config), e.plugged, why) == 0) {
                // e.line is the world file's line that the refused entry came from.
                error = path + ": line " + std::to_string(e.line) + ": " + why;
                m_impl->ResetLocked();
                return false;
            }
        }
        return true;
    });
}

void World::Reset() {
    // Marks the world built, so a later first use does not load the default world over this reset.
    m_impl->built.store(true, std::memory_order_release);
    Unbuilt([&] {
        LockGuard g(m_impl->changeMutex);
        m_impl->ResetLocked();
    });
}

std::vector<AdapterConfig> World::DefaultAdapters() {
    AdapterConfig modem;
    modem.kind = AdapterKind::QmiModem;
    modem.friendlyName = "Zelv QMI Modem";
    modem.description = "Zelv QMI Network Adapter";
    modem.hardwareId = "USB\\VID_F5E1&PID_0001&REV_0100";
    AdapterConfig ethernet;
    ethernet.kind = AdapterKind::UsbAdapter;
    ethernet.friendlyName = "Zelv USB Ethernet";
    ethernet.description = "Zelv USB 2.0 Ethernet Adapter";
    ethernet.hardwareId = "USB\\VID_F5E1&PID_0100&REV_0200";
    ethernet.control = ControlFileMode::None;
    return {modem, ethernet};
}

void World::BuildDefault() {
    // The default world is loaded even when it was built already; its adapters replace the current
    // ones, and a failure is dropped.
    m_impl->built.store(true, std::memory_order_release);
    std::string unused;
    LoadWorld(std::string(), unused);
}

bool World::LoadFile(const std::string& path, std::string& error) {
    m_impl->built.store(true, std::memory_order_release);
    if (path.empty()) {
        // An empty path would load the default world in LoadWorld, so it is turned into a reset
        // and an error here.
        Reset();
        error = "no file named";
        return false;
    }
    return LoadWorld(path, error);
}

AdapterId World::Add(AdapterConfig config, bool plugged) {
    return Unbuilt([&] {
        LockGuard g(m_impl->changeMutex);
        std::string why;
        return m_impl->AddLocked(std::move(config), plugged, why);
    });
}

bool World::Plug(AdapterId id) {
    auto a = m_impl->Find(id);
    if (!a) return false;
    return Unbuilt([&] {
        LockGuard g(m_impl->changeMutex);
        // Checked again under changeMutex, because a Remove can run between the first Find and the
        // lock. A plugged adapter gives false.
        if (a->plugged || !m_impl->Find(id)) return false;
        return m_impl->PlugLocked(*a);
    });
}

bool World::Unplug(AdapterId id) {
    auto a = m_impl->Find(id);
    if (!a) return false;
    return Unbuilt([&] {
        LockGuard g(m_impl->changeMutex);
        // An unplugged adapter gives false.
        if (!a->plugged || !m_impl->Find(id)) return false;
        m_impl->UnplugLocked(*a);
        return true;
    });
}

bool World::Remove(AdapterId id) {
    auto a = m_impl->Find(id);
    if (!a) return false;
    return Unbuilt([&] {
        LockGuard g(m_impl->changeMutex);
        if (!m_impl->Find(id)) return false;
        if (a->plugged) m_impl->UnplugLocked(*a);
        m_impl->DeleteEntries(*a);
        // tableMutex is taken under changeMutex, in the order the two locks declare.
        LockGuard t(m_impl->tableMutex);
        m_impl->adapters.erase(id);
        return true;
    });
}

bool World::SignalDeviceEvent(AdapterId id, uint32_t mask) {
    auto a = m_impl->Find(id);
    if (!a || !a->driver) return false;
    // Runs without changeMutex; the driver decides what happens when it is unplugged.
    a->driver->SignalDeviceEvent(mask);
    return true;
}

size_t World::PendingDeviceEvents(AdapterId id) const {
    auto a = m_impl->Find(id);
    return a && a->driver ? a->driver->PendingDeviceEvents() : 0;
}

bool World::SetDelays(AdapterId id, uint32_t readDelayMs, uint32_t writeDelayMs, uint32_t cancelDelayMs) {
    auto a = m_impl->Find(id);
    if (!a || !a->driver) return false;
    // Only the three delays change; abortPendingOnRemoval keeps its current value.
    auto knobs = a->driver->GetKnobs();
    knobs.readDelayMs = readDelayMs;
    knobs.writeDelayMs = writeDelayMs;
    knobs.cancelDelayMs = cancelDelayMs;
    a->driver->SetKnobs(knobs);
    return true;
}

std::vector<AdapterId> World::Adapters() const {
    LockGuard g(m_impl->tableMutex);
    std::vector<AdapterId> ids;
    for (auto& [id, a] : m_impl->adapters) ids.push_back(id);
    return ids;
}

bool World::IsPlugged(AdapterId id) const {
    auto a = m_impl->Find(id);
    // plugged is read under tableMutex, where the plug and unplug code writes it.
    LockGuard g(m_impl->tableMutex);
    return a && a->plugged;
}

std::shared_ptr<ModemBehaviour> World::Modem(AdapterId id) const {
    auto a = m_impl->Find(id);
    return a ? a->config.modem : nullptr;
}

std::string World::ControlFileName(AdapterId id) const {
    auto a = m_impl->Find(id);
    return a && a->driver ? a->driver->ControlFileName() : std::string();
}

std::string World::ServiceFileName(AdapterId id, uint8_t serviceType) const {
    auto a = m_impl->Find(id);
    return a && a->driver ? a->driver->ServiceFileName(serviceType) : std::string();
}

std::string World::InstanceKeyPath(AdapterId id) const {
    auto a = m_impl->Find(id);
    return a ? a->instanceKey : std::string();
}

std::string World::ClassKeyPath(AdapterId id) const {
    auto a = m_impl->Find(id);
    return a ? a->classKey : std::string();
}

std::vector<devenum::DeviceRecord> World::PresentDevices() const {
    LockGuard g(m_impl->tableMutex);
    std::vector<devenum::DeviceRecord> devices;
    for (auto& [id, a] : m_impl->adapters) {
        // present is cleared at the start of an unplug, so an adapter that is being unplugged is
        // already left out.
        if (!a->present) continue;
        devices.push_back(
            {devenum::NETWORK_ADAPTER_CLASS, a->hardwareIds, a->config.friendlyName, a->config.description});
    }
    return devices;
}

}  // namespace platform::sim

// A C entry point to the same function, for callers that are not C++.
extern "C" void zelvsim_UseAsDeviceWorld(void) { platform::sim::UseAsDeviceWorld(); }
