// SPDX-License-Identifier: MIT
#include "platform/sim/qmidriver.h"

#include <algorithm>
#include <array>
#include <deque>

#include "platform/base/errors.h"
#include "platform/devicefile/devicedriver.h"
#include "platform/devicefile/devicefile.h"
#include "platform/sim/scheduler.h"
#include "platform/sync/sync.h"

namespace platform::sim {
namespace {

// Indexed by the service type, so it needs SERVICE_TYPE_COUNT entries in type order.
// ServiceFileNameFor checks the bounds before indexing.
constexpr const char* SERVICE_SUFFIX[SERVICE_TYPE_COUNT] = {"CTL", "WDS", "DMS", "NAS", "QOS"};

// Little-endian, as the event request's 4-byte output expects: mask 0x00000001 gives {01, 00, 00,
// 00}.
std::vector<uint8_t> MaskBytes(uint32_t mask) {
    return {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask >> 16),
            static_cast<uint8_t>(mask >> 24)};
}

// Removes the named requests and also any request that has already completed, so stale entries
// never stay queued.
void Drop(std::deque<IoRequestPtr>& queue, const std::vector<IoRequestPtr>& gone) {
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [&gone](const IoRequestPtr& r) {
                                   return r->IsDone() || std::find(gone.begin(), gone.end(), r) != gone.end();
                               }),
                queue.end());
}

// The control file: IOCTL_QMI_GET_SERVICE_FILE and nothing else.
class ControlFile : public DeviceOpenFile {
public:
    ControlFile(uint32_t ordinal, bool failing, bool withServiceFiles)
        : m_ordinal(ordinal), m_failing(failing), m_withServiceFiles(withServiceFiles) {}

    // Refusals come in this order: a wrong kind or code, then failing mode (even for valid input),
    // then bad input or no service files, then a short output buffer.
    void Start(const IoRequestPtr& r) override {
        if (r->Kind() != IoKind::Control || r->ControlCode() != IOCTL_QMI_GET_SERVICE_FILE) {
            r->Complete(ERROR_INVALID_FUNCTION, {});
            return;
        }
        if (m_failing) {
            r->Complete(ERROR_GEN_FAILURE, {});
            return;
        }
        if (r->Input().size() != 1 || r->Input()[0] >= SERVICE_TYPE_COUNT || !m_withServiceFiles) {
            r->Complete(ERROR_INVALID_PARAMETER, {});
            return;
        }
        const std::string name = QmiDriver::ServiceFileNameFor(m_ordinal, r->Input()[0]);
        if (r->OutputCapacity() < name.size()) {
            r->Complete(ERROR_INSUFFICIENT_BUFFER, {});
            return;
        }
        std::vector<uint8_t> out(name.begin(), name.end());
        // The name goes out without a terminator when it exactly fills the buffer. For ordinal 3
        // and type 1, "ZelvQmi3WDS" is 11 bytes, so capacity 11 returns 11 bytes and capacity 12
        // returns 12 bytes with a NUL.
        if (r->OutputCapacity() > name.size()) out.push_back(0);
        r->Complete(ERROR_SUCCESS, out);
    }
    void Cancelled(const std::vector<IoRequestPtr>&) override {}
    void Closed() override {}

private:
    const uint32_t m_ordinal;
    const bool m_failing;
    const bool m_withServiceFiles;
};

class ControlDevice : public Device {
public:
    ControlDevice(uint32_t ordinal, bool failing, bool withServiceFiles)
        : m_ordinal(ordinal), m_failing(failing), m_withServiceFiles(withServiceFiles) {}
    std::shared_ptr<DeviceOpenFile> Open(uint32_t&) override {
        return std::make_shared<ControlFile>(m_ordinal, m_failing, m_withServiceFiles);
    }

private:
    const uint32_t m_ordinal;
    const bool m_failing;
    const bool m_withServiceFiles;
};

}  // namespace

// One open service file: its queued SDUs, pending reads and device-event requests.
class ServiceFile : public DeviceOpenFile {
public:
    ServiceFile(std::weak_ptr<QmiDriver> driver, uint8_t serviceType)
        : m_driver(std::move(driver)), m_serviceType(serviceType) {}

    uint8_t ServiceType() const { return m_serviceType; }

