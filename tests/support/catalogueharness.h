/* SPDX-License-Identifier: MIT */
// Helpers for the catalogue's tests: build a request from its text form through
// the factory, unpack a response from bytes, print a message, as whole values.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/message.h"
#include "core/parsingandlogic/messagefactory.h"
#include "core/rcobject.h"

using Bytes = std::vector<uint8_t>;

// The packed SDU of a message, or nothing.
inline Bytes SduOf(const Message& m) {
    const MsgBuf* b = m.GetMsgBuf();
    return b ? Bytes(b->GetData(), b->GetData() + b->GetSize()) : Bytes();
}

// Builds "<name>\n{\n<attributes>\n}" through the factory; null when refused.
inline TRCPointer<Message> BuildRequest(const std::string& name, const std::string& attributes) {
    return TRCPointer<Message>(MessageFactory::Instance().CreateMessageFromString(name + "\n{\n" + attributes + "\n}"));
}

// A header for a packed request with the given transaction id, message id and length.
inline Bytes RequestHeader(uint16_t transactionId, uint16_t messageId, uint16_t length) {
    return {0x00,
            static_cast<uint8_t>(transactionId),
            static_cast<uint8_t>(transactionId >> 8),
            static_cast<uint8_t>(messageId),
            static_cast<uint8_t>(messageId >> 8),
            static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8)};
}

// A received SDU: header with the given flags, id and transaction id 1, then the TLV bytes.
inline Bytes ReceivedSdu(uint8_t controlFlags, uint16_t messageId, const Bytes& tlvs) {
    Bytes b = {controlFlags,
               0x01,
               0x00,
               static_cast<uint8_t>(messageId),
               static_cast<uint8_t>(messageId >> 8),
               static_cast<uint8_t>(tlvs.size()),
               static_cast<uint8_t>(tlvs.size() >> 8)};
    b.reserve(b.size() + tlvs.size());  // also keeps g++ 12 from a false array-bounds warning
    b.insert(b.end(), tlvs.begin(), tlvs.end());
    return b;
}

// Creates the message of a received SDU through the factory, as its service's read thread would.
inline TRCPointer<Message> Receive(uint8_t serviceType, const Bytes& sdu) {
    MsgBuf b(sdu.data(), static_cast<uint32_t>(sdu.size()));
    b.SetServiceType(serviceType);
    return TRCPointer<Message>(MessageFactory::Instance().CreateMessageFromMsgBuf(b));
}

template <class T>
T& As(const TRCPointer<Message>& m) {
    return dynamic_cast<T&>(*m);
}

inline std::string Printed(Message& m) {
    std::ostringstream os;
    m.Print(os);
    return os.str();
}

Bytes Concat(std::initializer_list<Bytes> parts);
