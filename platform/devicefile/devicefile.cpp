// SPDX-License-Identifier: MIT
#include "platform/devicefile/devicefile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>

#include "platform/base/threadsafety.h"
#include "platform/fault/faultinjection.h"
#include "platform/module/defaultworld.h"
#include "platform/sync/lock.h"
#include "platform/sync/waitableobject.h"

namespace platform {
namespace detail {

namespace {

// Lowers ASCII letters only and leaves every other byte as it is; the result is the map key under
// which a name is registered and looked up, so "Net0" and "NET0" both become "net0" and find the
// same entry.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// True when the point is armed either plainly or qualified with the device's name, so a test can
// fail one device while others go on; without fault injection built in it is always false.
bool Fails([[maybe_unused]] const char* point, [[maybe_unused]] std::string_view deviceName) {
#if defined(ZELV_FAULT_INJECTION)
    if (fault::ShouldFail(point)) return true;
    // The qualified point is put together on the stack: a request allocates nothing for it.
    char qualified[128];
    const size_t length = std::strlen(point);
    // A name too long for the stack buffer falls back to the allocating DeviceFaultPoint: a
    // 15-character point, the colon and a 120-character name need 136 bytes, more than 128.
    if (length + 1 + deviceName.size() > sizeof qualified)
        return fault::ShouldFail(DeviceFaultPoint(point, deviceName));
    std::memcpy(qualified, point, length);
    qualified[length] = ':';
    // An empty name yields the point followed by a lone colon, the same text DeviceFaultPoint
    // would build.
    if (!deviceName.empty()) std::memcpy(qualified + length + 1, deviceName.data(), deviceName.size());
    return fault::ShouldFail(std::string_view(qualified, length + 1 + deviceName.size()));
#else
    return false;  // no fault points: not even the qualified name is made
#endif
}

}  // namespace

class OpenFile;

// A function-local static exists before its first use, whatever the order of static
// initialisation; it guards the device map and each entry's removed flag and opens list.
Lock& NamespaceLock() {
    static Lock m;
    return m;
}

// One registered device and the files opened on it.
struct DeviceEntry {
    // The name as registered, with its case; the map key holds the lowered form.
    std::string name;
    std::shared_ptr<Device> device;
    // Set by Remove under the namespace lock; Admit and Open read it under that lock, so a request
    // or an open either sees the removal or is seen by it.
    bool removed GUARDED_BY(NamespaceLock()) = false;
    // Never lock() these under the lock: the last reference could go there,
    // and closing a file takes the lock.
    struct Open {
        // Lets Shutdown find its own entry by address while the file is still alive; entries whose
        // file is already gone are swept by their expired weak pointer.
        const OpenFile* raw;
        std::weak_ptr<OpenFile> weak;
    };
    // Open appends to it and Shutdown erases from it; Remove and OpenCount copy it under the lock
    // and lock the weak pointers only after leaving it.
    std::vector<Open> opens GUARDED_BY(NamespaceLock());
};

// Never destroyed, so that a thread still using a device at exit finds it.
std::map<std::string, std::shared_ptr<DeviceEntry>>& Devices() REQUIRES(NamespaceLock()) {
    // Entries are shared, so an open file keeps its entry (name, driver, removed flag) after
    // Remove erases it from the map.
    static auto* devices = new std::map<std::string, std::shared_ptr<DeviceEntry>>();
    return *devices;
}

// Copies the input when the request starts and keeps a raw pointer into the caller's output
// buffer; the completion is recorded under its own mutex, where driver threads, the issuing thread
// and GetResult meet.
class IoRequestState : public IoRequest {
public:
    // Remembers the issuing thread for CancelIo and holds only a weak reference to its file, so a
    // pending request does not keep the open file alive.
    IoRequestState(IoKind kind, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                   std::weak_ptr<OpenFile> file, std::string deviceName, Event event)
        : m_kind(kind),
          m_code(code),
          m_input(input.begin(), input.end()),
          m_capacity(output.size()),
          m_file(std::move(file)),
          m_deviceName(std::move(deviceName)),
          m_issuer(std::this_thread::get_id()),
          m_event(std::move(event)),
          m_output(output.data()) {}

