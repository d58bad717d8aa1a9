// SPDX-License-Identifier: MIT
#include "platform/sim/world.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/devenum/devenum.h"
#include "platform/devicefile/devicefile.h"
#include "platform/fault/faultinjection.h"
#include "platform/registry/registry.h"
#include "platform/sim/modem/qmimodem.h"
#include "platform/sim/worldfile.h"
#include "platform/threads/thread.h"

using namespace platform;
using namespace platform::sim;
using registry::Key;
using registry::Root;

namespace {

using Bytes = std::vector<uint8_t>;

// A modem that records what it is told and answers each request with the
// request's bytes reversed, on the same service.
class EchoModem : public ModemBehaviour {
public:
    // Keeps the port for OnRequest and Send, and counts each attach.
    bool Attached(ModemPort& port) override {
        std::lock_guard g(m_mutex);
        m_port = &port;
        ++attached;
        return true;
    }
    // From here on neither OnRequest nor Send delivers anything.
    void Detached() override {
        std::lock_guard g(m_mutex);
        m_port = nullptr;
        ++detached;
    }
    // Every request is recorded, answered or not; the port is read under the lock but Deliver runs
    // after the lock is released, so the mutex is not held while the world takes the answer. With
    // answer false nothing goes out. Example: 00 01 00 2B 00 00 00 returns as 00 00 00 2B 00 01 00
    // on the same service.
    void OnRequest(uint8_t serviceType, const Sdu& sdu) override {
        ModemPort* port;
        {
            std::lock_guard g(m_mutex);
            requests.emplace_back(serviceType, sdu);
            port = answer ? m_port : nullptr;
        }
        if (port) port->Deliver(serviceType, Sdu(sdu.rbegin(), sdu.rend()));
    }
    // Pushes SDUs that answer no request; unlike OnRequest it delivers with the lock held, and
    // drops the SDU while detached.
    void Send(uint8_t serviceType, Sdu sdu) {
        std::lock_guard g(m_mutex);
        if (m_port) m_port->Deliver(serviceType, std::move(sdu));
    }
    // Returns a copy, so the caller reads it without the lock.
    std::vector<std::pair<uint8_t, Sdu>> Requests() {
        std::lock_guard g(m_mutex);
        return requests;
    }

    bool answer = true;
    // Counts the world's calls: 1 attach after Add, one detach per Unplug or Reset and another
    // attach per Plug.
    int attached = 0;
    int detached = 0;

private:
    std::mutex m_mutex;
    ModemPort* m_port = nullptr;
    std::vector<std::pair<uint8_t, Sdu>> requests;
};

// The look-up of an adapter's control file as the core does it: USB device
// ids, their instances, the instance whose FriendlyName is the name (or whose
// DeviceDesc ends with it), its driver key, the control file's value.
std::optional<std::string> FindControlFile(const std::string& deviceName) {
    // Without the USB enumeration key there is no control file to find.
    Key usb;
    if (Key::Open(Root::LocalMachine, USB_ENUM_KEY, usb) != ERROR_SUCCESS) return std::nullopt;
    uint32_t ids = 0;
    // QueryInfo gives the number of subkeys, walked by index; an index that fails to enumerate or
    // open is skipped, not the end of the walk.
    usb.QueryInfo(ids);
    for (uint32_t i = 0; i < ids; ++i) {
        std::string id;
        if (usb.EnumSubkey(i, id) != ERROR_SUCCESS) continue;
        const std::string idPath = std::string(USB_ENUM_KEY) + "\\" + id;
        Key idKey;
        if (Key::Open(Root::LocalMachine, idPath, idKey) != ERROR_SUCCESS) continue;
        uint32_t instances = 0;
        idKey.QueryInfo(instances);
        for (uint32_t j = 0; j < instances; ++j) {
            std::string instance;
            if (idKey.EnumSubkey(j, instance) != ERROR_SUCCESS) continue;
            Key inst;
            if (Key::Open(Root::LocalMachine, idPath + "\\" + instance, inst) != ERROR_SUCCESS) continue;
            std::string friendly, desc, driver, control;
            bool match;
            // A FriendlyName decides alone and is compared whole, so a shorter prefix of it
            // matches nothing; only without one does DeviceDesc count, and then the name only has
            // to end it, which finds a description stored with a prefix before ';' by the part
            // after it.
            if (inst.QueryString("FriendlyName", friendly) == ERROR_SUCCESS) {
                match = friendly == deviceName;
            } else if (inst.QueryString("DeviceDesc", desc) == ERROR_SUCCESS) {
                match = desc.size() >= deviceName.size() &&
                        desc.compare(desc.size() - deviceName.size(), deviceName.size(), deviceName) == 0;
            } else {
                match = false;
            }
            // A matching instance without a Driver value is passed over and the search goes on.
            if (!match || inst.QueryString("Driver", driver) != ERROR_SUCCESS) continue;
            Key cls;
            // Driver names a subkey of CLASS_KEY that holds the control file's value.
            if (Key::Open(Root::LocalMachine, std::string(CLASS_KEY) + "\\" + driver, cls) != ERROR_SUCCESS) continue;
            if (cls.QueryString(CONTROL_FILE_VALUE, control) != ERROR_SUCCESS) continue;
            return control.substr(control.rfind('\\') + 1);
        }
    }
    return std::nullopt;
}

// The present USB network adapters' names, as the device monitor lists them.
std::vector<std::string> PresentUsbAdapters() {
    std::vector<std::string> names;
    auto set = devenum::DeviceSet::GetPresent(devenum::NETWORK_ADAPTER_CLASS);
    for (size_t i = 0; i < set.Count(); ++i) {
        // Zeroed so a short or failed read leaves an empty string.
        uint8_t buffer[256] = {};
        set.GetProperty(i, devenum::DeviceProperty::HardwareId, buffer, nullptr);
        if (std::string(reinterpret_cast<char*>(buffer)).find("USB\\") == std::string::npos) continue;
        // Cleared again so the name is not followed by leftovers of a longer hardware id.
        std::fill(std::begin(buffer), std::end(buffer), 0);
        set.GetProperty(i, devenum::DeviceProperty::FriendlyName, buffer, nullptr);
        // An empty friendly name leaves buffer[0] zero, the cue to fall back.
        if (buffer[0] == 0) set.GetProperty(i, devenum::DeviceProperty::Description, buffer, nullptr);
        names.emplace_back(reinterpret_cast<char*>(buffer));
    }
    return names;
}

// Asks a control file for one service's file name. Each failure comes back as text no file name
// has, with LastError in error when asked; on success error is left as it was.
std::string ServiceFileOf(const std::string& controlFile, uint8_t serviceType, uint32_t* error = nullptr) {
    DeviceFile control = DeviceFile::Open(DEVICE_PATH_PREFIX + controlFile, FileFlags::None);
    if (!control) {
        if (error) *error = LastError();
        return "<no control file>";
    }
    uint8_t out[256] = {};
    uint32_t count = 0;
    // The input is the service type as a single byte; the output is read as a zero-terminated
    // string.
    const uint8_t in[1] = {serviceType};
    if (!control.Control(IOCTL_QMI_GET_SERVICE_FILE, in, out, &count, nullptr)) {
        if (error) *error = LastError();
        return "<failed>";
    }
    return std::string(reinterpret_cast<char*>(out));
}

// Reset both before and after, so each test starts from an empty world and leaves none behind.
class SimWorldTest : public ::testing::Test {
protected:
    void SetUp() override { World::Instance().Reset(); }
    void TearDown() override { World::Instance().Reset(); }

