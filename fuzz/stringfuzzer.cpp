// SPDX-License-Identifier: MIT
// Arbitrary text as a message's text form: whatever request it builds is printed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/parsingandlogic/messagefactory.h"
#include "fuzz/nullstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TRCPointer<Message> message(MessageFactory::Instance().CreateMessageFromString(text));
    if (message) {
        NullStream os;
        message->Print(os);
        message->PrintMsgBuf(os);
    }
    return 0;
}