    // A read takes the oldest queued SDU at once if there is one. Otherwise it waits in m_reads
    // until Offer completes it.
    void Start(const IoRequestPtr& r) override {
        switch (r->Kind()) {
            case IoKind::Read: {
                LockGuard g(m_mutex);
                if (!m_queued.empty()) {
                    Sdu sdu = std::move(m_queued.front());
                    m_queued.pop_front();
                    r->Complete(ERROR_SUCCESS, sdu);
                } else {
                    m_reads.push_back(r);
                }
                return;
            }
            case IoKind::Write: {
                auto driver = m_driver.lock();
                if (!driver) {
                    r->Complete(ERROR_DEVICE_NOT_CONNECTED, {});
                    return;
                }
                const auto written = static_cast<uint32_t>(r->Input().size());
                // The modem gets the request on the writing thread before the write completes, so
                // an answer can be delivered before the writer sees its write finish. writeDelayMs
                // only postpones the completion.
                driver->Request(m_serviceType, r->Input());
                const uint32_t delay = driver->GetKnobs().writeDelayMs;
                if (delay == 0) {
                    r->Complete(ERROR_SUCCESS, {}, written);
                } else {
                    Scheduler::Instance().After(delay, [r, written] { r->Complete(ERROR_SUCCESS, {}, written); });
                }
                return;
            }
            case IoKind::Control: {
                if (r->ControlCode() != IOCTL_QMI_GET_DEVICE_EVENT) {
                    r->Complete(ERROR_INVALID_FUNCTION, {});
                    return;
                }
                // A device-event request needs room for the 4-byte mask. It stays parked until
                // CompleteEvents.
                if (r->OutputCapacity() < 4) {
                    r->Complete(ERROR_INSUFFICIENT_BUFFER, {});
                    return;
                }
                LockGuard g(m_mutex);
                m_events.push_back(r);
                return;
            }
        }
    }

    void Cancelled(const std::vector<IoRequestPtr>& requests) override {
        if (auto driver = m_driver.lock()) {
            // The cancel delay is slept before the lock is taken, so it holds up only the
            // cancelling thread.
            if (uint32_t delay = driver->GetKnobs().cancelDelayMs) platform::Sleep(delay);
        }
        LockGuard g(m_mutex);
        Drop(m_reads, requests);
        Drop(m_events, requests);
    }

    // The file's lock is left before calling into the driver, so it is never held while FileClosed
    // takes the driver's lock.
    void Closed() override {
        {
            LockGuard g(m_mutex);
            m_reads.clear();
            m_events.clear();
            m_queued.clear();
        }
        if (auto driver = m_driver.lock()) driver->FileClosed(this);
    }

    // One SDU from the modem: completes the oldest pending read, or waits for
    // one. Offers run one at a time, so SDUs complete reads in their order; the
    // read completes outside m_mutex, so the reader it wakes can start its next
    // read at once instead of running into the lock.
    void Offer(const Sdu& sdu) {
        LockGuard order(m_offerMutex);
        for (;;) {
            IoRequestPtr r;
            {
                LockGuard g(m_mutex);
                if (m_reads.empty()) {
                    m_queued.push_back(sdu);
                    return;
                }
                r = std::move(m_reads.front());
                m_reads.pop_front();
            }
            // When Complete reports false, the read did not take the SDU. The loop then tries the
            // next pending read or queues the SDU, so it is not lost.
            if (r->Complete(ERROR_SUCCESS, sdu)) return;
        }
    }

    size_t PendingEvents() {
        LockGuard g(m_mutex);
        return m_events.size();
    }

    // Every parked event request gets the same mask and is then forgotten. A later event reaches
    // only requests issued after this one.
    void CompleteEvents(uint32_t mask) {
        LockGuard g(m_mutex);
        const auto bytes = MaskBytes(mask);
        for (auto& r : m_events) r->Complete(ERROR_SUCCESS, bytes);
        m_events.clear();
    }

private:
    const std::weak_ptr<QmiDriver> m_driver;
    const uint8_t m_serviceType;
    Lock m_offerMutex ACQUIRED_BEFORE(m_mutex);  // held by Offer
    Lock m_mutex;
    std::deque<Sdu> m_queued GUARDED_BY(m_mutex);
    std::deque<IoRequestPtr> m_reads GUARDED_BY(m_mutex);
    std::deque<IoRequestPtr> m_events GUARDED_BY(m_mutex);
};

