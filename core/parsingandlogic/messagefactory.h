/* SPDX-License-Identifier: MIT */
// The process-wide registry of message creators, by text name and by binary
// key, and the two ways of making a message: from its text form and from a
// received SDU. Every catalogue file registers its creators from static
// initialisers; the maps are only read afterwards.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/assertion.h"
#include "core/message.h"
#include "core/msgbuf.h"
#include "core/qmitypes.h"
#include "core/rcobject.h"
#include "core/sortedtable.h"

class IMessageCreator {
public:
    virtual Message* CreateFromMsgBuf(MsgBuf& buffer) = 0;
    virtual Message* CreateFromString(std::string_view attributes) = 0;
    // Builds the class's attribute and TLV tables, which are built on first use.
    virtual void BuildTables() = 0;
    virtual ~IMessageCreator() = default;
    // The text form of a message of this class as a warning may echo it.
    virtual std::string MaskedText(std::string_view text) = 0;
};

class MessageFactory {
public:
    static MessageFactory& Instance();

    MessageFactory(const MessageFactory&) = delete;
    MessageFactory& operator=(const MessageFactory&) = delete;

    // The whole text form: name, then the attributes in braces. Null (after a
    // warning) when the text matches nothing or the build fails.
    Message* CreateMessageFromString(std::string_view text);
    // A received SDU whose service type is that of its service file. A message
    // made from it takes its bytes over and leaves the buffer empty.
    Message* CreateMessageFromMsgBuf(MsgBuf& buffer);

    // Builds every registered class's tables now. The library does so at load,
    // so that the tables are built before, and so destroyed after, the load
    // handler that stops the threads using them.
    void BuildTables();

    void RegisterCreator(const std::string& name, IMessageCreator* creator);
    void UnregisterCreator(const std::string& name, IMessageCreator* creator);
    void RegisterKeyCreator(MessageKey key, IMessageCreator* creator);
    void UnregisterKeyCreator(MessageKey key, IMessageCreator* creator);

    const SortedTable<std::string, IMessageCreator*>& GetNames() const { return m_names; }
    const SortedTable<MessageKey, IMessageCreator*>& GetKeys() const { return m_keys; }

private:
    MessageFactory() = default;
    ~MessageFactory() = default;

    SortedTable<std::string, IMessageCreator*> m_names;
    SortedTable<MessageKey, IMessageCreator*> m_keys;
};

// Creator of one message class: registered by name (key 0) or by key (empty name).
template <class T>
class MessageCreator : public IMessageCreator {
public:
    explicit MessageCreator(const char* name) : m_name(name), m_key(0) {
        MessageFactory::Instance().RegisterCreator(m_name, this);
    }
    explicit MessageCreator(MessageKey key) : m_key(key) {
        ZELV_ASSERT(key != 0);
        MessageFactory::Instance().RegisterKeyCreator(m_key, this);
    }
    ~MessageCreator() override {
        if (m_key != 0) {
            MessageFactory::Instance().UnregisterKeyCreator(m_key, this);
        } else {
            MessageFactory::Instance().UnregisterCreator(m_name, this);
        }
    }
    MessageCreator(const MessageCreator&) = delete;
    MessageCreator& operator=(const MessageCreator&) = delete;

    Message* CreateFromString(std::string_view attributes) override {
        return Keep(new THeapObject<T>(), [&](Message& m) { return m.Build(attributes); });
    }
    Message* CreateFromMsgBuf(MsgBuf& buffer) override {
        // The class's own Unpack, named: no virtual dispatch.
        return Keep(new THeapObject<T>(), [&](Message& m) { return static_cast<T&>(m).T::Unpack(buffer); });
    }
    std::string MaskedText(std::string_view text) override {
        TRCPointer<Message> probe(new THeapObject<T>());
        return probe->MaskedText(text);
    }
    void BuildTables() override {
        TRCPointer<Message> message(new THeapObject<T>());
        message->GetAttributeMap();
        message->GetTlvMap();
    }

private:
    // The new object on success; otherwise it is destroyed by one reference
    // taken and released, and null is returned.
    template <class Step>
    static Message* Keep(Message* message, Step step) {
        if (step(*message)) return message;
        TRCPointer<Message> discard(message);
        return nullptr;
    }

    std::string m_name;
    MessageKey m_key;
};