    IoKind Kind() const override { return m_kind; }
    uint32_t ControlCode() const override { return m_code; }
    const std::vector<uint8_t>& Input() const override { return m_input; }
    size_t OutputCapacity() const override {
        LockGuard g(m_mutex);  // Detach may clear it on another thread
        return m_capacity;
    }

    bool Complete(uint32_t status, std::span<const uint8_t> bytes, uint32_t written = 0) override;

    bool IsDone() const override {
        LockGuard g(m_mutex);
        return m_done;
    }

    // The caller's record goes: no byte is written into its buffer any more.
    void Detach() {
        LockGuard g(m_mutex);
        // With the capacity at zero, a later Complete computes n as 0 and copies nothing into the
        // buffer.
        m_output = nullptr;
        m_capacity = 0;
    }

    // Waits (or not) for the end; true when done, with its status and count.
    bool Outcome(bool wait, uint32_t& status, uint32_t& count) {
        UniqueLock lock(m_mutex);
        if (!m_done) {
            if (!wait) return false;
            while (!m_done) m_condition.wait(lock);
        }
        status = m_status;
        count = m_count;
        return true;
    }

    // EndPending compares it with the calling thread to pick out CancelIo's requests.
    std::thread::id Issuer() const { return m_issuer; }
    // A copy, so GetResult can name the qualified fault point even after the file is gone.
    const std::string& DeviceName() const { return m_deviceName; }

private:
    const IoKind m_kind;
    const uint32_t m_code;
    const std::vector<uint8_t> m_input;
    size_t m_capacity GUARDED_BY(m_mutex);
    const std::weak_ptr<OpenFile> m_file;
    const std::string m_deviceName;
    const std::thread::id m_issuer;
    Event m_event;  // set under m_mutex

