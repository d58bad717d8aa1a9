// SPDX-License-Identifier: MIT
// Finding the driver's control file through the registry, opening service
// files and writing SDUs, with the lines they print.
#include "core/devicefile.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/sim/world.h"
#include "tests/device/devicefixture.h"

using platform::registry::Key;
using platform::registry::Root;
using platform::sim::AdapterConfig;
using platform::sim::AdapterKind;
using platform::sim::ControlFileMode;
using platform::sim::World;

namespace {

// Prefixes the name with the device namespace, so "ctl" becomes \\.\ctl, the form the open-failure
// lines print for the file they tried.
std::string Path(const std::string& name) { return std::string("\\\\.\\") + name; }

}  // namespace

// Each test runs in DeviceTest's world, with the modem and the Ethernet adapter added and
// device-file lines collected for TakeOutput.
class DeviceFileTest : public DeviceTest {};

TEST_F(DeviceFileTest, OpensTheServiceFileOfTheNamedAdapter) {
    const std::string dms = ServiceFileName(QMI_SERVICE_DMS);
    platform::DeviceFile file = OpenServiceFile(MODEM, QMI_SERVICE_DMS);
    ASSERT_TRUE(file);
    EXPECT_EQ(file.DeviceName(), dms);
    EXPECT_EQ(TakeOutput(), "Got service file <" + dms + ">\n");
    // The control file is opened only to learn the service file's name; a count of 0 shows it is
    // closed again before OpenServiceFile returns.
    EXPECT_EQ(platform::devicenamespace::OpenCount(World::Instance().ControlFileName(m_modemId)), 0u);
    file.Close();
}

