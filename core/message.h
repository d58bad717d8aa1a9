// The base of every QMI message class: the SDU header fields, the text form to
// SDU conversion (Build, then the class's Pack) and the SDU to message conversion
// (Unpack through the class's TLV readers).
//
// QMI SDU: u8 control flags, u16 transaction id, u16 message id, u16 TLV length,
// then the TLVs (u8 type, u16 length, value); all little-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/msgbuf.h"
#include "core/qmitypes.h"
#include "core/rcobject.h"
#include "platform/sync/sync.h"

class Message;

// Attribute handler: takes the value text of its attribute, true to go on.
using AttributeHandler = std::function<bool(Message&, const std::string&)>;
using AttributeMap = std::map<std::string, AttributeHandler>;
// TLV reader: takes the buffer positioned just after the TLV's type byte.
using TlvReader = std::function<bool(Message&, MsgBuf&)>;
using TlvMap = std::map<uint8_t, TlvReader>;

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
    virtual bool ExtractIPv4Address(const std::string& text, uint32_t& result);
    virtual std::ostream& PrintIPv4Address(uint32_t address, std::ostream& os);
    // Eight colon-separated hexadecimal groups; the first group lands in element 7.
    virtual bool ExtractIPv6Address(const std::string& text, std::vector<uint16_t>& result);
    virtual void PrintIPv6Address(const std::vector<uint16_t>& groups, std::ostream& os);

    // Takes a transaction id, hands each attribute to its handler and packs.
    virtual bool Build(const std::string& attributes);
    virtual const AttributeMap& GetAttributeMap();
    virtual bool Pack() = 0;
    virtual bool Unpack(MsgBuf& buffer);
    virtual const TlvMap& GetTlvMap();
    virtual void ReportAttributeOrderError(const std::string& requiredAttribute);

    // Guards the transaction-id counter.
    static platform::CriticalSection* s_transactionIdLock;

protected:
    Message(uint8_t serviceType, uint16_t messageId, uint8_t controlFlags = QMI_MSG_REQUEST);

    // Publishes a level-1 status text to the status sink.
    static void Warn(const std::string& text);

    uint8_t m_serviceType;
    uint16_t m_messageId;
    uint8_t m_controlFlags;
    uint16_t m_transactionId = 0;
    uint16_t m_length = 0;
    MsgBuf* m_pMsgBuf = nullptr;
    std::string m_previousAttribute;
    std::string m_currentAttribute;
    std::string m_expectedAttribute;

private:
    void TakeTransactionId();

    static uint16_t s_transactionId;
    friend class MessageTestAccess;
    friend class CatalogueAccess;
};