    // Always a QMI modem backed by this fixture's EchoModem, with a fixed description and USB
    // hardware id; config carries any other setting. Add returns 0 when it adds nothing.
    AdapterId AddEchoModem(const std::string& name = "Zelv QMI Modem", AdapterConfig config = {}) {
        config.kind = AdapterKind::QmiModem;
        config.friendlyName = name;
        config.description = "Zelv QMI Network Adapter";
        config.hardwareId = "USB\\VID_F5E1&PID_0001&REV_0100";
        config.modem = modem;
        return World::Instance().Add(config);
    }

    // Opened overlapped, so reads and device-event requests can pend.
    DeviceFile OpenService(AdapterId id, uint8_t serviceType) {
        return DeviceFile::Open(DEVICE_PATH_PREFIX + World::Instance().ServiceFileName(id, serviceType),
                                FileFlags::Overlapped);
    }

    fault::Scope faults;
    // Passed to the world through config.modem, so the test sees every call the world makes on it.
    std::shared_ptr<EchoModem> modem = std::make_shared<EchoModem>();
    Event event = Event::Create(true, false);
};

// BuildDefault makes two USB adapters, the first backed by a QmiModem and the second by no modem;
// only the first has a control file, and that file hands out the same service file name the world
// reports.
TEST_F(SimWorldTest, DefaultWorldHasAQmiModemAndAUsbAdapterThatIsNoModem) {
    World::Instance().BuildDefault();
    EXPECT_EQ(PresentUsbAdapters(), (std::vector<std::string>{"Zelv QMI Modem", "Zelv USB Ethernet"}));
    auto ids = World::Instance().Adapters();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(dynamic_cast<QmiModem*>(World::Instance().Modem(ids[0]).get()), nullptr);
    EXPECT_EQ(World::Instance().Modem(ids[1]), nullptr);

    const auto control = FindControlFile("Zelv QMI Modem");
    ASSERT_TRUE(control.has_value());
    EXPECT_EQ(*control, World::Instance().ControlFileName(ids[0]));
    EXPECT_EQ(ServiceFileOf(*control, 2), World::Instance().ServiceFileName(ids[0], 2));
    EXPECT_FALSE(FindControlFile("Zelv USB Ethernet").has_value());
    EXPECT_FALSE(FindControlFile("Zelv QMI").has_value());
}

TEST_F(SimWorldTest, RegistryEntriesOfAModem) {
    const AdapterId id = AddEchoModem();
    Key inst;
    // The instance key sits under the USB enumeration in a subkey named by the hardware id's VID
    // and PID, without its REV part.
    ASSERT_EQ(Key::Open(Root::LocalMachine, World::Instance().InstanceKeyPath(id), inst), ERROR_SUCCESS);
    EXPECT_EQ(
        World::Instance().InstanceKeyPath(id).rfind("SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_F5E1&PID_0001\\", 0),
        0u);
    std::string friendly, desc, driver, control;
    EXPECT_EQ(inst.QueryString("FriendlyName", friendly), ERROR_SUCCESS);
    EXPECT_EQ(friendly, "Zelv QMI Modem");
    EXPECT_EQ(inst.QueryString("DeviceDesc", desc), ERROR_SUCCESS);
    // The description is stored behind a prefix ending in ';', which is why FindControlFile
    // matches DeviceDesc by its ending.
    EXPECT_EQ(desc, "@zelvnet.inf,%zelv.devicedesc%;Zelv QMI Network Adapter");
    ASSERT_EQ(inst.QueryString("Driver", driver), ERROR_SUCCESS);
    // Driver is a path relative to CLASS_KEY.
    EXPECT_EQ(std::string(CLASS_KEY) + "\\" + driver, World::Instance().ClassKeyPath(id));
    Key cls;
    ASSERT_EQ(Key::Open(Root::LocalMachine, World::Instance().ClassKeyPath(id), cls), ERROR_SUCCESS);
    ASSERT_EQ(cls.QueryString(CONTROL_FILE_VALUE, control), ERROR_SUCCESS);
    EXPECT_EQ(control, "\\Device\\" + World::Instance().ControlFileName(id));
}

// The number after the control file's fixed prefix recurs in each service file's name, followed by
// a suffix chosen by service type, so type 2 ends in DMS; every one of these files opens.
TEST_F(SimWorldTest, ControlFileNamesEachServiceFile) {
    const AdapterId id = AddEchoModem();
    const std::string control = World::Instance().ControlFileName(id);
    const std::string n = control.substr(std::string("ZelvQmiControl").size());
    const char* suffixes[] = {"CTL", "WDS", "DMS", "NAS", "QOS"};
    for (uint8_t t = 0; t < SERVICE_TYPE_COUNT; ++t) {
        EXPECT_EQ(ServiceFileOf(control, t), "ZelvQmi" + n + suffixes[t]);
        EXPECT_TRUE(OpenService(id, t).IsValid());
    }
    uint32_t error = 0;
    // Type 5 lies past the last service and is refused as an invalid parameter.
    EXPECT_EQ(ServiceFileOf(control, 5, &error), "<failed>");
    EXPECT_EQ(error, ERROR_INVALID_PARAMETER);

    // The control file refuses other use, each with its own error: an input of two bytes, an
    // output too small for the name, the device-event request and a plain read.
    DeviceFile file = DeviceFile::Open(DEVICE_PATH_PREFIX + control, FileFlags::None);
    uint8_t out[256];
    uint32_t count = 0;
    const uint8_t two[2] = {2, 2};
    EXPECT_FALSE(file.Control(IOCTL_QMI_GET_SERVICE_FILE, two, out, &count, nullptr));
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
    const uint8_t dms[1] = {2};
    // Four bytes are less than the name and its terminator need.
    EXPECT_FALSE(file.Control(IOCTL_QMI_GET_SERVICE_FILE, dms, std::span<uint8_t>(out, 4), &count, nullptr));
    EXPECT_EQ(LastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(file.Control(IOCTL_QMI_GET_DEVICE_EVENT, {}, out, &count, nullptr));
    EXPECT_EQ(LastError(), ERROR_INVALID_FUNCTION);
    EXPECT_FALSE(file.Read(out, &count, nullptr));
    EXPECT_EQ(LastError(), ERROR_INVALID_FUNCTION);
}

TEST_F(SimWorldTest, ServiceFilesCarryOneSduPerReadAndWrite) {
    const AdapterId id = AddEchoModem();
    DeviceFile dms = OpenService(id, 2);
    ASSERT_TRUE(dms);
    uint8_t buffer[2048];
    Overlapped readOv(event);
    uint32_t count = 0;
    // No SDU waits yet, so the overlapped read pends.
    EXPECT_FALSE(dms.Read(buffer, &count, &readOv));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);

    const Bytes request{0x00, 0x01, 0x00, 0x2B, 0x00, 0x00, 0x00};
    Event writeEvent = Event::Create(true, false);
    Overlapped writeOv(writeEvent);
    // Without a write delay the write completes at once, and the modem already holds the request
    // when Write returns.
    ASSERT_TRUE(dms.Write(request, &count, &writeOv));
    EXPECT_EQ(count, 7u);
    ASSERT_EQ(modem->Requests().size(), 1u);
    EXPECT_EQ(modem->Requests()[0], (std::pair<uint8_t, Sdu>{2, request}));

    // The echo answer completes the read that was already pending.
    ASSERT_TRUE(dms.GetResult(readOv, count, true));
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{0x00, 0x00, 0x00, 0x2B, 0x00, 0x01, 0x00}));

    // Queued SDUs come one per read, in order; another service's file sees none.
    DeviceFile nas = OpenService(id, 3);
    // Sent while no read is pending, these queue in the file of their service.
    modem->Send(2, {1});
    modem->Send(2, {2, 2});
    modem->Send(3, {3, 3, 3});
    // Queued SDUs complete reads at once, oldest first; once the queue is empty a read pends
    // again.
    ASSERT_TRUE(dms.Read(buffer, &count, &readOv));
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{1}));
    ASSERT_TRUE(dms.Read(buffer, &count, &readOv));
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{2, 2}));
    EXPECT_FALSE(dms.Read(buffer, &count, &readOv));
    EXPECT_EQ(LastError(), ERROR_IO_PENDING);
    Overlapped nasOv(Event::Create(true, false));
    // The NAS SDU waited in the NAS file only.
    ASSERT_TRUE(nas.Read(buffer, &count, &nasOv));
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{3, 3, 3}));

    // An SDU for a service file nobody has open is dropped.
    modem->Send(1, {9});
    // Opened after the SDU for service 1 was dropped, so its first read finds nothing and pends.
    DeviceFile wds = OpenService(id, 1);
    Overlapped wdsOv(Event::Create(true, false));
    EXPECT_FALSE(wds.Read(buffer, &count, &wdsOv));
    EXPECT_EQ(LastError(), ERROR_IO_PENDING);
}

