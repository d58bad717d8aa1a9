// SPDX-License-Identifier: MIT
#include "core/devicefile.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <span>
#include <vector>

#include "platform/files/pipewrite.h"
#include "platform/sync/lock.h"

using platform::DeviceFile;
using platform::registry::Key;
using platform::registry::Root;

namespace {

// USB enumeration root: device ids are its subkeys, and instances are subkeys of those, reached by
// appending each name after a backslash.
constexpr const char* USB_ENUM_PATH = "SYSTEM\\CurrentControlSet\\Enum\\USB";
// Root of the driver class keys; an instance's Driver value names the subkey under it that holds
// the control file value.
constexpr const char* CLASS_PATH = "SYSTEM\\CurrentControlSet\\Control\\Class";
constexpr const char* CONTROL_FILE_VALUE = "QCDeviceControlFile";
// Room for a registry value; one more byte holds the terminating zero.
constexpr size_t MAX_VALUE_BYTES = 16383;
// The service file's name as the control file hands it over.
constexpr size_t SERVICE_FILE_NAME_BYTES = 256;

// Constant-initialised, so usable from the constructors of other statics.
platform::Lock g_outputLock;
// Null sends every line to std::cout; SetDeviceFileOutput changes it under the same lock PrintLine
// takes.
std::ostream* g_output GUARDED_BY(g_outputLock) = nullptr;

// Formats one line with printf conversions and writes it whole.
__attribute__((format(printf, 1, 2))) void PrintLine(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the copy feeds the second pass that writes the text.
    std::va_list again;
    va_copy(again, args);
    // Measures only: n is the length without the terminating zero, for example 10 for a
    // ten-character line.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line;
    if (n > 0) {
        // With n of 10 the string gets 11 bytes so vsnprintf has room for its zero, and the resize
        // below drops that zero again.
        line.assign(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(line.data(), line.size(), format, again);
        line.resize(static_cast<size_t>(n));
    }
    va_end(again);
    // A negative n (a formatting error) or an empty result writes nothing and takes no lock.
    if (line.empty()) return;
    platform::LockGuard g(g_outputLock);
    std::ostream& os = g_output ? *g_output : std::cout;
    // Standard output may be a pipe whose reader has gone: the line is lost,
    // without SIGPIPE, also when the stream does not tell that its flush
    // failed, and the stream is left as it was for its other writers.
    const platform::files::WriteSignalsBlock block;
    // The state before the write, so a failed write is undone without clearing flags other writers
    // had already set.
    const std::ios::iostate state = os.rdstate();
    os << line;
    os.flush();
    if (os.fail()) os.clear(state);
}

// A string value read with the registry's room; the text up to its first zero.
uint32_t ReadString(const Key& key, const char* name, std::string& value) {
    std::vector<uint8_t> buffer(MAX_VALUE_BYTES + 1, 0);
    // Room offered to QueryValue; the extra zero byte in buffer stays outside it, and on return
    // size bounds the scan below.
    uint32_t size = static_cast<uint32_t>(MAX_VALUE_BYTES);
    const uint32_t status = key.QueryValue(name, std::span<uint8_t>(buffer.data(), MAX_VALUE_BYTES), size);
    if (status != platform::ERROR_SUCCESS) return status;
    size_t length = 0;
    while (length < size && buffer[length] != 0) ++length;
    value.assign(reinterpret_cast<const char*>(buffer.data()), length);
    return status;
}

std::string DevicePath(const std::string& name) { return std::string(platform::DEVICE_PATH_PREFIX) + name; }

}  // namespace

// Returns the earlier stream so a caller can put it back; null restores std::cout.
std::ostream* SetDeviceFileOutput(std::ostream* os) {
    platform::LockGuard g(g_outputLock);
    std::ostream* previous = g_output;
    g_output = os;
    return previous;
}

std::optional<std::string> FindDeviceControlFile(const std::string& deviceName) {
    Key usb;
    // Failure to open the root is reported through the last error and an empty result.
    if (const uint32_t status = Key::Open(Root::LocalMachine, USB_ENUM_PATH, usb); status != platform::ERROR_SUCCESS) {
        platform::SetLastError(status);
        return std::nullopt;
    }
    // No instance of that name, unless a matching one reports its own failure.
    platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
    std::optional<std::string> found;
    uint32_t subkeys = 0;
    if (const uint32_t status = usb.QueryInfo(subkeys); status != platform::ERROR_SUCCESS) {
        platform::SetLastError(status);
    } else {
        // Stops at the first device id whose search yields a control file; ids that cannot be
        // enumerated are skipped.
        for (uint32_t i = 0; i < subkeys && !found; ++i) {
            std::string deviceId;
            if (usb.EnumSubkey(i, deviceId) != platform::ERROR_SUCCESS) continue;
            found = SearchUsbDeviceKey(deviceName, deviceId);
        }
    }
    usb.Close();
    return found;
}

std::optional<std::string> SearchUsbDeviceKey(const std::string& deviceName, const std::string& deviceId) {
    const std::string path = std::string(USB_ENUM_PATH) + "\\" + deviceId;
    Key device;
    // An unopenable device key counts as no match and leaves the last error untouched.
    if (Key::Open(Root::LocalMachine, path, device) != platform::ERROR_SUCCESS) return std::nullopt;
    auto found = SearchUsbInstances(deviceName, path, device);
    device.Close();
    return found;
}

std::optional<std::string> SearchUsbInstances(const std::string& deviceName, const std::string& keyPath,
                                              const Key& key) {
    uint32_t subkeys = 0;
    if (key.QueryInfo(subkeys) != platform::ERROR_SUCCESS) return std::nullopt;
    for (uint32_t i = 0; i < subkeys; ++i) {
        std::string instance;
        if (key.EnumSubkey(i, instance) != platform::ERROR_SUCCESS) continue;
        Key instanceKey;
        if (Key::Open(Root::LocalMachine, keyPath + "\\" + instance, instanceKey) != platform::ERROR_SUCCESS) continue;
        auto found = MatchDeviceInstance(deviceName, instanceKey);
        instanceKey.Close();
        // First matching instance with a readable control file wins; a matching instance that
        // fails gives nothing and the loop goes on to the next.
        if (found) return found;
    }
    return std::nullopt;
}

std::optional<std::string> MatchDeviceInstance(const std::string& deviceName, const Key& key) {
    // Every description ends with the empty name: it names no adapter.
    if (deviceName.empty()) return std::nullopt;
    std::string value;
    bool match = false;
    if (ReadString(key, "FriendlyName", value) == platform::ERROR_SUCCESS) {
        // FriendlyName must equal the name exactly; DeviceDesc is read only when FriendlyName
        // cannot be.
        match = value == deviceName;
    } else if (ReadString(key, "DeviceDesc", value) == platform::ERROR_SUCCESS) {
        // DeviceDesc needs only to end with the name: "Foo Modem" with "Modem" has size 9, so the
        // comparison starts at offset 4 and matches.
        match = value.size() >= deviceName.size() &&
                value.compare(value.size() - deviceName.size(), deviceName.size(), deviceName) == 0;
    }
    if (!match) return std::nullopt;

    // A matching instance whose entries fail leaves their status as the
    // thread's last error, for the caller's report.
    std::string driver;
    if (const uint32_t status = ReadString(key, "Driver", driver); status != platform::ERROR_SUCCESS) {
        PrintLine("Error: cannot get device software key, retCode %u\n", status);
        platform::SetLastError(status);
        return std::nullopt;
    }
    Key software;
    if (const uint32_t status = Key::Open(Root::LocalMachine, std::string(CLASS_PATH) + "\\" + driver, software);
        status != platform::ERROR_SUCCESS) {
        platform::SetLastError(status);
        return std::nullopt;
    }
    std::string controlFile;
    if (const uint32_t status = ReadString(software, CONTROL_FILE_VALUE, controlFile);
        status != platform::ERROR_SUCCESS) {
        // Closed on this failure path too, before the status is stored.
        software.Close();
        platform::SetLastError(status);
        return std::nullopt;
    }
    software.Close();
    // Only the part after the last backslash is kept, so "a\b" gives "b"; a value with no
    // backslash is returned whole.
    if (const auto slash = controlFile.rfind('\\'); slash != std::string::npos) controlFile.erase(0, slash + 1);
    return controlFile;
}

std::optional<std::string> GetServiceFile(uint8_t serviceType, DeviceFile& controlFile) {
    const std::array<uint8_t, 1> input{serviceType};
    std::array<uint8_t, SERVICE_FILE_NAME_BYTES> output{};
    uint32_t count = 0;
    // The service type goes in as the only input byte; the name comes back in a zeroed 256-byte
    // buffer.
    if (!controlFile.Control(platform::IOCTL_QMI_GET_SERVICE_FILE, input, output, &count, nullptr)) {
        PrintLine("GetServiceFile failure (error code 0x%x)\n", platform::LastError());
        return std::nullopt;
    }
    size_t length = 0;
    while (length < output.size() && output[length] != 0) ++length;
    std::string name(reinterpret_cast<const char*>(output.data()), length);
    PrintLine("Got service file <%s>\n", name.c_str());
    return name;
}

// Registry lookup, then the control file opened plainly, asked for the service file's name and
// closed, then the service file opened for overlapped I/O; every failure is printed.
DeviceFile OpenServiceFile(const std::string& deviceName, uint8_t serviceType) {
    const auto controlName = FindDeviceControlFile(deviceName);
    if (!controlName) {
        PrintLine("Error: couldn't retrieve control file, error %u\n", platform::LastError());
        return DeviceFile();
    }
    const std::string controlPath = DevicePath(*controlName);
    DeviceFile control = DeviceFile::Open(controlPath, platform::FileFlags::None);
    if (!control) {
        PrintLine("ERROR opening control file <%s>: INVALID_HANDLE_VALUE (error code %u)\n", controlPath.c_str(),
                  platform::LastError());
        return DeviceFile();
    }
    const auto serviceName = GetServiceFile(serviceType, control);
    // The control file is only needed for the name, so it is closed before the service file is
    // opened.
    control.Close();
    if (!serviceName) {
        PrintLine("ERROR: cannot get service file.\n");
        return DeviceFile();
    }
    const std::string servicePath = DevicePath(*serviceName);
    DeviceFile service = DeviceFile::Open(servicePath, platform::FileFlags::Overlapped);
    if (!service) {
        PrintLine("ERROR opening service <%s>: INVALID_HANDLE_VALUE (error code 0x%x)\n", servicePath.c_str(),
                  platform::LastError());
    }
    // A failed open is reported above but its invalid DeviceFile is returned all the same, so
    // callers must test it.
    return service;
}

bool WriteServiceFile(const uint8_t* bytes, uint32_t& written, DeviceFile& file, uint32_t size) {
    // A one-off event for this single write, closed once it completes; callers that write often
    // can pass their own to the other overload.
    platform::Event event = platform::Event::Create(true, false);
    const bool result = WriteServiceFile(bytes, written, file, size, event);
    event.Close();
    return result;
}

bool WriteServiceFile(const uint8_t* bytes, uint32_t& written, DeviceFile& file, uint32_t size,
                      platform::Event& event) {
    // An invalid event fails before written is reset, leaving the caller's value in it.
    if (!event) return false;
    written = 0;
    bool result = false;
    if (bytes == nullptr || size == 0) {
        PrintLine("Write error: cannot get message to send.\n");
    } else {
        platform::Overlapped overlapped(event);
        // A write that completes at once sets written here; a pending one waits for its result,
        // with GetResult told to wait.
        if (file.Write(std::span<const uint8_t>(bytes, size), &written, &overlapped)) {
            result = true;
        } else if (const uint32_t error = platform::LastError(); error == platform::ERROR_IO_PENDING) {
            result = file.GetResult(overlapped, written, true);
            if (!result) PrintLine("Write error, error %u\n", platform::LastError());
        } else {
            // Any error other than pending I/O is printed with its code and the write counts as
            // failed.
            PrintLine("write error, error %u\n", error);
        }
    }
    return result;
}
