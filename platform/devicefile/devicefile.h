/* SPDX-License-Identifier: MIT */
// Device files: the client side of the device namespace in which drivers
// register their named device files (devicedriver.h).
//
// A device is opened by its path "\\.\NAME" (NAME compared without regard to
// case); every other form, and a name no driver registered, fails with
// ERROR_FILE_NOT_FOUND. Reads, writes and control requests are one request
// each, which the driver completes at once or later:
//
// - on a file opened with FileFlags::Overlapped every request needs an
//   Overlapped record. A request that completes at once returns its result;
//   one that does not returns false with ERROR_IO_PENDING and completes later.
//   Either way the record's event is set on completion, and GetResult fetches
//   the outcome, waiting for it or not (ERROR_IO_INCOMPLETE while it runs);
// - on a file opened without it every request waits for its completion.
//
// One read takes one SDU (one unit the driver hands over). A read buffer
// smaller than the SDU receives its first bytes, the read reports
// ERROR_MORE_DATA with the count of bytes copied, and the rest of that SDU is
// discarded: the next read starts at the next SDU.
//
// CancelIo ends the pending requests that the calling thread issued on the file
// (those of other threads go on); they complete with ERROR_OPERATION_ABORTED.
// Close ends the file for every copy of the handle and completes all its pending
// requests with ERROR_OPERATION_ABORTED. When a device is removed, requests
// pending on its open files complete with ERROR_DEVICE_NOT_CONNECTED (unless
// its driver keeps them until they are cancelled), and later requests on those
// files fail with that error; opening it fails with ERROR_FILE_NOT_FOUND.
//
// Handles are shared: copies refer to the same open file, which is closed by
// Close() or when its last copy goes. A request keeps the caller's buffers
// until it completes; an Overlapped record that goes while its request is
// pending cancels the request first, so the driver never writes into a buffer
// after its record is gone. The buffers must outlive the record.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/errors.h"
#include "platform/devicefile/devicedriver.h"
#include "platform/sync/sync.h"

namespace platform {

// Fault points of this service. Each is checked as it is and, qualified with
// the device's name, as "devicefile.Read:NAME" (see DeviceFaultPoint), so a
// test can make one device's requests fail while others go on.
inline constexpr const char* FAULT_DEVICEFILE_OPEN = "devicefile.Open";        // opening fails
inline constexpr const char* FAULT_DEVICEFILE_READ = "devicefile.Read";        // a read fails at once
inline constexpr const char* FAULT_DEVICEFILE_WRITE = "devicefile.Write";      // a write fails at once
inline constexpr const char* FAULT_DEVICEFILE_CONTROL = "devicefile.Control";  // a control request fails at once
// Fetching the result of a request (GetResult) reports failure with the armed
// error, once the request has completed.
inline constexpr const char* FAULT_DEVICEFILE_READ_RESULT = "devicefile.ReadResult";
inline constexpr const char* FAULT_DEVICEFILE_WRITE_RESULT = "devicefile.WriteResult";
inline constexpr const char* FAULT_DEVICEFILE_CONTROL_RESULT = "devicefile.ControlResult";
// CancelIo reports failure; the requests are not cancelled.
inline constexpr const char* FAULT_DEVICEFILE_CANCEL = "devicefile.Cancel";
// Close reports failure; the file is closed all the same (nothing leaks).
inline constexpr const char* FAULT_DEVICEFILE_CLOSE = "devicefile.Close";

// "devicefile.Read" + device name -> "devicefile.Read:NAME".
std::string DeviceFaultPoint(std::string_view point, std::string_view deviceName);

// Control codes of the QMI driver's files.
// On the control file: one input byte (the QMI service type), out the name of
// that service's device file.
inline constexpr uint32_t IOCTL_QMI_GET_SERVICE_FILE = 0x223430;
// On a service file: no input, out a 4-byte event mask once the device has
// something to report.
inline constexpr uint32_t IOCTL_QMI_GET_DEVICE_EVENT = 0x222004;
inline constexpr uint32_t QMI_DEVICE_EVENT_REMOVED = 0x1;  // bit of that mask

inline constexpr const char* DEVICE_PATH_PREFIX = "\\\\.\\";  // "\\.\"

enum class FileFlags : uint32_t {
    None = 0,
    Overlapped = 1,  // requests complete asynchronously (they need an Overlapped record)
};

namespace detail {
class IoRequestState;
class OpenFile;
}  // namespace detail

// The record of one overlapped request: the event set when it completes, and
// the request itself. Use one record for one request at a time.
class Overlapped {
public:
    Overlapped() = default;
    explicit Overlapped(Event completionEvent) : event(std::move(completionEvent)) {}
    ~Overlapped();
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;

    // Set when the request completes (a manual-reset event, usually). May be
    // invalid: the request then completes without signalling anything.
    Event event;

    // True between the start of a request that pended and its completion.
    bool IsPending() const;

private:
    friend class DeviceFile;
    std::shared_ptr<detail::IoRequestState> m_request;
};

class DeviceFile {
public:
    DeviceFile() = default;
    // Copies refer to the same open file. A handle variable may be used by
    // several threads at once, one of them closing it.
    DeviceFile(const DeviceFile& other);
    DeviceFile& operator=(const DeviceFile& other);
    DeviceFile(DeviceFile&& other) noexcept;
    DeviceFile& operator=(DeviceFile&& other) noexcept;
    ~DeviceFile() = default;

    // Opens "\\.\NAME". Invalid handle and the last error set on failure.
    static DeviceFile Open(std::string_view path, FileFlags flags);

    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    bool operator==(const DeviceFile& other) const;
    // The device name the file was opened by (without the prefix); empty if invalid.
    std::string DeviceName() const;

    // Each returns true when the request completed successfully at once (bytes
    // in *count, which may be null). Otherwise false and the last error:
    // ERROR_IO_PENDING for a request that goes on (overlapped files only), or
    // the failure. ERROR_INVALID_HANDLE on an invalid or closed handle;
    // ERROR_INVALID_PARAMETER for an overlapped file without a record, or a
    // record whose request still runs.
    bool Read(std::span<uint8_t> buffer, uint32_t* count, Overlapped* overlapped);
    bool Write(std::span<const uint8_t> data, uint32_t* count, Overlapped* overlapped);
    bool Control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* count,
                 Overlapped* overlapped);

    // The outcome of the record's last request: true and the byte count when it
    // succeeded; false and the last error when it failed (count holds the bytes
    // it transferred, for ERROR_MORE_DATA), or, without wait, ERROR_IO_INCOMPLETE
    // while it runs. With wait, returns once the request has completed.
    bool GetResult(Overlapped& overlapped, uint32_t& count, bool wait);

    // Cancels the calling thread's pending requests on this file.
    bool CancelIo();

    // Closes the file for every copy of the handle. This handle becomes invalid.
    bool Close();

private:
    bool Start(IoKind kind, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* count,
               Overlapped* overlapped);
    std::shared_ptr<detail::OpenFile> Ref() const;

    // Under the handles' lock of devicefile.cpp, which this header cannot name.
    std::shared_ptr<detail::OpenFile> m_file;
};

}  // namespace platform
