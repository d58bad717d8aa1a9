/* SPDX-License-Identifier: MIT */
// The contract between the simulated USB driver (device files, adapters, registry
// entries) and the simulated QMI modem behind it.
//
// The driver owns the device files. Every SDU that a client writes to a service
// file reaches the modem through ModemBehaviour::OnRequest; every SDU that the
// modem hands to ModemPort::Deliver is queued on that service's file and
// completes one read (one SDU per read). The modem works on bare bytes only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::sim {

using Sdu = std::vector<uint8_t>;

// The driver side, as the modem sees it. Safe to call from any thread, also
// from inside OnRequest.
class ModemPort {
public:
    virtual ~ModemPort() = default;
    // Queues one SDU for reading from the service file of the given QMI service
    // type. Dropped when that service file is not open or the device is gone.
    virtual void Deliver(uint8_t serviceType, Sdu sdu) = 0;
};

// The modem side. One instance per simulated modem adapter.
class ModemBehaviour {
public:
    virtual ~ModemBehaviour() = default;
    // The device was plugged in (port valid until Detached) or removed.
    // Attached is false when the modem cannot work (a thread of its own cannot
    // be made): it stays detached, and the device counts as not plugged in.
    virtual bool Attached(ModemPort& port) = 0;
    virtual void Detached() = 0;
    // One SDU written by a client to the service file of serviceType. Called on
    // the writing thread; the modem answers now or later through the port.
    virtual void OnRequest(uint8_t serviceType, const Sdu& sdu) = 0;
};

}  // namespace platform::sim
