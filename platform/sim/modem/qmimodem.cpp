// SPDX-License-Identifier: MIT
#include "platform/sim/modem/qmimodem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/base/threadsafety.h"
#include "platform/fault/faultinjection.h"
#include "platform/sim/modem/qmierror.h"
#include "platform/sim/modem/sdureader.h"
#include "platform/sim/modem/sduwriter.h"
#include "platform/sync/lock.h"
#include "platform/threads/thread.h"

namespace platform::sim {

namespace {

using Clock = std::chrono::steady_clock;
// Start delay that holds a start with no deadline: the worker never wakes for it, and it waits
// until ReleasePendingStarts, Abort or Detached removes it.
constexpr uint32_t HOLD = 0xFFFFFFFF;

// Message ids are per service, so NAS_EVENT_REPORT and WDS_ABORT share 0x0002 and are told apart
// only by the service byte.
constexpr uint16_t WDS_ABORT = 0x0002;
constexpr uint16_t WDS_START_NETWORK_INTERFACE = 0x0020;
constexpr uint16_t WDS_STOP_NETWORK_INTERFACE = 0x0021;
constexpr uint16_t WDS_PKT_SRVC_STATUS = 0x0022;
constexpr uint16_t NAS_EVENT_REPORT = 0x0002;
constexpr uint16_t NAS_GET_SIGNAL_STRENGTH = 0x0020;
constexpr uint16_t NAS_SERVING_SYSTEM = 0x0024;
constexpr uint16_t DMS_UIM_SET_PIN_PROTECTION = 0x0027;
constexpr uint16_t DMS_UIM_VERIFY_PIN = 0x0028;
constexpr uint16_t DMS_UIM_UNBLOCK_PIN = 0x0029;
constexpr uint16_t DMS_UIM_CHANGE_PIN = 0x002A;
constexpr uint16_t DMS_UIM_GET_PIN_STATUS = 0x002B;

// TLV of a start request whose value CopyMasked hides in the copy kept as the last request.
constexpr uint8_t START_PASSWORD_TLV = 0x18;
// Connection status byte, both in the packet service status indication and in the answer to a
// status query.
constexpr uint8_t CONNECTION_DISCONNECTED = 1;
constexpr uint8_t CONNECTION_CONNECTED = 2;
constexpr uint16_t CALL_END_CLIENT = 2;

// One SDU for the port; response marks a request's reply, the only kind DropNextAnswers removes.
struct Outgoing {
    uint8_t service;
    Sdu sdu;
    bool response;
};
using Outbox = std::vector<Outgoing>;

uint16_t ResultOf(uint16_t error) { return error == QMI_ERR_NONE ? QMI_RESULT_SUCCESS : QMI_RESULT_FAILURE; }

// Failure response echoing the request's transaction and message id, so the client can match it;
// nothing follows the result TLV.
Outgoing ErrorAnswer(uint8_t service, const SduHeader& h, uint16_t error) {
    return {service, SduWriter(CONTROL_RESPONSE, h.transactionId, h.messageId).Result(QMI_RESULT_FAILURE, error).Take(),
            true};
}

// TLV 0x01 carries the connection status and a second byte of zero; TLV 0x10, the call end reason,
// is written only when a reason is given, as on Stop and DropCall.
Sdu PacketServiceStatusIndication(bool connected, std::optional<uint16_t> callEndReason) {
    SduWriter w(CONTROL_INDICATION, 0, WDS_PKT_SRVC_STATUS);
    w.Tlv(0x01, TlvValue().U8(connected ? CONNECTION_CONNECTED : CONNECTION_DISCONNECTED).U8(0));
    if (callEndReason) {
        w.Tlv(0x10, TlvValue().U16(*callEndReason));
    }
    return w.Take();
}

void WriteServingSystem(SduWriter& w, const ServingSystem& s) {
    // Each count is a single byte, so every list is cut to at most 255 entries and the count
    // always matches the bytes that follow; 300 radio interfaces go out as count 255 and the first
    // 255 entries.
    const size_t count = std::min<size_t>(s.radioIfs.size(), 0xFF);
    TlvValue serving;
    serving.U8(s.registrationState).U8(s.csAttachState).U8(s.psAttachState).U8(s.registeredNetwork);
    serving.U8(static_cast<uint8_t>(count)).Bytes(std::span(s.radioIfs).first(count));
    w.Tlv(0x01, serving);
    // The optional TLVs are written only when the value is set or the list is non-empty.
    if (s.roamingIndicator) {
        w.Tlv(0x10, TlvValue().U8(*s.roamingIndicator));
    }
    if (!s.dataServiceCaps.empty()) {
        const size_t caps = std::min<size_t>(s.dataServiceCaps.size(), 0xFF);
        w.Tlv(0x11, TlvValue().U8(static_cast<uint8_t>(caps)).Bytes(std::span(s.dataServiceCaps).first(caps)));
    }
    if (s.plmn) {
        // The description is cut to 255 bytes for the same one-byte length reason, after the two
        // 16-bit codes.
        const size_t length = std::min<size_t>(s.plmn->description.size(), 0xFF);
        w.Tlv(0x12, TlvValue()
                        .U16(s.plmn->mcc)
                        .U16(s.plmn->mnc)
                        .U8(static_cast<uint8_t>(length))
                        .Text(std::string_view(s.plmn->description).substr(0, length)));
    }
}

// Adds the unknown TLV in front of the TLV area.
void AddUnknownTlv(Sdu& sdu) {
    // Shorter than a header, so there is no TLV area to extend and the SDU stays as it is.
    if (sdu.size() < SDU_HEADER_BYTES) {
        return;
    }
    // A TLV of the reserved type: a two-byte little-endian length of 3 and three value bytes.
    const uint8_t extra[] = {QmiModem::UNKNOWN_TLV_TYPE, 0x03, 0x00, 0x01, 0x02, 0x03};
    sdu.insert(sdu.begin() + SDU_HEADER_BYTES, std::begin(extra), std::end(extra));
    // Bytes 5 and 6 are the header's little-endian TLV area length; it grows by the six inserted
    // bytes so a reader still finds the end where it is.
    const auto length = static_cast<uint16_t>((sdu[5] | (sdu[6] << 8)) + sizeof extra);
    sdu[5] = static_cast<uint8_t>(length);
    sdu[6] = static_cast<uint8_t>(length >> 8);
}

// Breaks an outgoing SDU in one of four ways; when the SDU lacks the bytes a case needs, that case
// leaves it unchanged.
void Spoil(Sdu& sdu, Malformation how) {
    switch (how) {
        case Malformation::TruncatedHeader:
            // At most four bytes remain, fewer than a full header.
            sdu.resize(std::min<size_t>(sdu.size(), 4));
            break;
        case Malformation::TlvPastEnd: {
            // The first TLV's length, or the header's when there is no TLV.
            const size_t at = sdu.size() >= SDU_HEADER_BYTES + 3 ? SDU_HEADER_BYTES + 1 : 5;
            if (sdu.size() >= at + 2) {
                // Claims 16 bytes more than are there: a first TLV of length 4 now says 20.
                const auto length = static_cast<uint16_t>((sdu[at] | (sdu[at + 1] << 8)) + 16);
                sdu[at] = static_cast<uint8_t>(length);
                sdu[at + 1] = static_cast<uint8_t>(length >> 8);
            }
            break;
        }
        case Malformation::TruncatedTlv:
            // Drops the last two bytes, or all of an SDU shorter than two.
            sdu.resize(sdu.size() - std::min<size_t>(sdu.size(), 2));
            break;
        case Malformation::Oversized: {
            // Needs a header to patch and room for a 3-byte TLV header within OVERSIZED_SDU_BYTES.
            if (sdu.size() < SDU_HEADER_BYTES || sdu.size() + 3 > OVERSIZED_SDU_BYTES) break;
            // Value length that makes the SDU exactly OVERSIZED_SDU_BYTES long; with a limit of
            // 100 and a 20-byte SDU, 77 filler bytes follow the new TLV header.
            const size_t value = OVERSIZED_SDU_BYTES - sdu.size() - 3;
            sdu.push_back(QmiModem::UNKNOWN_TLV_TYPE);
            sdu.push_back(static_cast<uint8_t>(value));
            sdu.push_back(static_cast<uint8_t>(value >> 8));
            sdu.resize(OVERSIZED_SDU_BYTES, 0xA5);
            // The header length is rewritten to cover everything after the header, filler
            // included.
            const auto length = static_cast<uint16_t>(sdu.size() - SDU_HEADER_BYTES);
            sdu[5] = static_cast<uint8_t>(length);
            sdu[6] = static_cast<uint8_t>(length >> 8);
            break;
        }
    }
}

// True when a threshold lies in the half-open range (low, high], whichever way the reading moved:
// -80 to -70 with threshold -75 crosses, while -75 to -70 with -75 does not, since the lower end
// is excluded.
bool Crosses(int8_t before, int8_t after, const std::vector<int8_t>& thresholds) {
    const int8_t low = std::min(before, after);
    const int8_t high = std::max(before, after);
    return std::any_of(thresholds.begin(), thresholds.end(), [&](int8_t t) { return low < t && t <= high; });
}

}  // namespace

// Holds the modem's state and the worker thread that sends deferred answers; every member is read
// or changed with the mutex held, except the SDUs Flush delivers after releasing it.
struct QmiModem::Impl {
    // A deferred action the worker runs at due, or, when held, only ReleasePendingStarts runs;
    // isStart and startTxId let Abort and ReleasePendingStarts find a deferred start by its
    // request's transaction id.
    struct Scheduled {
        Clock::time_point due;
        bool held;
        bool isStart;
        uint16_t startTxId;
        std::function<void(Outbox&)> action;
    };

