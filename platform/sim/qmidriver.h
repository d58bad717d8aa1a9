/* SPDX-License-Identifier: MIT */
// The simulated QMI USB driver of one adapter: its control file, which turns a
// QMI service type into the name of that service's file, and one service file
// per service type, which carries one SDU per read or write. Writes go to the
// modem's OnRequest on the writing thread; the modem's Deliver queues an SDU on
// every open file of that service, and each read takes one queued SDU.
//
// A service file also takes the device-event request (IOCTL_QMI_GET_DEVICE_EVENT):
// it stays pending until the driver has an event (removal) and completes with
// the 4-byte little-endian mask.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/threadsafety.h"
#include "platform/sim/modemlink.h"
#include "platform/sim/world.h"
#include "platform/sync/lock.h"

namespace platform::sim {

class ServiceFile;

class QmiDriver : public ModemPort, public std::enable_shared_from_this<QmiDriver> {
public:
    struct Knobs {
        uint32_t readDelayMs = 0;
        uint32_t writeDelayMs = 0;
        uint32_t cancelDelayMs = 0;
        bool abortPendingOnRemoval = true;
    };

    // withServiceFiles: a QMI modem (otherwise only a control file, if any).
    QmiDriver(uint32_t ordinal, ControlFileMode mode, bool withServiceFiles, std::shared_ptr<ModemBehaviour> modem,
              Knobs knobs);
    ~QmiDriver() override;

    static std::string ControlFileNameFor(uint32_t ordinal);
    static std::string ServiceFileNameFor(uint32_t ordinal, uint8_t serviceType);
    std::string ControlFileName() const;                     // "" when there is none
    std::string ServiceFileName(uint8_t serviceType) const;  // "" when there is none

    // Attaches the modem and registers the files. False, and still unplugged,
    // when the modem cannot be attached (ModemBehaviour::Attached); true also
    // when it was plugged in already.
    bool Plug();
    // Completes the pending device-event requests with the removal mask,
    // removes the files, detaches the modem.
    void Unplug();
    // Completes the pending device-event requests with the mask.
    void SignalDeviceEvent(uint32_t mask);
    // How many device-event requests wait on the open service files.
    size_t PendingDeviceEvents() const;
    void SetKnobs(const Knobs& knobs);
    Knobs GetKnobs() const;

    // ModemPort.
    void Deliver(uint8_t serviceType, Sdu sdu) override;

    // For the service files.
    void FileOpened(const std::shared_ptr<ServiceFile>& file);
    void FileClosed(const ServiceFile* file);
    void Request(uint8_t serviceType, const Sdu& sdu);

private:
    void DeliverNow(uint8_t serviceType, const Sdu& sdu);
    // Calls fn with each open file of the service (-1: all), outside the lock.
    // Nothing is called when whilePlugged is set and the device is unplugged.
    template <class Fn>
    void ForEachOpenFile(int serviceType, bool whilePlugged, Fn fn) const;

    const uint32_t m_ordinal;
    const ControlFileMode m_mode;
    const bool m_withServiceFiles;
    const std::shared_ptr<ModemBehaviour> m_modem;

    mutable Lock m_mutex;
    Knobs m_knobs GUARDED_BY(m_mutex);
    bool m_plugged GUARDED_BY(m_mutex) = false;
    std::vector<std::weak_ptr<ServiceFile>> m_files GUARDED_BY(m_mutex);
};

}  // namespace platform::sim
