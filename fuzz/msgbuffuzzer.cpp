// SPDX-License-Identifier: MIT
// Arbitrary bytes as a received SDU, under every service type a service file
// can have and the unset one: whatever message comes back is printed.
#include <cstddef>
#include <cstdint>

#include "core/parsingandlogic/messagefactory.h"
#include "fuzz/nullstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t SERVICE_TYPES[] = {QMI_SERVICE_CTL, QMI_SERVICE_WDS, QMI_SERVICE_DMS,
                                            QMI_SERVICE_NAS, QMI_SERVICE_QOS, QMI_SERVICE_NONE};
    if (size > 0xFFFFFF) return 0;
    for (uint8_t serviceType : SERVICE_TYPES) {
        MsgBuf buffer(data, static_cast<uint32_t>(size));
        buffer.SetServiceType(serviceType);
        TRCPointer<Message> message(MessageFactory::Instance().CreateMessageFromMsgBuf(buffer));
        if (message) {
            NullStream os;
            message->Print(os);
            message->PrintMsgBuf(os);
        }
    }
    return 0;
}