    // nextHandle starts at the configured first handle, which the first successful start returns.
    explicit Impl(QmiModemConfig c)
        : pin1(std::move(c.pin1)),
          pin2(std::move(c.pin2)),
          signal(std::move(c.signal)),
          serving(std::move(c.servingSystem)),
          nextHandle(c.firstPacketDataHandle) {}

    Lock mutex;
    std::condition_variable wake;  // the worker: a new or changed schedule, or stop
    std::condition_variable idle;  // a delivery has ended
    ModemPort* port GUARDED_BY(mutex) = nullptr;
    std::vector<std::thread::id> delivering GUARDED_BY(mutex);  // a thread once per delivery it is in
    std::thread worker GUARDED_BY(mutex);
    // Cleared by the worker itself as it leaves its loop, so Attached can tell an ended thread
    // from one still running.
    bool workerRunning GUARDED_BY(mutex) = false;
    // Checked each time the worker holds the mutex; Attached clears it again.
    bool stopWorker GUARDED_BY(mutex) = false;

    // The modem's state, below, is under the mutex too, but not annotated:
    // the operations that change it are lambdas that Run calls with the mutex
    // held, which the analysis looks at on their own.

    SimPin pin1;
    SimPin pin2;
    std::vector<SignalReading> signal;
    // NAS event reports go out only while this is set, which needs at least one threshold.
    bool reportSignal = false;
    std::vector<int8_t> thresholds;
    ServingSystem serving;
    bool connected = false;
    // Zero whenever no call is up.
    uint32_t handle = 0;
    uint32_t nextHandle;
    // One-shot: the next start to complete fails with this call end reason.
    std::optional<uint16_t> failStartReason;