namespace {

class ServiceDevice : public Device {
public:
    ServiceDevice(std::weak_ptr<QmiDriver> driver, uint8_t serviceType)
        : m_driver(std::move(driver)), m_serviceType(serviceType) {}
    // Each new file is registered with the driver so Deliver can find it. Once the driver is gone,
    // opens fail with device not connected.
    std::shared_ptr<DeviceOpenFile> Open(uint32_t& error) override {
        auto driver = m_driver.lock();
        if (!driver) {
            error = ERROR_DEVICE_NOT_CONNECTED;
            return nullptr;
        }
        auto file = std::make_shared<ServiceFile>(m_driver, m_serviceType);
        driver->FileOpened(file);
        return file;
    }

private:
    const std::weak_ptr<QmiDriver> m_driver;
    const uint8_t m_serviceType;
};

}  // namespace

QmiDriver::QmiDriver(uint32_t ordinal, ControlFileMode mode, bool withServiceFiles,
                     std::shared_ptr<ModemBehaviour> modem, Knobs knobs)
    : m_ordinal(ordinal),
      m_mode(mode),
      m_withServiceFiles(withServiceFiles),
      m_modem(std::move(modem)),
      m_knobs(knobs) {}

QmiDriver::~QmiDriver() = default;

std::string QmiDriver::ControlFileNameFor(uint32_t ordinal) { return "ZelvQmiControl" + std::to_string(ordinal); }

// For example, ordinal 0 and service 2 give "ZelvQmi0DMS". Types out of range give an empty name.
std::string QmiDriver::ServiceFileNameFor(uint32_t ordinal, uint8_t serviceType) {
    if (serviceType >= SERVICE_TYPE_COUNT) return std::string();
    return "ZelvQmi" + std::to_string(ordinal) + SERVICE_SUFFIX[serviceType];
}

std::string QmiDriver::ControlFileName() const {
    // Only the Normal and Failing modes have a control file. Any other mode yields an empty name,
    // which Plug and Unplug skip.
    if (m_mode != ControlFileMode::Normal && m_mode != ControlFileMode::Failing) return std::string();
    return ControlFileNameFor(m_ordinal);
}

std::string QmiDriver::ServiceFileName(uint8_t serviceType) const {
    return m_withServiceFiles ? ServiceFileNameFor(m_ordinal, serviceType) : std::string();
}

// m_plugged is set before Attached, so a concurrent second Plug returns at once and the modem may
// Deliver during Attached. Attached runs outside the lock because the modem may call back into
// Deliver.
bool QmiDriver::Plug() {
    {
        LockGuard g(m_mutex);
        if (m_plugged) return true;
        m_plugged = true;
    }
    // If the modem cannot attach, the plug is undone and no device names are registered.
    if (m_modem && !m_modem->Attached(*this)) {
        LockGuard g(m_mutex);
        m_plugged = false;
        return false;
    }
    if (!ControlFileName().empty()) {
        devicenamespace::Register(
            ControlFileName(),
            std::make_shared<ControlDevice>(m_ordinal, m_mode == ControlFileMode::Failing, m_withServiceFiles));
    }
    if (m_withServiceFiles) {
        for (uint8_t t = 0; t < SERVICE_TYPE_COUNT; ++t) {
            // weak_from_this is empty when the driver is not owned by a shared_ptr. In that case
            // every service open fails as not connected.
            devicenamespace::Register(ServiceFileName(t), std::make_shared<ServiceDevice>(weak_from_this(), t));
        }
    }
    return true;
}

// m_plugged is cleared first so new Deliver calls are dropped. Open files then get the removal
// event before their names go. The modem is detached last, outside the lock, because Detached
// waits for threads that may be calling Deliver.
void QmiDriver::Unplug() {
    bool abort;
    {
        LockGuard g(m_mutex);
        if (!m_plugged) return;
        m_plugged = false;
        abort = m_knobs.abortPendingOnRemoval;
    }
    SignalDeviceEvent(QMI_DEVICE_EVENT_REMOVED);
    if (!ControlFileName().empty()) devicenamespace::Remove(ControlFileName(), abort);
    if (m_withServiceFiles) {
        for (uint8_t t = 0; t < SERVICE_TYPE_COUNT; ++t) devicenamespace::Remove(ServiceFileName(t), abort);
    }
    if (m_modem) m_modem->Detached();
}