// Unplugging ends the waiting device-event request and read, signals the serial port map and
// detaches the modem; plugging again undoes the removal.
TEST_F(SimWorldTest, UnplugCompletesTheDeviceEventRequestAndPendingReadsAndChangesTheSerialMap) {
    const AdapterId id = AddEchoModem();
    const std::string control = World::Instance().ControlFileName(id);
    // Add attaches the modem once.
    EXPECT_EQ(modem->attached, 1);
    Key serialMap;
    ASSERT_EQ(Key::Open(Root::LocalMachine, SERIAL_PORT_MAP_KEY, serialMap), ERROR_SUCCESS);
    Event mapChanged = Event::Create(false, false);
    // Armed on the serial port map's subtree, for names and values, before the unplug.
    ASSERT_EQ(serialMap.NotifyChange(true, registry::NOTIFY_NAMES | registry::NOTIFY_VALUES, mapChanged),
              ERROR_SUCCESS);

    DeviceFile dms = OpenService(id, 2);
    uint8_t mask[4] = {};
    Overlapped eventOv(event);
    uint32_t count = 0;
    // A device-event request and a read are left pending on the service file for the unplug to
    // end.
    EXPECT_FALSE(dms.Control(IOCTL_QMI_GET_DEVICE_EVENT, {}, mask, &count, &eventOv));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);
    uint8_t buffer[64];
    Overlapped readOv(Event::Create(true, false));
    EXPECT_FALSE(dms.Read(buffer, &count, &readOv));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);

    // Unplugging completes the device-event request with mask 1 in four little-endian bytes, the
    // same QMI_DEVICE_EVENT_REMOVED the plug-cycle test expects; the pending read fails instead,
    // with ERROR_DEVICE_NOT_CONNECTED.
    ASSERT_TRUE(World::Instance().Unplug(id));
    ASSERT_TRUE(dms.GetResult(eventOv, count, true));
    EXPECT_EQ(Bytes(mask, mask + count), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(dms.GetResult(readOv, count, true));
    EXPECT_EQ(LastError(), ERROR_DEVICE_NOT_CONNECTED);
    // The map was signalled by the time Unplug returned, so a zero wait is enough.
    EXPECT_EQ(Wait(mapChanged, 0), WaitStatus::Signalled);
    EXPECT_EQ(modem->detached, 1);
    EXPECT_TRUE(PresentUsbAdapters().empty());
    // Writes on the still-open handle fail the same way, and a second Unplug of the same adapter
    // returns false.
    EXPECT_FALSE(dms.Write(Bytes{1}, &count, &readOv));
    EXPECT_EQ(LastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(World::Instance().Unplug(id));

    // The instance stays in the registry; its control file is gone.
    EXPECT_EQ(FindControlFile("Zelv QMI Modem"), control);
    uint32_t error = 0;
    EXPECT_EQ(ServiceFileOf(control, 2, &error), "<no control file>");
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);

    // Armed again, so the next signal can only come from Plug.
    ASSERT_EQ(serialMap.NotifyChange(true, registry::NOTIFY_NAMES | registry::NOTIFY_VALUES, mapChanged),
              ERROR_SUCCESS);
    // Plug attaches the same modem again, the adapter is listed again and its service files open
    // anew.
    ASSERT_TRUE(World::Instance().Plug(id));
    EXPECT_EQ(Wait(mapChanged, 0), WaitStatus::Signalled);
    EXPECT_EQ(modem->attached, 2);
    EXPECT_EQ(PresentUsbAdapters(), (std::vector<std::string>{"Zelv QMI Modem"}));
    EXPECT_TRUE(OpenService(id, 2).IsValid());
}