    // One-shot error for the next request of any service, taken ahead of the per-message map.
    std::optional<uint16_t> forceNext;
    // Per service and message id; applies to every matching request until ClearForcedErrors.
    std::map<std::pair<uint8_t, uint16_t>, uint16_t> forced;
    // Milliseconds before a request's answers go out; zero sends them with the request.
    uint32_t answerDelay = 0;
    uint32_t startDelay = 0;
    // Number of coming responses to discard; indications are still sent.
    uint32_t dropCount = 0;
    // Each emitted SDU takes one malformation, in the order asked.
    std::deque<Malformation> malform;
    bool unknownTlvs = false;

    // Counted only for requests whose header carries a message id.
    std::map<std::pair<uint8_t, uint16_t>, uint32_t> counts;
    uint32_t total = 0;
    // Masked copy of the latest request, kept even when it had no usable header.
    Sdu last;
    // The worker scans it fully each time for the earliest due unheld entry.
    std::list<Scheduled> scheduled;

    // ---- with the mutex held ----

    SimPin* PinById(uint8_t id) { return id == 1 ? &pin1 : id == 2 ? &pin2 : nullptr; }

    // Adds the unknown TLV and the next malformation asked for, if any.
    void ApplyFaults(Outgoing& o) {
        // The unknown TLV goes in before spoiling, so TlvPastEnd then stretches the inserted TLV,
        // which is now the first one.
        if (unknownTlvs) {
            AddUnknownTlv(o.sdu);
        }
        if (!malform.empty()) {
            Spoil(o.sdu, malform.front());
            malform.pop_front();
        }
    }

    void Emit(Outgoing o, Outbox& out) {
        ApplyFaults(o);
        out.push_back(std::move(o));
    }

    void Schedule(Clock::time_point due, bool held, bool isStart, uint16_t startTxId,
                  std::function<void(Outbox&)> action) {
        scheduled.push_back({due, held, isStart, startTxId, std::move(action)});
        if (!held) {
            wake.notify_all();  // a held entry waits for its release, not for the worker
        }
    }

    // Sends the answers of one request (its response first, then the
    // indications it caused) now or after the answer delay.
    void Dispatch(Outbox answers, Outbox& out) {
        // Only a leading response is dropped, so indications the request caused still arrive; a
        // count of 2 drops the responses of the next two requests that produce one.
        if (!answers.empty() && answers.front().response && dropCount > 0) {
            --dropCount;
            answers.erase(answers.begin());
        }
        if (answers.empty()) {
            return;
        }
        // Deferred answers are faulted when the worker emits them, not now, so faults asked for in
        // between apply to them.
        if (answerDelay > 0) {
            Schedule(Clock::now() + std::chrono::milliseconds(answerDelay), false, false, 0,
                     [this, answers = std::move(answers)](Outbox& o) mutable {
                         for (auto& a : answers) {
                             Emit(std::move(a), o);
                         }
                     });
            return;
        }
        // Moving the whole batch gives the same result as appending below, response first,
        // indications after.
        if (out.empty()) {
            for (auto& a : answers) {
                ApplyFaults(a);
            }
            out = std::move(answers);
            return;
        }
        for (auto& a : answers) {
            Emit(std::move(a), out);
        }
    }

    bool TakeForcedError(uint8_t service, uint16_t messageId, uint16_t& error) {
        // forceNext is consumed even when the map also has an entry; map entries are never
        // consumed.
        if (forceNext) {
            error = *forceNext;
            forceNext.reset();
            return true;
        }
        const auto it = forced.find({service, messageId});
        if (it == forced.end()) {
            return false;
        }
        error = it->second;
        return true;
    }

    // Makes copy the request with the PIN, PUK and password bytes hidden (its
    // storage is reused from one request to the next).
    static void CopyMasked(uint8_t service, const SduReader& r, const Sdu& sdu, Sdu& copy) {
        // Reuses copy's storage, replacing whatever the previous request left.
        copy.assign(sdu.begin(), sdu.end());
        const uint16_t id = r.header().messageId;
        const bool pinMessage = service == SERVICE_DMS && id >= DMS_UIM_SET_PIN_PROTECTION && id <= DMS_UIM_CHANGE_PIN;
        const bool startMessage = service == SERVICE_WDS && id == WDS_START_NETWORK_INTERFACE;
        // Any other message, and an SDU without a message id, is kept as it came.
        if (!r.HasMessageId() || (!pinMessage && !startMessage)) {
            return;
        }
        auto mask = [&](size_t from, size_t count) {
            for (size_t i = from; i < copy.size() && i < from + count; ++i) {
                copy[i] = '*';
            }
        };
        // Tracks the end of the last TLV the reader parsed, from where a cut-off TLV's bytes are
        // hidden.
        size_t end = SDU_HEADER_BYTES;
        for (const auto& tlv : r.tlvs()) {
            end = tlv.offset + tlv.value.size();
            if (startMessage && tlv.type == START_PASSWORD_TLV) {
                mask(tlv.offset, tlv.value.size());
            }
            if (!pinMessage || tlv.type != 0x01) {
                continue;
            }
            ValueReader v(tlv.value);
            v.U8();  // PIN id
            if (id == DMS_UIM_SET_PIN_PROTECTION) {
                // Set protection has its setting byte between the PIN id and the PIN string.
                v.U8();
            }
            // Unblock carries the PUK then the new PIN, change the old PIN then the new; set
            // protection and verify carry one string.
            const int strings = (id == DMS_UIM_UNBLOCK_PIN || id == DMS_UIM_CHANGE_PIN) ? 2 : 1;
            for (int i = 0; i < strings && v.ok(); ++i) {
                const uint8_t length = v.U8();
                if (!v.ok()) {
                    break;
                }
                // position() is the string's offset in the value, after its length byte; mask
                // stops at copy's end, so a length longer than the value hides only what is there.
                mask(tlv.offset + v.position(), length);
                v.Text(length);
            }
        }
        if (r.fault() == SduFault::TlvPastEnd) {
            mask(end, copy.size());  // the part of a TLV cut off by the end
        }
    }