// A serviceType of -1 selects every service; whilePlugged returns early once unplugged. References
// are collected under the lock and fn runs after it is released, so completions and file locks
// never run under the driver's lock.
template <class Fn>
void QmiDriver::ForEachOpenFile(int serviceType, bool whilePlugged, Fn fn) const {
    // A service has one open file, seldom more: their references stay on the
    // stack, and the calls run after the lock is left.
    std::array<std::shared_ptr<ServiceFile>, 2> few;
    size_t count = 0;
    std::vector<std::shared_ptr<ServiceFile>> more;
    {
        LockGuard g(m_mutex);
        if (whilePlugged && !m_plugged) return;
        for (auto& w : m_files) {
            auto p = w.lock();
            if (!p || (serviceType >= 0 && p->ServiceType() != serviceType)) continue;
            if (count < few.size()) {
                few[count++] = std::move(p);
            } else {
                more.push_back(std::move(p));
            }
        }
    }
    for (size_t i = 0; i < count; ++i) fn(*few[i]);
    for (auto& f : more) fn(*f);
}

void QmiDriver::SignalDeviceEvent(uint32_t mask) {
    // Runs even when unplugged, which Unplug needs because it clears m_plugged before signalling
    // removal.
    ForEachOpenFile(-1, false, [&](ServiceFile& f) { f.CompleteEvents(mask); });
}

size_t QmiDriver::PendingDeviceEvents() const {
    size_t count = 0;
    ForEachOpenFile(-1, false, [&](ServiceFile& f) { count += f.PendingEvents(); });
    return count;
}

void QmiDriver::SetKnobs(const Knobs& knobs) {
    LockGuard g(m_mutex);
    m_knobs = knobs;
}

QmiDriver::Knobs QmiDriver::GetKnobs() const {
    LockGuard g(m_mutex);
    return m_knobs;
}

// When readDelayMs is set, the timer holds only a weak reference, so a destroyed driver delivers
// nothing. DeliverNow checks m_plugged again at fire time.
void QmiDriver::Deliver(uint8_t serviceType, Sdu sdu) {
    uint32_t delay;
    {
        LockGuard g(m_mutex);
        if (!m_plugged) return;
        delay = m_knobs.readDelayMs;
    }
    if (delay == 0) {
        DeliverNow(serviceType, sdu);
        return;
    }
    std::weak_ptr<QmiDriver> self = weak_from_this();
    Scheduler::Instance().After(delay, [self, serviceType, sdu = std::move(sdu)] {
        if (auto driver = self.lock()) driver->DeliverNow(serviceType, sdu);
    });
}

void QmiDriver::DeliverNow(uint8_t serviceType, const Sdu& sdu) {
    ForEachOpenFile(serviceType, true, [&](ServiceFile& f) { f.Offer(sdu); });
}

void QmiDriver::FileOpened(const std::shared_ptr<ServiceFile>& file) {
    LockGuard g(m_mutex);
    // Expired entries are pruned on each open so m_files does not grow with closed files.
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(), [](const auto& w) { return w.expired(); }),
                  m_files.end());
    m_files.push_back(file);
}

void QmiDriver::FileClosed(const ServiceFile* file) {
    // Declared before the guard, so it is destroyed after the lock is released. Any file whose
    // last reference is dropped here is therefore destroyed outside m_mutex.
    std::vector<std::shared_ptr<ServiceFile>> keep;  // released after the lock
    LockGuard g(m_mutex);
    for (auto it = m_files.begin(); it != m_files.end();) {
        auto p = it->lock();
        if (!p || p.get() == file) {
            it = m_files.erase(it);
        } else {
            ++it;
        }
        keep.push_back(std::move(p));
    }
}

// Called without the driver's lock, so the modem may call Deliver from inside OnRequest.
void QmiDriver::Request(uint8_t serviceType, const Sdu& sdu) {
    if (m_modem) m_modem->OnRequest(serviceType, sdu);
}

}  // namespace platform::sim
