/* SPDX-License-Identifier: MIT */
// The base of every QMI message class: the SDU header fields, the text form to
// SDU conversion (Build, then the class's Pack) and the SDU to message conversion
// (Unpack through the class's TLV readers).
//
// QMI SDU: u8 control flags, u16 transaction id, u16 message id, u16 TLV length,
// then the TLVs (u8 type, u16 length, value); all little-endian.
#pragma once

#include <concepts>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/msgbuf.h"
#include "core/qmitypes.h"
#include "core/rcobject.h"
#include "core/sortedtable.h"
#include "platform/base/threadsafety.h"
#include "platform/sync/sync.h"

class Message;

// Attribute handler: takes the value text of its attribute, true to go on. A
// handler written for a std::string value gets one made from the text. The
// callable (a lambda capturing member pointers and names) is held in place and
// called through one function pointer: a build calls a handler per attribute.
class AttributeHandler {
public:
    AttributeHandler() = default;
    template <class F>
    requires std::invocable<const F&, Message&, std::string_view> AttributeHandler(F f) { Store(f); }
    template <class F>
    requires(!std::invocable<const F&, Message&, std::string_view> &&
             std::invocable<const F&, Message&, const std::string&>) AttributeHandler(F f) {
        Store([f](Message& m, std::string_view value) { return f(m, std::string(value)); });
    }

    bool operator()(Message& m, std::string_view value) const { return m_call(m_data, m, value); }

private:
    template <class F>
    void Store(const F& f) {
        static_assert(sizeof(F) <= sizeof(m_data) && alignof(F) <= alignof(void*) && std::is_trivially_copyable_v<F>,
                      "an attribute handler holds a small, trivially copyable callable");
        ::new (static_cast<void*>(m_data)) F(f);
        m_call = [](const unsigned char* data, Message& m, std::string_view value) -> bool {
            return (*std::launder(reinterpret_cast<const F*>(data)))(m, value);
        };
    }

    bool (*m_call)(const unsigned char*, Message&, std::string_view) = nullptr;
    alignas(void*) unsigned char m_data[4 * sizeof(void*)] = {};
};

// The name of an attribute a build looks at: a view of a name that outlives
// every build (a key of the class's attribute map or a literal).
class AttributeName : public std::string_view {
public:
    constexpr AttributeName() = default;
    constexpr AttributeName(std::string_view name) : std::string_view(name) {}
    constexpr AttributeName(const char* name) : std::string_view(name) {}
    void clear() { *this = AttributeName(); }
};

using AttributeMap = SortedTable<std::string, AttributeHandler>;
// TLV reader: takes the buffer positioned just after the TLV's type byte.
using TlvReader = bool (*)(Message&, MsgBuf&);
using TlvMap = SortedTable<uint8_t, TlvReader>;

class Message : public IRCObject {
public:
    ~Message() override;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    virtual uint8_t GetServiceType() const { return m_serviceType; }
    virtual uint16_t GetMessageId() const { return m_messageId; }
    virtual uint8_t GetControlFlags() const { return m_controlFlags; }
    virtual uint16_t GetTransactionId() const { return m_transactionId; }
    virtual uint16_t GetLength() const { return m_length; }
    virtual MsgBuf* GetMsgBuf() const { return m_pMsgBuf; }

    virtual void Print(std::ostream& os) = 0;
    virtual void PrintMsgBuf(std::ostream& os);

    // "w.x.y.z" to a u32 with w in the most significant byte.
    virtual bool ExtractIPv4Address(std::string_view text, uint32_t& result);
    virtual std::ostream& PrintIPv4Address(uint32_t address, std::ostream& os);
    // Eight colon-separated hexadecimal groups; the first group lands in element 7.
    virtual bool ExtractIPv6Address(std::string_view text, std::vector<uint16_t>& result);
    virtual void PrintIPv6Address(const std::vector<uint16_t>& groups, std::ostream& os);

    // Takes a transaction id, hands each attribute to its handler and packs.
    virtual bool Build(std::string_view attributes);
    virtual const AttributeMap& GetAttributeMap();
    virtual bool Pack() = 0;
    // Reads the SDU through the class's TLV readers. A message that unpacks
    // takes the buffer's bytes over (m_pMsgBuf) and leaves the buffer empty.
    virtual bool Unpack(MsgBuf& buffer);
    virtual const TlvMap& GetTlvMap();
    virtual void ReportAttributeOrderError(std::string_view requiredAttribute);

    // The text form of a message of this class as a warning may echo it: every
    // value that may be a PIN, PUK or password replaced by asterisks.
    std::string MaskedText(std::string_view text);

    // Guards the transaction-id counter.
    static platform::CriticalSection s_transactionIdLock;

protected:
    // Inline: every received SDU constructs a message.
    Message(uint8_t serviceType, uint16_t messageId, uint8_t controlFlags = QMI_MSG_REQUEST)
        : m_serviceType(serviceType), m_messageId(messageId), m_controlFlags(controlFlags) {}

    // Publishes a level-1 status text to the status sink.
    static void Warn(const std::string& text);
    // An attribute name as a warning quotes it. A token the class does not know
    // and that is not shaped like a name is hidden when the class takes a PIN,
    // PUK or password: in a malformed text such a value may stand where a name
    // belongs.
    std::string Quoted(std::string_view name);
    // A new buffer of size bytes held by the message itself, as m_pMsgBuf.
    MsgBuf& NewMsgBuf(uint32_t size);

    uint8_t m_serviceType;
    uint16_t m_messageId;
    uint8_t m_controlFlags;
    uint16_t m_transactionId = 0;
    uint16_t m_length = 0;
    MsgBuf* m_pMsgBuf = nullptr;
    AttributeName m_previousAttribute;
    AttributeName m_currentAttribute;
    AttributeName m_expectedAttribute;

private:
    // The bytes m_pMsgBuf points to when the message packed or unpacked them.
    MsgBuf m_buffer;

    void TakeTransactionId();

    static uint16_t s_transactionId GUARDED_BY(s_transactionIdLock);
    friend class MessageTestAccess;
    friend class CatalogueAccess;
};