    void Handle(uint8_t service, const Sdu& sdu, Outbox& out) {
        const SduReader r(sdu);
        // Every request counts in total, even one too short for a header.
        ++total;
        if (r.HasMessageId()) {
            ++counts[{service, r.header().messageId}];
        }
        CopyMasked(service, r, sdu, last);
        if (r.fault() == SduFault::TruncatedHeader) {
            return;  // no header to answer
        }
        const SduHeader& h = r.header();
        Outbox answers;
        uint16_t error = 0;
        // A forced error is answered even for a malformed request or an unknown service.
        if (TakeForcedError(service, h.messageId, error)) {
            answers.push_back(ErrorAnswer(service, h, error));
        } else if (r.fault() != SduFault::None || h.controlFlags != CONTROL_REQUEST) {
            answers.push_back(ErrorAnswer(service, h, QMI_ERR_MALFORMED_MESSAGE));
        } else if (service == SERVICE_WDS) {
            HandleWds(r, answers, out);
        } else if (service == SERVICE_DMS) {
            HandleDms(r, answers);
        } else if (service == SERVICE_NAS) {
            HandleNas(r, answers);
        } else {
            answers.push_back(ErrorAnswer(service, h, QMI_ERR_INVALID_SERVICE_TYPE));
        }
        // Answers pass through Dispatch, so drop and delay settings apply to every path above.
        Dispatch(std::move(answers), out);
    }

    // ---- WDS ----

    void HandleWds(const SduReader& r, Outbox& answers, Outbox& out) {
        const SduHeader& h = r.header();
        switch (h.messageId) {
            case WDS_START_NETWORK_INTERFACE:
                // Only the transaction id is used; no TLV of the start request is read.
                Start(h.transactionId, answers, out);
                return;
            case WDS_STOP_NETWORK_INTERFACE:
                Stop(r, answers);
                return;
            case WDS_ABORT:
                Abort(r, answers);
                return;
            case WDS_PKT_SRVC_STATUS:
                // Unlike the indication, the query's answer holds just the status byte.
                answers.push_back(
                    {SERVICE_WDS,
                     SduWriter(CONTROL_RESPONSE, h.transactionId, h.messageId)
                         .Result(QMI_RESULT_SUCCESS, QMI_ERR_NONE)
                         .Tlv(0x01, TlvValue().U8(connected ? CONNECTION_CONNECTED : CONNECTION_DISCONNECTED))
                         .Take(),
                     true});
                return;
            default:
                answers.push_back(ErrorAnswer(SERVICE_WDS, h, QMI_ERR_OP_DEVICE_UNSUPPORTED));
        }
    }

    void Start(uint16_t txId, Outbox& answers, Outbox& /*out*/) {
        // With no start delay the start completes inside this request and its answers share its
        // Dispatch.
        if (startDelay == 0) {
            CompleteStart(txId, answers);
            return;
        }
        const bool held = startDelay == HOLD;
        const auto due = held ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(startDelay);
        // A deferred start completes through its own Dispatch, so answer delay and dropped
        // responses apply then; the request's own Dispatch had nothing to send.
        Schedule(due, held, true, txId, [this, txId](Outbox& o) {
            Outbox a;
            CompleteStart(txId, a);
            Dispatch(std::move(a), o);
        });
    }

    void CompleteStart(uint16_t txId, Outbox& answers) {
        SduWriter w(CONTROL_RESPONSE, txId, WDS_START_NETWORK_INTERFACE);
        // A pending failure wins over the already connected answer, and is used up even if a call
        // is up.
        if (failStartReason) {
            w.Result(QMI_RESULT_FAILURE, QMI_ERR_CALL_FAILED).Tlv(0x10, TlvValue().U16(*failStartReason));
            failStartReason.reset();
            answers.push_back({SERVICE_WDS, w.Take(), true});
            return;
        }
        if (connected) {
            w.Result(QMI_RESULT_FAILURE, QMI_ERR_NO_EFFECT);
            answers.push_back({SERVICE_WDS, w.Take(), true});
            return;
        }
        connected = true;
        // Wraps past the largest value to 1, skipping zero, which handle holds while no call is
        // up: after 0xFFFFFFFF the next handle is 1.
        handle = nextHandle++;
        if (nextHandle == 0) {
            nextHandle = 1;
        }
        w.Result(QMI_RESULT_SUCCESS, QMI_ERR_NONE).Tlv(0x01, TlvValue().U32(handle));
        answers.push_back({SERVICE_WDS, w.Take(), true});
        // The connected indication follows the success response.
        answers.push_back({SERVICE_WDS, PacketServiceStatusIndication(true, std::nullopt), false});
    }

