// SPDX-License-Identifier: MIT
// Arbitrary bytes as requests to the simulated modem: a sequence of SDUs, each
// as one service byte, a 16-bit length and that many bytes, written to a fresh
// modem in order, so that requests can build on the state earlier ones left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sim/modem/qmimodem.h"
#include "platform/sim/modem/sdureader.h"

namespace {

class NullPort : public platform::sim::ModemPort {
public:
    void Deliver(uint8_t, platform::sim::Sdu sdu) override {
        // What the modem answers must read as an SDU itself.
        platform::sim::SduReader answer(sdu);
        if (answer.fault() != platform::sim::SduFault::None) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullPort port;
    platform::sim::QmiModem modem;
    modem.Attached(port);
    size_t pos = 0;
    while (size - pos >= 3) {
        const uint8_t service = data[pos];
        const size_t length = std::min<size_t>(data[pos + 1] | data[pos + 2] << 8, size - pos - 3);
        pos += 3;
        const platform::sim::Sdu sdu(data + pos, data + pos + length);
        pos += length;
        platform::sim::SduReader reader(sdu);
        for (const auto& tlv : reader.tlvs())
            if (tlv.offset + tlv.value.size() > sdu.size()) __builtin_trap();
        modem.OnRequest(service % 5, sdu);
    }
    modem.Detached();
    return 0;
}
