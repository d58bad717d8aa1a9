/* SPDX-License-Identifier: MIT */
// A simulated QMI modem behind the simulated driver's service files.
//
// It answers the WDS, DMS and NAS requests the command interface sends: starting,
// stopping and aborting a packet-data call with packet-service status
// indications; signal strength with an event report that fires on threshold
// crossings; the serving system and its indication; the SIM's PIN1 and PIN2.
// SDUs are read and written byte by byte by the modem itself (sdureader.h,
// sduwriter.h).
//
// Answers: a response carries the request's transaction id; indications carry
// transaction id 0. A request the modem cannot read (a TLV running past the end,
// a length field that does not match, control flags other than 0) is answered
// with "Malformed Message"; one with fewer than 7 bytes has no header to answer
// and is dropped. Other refusals: "Missing Arguement" (a needed TLV is absent),
// "Invalid Handle" (stop with another handle), "Out Of Call" (stop without a
// call), "No Effect" (start during a call), "Invalid Transaction ID" (abort of
// no pending start), "No Thresholds" (report on without thresholds), "Invalid
// Pin ID", "OP Device Unsupported" (a message the modem does not know),
// "Invalid Service Type" (a service other than WDS, DMS, NAS).
//
// An abort of a pending start answers the abort first, then the start with
// "Aborted". Unplugging (Detached) ends the call, the event report and the
// SIM's verifications, and drops every answer still scheduled.
//
// Knobs let a test bend the modem: forced QMI errors, delayed, dropped, malformed
// or truncated answers, unknown TLVs, indications on demand; counters and the
// last request let it look at what arrived. Every member is thread-safe.
//
// No PIN or PUK ever leaves the modem: nothing is logged, no getter returns one,
// and LastRequest() hides the secret bytes of PIN and password requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/modem/simpin.h"
#include "platform/sim/modemlink.h"

namespace platform::sim {

// One signal reading.
struct SignalReading {
    int8_t dBm = 0;
    uint8_t radioIf = 0;
    bool operator==(const SignalReading&) const = default;
};

// The serving system as the modem reports it.
struct ServingSystem {
    uint8_t registrationState = 1;  // registered
    uint8_t csAttachState = 1;      // attached
    uint8_t psAttachState = 1;      // attached
    uint8_t registeredNetwork = 2;  // 3GPP
    std::vector<uint8_t> radioIfs{5};
    std::optional<uint8_t> roamingIndicator = 1;  // roaming off; not sent when empty
    std::vector<uint8_t> dataServiceCaps;         // not sent when empty
    // Current PLMN; not sent when empty.
    struct Plmn {
        uint16_t mcc = 0;
        uint16_t mnc = 0;
        std::string description;
    };
    std::optional<Plmn> plmn = Plmn{1, 1, "Zelv Sim"};
};

// The ways an outgoing SDU can be spoiled (one SDU per MalformNext call).
enum class Malformation {
    TruncatedHeader,  // only the first 4 header bytes
    TlvPastEnd,       // the first TLV's length (the header's without TLVs) 16 more
    TruncatedTlv,     // the last 2 bytes cut off, header length unchanged
    // Well formed, but grown to OVERSIZED_SDU_BYTES by an unknown TLV after the
    // others: more than a 2048-byte read buffer takes.
    Oversized,
};
inline constexpr size_t OVERSIZED_SDU_BYTES = 3000;

struct QmiModemConfig {
    PinSetup pin1{"1234", "12345678", true, 3, 10};
    PinSetup pin2{"5678", "87654321", true, 3, 10};
    std::vector<SignalReading> signal{{-70, 5}};
    ServingSystem servingSystem;
    uint32_t firstPacketDataHandle = 0x1001;
};

class QmiModem : public ModemBehaviour {
public:
    // Services the modem answers.
    static constexpr uint8_t SERVICE_WDS = 1;
    static constexpr uint8_t SERVICE_DMS = 2;
    static constexpr uint8_t SERVICE_NAS = 3;

    QmiModem();
    explicit QmiModem(QmiModemConfig config);
    ~QmiModem() override;
    QmiModem(const QmiModem&) = delete;
    QmiModem& operator=(const QmiModem&) = delete;

    // ModemBehaviour. Attached() makes the modem's worker thread, which runs
    // its scheduled answers (FAULT_CREATE_THREAD of platform/threads/thread.h
    // makes it fail). Detached() returns once no thread of the modem is inside
    // the port any more; do not call it while holding a lock that Deliver takes.
    bool Attached(ModemPort& port) override;
    void Detached() override;
    void OnRequest(uint8_t serviceType, const Sdu& sdu) override;

    // ---- State knobs ----
    // Changes the first reading; sends the event report indication when the
    // change crosses a threshold of an active report.
    void SetSignalStrength(int8_t dBm);
    // Replaces every reading (the first is the main one, reported in TLV 0x01
    // and by the event report; with several, all go into the list TLV, at most
    // MAX_LISTED_READINGS); crossings as above.
    void SetSignalReadings(std::vector<SignalReading> readings);
    static constexpr size_t MAX_LISTED_READINGS = 1000;
    std::vector<SignalReading> SignalReadings() const;
    // Replaces the serving system and sends the serving-system indication.
    void SetServingSystem(ServingSystem system);
    // Resets one PIN (1 or 2) to a new set-up; false for another id.
    bool SetPin(uint8_t pinId, PinSetup setup);
    // What the PIN status query would report (state NotInitialized for another id).
    PinStatus GetPinStatus(uint8_t pinId) const;
    bool IsConnected() const;
    uint32_t PacketDataHandle() const;  // of the current call, 0 when none
    // Ends the current call from the network side: disconnected indication
    // with the call end reason. False when no call is up.
    bool DropCall(uint16_t callEndReason);
    // The next start fails: error 14 "Call Failed" with this call end reason.
    void FailNextStart(uint16_t callEndReason);

    // ---- Answer knobs ----
    // The next answer (of any request) carries this QMI error instead.
    void ForceErrorNext(uint16_t errorCode);
    // Every answer to this message carries this error, until cleared.
    void ForceError(uint8_t serviceType, uint16_t messageId, uint16_t errorCode);
    void ClearForcedErrors();
    // Answers (and the indications they cause) go out this much later.
    void SetAnswerDelay(uint32_t milliseconds);
    // Start requests stay pending this long before they complete; INFINITE
    // (0xFFFFFFFF) keeps them pending until aborted or ReleasePendingStarts().
    void SetStartDelay(uint32_t milliseconds);
    // Completes every held start now.
    void ReleasePendingStarts();
    size_t PendingStarts() const;
    // The next count answers are swallowed (the request's effect still happens).
    void DropNextAnswers(uint32_t count);
    // The next SDU the modem sends (answer or indication) is spoiled.
    void MalformNext(Malformation how);
    // Every SDU the modem sends starts with an extra TLV of a type nobody reads.
    void SetUnknownTlvs(bool on);
    static constexpr uint8_t UNKNOWN_TLV_TYPE = 0x7E;

    // ---- Indications on demand ----
    void SendPacketServiceStatus();  // the current call state
    void SendSignalIndication();     // the main reading
    void SendServingSystemIndication();
    // Any bytes, as they are, to a service.
    void SendRaw(uint8_t serviceType, Sdu sdu);

    // ---- Observation ----
    uint32_t RequestCount(uint8_t serviceType, uint16_t messageId) const;
    uint32_t TotalRequests() const;
    // The last request SDU as received; PIN, PUK and password bytes replaced by '*'.
    Sdu LastRequest() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::sim