// Lookup by name: the friendly name must match whole, and the description is matched by its end
// only when there is no friendly name.
TEST_F(DeviceFileTest, MatchesByFriendlyNameOrByTheEndOfTheDescription) {
    // The world's instances carry DeviceDesc "@zelvnet.inf,%zelv.devicedesc%;" and the description.
    AdapterConfig unnamed;
    unnamed.kind = AdapterKind::QmiModem;
    unnamed.description = "Zelv QMI Second Adapter";
    unnamed.hardwareId = "USB\\VID_F5E1&PID_0002&REV_0100";
    // Without a friendly name, this adapter can be found only through its description.
    const auto unnamedId = World::Instance().Add(unnamed);

    struct Case {
        std::string name;
        std::string controlFile;  // empty: not found
    };
    // An empty controlFile stands for no match. The lowercase case shows that matching is
    // case-sensitive.
    const Case cases[] = {
        {MODEM, World::Instance().ControlFileName(m_modemId)},
        // The modem has a FriendlyName: its description does not count.
        {"Zelv QMI Network Adapter", ""},
        {"Zelv QMI Second Adapter", World::Instance().ControlFileName(unnamedId)},
        {"Second Adapter", World::Instance().ControlFileName(unnamedId)},
        {"zelv qmi modem", ""},
        // Longer than the description it would end.
        {"x@zelvnet.inf,%zelv.devicedesc%;Zelv QMI Second Adapter", ""},
        // An adapter without a control-file value.
        {ETHERNET, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = FindDeviceControlFile(c.name);
        // value_or("") turns a failed lookup into the empty string, so one comparison checks both
        // found and not-found cases.
        EXPECT_EQ(found.value_or(""), c.controlFile);
    }
    // FindDeviceControlFile prints nothing, even when it finds no adapter; only OpenServiceFile
    // writes lines.
    EXPECT_EQ(TakeOutput(), "");
}

// The stored value is set to the bare file name, with no backslash; it is still found and opened.
TEST_F(DeviceFileTest, ControlFileValueWithoutBackslashIsUsedWhole) {
    Key cls;
    ASSERT_EQ(Key::Open(Root::LocalMachine, World::Instance().ClassKeyPath(m_modemId), cls), platform::ERROR_SUCCESS);
    const std::string control = World::Instance().ControlFileName(m_modemId);
    cls.SetString("QCDeviceControlFile", control);
    EXPECT_EQ(FindDeviceControlFile(MODEM).value_or(""), control);
    EXPECT_TRUE(OpenServiceFile(MODEM, QMI_SERVICE_WDS));
}

// Each failure stage prints its own line. The same code can appear as decimal 31 in one line and
// as hex 0x1f in another.
TEST_F(DeviceFileTest, FailuresPrintTheirLineAndOpenNothing) {
    AdapterConfig missing;
    missing.kind = AdapterKind::UsbAdapter;
    missing.friendlyName = "Missing Control";
    missing.description = "d";
    missing.hardwareId = "USB\\VID_F5E1&PID_0003";
    missing.control = ControlFileMode::Missing;
    const auto missingId = World::Instance().Add(missing);
    AdapterConfig failing = missing;
    failing.friendlyName = "Failing Control";
    failing.hardwareId = "USB\\VID_F5E1&PID_0004";
    failing.control = ControlFileMode::Failing;
    World::Instance().Add(failing);

    Key missingClass;
    ASSERT_EQ(Key::Open(Root::LocalMachine, World::Instance().ClassKeyPath(missingId), missingClass),
              platform::ERROR_SUCCESS);
    std::string missingValue;
    ASSERT_EQ(missingClass.QueryString("QCDeviceControlFile", missingValue), platform::ERROR_SUCCESS);
    // Keeps what follows the last backslash. With no backslash, rfind gives npos, and npos + 1
    // wraps to 0, so the whole value is kept.
    const std::string missingFile = missingValue.substr(missingValue.rfind('\\') + 1);
    const std::string wds = ServiceFileName(QMI_SERVICE_WDS);

    struct Case {
        const char* name;
        const char* fault;  // armed once, or null
        std::string output;
    };
    const Case cases[] = {
        // The code of the lookup, not whatever the thread held before.
        {"No Such Adapter", nullptr, "Error: couldn't retrieve control file, error 2\n"},
        {"Missing Control", nullptr,
         "ERROR opening control file <" + Path(missingFile) + ">: INVALID_HANDLE_VALUE (error code 2)\n"},
        {"Failing Control", nullptr, "GetServiceFile failure (error code 0x1f)\nERROR: cannot get service file.\n"},
        {MODEM, platform::FAULT_DEVICEFILE_OPEN,
         "ERROR opening control file <" + Path(World::Instance().ControlFileName(m_modemId)) +
             ">: INVALID_HANDLE_VALUE (error code 31)\n"},
        {MODEM, platform::FAULT_DEVICEFILE_CONTROL,
         "GetServiceFile failure (error code 0x1f)\nERROR: cannot get service file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) platform::fault::FailOnce(c.fault);
        // 1234 appears in no expected line, so printing a stale thread error instead of the
        // failing step's status would break the comparison.
        platform::SetLastError(1234);
        EXPECT_FALSE(OpenServiceFile(c.name, QMI_SERVICE_WDS));
        EXPECT_EQ(TakeOutput(), c.output);
        // After every failure, no handle on the WDS service file is left open.
        EXPECT_EQ(platform::devicenamespace::OpenCount(wds), 0u);
    }

    // This fault is tied to the WDS service file's name and returns ERROR_ACCESS_DENIED. The
    // control step succeeds and prints "Got service file" first; only the open of the service
    // fails, reporting 0x5.
    platform::fault::FailOnce(FaultPoint(platform::FAULT_DEVICEFILE_OPEN, QMI_SERVICE_WDS), 1,
                              platform::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(OpenServiceFile(MODEM, QMI_SERVICE_WDS));
    EXPECT_EQ(TakeOutput(), "Got service file <" + wds + ">\nERROR opening service <" + Path(wds) +
                                ">: INVALID_HANDLE_VALUE (error code 0x5)\n");
}

// A lookup that fails prints the status of the step that failed.
TEST_F(DeviceFileTest, LookupFailuresPrintTheCodeOfTheFailedStep) {
    using platform::registry::QualifiedFaultPoint;
    // Every failing case below shares this prefix and differs only in the code that follows it.
    const std::string lookupFailed = "Error: couldn't retrieve control file, error ";
    struct Case {
        const char* name;
        std::string fault;  // armed once with ERROR_ACCESS_DENIED, or empty
        std::string output;
    };
    const Case cases[] = {
        {MODEM, QualifiedFaultPoint(platform::registry::FAULT_OPEN, platform::sim::USB_ENUM_KEY), lookupFailed + "5\n"},
        {MODEM, QualifiedFaultPoint(platform::registry::FAULT_QUERY_VALUE, platform::sim::CONTROL_FILE_VALUE),
         lookupFailed + "5\n"},
        {MODEM, QualifiedFaultPoint(platform::registry::FAULT_OPEN, World::Instance().ClassKeyPath(m_modemId)),
         lookupFailed + "5\n"},
        // An adapter without a control-file value.
        {ETHERNET, "", lookupFailed + "2\n"},
    };
    for (const Case& c : cases) {
        // The output is the trace label, because three cases share the name MODEM.
        SCOPED_TRACE(c.output);
        if (!c.fault.empty()) platform::fault::FailOnce(c.fault, 1, platform::ERROR_ACCESS_DENIED);
        // With the thread error cleared, a printed 5 or 2 can only come from the failing registry
        // step.
        platform::SetLastError(0);
        EXPECT_FALSE(OpenServiceFile(c.name, QMI_SERVICE_DMS));
        EXPECT_EQ(TakeOutput(), c.output);
        // Clears a fault that was armed but not reached, so it cannot fire in the next case.
        platform::fault::ClearAll();
    }

    Key instance;
    ASSERT_EQ(Key::Open(Root::LocalMachine, World::Instance().InstanceKeyPath(m_modemId), instance),
              platform::ERROR_SUCCESS);
    // Without its Driver value, the instance cannot reach its software key. Two lines are printed,
    // both with code 2: first the software-key line, then the lookup line.
    instance.DeleteValue("Driver");
    platform::SetLastError(0);
    EXPECT_FALSE(OpenServiceFile(MODEM, QMI_SERVICE_DMS));
    EXPECT_EQ(TakeOutput(), "Error: cannot get device software key, retCode 2\n" + lookupFailed + "2\n");
}

TEST_F(DeviceFileTest, WriteServiceFile) {
    platform::DeviceFile file = OpenServiceFile(MODEM, QMI_SERVICE_WDS);
    ASSERT_TRUE(file);
    TakeOutput();
    // A 7-byte SDU; the write test checks only the length and the request count.
    const uint8_t sdu[] = {0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00};
    // Starts at 99 so the test can see the rejected write reset it to 0.
    uint32_t written = 99;

    EXPECT_FALSE(WriteServiceFile(sdu, written, file, 0));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(WriteServiceFile(nullptr, written, file, 7));
    EXPECT_EQ(TakeOutput(), "Write error: cannot get message to send.\nWrite error: cannot get message to send.\n");
    EXPECT_EQ(Modem().TotalRequests(), 0u);

    // A successful write reports all 7 bytes and reaches the modem as one request.
    EXPECT_TRUE(WriteServiceFile(sdu, written, file, sizeof sdu));
    EXPECT_EQ(written, 7u);
    EXPECT_EQ(Modem().TotalRequests(), 1u);

    platform::fault::FailOnce(platform::FAULT_DEVICEFILE_WRITE);
    EXPECT_FALSE(WriteServiceFile(sdu, written, file, sizeof sdu));
    // A failure at issue time prints the lowercase "write error" line with the code in decimal.
    EXPECT_EQ(TakeOutput(), "write error, error 31\n");

    // Writes that pend are waited for.
    World::Instance().SetDelays(m_modemId, 0, 20, 0);
    // The delay makes the write pend; WriteServiceFile still returns the full count once the write
    // completes.
    EXPECT_TRUE(WriteServiceFile(sdu, written, file, sizeof sdu));
    EXPECT_EQ(written, 7u);
    // A failure in the pending write's result prints the capitalised line with
    // ERROR_DEVICE_NOT_CONNECTED as 1167.
    platform::fault::FailOnce(platform::FAULT_DEVICEFILE_WRITE_RESULT, 1, platform::ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(WriteServiceFile(sdu, written, file, sizeof sdu));
    EXPECT_EQ(TakeOutput(), "Write error, error 1167\n");

    // Without its event the write is not tried.
    const uint32_t before = Modem().TotalRequests();
    // If the write's event cannot be created, the request is never issued and nothing is printed.
    platform::fault::FailOnce(platform::FAULT_CREATE_EVENT);
    EXPECT_FALSE(WriteServiceFile(sdu, written, file, sizeof sdu));
    EXPECT_EQ(Modem().TotalRequests(), before);
    EXPECT_EQ(TakeOutput(), "");
}
