#include "platform/sim/modem/qmimodem.h"

namespace platform::sim {

struct QmiModem::Impl {
    explicit Impl(QmiModemConfig c) : config(std::move(c)) {}
    QmiModemConfig config;
};

QmiModem::QmiModem() : QmiModem(QmiModemConfig{}) {}
QmiModem::QmiModem(QmiModemConfig config) : m_impl(std::make_unique<Impl>(std::move(config))) {}
QmiModem::~QmiModem() = default;

void QmiModem::Attached(ModemPort&) {}
void QmiModem::Detached() {}
void QmiModem::OnRequest(uint8_t, const Sdu&) {}

void QmiModem::SetSignalStrength(int8_t) {}
void QmiModem::SetSignalReadings(std::vector<SignalReading>) {}
std::vector<SignalReading> QmiModem::SignalReadings() const { return {}; }
void QmiModem::SetServingSystem(ServingSystem) {}
bool QmiModem::SetPin(uint8_t, PinSetup) { return false; }
PinStatus QmiModem::GetPinStatus(uint8_t) const { return {}; }
bool QmiModem::IsConnected() const { return false; }
uint32_t QmiModem::PacketDataHandle() const { return 0; }
bool QmiModem::DropCall(uint16_t) { return false; }
void QmiModem::FailNextStart(uint16_t) {}
void QmiModem::ForceErrorNext(uint16_t) {}
void QmiModem::ForceError(uint8_t, uint16_t, uint16_t) {}
void QmiModem::ClearForcedErrors() {}
void QmiModem::SetAnswerDelay(uint32_t) {}
void QmiModem::SetStartDelay(uint32_t) {}
void QmiModem::ReleasePendingStarts() {}
size_t QmiModem::PendingStarts() const { return 0; }
void QmiModem::DropNextAnswers(uint32_t) {}
void QmiModem::MalformNext(Malformation) {}
void QmiModem::SetUnknownTlvs(bool) {}
void QmiModem::SendPacketServiceStatus() {}
void QmiModem::SendSignalIndication() {}
void QmiModem::SendServingSystemIndication() {}
void QmiModem::SendRaw(uint8_t, Sdu) {}
uint32_t QmiModem::RequestCount(uint8_t, uint16_t) const { return 0; }
uint32_t QmiModem::TotalRequests() const { return 0; }
Sdu QmiModem::LastRequest() const { return {}; }

}  // namespace platform::sim