    void Stop(const SduReader& r, Outbox& answers) {
        const SduHeader& h = r.header();
        const TlvView* tlv = r.Find(0x01);
        // Checks run in order: missing TLV, short value, no call, wrong handle; only the last two
        // reflect state.
        if (tlv == nullptr) {
            answers.push_back(ErrorAnswer(SERVICE_WDS, h, QMI_ERR_MISSING_ARGUMENT));
            return;
        }
        ValueReader v(tlv->value);
        const uint32_t requested = v.U32();
        if (!v.ok()) {
            answers.push_back(ErrorAnswer(SERVICE_WDS, h, QMI_ERR_MALFORMED_MESSAGE));
            return;
        }
        if (!connected) {
            answers.push_back(ErrorAnswer(SERVICE_WDS, h, QMI_ERR_OUT_OF_CALL));
            return;
        }
        if (requested != handle) {
            answers.push_back(ErrorAnswer(SERVICE_WDS, h, QMI_ERR_INVALID_HANDLE));
            return;
        }
        connected = false;
        handle = 0;
        answers.push_back(
            {SERVICE_WDS,
             SduWriter(CONTROL_RESPONSE, h.transactionId, h.messageId).Result(QMI_RESULT_SUCCESS, QMI_ERR_NONE).Take(),
             true});
        // The disconnect indication reports the client as the reason for ending the call.
        answers.push_back({SERVICE_WDS, PacketServiceStatusIndication(false, CALL_END_CLIENT), false});
    }

    void Abort(const SduReader& r, Outbox& answers) {
        const SduHeader& h = r.header();
        const TlvView* tlv = r.Find(0x01);
        if (tlv == nullptr) {
            answers.push_back(ErrorAnswer(SERVICE_WDS, h, QMI_ERR_MISSING_ARGUMENT));
            return;
        }
        ValueReader v(tlv->value);
        const uint16_t target = v.U16();
        if (!v.ok()) {
            answers.push_back(ErrorAnswer(SERVICE_WDS, h, QMI_ERR_MALFORMED_MESSAGE));
            return;
        }
        // Only a deferred start can be aborted; one already answered gives INVALID_TRANSACTION_ID.
        const auto it = std::find_if(scheduled.begin(), scheduled.end(),
                                     [&](const Scheduled& s) { return s.isStart && s.startTxId == target; });
        if (it == scheduled.end()) {
            answers.push_back(ErrorAnswer(SERVICE_WDS, h, QMI_ERR_INVALID_TRANSACTION_ID));
            return;
        }
        scheduled.erase(it);
        answers.push_back(
            {SERVICE_WDS,
             SduWriter(CONTROL_RESPONSE, h.transactionId, h.messageId).Result(QMI_RESULT_SUCCESS, QMI_ERR_NONE).Take(),
             true});
        // The aborted start then gets its own failure response under its transaction id; both are
        // responses, and DropNextAnswers drops only the first.
        answers.push_back({SERVICE_WDS,
                           SduWriter(CONTROL_RESPONSE, target, WDS_START_NETWORK_INTERFACE)
                               .Result(QMI_RESULT_FAILURE, QMI_ERR_ABORTED)
                               .Take(),
                           true});
    }

    // ---- NAS ----

    Sdu SignalIndication() const {
        // Uses the first reading only; callers check that signal is not empty.
        return SduWriter(CONTROL_INDICATION, 0, NAS_EVENT_REPORT)
            .Tlv(0x10, TlvValue().S8(signal.front().dBm).U8(signal.front().radioIf))
            .Take();
    }

    Sdu ServingSystemSdu(uint8_t control, uint16_t txId) const {
        SduWriter w(control, txId, NAS_SERVING_SYSTEM);
        // Indications carry no result TLV.
        if (control == CONTROL_RESPONSE) {
            w.Result(QMI_RESULT_SUCCESS, QMI_ERR_NONE);
        }
        WriteServingSystem(w, serving);
        return w.Take();
    }

    void HandleNas(const SduReader& r, Outbox& answers) {
        const SduHeader& h = r.header();
        switch (h.messageId) {
            case NAS_GET_SIGNAL_STRENGTH: {
                if (signal.empty()) {
                    answers.push_back(ErrorAnswer(SERVICE_NAS, h, QMI_ERR_NO_NETWORK_FOUND));
                    return;
                }
                SduWriter w(CONTROL_RESPONSE, h.transactionId, h.messageId);
                w.Result(QMI_RESULT_SUCCESS, QMI_ERR_NONE)
                    .Tlv(0x01, TlvValue().S8(signal.front().dBm).U8(signal.front().radioIf));
                // The list TLV appears only with more than one reading, is cut to
                // MAX_LISTED_READINGS entries and repeats the first reading.
                if (signal.size() > 1) {
                    const size_t count = std::min(signal.size(), MAX_LISTED_READINGS);
                    TlvValue list;
                    list.U16(static_cast<uint16_t>(count));
                    for (size_t i = 0; i < count; ++i) {
                        list.S8(signal[i].dBm).U8(signal[i].radioIf);
                    }
                    w.Tlv(0x10, list);
                }
                answers.push_back({SERVICE_NAS, w.Take(), true});
                return;
            }
            case NAS_EVENT_REPORT: {
                // Without TLV 0x10 the settings stay as they were and the request still succeeds.
                if (const TlvView* tlv = r.Find(0x10)) {
                    ValueReader v(tlv->value);
                    const uint8_t report = v.U8();
                    const uint8_t count = v.U8();
                    std::vector<int8_t> given;
                    // Stops once the value runs short, so the check below answers malformed rather
                    // than taking a partial list.
                    for (uint8_t i = 0; i < count && v.ok(); ++i) {
                        given.push_back(v.S8());
                    }
                    if (!v.ok()) {
                        answers.push_back(ErrorAnswer(SERVICE_NAS, h, QMI_ERR_MALFORMED_MESSAGE));
                        return;
                    }
                    // Turning reports on needs a threshold; turning them off with an empty list
                    // clears any thresholds.
                    if (report != 0 && given.empty()) {
                        answers.push_back(ErrorAnswer(SERVICE_NAS, h, QMI_ERR_NO_THRESHOLDS));
                        return;
                    }
                    reportSignal = report != 0;
                    thresholds = std::move(given);
                }
                answers.push_back({SERVICE_NAS,
                                   SduWriter(CONTROL_RESPONSE, h.transactionId, h.messageId)
                                       .Result(QMI_RESULT_SUCCESS, QMI_ERR_NONE)
                                       .Take(),
                                   true});
                return;
            }
            case NAS_SERVING_SYSTEM:
                answers.push_back({SERVICE_NAS, ServingSystemSdu(CONTROL_RESPONSE, h.transactionId), true});
                return;
            default:
                answers.push_back(ErrorAnswer(SERVICE_NAS, h, QMI_ERR_OP_DEVICE_UNSUPPORTED));
        }
    }