// With abortPendingOnRemoval false the unplug leaves the read pending; only CancelIo ends it, as
// aborted.
TEST_F(SimWorldTest, RemovalCanKeepPendingReadsUntilTheyAreCancelled) {
    AdapterConfig config;
    config.abortPendingOnRemoval = false;
    const AdapterId id = AddEchoModem("Zelv QMI Modem", config);
    DeviceFile dms = OpenService(id, 2);
    uint8_t buffer[64];
    Overlapped readOv(event);
    uint32_t count = 0;
    EXPECT_FALSE(dms.Read(buffer, &count, &readOv));
    ASSERT_TRUE(World::Instance().Unplug(id));
    EXPECT_TRUE(readOv.IsPending());
    EXPECT_TRUE(dms.CancelIo());
    EXPECT_FALSE(dms.GetResult(readOv, count, true));
    EXPECT_EQ(LastError(), ERROR_OPERATION_ABORTED);
}

// SignalDeviceEvent completes a waiting request with any mask, here 2, and leaves the adapter
// plugged, unlike Unplug with mask 1.
TEST_F(SimWorldTest, DeviceEventWithAnotherMaskLeavesTheAdapterInPlace) {
    const AdapterId id = AddEchoModem();
    DeviceFile dms = OpenService(id, 2);
    uint8_t mask[4] = {};
    Overlapped ov(event);
    uint32_t count = 0;
    EXPECT_FALSE(dms.Control(IOCTL_QMI_GET_DEVICE_EVENT, {}, mask, &count, &ov));
    ASSERT_TRUE(World::Instance().SignalDeviceEvent(id, 0x2));
    ASSERT_TRUE(dms.GetResult(ov, count, true));
    EXPECT_EQ(Bytes(mask, mask + count), (Bytes{0x02, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(World::Instance().IsPlugged(id));

    // Cancelled by the thread that asked, as a disconnect does.
    EXPECT_FALSE(dms.Control(IOCTL_QMI_GET_DEVICE_EVENT, {}, mask, &count, &ov));
    // CancelIo from the thread that issued the request ends it as aborted.
    EXPECT_TRUE(dms.CancelIo());
    EXPECT_FALSE(dms.GetResult(ov, count, true));
    EXPECT_EQ(LastError(), ERROR_OPERATION_ABORTED);
    // The mask takes 4 bytes; an output of 2 is refused and nothing pends.
    EXPECT_FALSE(dms.Control(IOCTL_QMI_GET_DEVICE_EVENT, {}, std::span<uint8_t>(mask, 2), &count, &ov));
    EXPECT_EQ(LastError(), ERROR_INSUFFICIENT_BUFFER);
}

// A USB network adapter that is not a modem, for each form of its control-file entry.
struct NotAModemCase {
    // Becomes the test's name.
    const char* name;
    ControlFileMode mode;
    bool controlValue;
    uint32_t openError;  // of the control file; 0: opens
    // The error ServiceFileOf reports when the control file does open.
    uint32_t requestError;
};

class NotAModemTest : public SimWorldTest, public ::testing::WithParamInterface<NotAModemCase> {};

// A USB adapter without a modem is listed like any other; how far the look-up gets depends on its
// ControlFileMode: None writes no value, Missing a value whose file does not exist, Failing a file
// that opens but refuses the request.
TEST_P(NotAModemTest, LookUpEndsAsTheEntryLetsIt) {
    const auto& c = GetParam();
    AdapterConfig config;
    config.kind = AdapterKind::UsbAdapter;
    config.friendlyName = "Zelv USB Ethernet";
    config.description = "Zelv USB 2.0 Ethernet Adapter";
    config.hardwareId = "USB\\VID_F5E1&PID_0100&REV_0200";
    config.control = c.mode;
    World::Instance().Add(config);
    EXPECT_EQ(PresentUsbAdapters(), (std::vector<std::string>{"Zelv USB Ethernet"}));
    const auto control = FindControlFile("Zelv USB Ethernet");
    ASSERT_EQ(control.has_value(), c.controlValue);
    // Without a value there is nothing to open.
    if (!control) return;
    DeviceFile file = DeviceFile::Open(DEVICE_PATH_PREFIX + *control, FileFlags::None);
    if (c.openError != 0) {
        EXPECT_FALSE(file);
        EXPECT_EQ(LastError(), c.openError);
        return;
    }
    uint32_t error = 0;
    EXPECT_EQ(ServiceFileOf(*control, 2, &error), "<failed>");
    EXPECT_EQ(error, c.requestError);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NotAModemTest,
    ::testing::Values(NotAModemCase{"NoValue", ControlFileMode::None, false, 0, 0},
                      NotAModemCase{"MissingFile", ControlFileMode::Missing, true, ERROR_FILE_NOT_FOUND, 0},
                      NotAModemCase{"FailingFile", ControlFileMode::Failing, true, 0, ERROR_GEN_FAILURE}),
    [](const ::testing::TestParamInfo<NotAModemCase>& p) { return std::string(p.param.name); });

// An empty name leaves out the FriendlyName value altogether; the adapter is then listed by its
// description and found through the ending of its DeviceDesc.
TEST_F(SimWorldTest, AdapterWithoutFriendlyNameGoesByItsDescription) {
    AdapterConfig config;
    const AdapterId id = AddEchoModem("", config);
    Key inst;
    ASSERT_EQ(Key::Open(Root::LocalMachine, World::Instance().InstanceKeyPath(id), inst), ERROR_SUCCESS);
    std::string friendly;
    EXPECT_EQ(inst.QueryString("FriendlyName", friendly), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(PresentUsbAdapters(), (std::vector<std::string>{"Zelv QMI Network Adapter"}));
    EXPECT_EQ(FindControlFile("Zelv QMI Network Adapter"), World::Instance().ControlFileName(id));
}

// A plain adapter gets its instance under ROOT, named by its hardware id; it counts among present
// network adapters but not among the USB ones, and has no control file.
TEST_F(SimWorldTest, AdapterNotOnUsbIsPresentOutsideTheUsbTree) {
    AdapterConfig config;
    config.kind = AdapterKind::Adapter;
    config.friendlyName = "Zelv Virtual Ethernet";
    config.description = "Zelv Virtual Ethernet Adapter";
    config.hardwareId = "ROOT\\ZELVNET";
    const AdapterId id = World::Instance().Add(config);
    EXPECT_EQ(World::Instance().InstanceKeyPath(id).rfind("SYSTEM\\CurrentControlSet\\Enum\\ROOT\\ZELVNET\\", 0), 0u);
    EXPECT_TRUE(PresentUsbAdapters().empty());
    auto set = devenum::DeviceSet::GetPresent(devenum::NETWORK_ADAPTER_CLASS);
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_FALSE(FindControlFile("Zelv Virtual Ethernet").has_value());
}

// With both delays the write pends, yet the modem already has the request; only the completion
// waits.
TEST_F(SimWorldTest, DelayedWritesAndReadsPendAndComplete) {
    AdapterConfig config;
    config.writeDelayMs = 20;
    config.readDelayMs = 20;
    const AdapterId id = AddEchoModem("Zelv QMI Modem", config);
    DeviceFile nas = OpenService(id, 3);
    Event writeEvent = Event::Create(true, false);
    Overlapped writeOv(writeEvent);
    uint32_t count = 0;
    const Bytes request{0x00, 0x07, 0x00, 0x20, 0x00, 0x00, 0x00};
    EXPECT_FALSE(nas.Write(request, &count, &writeOv));
    ASSERT_EQ(LastError(), ERROR_IO_PENDING);
    EXPECT_EQ(modem->Requests().size(), 1u);  // the modem has it at once
    ASSERT_TRUE(nas.GetResult(writeOv, count, true));
    EXPECT_EQ(count, 7u);

    uint8_t buffer[64];
    Overlapped readOv(event);
    // Whether the answer is in yet depends on timing, so the read may complete at once or pend;
    // both paths must end in the echo.
    if (!nas.Read(buffer, &count, &readOv)) {
        ASSERT_EQ(LastError(), ERROR_IO_PENDING);
        ASSERT_TRUE(nas.GetResult(readOv, count, true));
    }
    EXPECT_EQ(Bytes(buffer, buffer + count), Bytes(request.rbegin(), request.rend()));
}

// With no thread for the delayed jobs, a delayed write and its answer complete
// at once rather than never (and nothing is thrown into the caller). In a
// fresh process, whose scheduler has not started its thread yet.
TEST_F(SimWorldTest, DelayedWritesAndReadsCompleteAtOnceWithoutASchedulerThread) {
    // Thread creation is made to fail before the first delayed job needs its thread; Write and
    // Read must then both return true at once, with the count of 7 and the reversed request.
    const auto completeAtOnce = [this] {
        AdapterConfig config;
        config.writeDelayMs = 20;
        config.readDelayMs = 20;
        const AdapterId id = AddEchoModem("Zelv QMI Modem", config);
        DeviceFile nas = OpenService(id, 3);
        fault::FailFrom(FAULT_CREATE_THREAD, 1);
        Overlapped writeOv(event);
        uint32_t written = 0, read = 0;
        const Bytes request{0x00, 0x07, 0x00, 0x20, 0x00, 0x00, 0x00};
        const bool wrote = nas.Write(request, &written, &writeOv);
        uint8_t buffer[64];
        Overlapped readOv(event);
        const bool answered = nas.Read(buffer, &read, &readOv);
        return wrote && written == 7 && answered &&
               Bytes(buffer, buffer + read) == Bytes(request.rbegin(), request.rend());
    };
    // The threadsafe style runs the child as a new run of the test binary, so its scheduler has
    // not started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A call that never completed would hang the child; the alarm then ends it by signal, which
    // fails the exit-code check.
    EXPECT_EXIT(
        {
            ::alarm(60);
            std::exit(completeAtOnce() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The fault point is keyed to one service file's name, so only writes to the DMS file fail; the
// failed write never reaches the modem, while the NAS write on the same adapter does.
TEST_F(SimWorldTest, InjectedWriteFailureOnOneServiceFileReachesNoModem) {
    const AdapterId id = AddEchoModem();
    DeviceFile dms = OpenService(id, 2);
    DeviceFile nas = OpenService(id, 3);
    fault::FailFrom(DeviceFaultPoint(FAULT_DEVICEFILE_WRITE, World::Instance().ServiceFileName(id, 2)), 1,
                    ERROR_GEN_FAILURE);
    Overlapped ov(event);
    uint32_t count = 0;
    EXPECT_FALSE(dms.Write(Bytes{1, 2, 3}, &count, &ov));
    EXPECT_EQ(LastError(), ERROR_GEN_FAILURE);
    EXPECT_TRUE(nas.Write(Bytes{4}, &count, &ov));
    ASSERT_EQ(modem->Requests().size(), 1u);
    EXPECT_EQ(modem->Requests()[0].first, 3);
}

// Reset detaches the modem, deletes the instance key and the control file's name and empties the
// serial port map, while the map key itself and the USB enumeration key remain.
TEST_F(SimWorldTest, ResetLeavesAnEmptyWorldWithItsBaseKeys) {
    const AdapterId id = AddEchoModem();
    const std::string instance = World::Instance().InstanceKeyPath(id);
    const std::string control = World::Instance().ControlFileName(id);
    World::Instance().Reset();
    EXPECT_TRUE(World::Instance().Adapters().empty());
    EXPECT_TRUE(PresentUsbAdapters().empty());
    EXPECT_FALSE(devicenamespace::Exists(control));
    EXPECT_EQ(modem->detached, 1);
    Key key;
    EXPECT_EQ(Key::Open(Root::LocalMachine, instance, key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Key::Open(Root::LocalMachine, SERIAL_PORT_MAP_KEY, key), ERROR_SUCCESS);
    uint32_t subkeys = 0, values = 0;
    key.QueryInfo(subkeys, &values);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(Key::Open(Root::LocalMachine, USB_ENUM_KEY, key), ERROR_SUCCESS);
}

// Reads, writes, device-event requests, unplug and close racing each other.
TEST_F(SimWorldTest, PlugCyclesWithTrafficLoseNoSduAndEndEveryRequest) {
    // The adapter is added once and plugged again at the start of each later cycle.
    const AdapterId id = AddEchoModem();
    for (int cycle = 0; cycle < 100; ++cycle) {
        if (cycle > 0) {
            ASSERT_TRUE(World::Instance().Plug(id));
        }
        DeviceFile dms = OpenService(id, 2);
        ASSERT_TRUE(dms);
        std::vector<Bytes> received;
        std::atomic<size_t> receivedCount{0};
        std::atomic<bool> asked{false};
        uint32_t readEnd = 0;
        // The reader reads until a read fails and keeps that error; received is read by the main
        // thread only after the join, while receivedCount is what it polls meanwhile.
        Thread reader = Thread::Create([&] {
            uint8_t buffer[64];
            Overlapped ov(Event::Create(true, false));
            for (;;) {
                uint32_t count = 0;
                bool ok = dms.Read(buffer, &count, &ov);
                if (!ok && LastError() == ERROR_IO_PENDING) ok = dms.GetResult(ov, count, true);
                if (!ok) {
                    readEnd = LastError();
                    return 0u;
                }
                received.emplace_back(buffer, buffer + count);
                ++receivedCount;
            }
        });
        // asked is set only once the request is known to be pending, so the unplug that follows is
        // what completes it; the exit code carries the mask's first byte.
        Thread detach = Thread::Create([&] {
            uint8_t mask[4] = {};
            Overlapped ov(Event::Create(true, false));
            uint32_t count = 0;
            if (!dms.Control(IOCTL_QMI_GET_DEVICE_EVENT, {}, mask, &count, &ov) && LastError() == ERROR_IO_PENDING) {
                asked = true;
                dms.GetResult(ov, count, true);
            }
            return static_cast<uint32_t>(mask[0]);
        });
        constexpr int SENDS = 10;
        // Writes complete at once; each {AA, i} comes back reversed as {i, AA}.
        for (int i = 0; i < SENDS; ++i) {
            Overlapped ov(Event::Create(true, false));
            uint32_t count = 0;
            ASSERT_TRUE(dms.Write(Bytes{0xAA, static_cast<uint8_t>(i)}, &count, &ov));
        }
        // Unplug once every answer was read and the device-event request waits
        // (the next read may or may not have started: it ends either way).
        for (int spins = 0; spins < 10000 && (receivedCount < SENDS || !asked); ++spins) Sleep(1);
        // The wait gives up after 10000 sleeps; by then all ten answers must be in and the
        // device-event request must be waiting.
        ASSERT_TRUE(receivedCount == SENDS && asked);
        // Both threads must then end: the read with ERROR_DEVICE_NOT_CONNECTED whether or not it
        // had started, the request with the removed mask.
        ASSERT_TRUE(World::Instance().Unplug(id));
        ASSERT_EQ(reader.Join(INFINITE), WaitStatus::Signalled);
        ASSERT_EQ(detach.Join(INFINITE), WaitStatus::Signalled);
        uint32_t mask = 0;
        detach.GetExitCode(mask);
        EXPECT_EQ(mask, QMI_DEVICE_EVENT_REMOVED);
        EXPECT_EQ(readEnd, ERROR_DEVICE_NOT_CONNECTED);
        // Every answer arrived, whole and in order.
        ASSERT_EQ(received.size(), static_cast<size_t>(SENDS));
        for (int i = 0; i < SENDS; ++i) {
            EXPECT_EQ(received[i], (Bytes{static_cast<uint8_t>(i), 0xAA}));
        }
        // Close still succeeds on a handle whose adapter is gone.
        EXPECT_TRUE(dms.Close());
    }
}

// ---- The world file ----

TEST(WorldFile, ParsesAdaptersWithTheirOptions) {
    // A line is kind | friendly name | description | hardware id, with an optional fifth field of
    // space-separated options; # lines and blank lines are skipped, \r\n reads like \n, and the
    // friendly name may be empty.
    const char* text =
        "# the test world\n"
        "\n"
        "qmi-modem   | Zelv QMI Modem | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001&REV_0100\r\n"
        "usb-adapter | Zelv USB Ethernet | Zelv USB 2.0 Ethernet Adapter | USB\\VID_F5E1&PID_0100 | control=failing "
        "unplugged\n"
        "adapter | | Zelv Virtual Ethernet Adapter | ROOT\\ZELVNET\n"
        "qmi-modem | Zelv QMI Modem #2 | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001 | read-delay=5 "
        "write-delay=6 cancel-delay=7 keep-pending\n";
    std::vector<WorldFileEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseWorldFile(text, entries, error)) << error;
    ASSERT_EQ(entries.size(), 4u);
    // Without options an entry has a normal control file and is plugged; unplugged clears plugged,
    // control=failing sets the mode, the three delay options give milliseconds and keep-pending
    // clears abortPendingOnRemoval.
    EXPECT_EQ(entries[0].config.kind, AdapterKind::QmiModem);
    EXPECT_EQ(entries[0].config.friendlyName, "Zelv QMI Modem");
    EXPECT_EQ(entries[0].config.description, "Zelv QMI Network Adapter");
    EXPECT_EQ(entries[0].config.hardwareId, "USB\\VID_F5E1&PID_0001&REV_0100");
    EXPECT_EQ(entries[0].config.control, ControlFileMode::Normal);
    EXPECT_TRUE(entries[0].plugged);
    EXPECT_EQ(entries[1].config.kind, AdapterKind::UsbAdapter);
    EXPECT_EQ(entries[1].config.control, ControlFileMode::Failing);
    EXPECT_FALSE(entries[1].plugged);
    EXPECT_EQ(entries[2].config.kind, AdapterKind::Adapter);
    EXPECT_EQ(entries[2].config.friendlyName, "");
    EXPECT_EQ(entries[3].config.readDelayMs, 5u);
    EXPECT_EQ(entries[3].config.writeDelayMs, 6u);
    EXPECT_EQ(entries[3].config.cancelDelayMs, 7u);
    EXPECT_FALSE(entries[3].config.abortPendingOnRemoval);
}

// Lines of n adapters that hold no modem (no thread each), after a comment.
std::string UsbAdapterLines(size_t n) {
    std::string text = "# many adapters\n";
    for (size_t i = 0; i < n; ++i)
        text += "usb-adapter | Zelv USB Ethernet " + std::to_string(i) +
                " | Zelv USB 2.0 Ethernet Adapter | "
                "USB\\VID_F5E1&PID_0100\n";
    return text;
}

// 85 three-byte characters: 255 bytes.
std::string EightyFiveEuroSigns() {
    std::string text;
    for (int i = 0; i < 85; ++i) text += "\xE2\x82\xAC";
    return text;
}

// Each error names its line and reason. Names are limited to 254 bytes, counted in bytes, so 85
// three-byte characters fail like 255 letters; tab, DEL and escape count as control characters;
// control= is refused on a plain adapter.
TEST(WorldFile, BadLinesAreNamedWithTheirReason) {
    const std::string longName(256, 'n');
    // 255 characters: with its two zero bytes, 257 bytes as listed.
    const std::string longId = "USB\\" + std::string(251, 'I');
    // 174 characters and 165 without the revision: 342 bytes as listed.
    const std::string longRevisionId = "USB\\" + std::string(161, 'I') + "&REV_0100";
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"modem | a | b | USB\\X", "line 1: unknown kind 'modem' (qmi-modem, usb-adapter or adapter)"},
        {"# ok\nqmi-modem | a | b", "line 2: expected 4 or 5 fields separated by '|', found 3"},
        {"qmi-modem | a | b | USB\\X | x | y", "line 1: expected 4 or 5 fields separated by '|', found 6"},
        {"qmi-modem | a |  | USB\\X", "line 1: the description is empty"},
        {"qmi-modem | a | b | ", "line 1: the hardware id is empty"},
        {"qmi-modem | a | b | PCI\\X", "line 1: a qmi-modem needs a hardware id that starts with \"USB\\\""},
        {"adapter | a | b | USB\\X", "line 1: an adapter that is not on USB cannot have a USB hardware id"},
        {"usb-adapter | a | b | USB\\X | control=sometimes", "line 1: bad option 'control=sometimes'"},
        {"adapter | a | b | ROOT\\X | control=none", "line 1: bad option 'control=none'"},
        {"qmi-modem | a | b | USB\\X | read-delay=-1", "line 1: bad option 'read-delay=-1'"},
        {"qmi-modem | a | b | USB\\X | fast", "line 1: bad option 'fast'"},
        {"qmi-modem | " + longName + " | b | USB\\X", "line 1: the friendly name has 256 bytes, more than 254"},
        {"qmi-modem | a | " + longName + " | USB\\X", "line 1: the description has 256 bytes, more than 254"},
        // A name the command interface would not take as a device name.
        {"qmi-modem | " + std::string(255, 'n') + " | b | USB\\X",
         "line 1: the friendly name has 255 bytes, more than 254"},
        {"usb-adapter |  | " + std::string(255, 'd') + " | USB\\X",
         "line 1: the description has 255 bytes, more than 254"},
        {"qmi-modem | " + EightyFiveEuroSigns() + " | b | USB\\X",
         "line 1: the friendly name has 255 bytes, more than 254"},
        {"qmi-modem | Modem\x01One | b | USB\\X", "line 1: the friendly name holds a control character"},
        {"qmi-modem | Modem\tOne | b | USB\\X", "line 1: the friendly name holds a control character"},
        {"qmi-modem | a | Adapter\x7F | USB\\X", "line 1: the description holds a control character"},
        {"adapter | | Adapter\x1B[1m | ROOT\\X", "line 1: the description holds a control character"},
        {"qmi-modem | a | b | " + longId,
         "line 1: the hardware id is too long: device enumeration lists it in 257 bytes, more than 256"},
        {"usb-adapter | a | b | " + longRevisionId,
         "line 1: the hardware id is too long: device enumeration lists it in 342 bytes, more than 256"},
        {UsbAdapterLines(MAX_WORLD_ADAPTERS + 1), "line 66: more than 64 adapters"},
    };
    for (const auto& c : cases) {
        std::vector<WorldFileEntry> entries;
        std::string error;
        EXPECT_FALSE(ParseWorldFile(c.text, entries, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(entries.empty());
    }
}

// The unplugged modem counts among the adapters but is not listed as present.
TEST_F(SimWorldTest, LoadFileBuildsItsAdaptersAndABadFileLeavesTheWorldEmpty) {
    const std::string path = ::testing::TempDir() + "zelv_world_test.txt";
    {
        std::ofstream out(path);
        out << "usb-adapter | Zelv USB Ethernet | Zelv USB 2.0 Ethernet Adapter | USB\\VID_F5E1&PID_0100\n"
               "qmi-modem | Zelv QMI Modem | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001 | unplugged\n";
    }
    std::string error;
    ASSERT_TRUE(World::Instance().LoadFile(path, error)) << error;
    EXPECT_EQ(PresentUsbAdapters(), (std::vector<std::string>{"Zelv USB Ethernet"}));
    EXPECT_EQ(World::Instance().Adapters().size(), 2u);

    {
        std::ofstream out(path);
        out << "qmi-modem | Zelv QMI Modem | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001\nbad\n";
    }
    // A bad line leaves no adapters at all, neither the good line's nor the previous load's, and
    // the error carries the path before the line number.
    EXPECT_FALSE(World::Instance().LoadFile(path, error));
    EXPECT_EQ(error, path + ": line 2: expected 4 or 5 fields separated by '|', found 1");
    EXPECT_TRUE(World::Instance().Adapters().empty());
    std::remove(path.c_str());

    // Once removed the file cannot be read, reported without a line.
    EXPECT_FALSE(World::Instance().LoadFile(path, error));
    EXPECT_EQ(error, path + ": cannot be read");
}

// The longest hardware ids a world file takes are listed whole: 254
// characters, and 131 with a revision (256 bytes each as listed).
TEST_F(SimWorldTest, TheLongestHardwareIdsOfAWorldFileAreListed) {
    const std::string path = ::testing::TempDir() + "zelv_world_long_ids.txt";
    std::ofstream(path) << "usb-adapter | Long Id | d | USB\\" << std::string(250, 'I') << "\n"
                        << "usb-adapter | Long Revision Id | d | USB\\" << std::string(118, 'I') << "&REV_0100\n";
    std::string error;
    ASSERT_TRUE(World::Instance().LoadFile(path, error)) << error;
    EXPECT_EQ(PresentUsbAdapters(), (std::vector<std::string>{"Long Id", "Long Revision Id"}));
    std::remove(path.c_str());
}

// A world holds MAX_WORLD_ADAPTERS adapters at most, and a modem whose thread
// cannot be made is not added: a world file's line is then named, the world
// left empty, and an Add of the program's own answers 0 with nothing added.
TEST_F(SimWorldTest, AFullWorldAndAModemWithoutAThreadAddNothing) {
    const std::string path = ::testing::TempDir() + "zelv_world_no_thread.txt";
    std::ofstream(path) << "usb-adapter | Zelv USB Ethernet | Zelv USB 2.0 Ethernet Adapter | USB\\VID_F5E1&PID_0100\n"
                           "# the modem\n"
                           "qmi-modem | Zelv QMI Modem | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001\n";
    std::string error;
    fault::FailOnce(FAULT_CREATE_THREAD);
    EXPECT_FALSE(World::Instance().LoadFile(path, error));
    EXPECT_EQ(error, path + ": line 3: the simulated modem's thread cannot be made");
    EXPECT_TRUE(World::Instance().Adapters().empty());
    EXPECT_TRUE(PresentUsbAdapters().empty());
    Key key;
    EXPECT_EQ(Key::Open(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_F5E1&PID_0001", key),
              ERROR_FILE_NOT_FOUND);
    // With the thread, the same file builds its world.
    ASSERT_TRUE(World::Instance().LoadFile(path, error)) << error;
    EXPECT_EQ(PresentUsbAdapters(), (std::vector<std::string>{"Zelv USB Ethernet", "Zelv QMI Modem"}));
    std::remove(path.c_str());

    // Add refuses with 0 when the modem's thread cannot be made, keeping the two loaded adapters.
    AdapterConfig qmi;  // a QMI modem of the world's own
    qmi.friendlyName = "Modem Without A Thread";
    qmi.description = "Zelv QMI Network Adapter";
    qmi.hardwareId = "USB\\VID_F5E1&PID_0002";
    fault::FailOnce(FAULT_CREATE_THREAD);
    EXPECT_EQ(World::Instance().Add(qmi), 0u);
    EXPECT_EQ(World::Instance().Adapters().size(), 2u);

    // A file of exactly MAX_WORLD_ADAPTERS adapters loads in place of the two; the world is then
    // full and refuses one more modem with 0.
    std::ofstream(path) << UsbAdapterLines(MAX_WORLD_ADAPTERS);
    ASSERT_TRUE(World::Instance().LoadFile(path, error)) << error;
    EXPECT_EQ(PresentUsbAdapters().size(), MAX_WORLD_ADAPTERS);
    EXPECT_EQ(AddEchoModem("One Too Many"), 0u);
    EXPECT_EQ(World::Instance().Adapters().size(), MAX_WORLD_ADAPTERS);
    std::remove(path.c_str());
}

// Something else than a bounded regular file named as the world file is
// refused at once: a FIFO is never waited on, /dev/zero never read without end.
// Each load runs in a child that an alarm ends if it hangs.
TEST(WorldFileReader, OnlyABoundedRegularFileIsRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pid in the names keeps each process's pair apart.
    const std::string fifo = ::testing::TempDir() + "zelv_world_fifo_" + std::to_string(::getpid());
    const std::string large = ::testing::TempDir() + "zelv_world_large_" + std::to_string(::getpid());
    // A death test's child runs the test again and makes its own pair (under
    // its own pid): each removes what it made before it ends, and a pair left
    // by a run that was killed, under a pid used again, is replaced.
    const auto removeBoth = [&] {
        std::remove(fifo.c_str());
        std::remove(large.c_str());
    };
    removeBoth();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One byte over MAX_WORLD_FILE, refused by its size without being read.
    std::ofstream(large, std::ios::binary) << std::string(MAX_WORLD_FILE + 1, '#');
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {fifo, fifo + ": cannot be read (not a regular file)"},
        {"/dev/zero", "/dev/zero: cannot be read (not a regular file)"},
        {large, large + ": cannot be read (larger than 1 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The empty pattern accepts any output, so the printed error only shows what came back
        // when the exit code fails.
        EXPECT_EXIT(
            {
                ::alarm(60);
                std::string error;
                const bool loaded = World::Instance().LoadFile(c.path, error);
                std::fprintf(stderr, "%s\n", error.c_str());
                removeBoth();
                std::exit(!loaded && error == c.error ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // The parent removes its own pair too.
    removeBoth();
}

// Until a device world is chosen, the first use of any device service loads
// the default world (the simulated one): each service, used first in a fresh
// process, sees its modem.
TEST(WorldFirstUse, WithoutAChosenWorldAnyServiceLoadsTheDefault) {
    // Each check runs in its own child, so device enumeration, a device file open and a registry
    // open are each the first use of a device service there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        std::exit(PresentUsbAdapters() == std::vector<std::string>{"Zelv QMI Modem", "Zelv USB Ethernet"} ? 0 : 1),
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(DeviceFile::Open("\\\\.\\ZelvQmiControl0", FileFlags::None) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            Key key;
            std::exit(Key::Open(Root::LocalMachine, SERIAL_PORT_MAP_KEY, key) == ERROR_SUCCESS ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A world chosen by the composition root is kept: setting any hook chooses it,
// and the other services then see no devices rather than the default world's.
std::vector<devenum::DeviceRecord> OneAdapter() {
    // One network-adapter record with a USB hardware id, so PresentUsbAdapters lists exactly it.
    return {{std::string(devenum::NETWORK_ADAPTER_CLASS), {"USB\\VID_0001&PID_0002"}, "Own Adapter", ""}};
}
TEST(WorldFirstUse, AWorldOfTheProgramsOwnIsKept) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Setting the adapter table chooses the program's world: the default world's control file then
    // does not open and the serial port map key does not exist.
    EXPECT_EXIT(
        {
            devenum::SetAdapterTable(OneAdapter);
            Key key;
            const bool own = PresentUsbAdapters() == std::vector<std::string>{"Own Adapter"} &&
                             !DeviceFile::Open("\\\\.\\ZelvQmiControl0", FileFlags::None) &&
                             Key::Open(Root::LocalMachine, SERIAL_PORT_MAP_KEY, key) == ERROR_FILE_NOT_FOUND;
            std::exit(own ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The first use of a device service in a fresh process whose device world is
// the simulated one builds the world.
TEST(WorldFirstUse, BuildsFromTheFileThatTheVariableNamesOrTheDefault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string good = ::testing::TempDir() + "zelv_world_first_use.txt";
    const std::string bad = ::testing::TempDir() + "zelv_world_first_use_bad.txt";
    std::ofstream(good) << "usb-adapter | Zelv USB Ethernet | Zelv USB 2.0 Ethernet Adapter | USB\\VID_F5E1&PID_0100\n";
    std::ofstream(bad) << "modem | Zelv QMI Modem | Zelv QMI Network Adapter | USB\\VID_F5E1&PID_0001\n";

    // With the variable naming a good file, that file's one adapter is the whole world; the names
    // go to stderr for the pattern to check.
    EXPECT_EXIT(
        {
            setenv(WORLD_FILE_VARIABLE, good.c_str(), 1);
            UseAsDeviceWorld();
            const auto names = PresentUsbAdapters();
            std::fprintf(stderr, "adapters: %zu %s\n", names.size(), names.empty() ? "" : names[0].c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "adapters: 1 Zelv USB Ethernet");
    // A bad file is reported on stderr with its path and line, and leaves an empty world that
    // still has its base keys, such as the serial port map.
    EXPECT_EXIT(
        {
            setenv(WORLD_FILE_VARIABLE, bad.c_str(), 1);
            UseAsDeviceWorld();
            Key key;
            const uint32_t status = Key::Open(Root::LocalMachine, SERIAL_PORT_MAP_KEY, key);
            std::exit(status == ERROR_SUCCESS && World::Instance().Adapters().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "zelv: bad device world file \\(ZELV_DEVICE_WORLD\\): .*zelv_world_first_use_bad.txt: line 1: unknown kind "
        "'modem' \\(qmi-modem, usb-adapter or adapter\\)");
    // Without the variable the default world is built: its first control file exists and names its
    // NAS service file.
    EXPECT_EXIT(
        {
            unsetenv(WORLD_FILE_VARIABLE);
            UseAsDeviceWorld();
            DeviceFile control = DeviceFile::Open("\\\\.\\ZelvQmiControl0", FileFlags::None);
            std::fprintf(stderr, "%s\n", control ? ServiceFileOf("ZelvQmiControl0", 3).c_str() : "none");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "ZelvQmi0NAS");
    // The children only read the files; the parent removes them.
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

}  // namespace
