/* SPDX-License-Identifier: MIT */
// The driver side of the device namespace: a driver registers each of its
// device files under a name, is told of every open, request, cancel and close,
// and completes requests now or later from any thread.
//
// The namespace keeps the bookkeeping that every driver would need: it tracks
// each open file's pending requests, ends them on cancel, close and removal,
// copies a completion's bytes into the caller's buffer (cut to one SDU per
// read, ERROR_MORE_DATA when the buffer is short), signals the record's event,
// and ignores a completion that comes after the request ended. A driver keeps
// IoRequest pointers in its queues and completes them; when Complete returns
// false the request had already ended and the driver offers its data to the
// next one. No lock of the namespace is held while it calls into a driver.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class IoKind { Read, Write, Control };

class IoRequest {
public:
    virtual ~IoRequest() = default;
    virtual IoKind Kind() const = 0;
    virtual uint32_t ControlCode() const = 0;  // 0 for reads and writes
    // The bytes of a write or a control request's input (a copy, taken when the
    // request started).
    virtual const std::vector<uint8_t>& Input() const = 0;
    // Room in the caller's buffer (reads, control output).
    virtual size_t OutputCapacity() const = 0;
    // Completes a read or control request with bytes (cut to the caller's
    // buffer: a longer SDU of a successful read becomes ERROR_MORE_DATA), or a
    // write with status and the count written (bytes ignored). False when the
    // request had already ended; nothing is written then.
    virtual bool Complete(uint32_t status, std::span<const uint8_t> bytes, uint32_t written = 0) = 0;
    virtual bool IsDone() const = 0;
};

using IoRequestPtr = std::shared_ptr<IoRequest>;

// A driver's state of one open file.
class DeviceOpenFile {
public:
    virtual ~DeviceOpenFile() = default;
    // A new request; complete it here (the caller sees the result at once) or
    // keep it and complete it later.
    virtual void Start(const IoRequestPtr& request) = 0;
    // The namespace has ended these requests (cancelled, file closed): drop
    // them from the driver's queues. Called after they completed, outside any
    // namespace lock. May block (a slow driver).
    virtual void Cancelled(const std::vector<IoRequestPtr>& requests) = 0;
    // The file was closed; no request of it is pending any more.
    virtual void Closed() = 0;
};

class Device {
public:
    virtual ~Device() = default;
    // A client opens the device. Null and *error set to refuse.
    virtual std::shared_ptr<DeviceOpenFile> Open(uint32_t& error) = 0;
};

namespace devicenamespace {

// Registers a device file under a name (compared without regard to case).
// False when the name is empty, holds a backslash or is taken.
bool Register(std::string_view name, std::shared_ptr<Device> device);

// Removes a device: it can no longer be opened; its open files fail every new
// request with ERROR_DEVICE_NOT_CONNECTED. With abortPending, the requests
// pending on them complete with that error now; otherwise they stay until the
// driver completes them or they are cancelled. False when nothing is registered
// under the name.
bool Remove(std::string_view name, bool abortPending = true);

bool Exists(std::string_view name);

// Loads the drivers: whoever plays the machine's hardware (the device world)
// sets it at start-up, and every open calls it first, so that the drivers
// register their files before the first open. It must return at once once they
// are loaded and on a call made while it loads. Until one is set, the first open
// loads the default world (platform/module/defaultworld.h).
using DriverLoader = void (*)();
void SetDriverLoader(DriverLoader loader);
// How many files of the device are open right now (0 for an unknown name).
size_t OpenCount(std::string_view name);

}  // namespace devicenamespace

}  // namespace platform