    void SignalChanged(std::optional<int8_t> before, Outbox& out) {
        // With no earlier reading, as for the first one ever set, no indication is sent.
        if (reportSignal && before && !signal.empty() && Crosses(*before, signal.front().dBm, thresholds)) {
            Emit({SERVICE_NAS, SignalIndication(), false}, out);
        }
    }

    // ---- DMS ----

    void HandleDms(const SduReader& r, Outbox& answers) {
        const SduHeader& h = r.header();
        if (h.messageId == DMS_UIM_GET_PIN_STATUS) {
            // PIN 1 status goes in TLV 0x11 and PIN 2 in TLV 0x12, each as state and the two retry
            // counts.
            const PinStatus p1 = pin1.Status();
            const PinStatus p2 = pin2.Status();
            answers.push_back({SERVICE_DMS,
                               SduWriter(CONTROL_RESPONSE, h.transactionId, h.messageId)
                                   .Result(QMI_RESULT_SUCCESS, QMI_ERR_NONE)
                                   .Tlv(0x11, TlvValue()
                                                  .U8(static_cast<uint8_t>(p1.state))
                                                  .U8(p1.verifyRetriesLeft)
                                                  .U8(p1.unblockRetriesLeft))
                                   .Tlv(0x12, TlvValue()
                                                  .U8(static_cast<uint8_t>(p2.state))
                                                  .U8(p2.verifyRetriesLeft)
                                                  .U8(p2.unblockRetriesLeft))
                                   .Take(),
                               true});
            return;
        }
        // Only the four PIN operations remain; anything else in DMS is unsupported.
        if (h.messageId < DMS_UIM_SET_PIN_PROTECTION || h.messageId > DMS_UIM_CHANGE_PIN) {
            answers.push_back(ErrorAnswer(SERVICE_DMS, h, QMI_ERR_OP_DEVICE_UNSUPPORTED));
            return;
        }
        const TlvView* tlv = r.Find(0x01);
        if (tlv == nullptr) {
            answers.push_back(ErrorAnswer(SERVICE_DMS, h, QMI_ERR_MISSING_ARGUMENT));
            return;
        }
        // The reads are not checked one by one; v.ok() afterwards tells whether any ran short.
        ValueReader v(tlv->value);
        const uint8_t pinId = v.U8();
        uint8_t setting = 0;
        if (h.messageId == DMS_UIM_SET_PIN_PROTECTION) {
            setting = v.U8();
        }
        std::string first = v.Text(v.U8());
        std::string second;
        if (h.messageId == DMS_UIM_UNBLOCK_PIN || h.messageId == DMS_UIM_CHANGE_PIN) {
            second = v.Text(v.U8());
        }
        uint16_t error = QMI_ERR_NONE;
        SimPin* pin = PinById(pinId);
        if (!v.ok()) {
            error = QMI_ERR_MALFORMED_MESSAGE;
        } else if (pin == nullptr) {
            error = QMI_ERR_INVALID_PIN_ID;
        } else if (h.messageId == DMS_UIM_SET_PIN_PROTECTION) {
            error = pin->SetProtection(setting != 0, first);
        } else if (h.messageId == DMS_UIM_VERIFY_PIN) {
            error = pin->Verify(first);
        } else if (h.messageId == DMS_UIM_UNBLOCK_PIN) {
            error = pin->Unblock(first, second);
        } else {
            error = pin->Change(first, second);
        }
        // Wipes the clear-text PIN copies before they are freed.
        std::fill(first.begin(), first.end(), '\0');
        std::fill(second.begin(), second.end(), '\0');
        SduWriter w(CONTROL_RESPONSE, h.transactionId, h.messageId);
        w.Result(ResultOf(error), error);
        // The retries TLV is added for any well-formed request with a valid PIN id, so an
        // incorrect PIN answer also reports the counts left.
        if (v.ok() && pin != nullptr) {
            const PinStatus status = pin->Status();
            w.Tlv(0x10, TlvValue().U8(status.verifyRetriesLeft).U8(status.unblockRetriesLeft));
        }
        answers.push_back({SERVICE_DMS, w.Take(), true});
    }

    // ---- delivery ----

    // Hands the SDUs to the port; called without the mutex.
    void Flush(Outbox& out) {
        if (out.empty()) {
            return;
        }
        const auto self = std::this_thread::get_id();
        ModemPort* target = nullptr;
        {
            LockGuard lock(mutex);
            // With no port attached the SDUs are discarded.
            if (port == nullptr) {
                return;
            }
            target = port;
            // Registered so Detached waits for this delivery; a thread appears once per nested
            // delivery when a Deliver leads back into a flush.
            delivering.push_back(self);
        }
        for (auto& o : out) {
            // Delivered without the mutex so the port may call back in, such as OnRequest from
            // inside Deliver.
            target->Deliver(o.service, std::move(o.sdu));
        }
        {
            LockGuard lock(mutex);
            // Removes one entry for this thread, keeping those of outer deliveries on the same
            // thread.
            delivering.erase(std::find(delivering.begin(), delivering.end(), self));
        }
        idle.notify_all();
    }

