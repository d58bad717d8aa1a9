/* SPDX-License-Identifier: MIT */
// The driver's files of a QMI modem: finding the control file of a named
// network adapter through the registry, asking it for the name of one QMI
// service's file, opening that file for overlapped I/O, and writing one SDU to
// it. These functions report their progress and failures as lines on standard
// output (or on the stream set with SetDeviceFileOutput).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "platform/devicefile/devicefile.h"
#include "platform/registry/registry.h"

// Where the device-file functions write their lines; null restores standard
// output. Returns the previous stream (null for standard output). Each line is
// written whole, so lines of several threads never mix. A line the stream
// cannot take (standard output piped into a reader that has gone) is lost
// without SIGPIPE, and the stream's state is left as it was.
std::ostream* SetDeviceFileOutput(std::ostream* os);

// The service file of the adapter's QMI service, opened for overlapped I/O, or
// an invalid handle.
platform::DeviceFile OpenServiceFile(const std::string& deviceName, uint8_t serviceType);

// Writes size bytes as one overlapped write and waits for it. True when the
// write completed; written receives the count (not compared with size).
bool WriteServiceFile(const uint8_t* bytes, uint32_t& written, platform::DeviceFile& file, uint32_t size);
// The same with the caller's manual-reset event for the write, which a writer
// keeps from one write to the next; false at once when it is invalid.
bool WriteServiceFile(const uint8_t* bytes, uint32_t& written, platform::DeviceFile& file, uint32_t size,
                      platform::Event& event);

// The name of the adapter's control file (the part of its "QCDeviceControlFile"
// value after the last backslash), searched over every USB device instance.
// When none is found the thread's last error says why: the registry status of
// the step that failed (for a matching instance, the last one tried), or
// ERROR_FILE_NOT_FOUND when no instance has that name.
std::optional<std::string> FindDeviceControlFile(const std::string& deviceName);
std::optional<std::string> SearchUsbDeviceKey(const std::string& deviceName, const std::string& deviceId);
std::optional<std::string> SearchUsbInstances(const std::string& deviceName, const std::string& keyPath,
                                              const platform::registry::Key& key);
std::optional<std::string> MatchDeviceInstance(const std::string& deviceName, const platform::registry::Key& key);

// Asks the control file for the file name of a QMI service.
std::optional<std::string> GetServiceFile(uint8_t serviceType, platform::DeviceFile& controlFile);