    mutable Lock m_mutex;
    std::condition_variable m_condition;
    uint8_t* m_output GUARDED_BY(m_mutex);  // null once the record went
    bool m_done GUARDED_BY(m_mutex) = false;
    // Outcome never reports this value, since it reads the status only once m_done is set.
    uint32_t m_status GUARDED_BY(m_mutex) = ERROR_IO_PENDING;
    uint32_t m_count GUARDED_BY(m_mutex) = 0;
};

// One open of a device, shared by every copy of a DeviceFile handle: it owns the driver's per-file
// state and the requests still pending, and is closed once, by Close or by the destructor when the
// last copy goes.
class OpenFile {
public:
    OpenFile(std::shared_ptr<DeviceEntry> entry, std::shared_ptr<DeviceOpenFile> driverFile, bool overlapped)
        : m_entry(std::move(entry)), m_driverFile(std::move(driverFile)), m_overlapped(overlapped) {}
    // A file whose handles all went without Close is shut down here; after Close, Shutdown's flag
    // makes this call return at once.
    ~OpenFile() { Shutdown(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const std::string& Name() const { return m_entry->name; }
    bool Overlapped() const { return m_overlapped; }
    DeviceOpenFile& Driver() { return *m_driverFile; }

    bool IsClosed() const {
        LockGuard g(m_mutex);
        return m_closed;
    }

    // Adds a request to the pending ones; the error when the file cannot take it.
    // One step against a removal: the request either finds the device removed
    // or is pending by the time the removal ends the pending requests (which
    // takes this file's lock after marking the device removed).
    uint32_t Admit(const std::shared_ptr<IoRequestState>& request) {
        // The file's lock is taken first and the namespace lock inside it; Shutdown takes the
        // namespace lock only after leaving the file's lock.
        LockGuard g(m_mutex);
        {
            LockGuard n(NamespaceLock());
            // Removal is checked before closure, so a request on a file that is both removed and
            // closed reports ERROR_DEVICE_NOT_CONNECTED.
            if (m_entry->removed) return ERROR_DEVICE_NOT_CONNECTED;
        }
        if (m_closed) return ERROR_INVALID_HANDLE;
        m_pending.push_back(request);
        return ERROR_SUCCESS;
    }

    // Complete calls this after marking the request done, so the list holds only running requests;
    // one already taken out by EndPending is simply not found.
    void Forget(const IoRequestState* request) {
        LockGuard g(m_mutex);
        auto it =
            std::find_if(m_pending.begin(), m_pending.end(), [request](const auto& p) { return p.get() == request; });
        if (it != m_pending.end()) m_pending.erase(it);
    }

    // Ends the pending requests (all, or the calling thread's) with status and
    // tells the driver.
    void EndPending(uint32_t status, bool onlyThisThread) {
        // Requests are taken out under the lock but completed after it is left, because Complete
        // calls Forget, which takes this same lock.
        std::vector<std::shared_ptr<IoRequestState>> ending;
        {
            LockGuard g(m_mutex);
            const auto self = std::this_thread::get_id();
            for (auto it = m_pending.begin(); it != m_pending.end();) {
                if (!onlyThisThread || (*it)->Issuer() == self) {
                    ending.push_back(*it);
                    it = m_pending.erase(it);
                } else {
                    ++it;
                }
            }
        }
        std::vector<IoRequestPtr> ended;
        for (auto& r : ending) {
            // A request the driver completed meanwhile makes Complete return false and is left
            // out, so the driver hears only of requests this call ended; those end with no bytes,
            // count 0.
            if (r->Complete(status, {})) ended.push_back(r);
        }
        // Called with no lock held, since a driver's Cancelled may block.
        if (!ended.empty()) m_driverFile->Cancelled(ended);
    }

    // Closes the file once: ends every pending request, tells the driver.
    void Shutdown() {
        {
            LockGuard g(m_mutex);
            // m_closed is set before the pending requests end, so an Admit racing with the close
            // fails with ERROR_INVALID_HANDLE and cannot add a request that nothing would end.
            if (m_closed) return;
            m_closed = true;
        }
        EndPending(ERROR_OPERATION_ABORTED, false);
        // Comes after EndPending, so the driver is told of the close only when no request of the
        // file is pending.
        m_driverFile->Closed();
        LockGuard g(NamespaceLock());
        auto& opens = m_entry->opens;
        // Entries whose files are gone are swept too; when Shutdown runs from the destructor, this
        // file's own weak pointer has already expired.
        opens.erase(std::remove_if(opens.begin(), opens.end(),
                                   [this](const DeviceEntry::Open& o) { return o.raw == this || o.weak.expired(); }),
                    opens.end());
    }

private:
    const std::shared_ptr<DeviceEntry> m_entry;
    const std::shared_ptr<DeviceOpenFile> m_driverFile;
    const bool m_overlapped;

    mutable Lock m_mutex;
    bool m_closed GUARDED_BY(m_mutex) = false;
    std::vector<std::shared_ptr<IoRequestState>> m_pending GUARDED_BY(m_mutex);
};

bool IoRequestState::Complete(uint32_t status, std::span<const uint8_t> bytes, uint32_t written) {
    // The event is set before the lock goes, so that whoever sees the request
    // done also sees its event set. Its waiters wake last, once the file has
    // forgotten the request: a woken thread, which often runs at once on this
    // very processor, starts its next request without running into a lock this
    // thread still holds.
    WakeList wake;
    {
        LockGuard g(m_mutex);
        // A second completion, from the driver after a cancel or from a record's destructor, finds
        // m_done and changes nothing.
        if (m_done) return false;
        // A write takes the driver's count and ignores bytes; reads and control requests copy at
        // most the capacity: a 1500-byte SDU into a 1000-byte buffer copies 1000 bytes, count
        // 1000, and a successful status becomes ERROR_MORE_DATA.
        if (m_kind == IoKind::Write) {
            m_count = written;
        } else {
            const size_t n = std::min(bytes.size(), m_capacity);
            if (m_output != nullptr && n > 0) std::memcpy(m_output, bytes.data(), n);
            m_count = static_cast<uint32_t>(n);
            if (status == ERROR_SUCCESS && bytes.size() > m_capacity) status = ERROR_MORE_DATA;
        }
        m_status = status;
        m_done = true;
        if (m_event) SetEvent(m_event, wake);
    }
    // When the file is already gone there is no pending list left to leave.
    if (auto file = m_file.lock()) file->Forget(this);
    m_condition.notify_all();
    return true;
}

// Null until a device world sets a loader; Open loads it with acquire, pairing with the release
// store in SetDriverLoader.
std::atomic<devicenamespace::DriverLoader> g_driverLoader{nullptr};

}  // namespace detail

using detail::IoRequestState;
using detail::OpenFile;

namespace {
// Guards DeviceFile::m_file of every handle (which the header cannot name).
Lock& HandleLock() {
    static Lock m;
    return m;
}
}  // namespace

// "devicefile.Open" and "modem" give "devicefile.Open:modem"; neither part is checked.
std::string DeviceFaultPoint(std::string_view point, std::string_view deviceName) {
    std::string s(point);
    s += ':';
    s += deviceName;
    return s;
}

Overlapped::~Overlapped() {
    if (!m_request) return;
    // A request still pending ends here; its driver finds it ended when it
    // next tries to complete it.
    m_request->Detach();
    // Detach comes first, so neither this completion nor a racing one from the driver writes into
    // the caller's buffer; a request already done makes Complete return false.
    m_request->Complete(ERROR_OPERATION_ABORTED, {});
}

// A record that never started a request is not pending.
bool Overlapped::IsPending() const { return m_request && !m_request->IsDone(); }

// Ref reads the other handle's pointer under the handles' lock.
DeviceFile::DeviceFile(const DeviceFile& other) : m_file(other.Ref()) {}

DeviceFile& DeviceFile::operator=(const DeviceFile& other) {
    if (this != &other) {
        // Ref takes the handles' lock itself, so it runs before this assignment takes that lock.
        auto ref = other.Ref();
        LockGuard g(HandleLock());
        m_file = std::move(ref);
    }
    return *this;
}

DeviceFile::DeviceFile(DeviceFile&& other) noexcept {
    // The source's pointer is taken under the handles' lock, so a thread using that handle sees it
    // either full or empty.
    LockGuard g(HandleLock());
    m_file = std::move(other.m_file);
}

DeviceFile& DeviceFile::operator=(DeviceFile&& other) noexcept {
    if (this != &other) {
        std::shared_ptr<OpenFile> old;
        LockGuard g(HandleLock());
        old = std::move(m_file);
        m_file = std::move(other.m_file);
        // old goes after the lock is left (its destructor may close the file)
        (void)old;
    }
    return *this;
}

std::shared_ptr<OpenFile> DeviceFile::Ref() const {
    LockGuard g(HandleLock());
    return m_file;
}

// A handle whose file was closed through another copy still holds the file but is invalid.
bool DeviceFile::IsValid() const {
    auto f = Ref();
    return f && !f->IsClosed();
}

// Equal when both refer to the same open file, or both are empty.
bool DeviceFile::operator==(const DeviceFile& other) const { return Ref() == other.Ref(); }

std::string DeviceFile::DeviceName() const {
    auto f = Ref();
    return f ? f->Name() : std::string();
}

DeviceFile DeviceFile::Open(std::string_view path, FileFlags flags) {
    // The device world is settled and the driver loader run before the lookup, so drivers have
    // registered their files before the first open searches the map.
    deviceworld::EnsureChosen();
    if (devicenamespace::DriverLoader load = detail::g_driverLoader.load(std::memory_order_acquire)) load();
    const std::string_view prefix(DEVICE_PATH_PREFIX);
    std::string_view name;
    // Only a path longer than the prefix and starting with it yields a name: "\\.\" alone or
    // "COM1" leave it empty and fail with ERROR_FILE_NOT_FOUND.
    if (path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix) name = path.substr(prefix.size());
    if (detail::Fails(FAULT_DEVICEFILE_OPEN, name)) return DeviceFile();
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return DeviceFile();
    }
    std::shared_ptr<detail::DeviceEntry> entry;
    {
        LockGuard g(detail::NamespaceLock());
        auto it = detail::Devices().find(detail::Lower(name));
        if (it != detail::Devices().end()) entry = it->second;
    }
    if (!entry) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return DeviceFile();
    }
    // The error reported when the driver refuses without setting one.
    uint32_t error = ERROR_GEN_FAILURE;
    // The driver is called with no namespace lock held.
    auto driverFile = entry->device->Open(error);
    if (!driverFile) {
        SetLastError(error);
        return DeviceFile();
    }
    auto file = std::make_shared<OpenFile>(entry, std::move(driverFile), flags == FileFlags::Overlapped);
    bool removed;
    {
        LockGuard g(detail::NamespaceLock());
        // The device may have been removed while the driver opened; the file joins opens only if
        // it was not, so Remove's copy of opens covers every file that can still take requests.
        removed = entry->removed;
        if (!removed) entry->opens.push_back({file.get(), file});
    }
    if (removed) {
        // The file never joined opens; Shutdown finds nothing pending and tells the driver the
        // file closed.
        file->Shutdown();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return DeviceFile();
    }
    DeviceFile result;
    result.m_file = std::move(file);
    return result;
}

bool DeviceFile::Start(IoKind kind, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                       uint32_t* count, Overlapped* overlapped) {
    // Zeroed first, so every failure before completion reports 0 bytes.
    if (count) *count = 0;
    auto file = Ref();
    if (!file || file->IsClosed()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if ((file->Overlapped() && overlapped == nullptr) || (overlapped && overlapped->IsPending())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const char* point = kind == IoKind::Read    ? FAULT_DEVICEFILE_READ
                        : kind == IoKind::Write ? FAULT_DEVICEFILE_WRITE
                                                : FAULT_DEVICEFILE_CONTROL;
    if (detail::Fails(point, file->Name())) return false;

    Event event;
    if (overlapped) {
        event = overlapped->event;
        // Reset before the request can complete, so an event found set afterwards belongs to this
        // request.
        if (event) event.Reset();
    }
    auto request = std::make_shared<IoRequestState>(kind, code, input, output, file, file->Name(), event);
    // The request is pending before the driver sees it, so a cancel, close or removal that comes
    // during Start still reaches it.
    if (uint32_t error = file->Admit(request); error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
    }
    if (overlapped) {
        // The record's earlier request, already done (IsPending was checked above), gives up its
        // buffer pointer before the record takes the new one.
        if (overlapped->m_request) overlapped->m_request->Detach();
        overlapped->m_request = request;
    }
    // Called with no lock held; the driver may complete the request inside Start.
    file->Driver().Start(request);

    uint32_t status = ERROR_SUCCESS;
    uint32_t n = 0;
    // Files opened without the Overlapped flag wait here; overlapped ones only look, and a request
    // the driver kept leaves its result for GetResult.
    if (!request->Outcome(!file->Overlapped(), status, n)) {
        SetLastError(ERROR_IO_PENDING);
        return false;
    }
    if (count) *count = n;
    // A failed request still reports its count, for example the bytes copied with ERROR_MORE_DATA.
    if (status != ERROR_SUCCESS) {
        SetLastError(status);
        return false;
    }
    return true;
}

bool DeviceFile::Read(std::span<uint8_t> buffer, uint32_t* count, Overlapped* overlapped) {
    return Start(IoKind::Read, 0, {}, buffer, count, overlapped);
}

bool DeviceFile::Write(std::span<const uint8_t> data, uint32_t* count, Overlapped* overlapped) {
    return Start(IoKind::Write, 0, data, {}, count, overlapped);
}

bool DeviceFile::Control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* count,
                         Overlapped* overlapped) {
    return Start(IoKind::Control, code, input, output, count, overlapped);
}

bool DeviceFile::GetResult(Overlapped& overlapped, uint32_t& count, bool wait) {
    count = 0;
    // The local reference keeps the request alive while this call waits on it.
    auto request = overlapped.m_request;
    if (!request) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    uint32_t status = ERROR_SUCCESS;
    uint32_t n = 0;
    if (!request->Outcome(wait, status, n)) {
        SetLastError(ERROR_IO_INCOMPLETE);
        return false;
    }
    const char* point = request->Kind() == IoKind::Read    ? FAULT_DEVICEFILE_READ_RESULT
                        : request->Kind() == IoKind::Write ? FAULT_DEVICEFILE_WRITE_RESULT
                                                           : FAULT_DEVICEFILE_CONTROL_RESULT;
    // Consulted only once the request has completed; when it fires, count stays 0.
    if (detail::Fails(point, request->DeviceName())) return false;
    count = n;
    if (status != ERROR_SUCCESS) {
        SetLastError(status);
        return false;
    }
    return true;
}

bool DeviceFile::CancelIo() {
    auto file = Ref();
    if (!file || file->IsClosed()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (detail::Fails(FAULT_DEVICEFILE_CANCEL, file->Name())) return false;
    // Only the calling thread's requests end; those of other threads keep running.
    file->EndPending(ERROR_OPERATION_ABORTED, true);
    return true;
}

bool DeviceFile::Close() {
    std::shared_ptr<OpenFile> file;
    {
        LockGuard g(HandleLock());
        // This handle is emptied under the lock before the close, so a second Close or a racing
        // request through it finds it invalid; other copies still hold the file but see it closed.
        file = std::move(m_file);
    }
    if (!file || file->IsClosed()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const bool fail = detail::Fails(FAULT_DEVICEFILE_CLOSE, file->Name());
    // The error armed by the fault point is kept, because Shutdown calls into the driver, which
    // may change the last error.
    const uint32_t error = LastError();
    file->Shutdown();
    if (fail) {
        SetLastError(error);
        return false;
    }
    return true;
}

namespace devicenamespace {

bool Register(std::string_view name, std::shared_ptr<Device> device) {
    // A null device is refused as well.
    if (name.empty() || name.find('\\') != std::string_view::npos || !device) return false;
    auto entry = std::make_shared<detail::DeviceEntry>();
    entry->name = std::string(name);
    entry->device = std::move(device);
    LockGuard g(detail::NamespaceLock());
    // emplace keeps an existing entry, so a name already taken in any case gives false.
    return detail::Devices().emplace(detail::Lower(name), std::move(entry)).second;
}

bool Remove(std::string_view name, bool abortPending) {
    std::vector<detail::DeviceEntry::Open> opens;
    {
        LockGuard g(detail::NamespaceLock());
        auto it = detail::Devices().find(detail::Lower(name));
        if (it == detail::Devices().end()) return false;
        // Marked removed before any pending request is ended, so an Admit after this point fails
        // and one before it is already pending.
        it->second->removed = true;
        // Copied so the weak pointers are locked after the lock is left, as DeviceEntry requires.
        opens = it->second->opens;
        detail::Devices().erase(it);
    }
    if (abortPending) {
        for (auto& o : opens) {
            // A file that is already gone locks to null and is skipped.
            if (auto f = o.weak.lock()) f->EndPending(ERROR_DEVICE_NOT_CONNECTED, false);
        }
    }
    return true;
}

bool Exists(std::string_view name) {
    LockGuard g(detail::NamespaceLock());
    return detail::Devices().count(detail::Lower(name)) != 0;
}

size_t OpenCount(std::string_view name) {
    std::vector<detail::DeviceEntry::Open> opens;
    {
        LockGuard g(detail::NamespaceLock());
        auto it = detail::Devices().find(detail::Lower(name));
        if (it == detail::Devices().end()) return 0;
        opens = it->second->opens;
    }
    size_t n = 0;
    for (auto& o : opens) {
        // Counts only files still alive and not closed; entries of gone files may linger until a
        // later Shutdown sweeps them.
        if (auto p = o.weak.lock(); p && !p->IsClosed()) ++n;
    }
    return n;
}

void SetDriverLoader(DriverLoader loader) {
    // Marks a world as chosen, so that Open's EnsureChosen does not load the default world in its
    // place.
    deviceworld::NoteChosen();
    detail::g_driverLoader.store(loader, std::memory_order_release);
}

}  // namespace devicenamespace

}  // namespace platform