    void Worker() {
        UniqueLock lock(mutex);
        while (!stopWorker) {
            auto next = scheduled.end();
            for (auto it = scheduled.begin(); it != scheduled.end(); ++it) {
                // Picks the earliest due entry that is not held.
                if (!it->held && (next == scheduled.end() || it->due < next->due)) {
                    next = it;
                }
            }
            if (next == scheduled.end()) {
                // Nothing is due; Schedule or Detached wakes the worker.
                wake.wait(lock);
                continue;
            }
            const Clock::time_point due = next->due;  // the entry may go while we wait
            if (due > Clock::now()) {
                // After waking it scans again, since an earlier entry may have been added or this
                // one removed.
                wake.wait_until(lock, due);
                continue;
            }
            // Removed before running so Abort and ReleasePendingStarts cannot find it again.
            auto action = std::move(next->action);
            scheduled.erase(next);
            Outbox out;
            // The action runs with the mutex held, as Run's operations do, and its SDUs go out
            // after unlocking.
            action(out);
            lock.unlock();
            Flush(out);
            lock.lock();
        }
        workerRunning = false;
    }

    // Runs a modem operation that may send SDUs: fn fills the outbox under the
    // mutex, the outbox is delivered afterwards.
    template <typename Fn>
    auto Run(Fn fn) {
        Outbox out;
        // Operations that return a value hand it back after the outbox is delivered.
        if constexpr (std::is_void_v<decltype(fn(out))>) {
            {
                LockGuard lock(mutex);
                fn(out);
            }
            Flush(out);
        } else {
            decltype(fn(out)) result;
            {
                LockGuard lock(mutex);
                result = fn(out);
            }
            Flush(out);
            return result;
        }
    }
};

QmiModem::QmiModem() : QmiModem(QmiModemConfig{}) {}

QmiModem::QmiModem(QmiModemConfig config) : m_impl(std::make_unique<Impl>(std::move(config))) {}

QmiModem::~QmiModem() { Detached(); }

bool QmiModem::Attached(ModemPort& port) {
    Impl& m = *m_impl;
    LockGuard lock(m.mutex);
    // Join happens under the mutex, which the ended thread no longer needs.
    if (m.worker.joinable() && !m.workerRunning) {
        m.worker.join();  // left behind by a Detached() on the worker itself; it has ended
    }
    // A worker told to stop that has not yet left its loop, as after Detached from within its own
    // delivery, keeps running, so no second thread starts.
    m.stopWorker = false;
    if (!m.worker.joinable()) {
        // On failure the port stays unset and the modem remains detached.
        if (fault::ShouldFail(FAULT_CREATE_THREAD)) return false;
        try {
            m.worker = StartThread([&m] { m.Worker(); });
        } catch (const std::system_error&) {
            return false;
        }
        m.workerRunning = true;
    }
    m.port = &port;
    return true;
}

void QmiModem::Detached() {
    Impl& m = *m_impl;
    const auto self = std::this_thread::get_id();
    std::thread worker;
    {
        UniqueLock lock(m.mutex);
        m.port = nullptr;
        // Deferred answers and starts are dropped without being answered.
        m.scheduled.clear();
        // Unplugging ends the call and the client's registrations, and the SIM
        // loses power.
        m.connected = false;
        m.handle = 0;
        m.reportSignal = false;
        m.thresholds.clear();
        m.pin1.PowerCycle();
        m.pin2.PowerCycle();
        m.stopWorker = true;
        m.wake.notify_all();
        // Until every delivery but the calling thread's own has ended.
        while (std::any_of(m.delivering.begin(), m.delivering.end(), [self](std::thread::id id) { return id != self; }))
            m.idle.wait(lock);
        // The worker cannot join itself; when Detached runs on it, the thread is left for the next
        // Attached to join.
        if (m.worker.joinable() && m.worker.get_id() != self) {
            worker = std::move(m.worker);
        }
    }
    // Joined without the mutex, which the worker must take to leave its loop.
    if (worker.joinable()) {
        worker.join();
    }
}

// While detached a request is neither counted, kept nor answered.
void QmiModem::OnRequest(uint8_t serviceType, const Sdu& sdu) {
    // Under the mutex, which Run takes: more than the analysis follows into
    // a lambda.
    m_impl->Run([&](Outbox& out) NO_THREAD_SAFETY_ANALYSIS {
        if (m_impl->port != nullptr) {
            m_impl->Handle(serviceType, sdu, out);
        }
    });
}

void QmiModem::SetSignalStrength(int8_t dBm) {
    m_impl->Run([&](Outbox& out) {
        Impl& m = *m_impl;
        std::optional<int8_t> before;
        if (m.signal.empty()) {
            // A first reading gets radio interface 0 and, with no earlier value, sends no
            // indication.
            m.signal.push_back({dBm, 0});
        } else {
            before = m.signal.front().dBm;
            m.signal.front().dBm = dBm;
        }
        m.SignalChanged(before, out);
    });
}

void QmiModem::SetSignalReadings(std::vector<SignalReading> readings) {
    m_impl->Run([&](Outbox& out) {
        Impl& m = *m_impl;
        std::optional<int8_t> before;
        if (!m.signal.empty()) {
            before = m.signal.front().dBm;
        }
        // Empty readings remove every reading, and no indication is sent.
        m.signal = std::move(readings);
        m.SignalChanged(before, out);
    });
}

std::vector<SignalReading> QmiModem::SignalReadings() const {
    LockGuard lock(m_impl->mutex);
    return m_impl->signal;
}

void QmiModem::SetServingSystem(ServingSystem system) {
    m_impl->Run([&](Outbox& out) {
        // An indication always follows, whether or not anything changed.
        m_impl->serving = std::move(system);
        m_impl->Emit({SERVICE_NAS, m_impl->ServingSystemSdu(CONTROL_INDICATION, 0), false}, out);
    });
}

bool QmiModem::SetPin(uint8_t pinId, PinSetup setup) {
    LockGuard lock(m_impl->mutex);
    // Only PIN ids 1 and 2 exist; others return false.
    SimPin* pin = m_impl->PinById(pinId);
    if (pin == nullptr) {
        return false;
    }
    pin->Reset(std::move(setup));
    return true;
}

PinStatus QmiModem::GetPinStatus(uint8_t pinId) const {
    LockGuard lock(m_impl->mutex);
    const SimPin* pin = m_impl->PinById(pinId);
    // An unknown id gives a default-constructed status.
    return pin == nullptr ? PinStatus{} : pin->Status();
}

bool QmiModem::IsConnected() const {
    LockGuard lock(m_impl->mutex);
    return m_impl->connected;
}

uint32_t QmiModem::PacketDataHandle() const {
    LockGuard lock(m_impl->mutex);
    return m_impl->handle;
}

bool QmiModem::DropCall(uint16_t callEndReason) {
    return m_impl->Run([&](Outbox& out) {
        Impl& m = *m_impl;
        // Returns false with no call up, sending nothing.
        if (!m.connected) {
            return false;
        }
        m.connected = false;
        m.handle = 0;
        m.Emit({SERVICE_WDS, PacketServiceStatusIndication(false, callEndReason), false}, out);
        return true;
    });
}

void QmiModem::FailNextStart(uint16_t callEndReason) {
    LockGuard lock(m_impl->mutex);
    m_impl->failStartReason = callEndReason;
}

void QmiModem::ForceErrorNext(uint16_t errorCode) {
    LockGuard lock(m_impl->mutex);
    m_impl->forceNext = errorCode;
}

void QmiModem::ForceError(uint8_t serviceType, uint16_t messageId, uint16_t errorCode) {
    LockGuard lock(m_impl->mutex);
    // Replaces any earlier error for the same service and message id.
    m_impl->forced[{serviceType, messageId}] = errorCode;
}

void QmiModem::ClearForcedErrors() {
    LockGuard lock(m_impl->mutex);
    m_impl->forceNext.reset();
    m_impl->forced.clear();
}

void QmiModem::SetAnswerDelay(uint32_t milliseconds) {
    LockGuard lock(m_impl->mutex);
    m_impl->answerDelay = milliseconds;
}

void QmiModem::SetStartDelay(uint32_t milliseconds) {
    LockGuard lock(m_impl->mutex);
    // HOLD defers starts until ReleasePendingStarts; zero answers them at once.
    m_impl->startDelay = milliseconds;
}

void QmiModem::ReleasePendingStarts() {
    // Completes held and timed deferred starts alike, now and in list order.
    m_impl->Run([&](Outbox& out) {
        Impl& m = *m_impl;
        // Actions are taken out first, since running one can schedule new entries into the list
        // being walked.
        std::vector<std::function<void(Outbox&)>> actions;
        for (auto it = m.scheduled.begin(); it != m.scheduled.end();) {
            if (it->isStart) {
                actions.push_back(std::move(it->action));
                it = m.scheduled.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& action : actions) {
            action(out);
        }
    });
}

size_t QmiModem::PendingStarts() const {
    LockGuard lock(m_impl->mutex);
    return static_cast<size_t>(std::count_if(m_impl->scheduled.begin(), m_impl->scheduled.end(),
                                             [](const Impl::Scheduled& s) { return s.isStart; }));
}

void QmiModem::DropNextAnswers(uint32_t count) {
    LockGuard lock(m_impl->mutex);
    // Replaces the count rather than adding to it.
    m_impl->dropCount = count;
}

void QmiModem::MalformNext(Malformation how) {
    LockGuard lock(m_impl->mutex);
    m_impl->malform.push_back(how);
}

void QmiModem::SetUnknownTlvs(bool on) {
    LockGuard lock(m_impl->mutex);
    m_impl->unknownTlvs = on;
}

void QmiModem::SendPacketServiceStatus() {
    m_impl->Run([&](Outbox& out) {
        m_impl->Emit({SERVICE_WDS, PacketServiceStatusIndication(m_impl->connected, std::nullopt), false}, out);
    });
}

void QmiModem::SendSignalIndication() {
    m_impl->Run([&](Outbox& out) {
        if (!m_impl->signal.empty()) {
            m_impl->Emit({SERVICE_NAS, m_impl->SignalIndication(), false}, out);
        }
    });
}

void QmiModem::SendServingSystemIndication() {
    m_impl->Run([&](Outbox& out) {
        m_impl->Emit({SERVICE_NAS, m_impl->ServingSystemSdu(CONTROL_INDICATION, 0), false}, out);
    });
}

void QmiModem::SendRaw(uint8_t serviceType, Sdu sdu) {
    // Goes out as given, with no unknown TLV or malformation.
    m_impl->Run([&](Outbox& out) { out.push_back({serviceType, std::move(sdu), false}); });
}

uint32_t QmiModem::RequestCount(uint8_t serviceType, uint16_t messageId) const {
    LockGuard lock(m_impl->mutex);
    const auto it = m_impl->counts.find({serviceType, messageId});
    return it == m_impl->counts.end() ? 0 : it->second;
}

uint32_t QmiModem::TotalRequests() const {
    LockGuard lock(m_impl->mutex);
    return m_impl->total;
}

Sdu QmiModem::LastRequest() const {
    LockGuard lock(m_impl->mutex);
    // The masked copy: PIN, PUK and password bytes read as '*'.
    return m_impl->last;
}

}  // namespace platform::sim
