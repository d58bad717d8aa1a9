#include "core/parsingandlogic/messagefactory.h"

#include <sstream>

#include "core/messagemanager.h"
#include "core/qmitables.h"

namespace {

const char* const TRIM_SET = " \t\r\n\b\v";

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(TRIM_SET);
    if (first == std::string::npos) return std::string();
    const size_t last = s.find_last_not_of(TRIM_SET);
    return s.substr(first, last - first + 1);
}

void Warn(const std::string& text) { MessageManager::Instance().PublishStatus(text, 1); }

// The attributes whose values are PINs, PUKs or passwords.
bool IsSecretAttribute(const std::string& name) {
    static const char* const names[] = {"Password", "PinValue", "PukValue", "OldPinValue", "NewPinValue"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// The text form as the warnings show it: the value after every secret
// attribute replaced by the asterisk row, everything else unchanged.
std::string Redacted(const std::string& text) {
    static const char* const SPACE = " \t\n\v\f\r";
    std::string out;
    size_t i = 0;
    bool maskNext = false;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(SPACE, i);
        out.append(text, i, (start == std::string::npos ? text.size() : start) - i);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(SPACE, start);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(start, end - start);
        if (maskNext) {
            // Braces around the value stay visible; only the value is hidden.
            const size_t close = token.find('}');
            out += "********";
            if (close != std::string::npos) out += token.substr(close);
            maskNext = false;
        } else {
            out += token;
            maskNext = IsSecretAttribute(token);
        }
        i = end;
    }
    return out;
}

}  // namespace

MessageFactory& MessageFactory::Instance() {
    static MessageFactory instance;
    return instance;
}

void MessageFactory::BuildTables() {
    for (const auto& [name, creator] : m_names) creator->BuildTables();
    for (const auto& [key, creator] : m_keys) creator->BuildTables();
}

void MessageFactory::RegisterCreator(const std::string& name, IMessageCreator* creator) {
    const bool bSuccess = m_names.emplace(name, creator).second;
    ZELV_ASSERT(bSuccess);
}

void MessageFactory::UnregisterCreator(const std::string& name, IMessageCreator* pCreator) {
    auto iter = m_names.find(name);
    if (iter == m_names.end()) return;
    ZELV_ASSERT(iter->second == pCreator);
    m_names.erase(iter);
}

void MessageFactory::RegisterKeyCreator(MessageKey key, IMessageCreator* creator) {
    const bool bSuccess = m_keys.emplace(key, creator).second;
    ZELV_ASSERT(bSuccess);
}

void MessageFactory::UnregisterKeyCreator(MessageKey key, IMessageCreator* pCreator) {
    auto iter = m_keys.find(key);
    if (iter == m_keys.end()) return;
    ZELV_ASSERT(iter->second == pCreator);
    m_keys.erase(iter);
}

Message* MessageFactory::CreateMessageFromString(const std::string& text) {
    const std::string shown = Redacted(text);
    const std::string head = "Warning: unable to create message from string:\n\n" + shown + "\n";
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos) {
        Warn(head + "Braces ('{}') around the message attributes are missing.\nMessage string disregarded.\n\n");
        return nullptr;
    }

    const std::string name = Trim(text.substr(0, open));
    const std::string attributes =
        Trim(close > open ? text.substr(open + 1, close - open - 1) : text.substr(open + 1));

    auto creator = m_names.find(name);
    if (creator == m_names.end()) {
        Warn(head + "\nThe message type, " + name +
             ", cannot be matched to a known message.\nMessage string disregarded.\n\n");
        return nullptr;
    }

    Message* message = creator->second->CreateFromString(attributes);
    if (!message) {
        Warn("Unable to create message from string:\n\n" + shown + "\nMessage string disregarded.\n\n");
        return nullptr;
    }
    return message;
}

Message* MessageFactory::CreateMessageFromMsgBuf(MsgBuf& buffer) {
    buffer.SetIndex(0);
    const uint8_t controlFlags = buffer.ReadByte();
    const uint16_t transactionId = buffer.ReadWord();
    const uint16_t messageId = buffer.ReadWord();
    const MessageKey key = MakeMessageKey(buffer.GetServiceType(), controlFlags, messageId);

    auto creator = m_keys.find(key);
    if (creator == m_keys.end()) {
        std::ostringstream text;
        text << "Warning: unable to create message from MsgBuf:\n";
        MsgBuf::Dump(text, buffer);
        text << "Message buffer cannot be matched to a known message.\n  Service Type: ";
        if (const char* service = QmiTableEntry(QMI_SERVICE_STRINGS, buffer.GetServiceType())) {
            text << service;
        } else {
            text << static_cast<unsigned>(buffer.GetServiceType());
        }
        text << "\n  Control Type: " << static_cast<unsigned>(controlFlags) << "\n  Transaction Id: " << transactionId
             << "\n  Message Type: " << messageId << "\nMessage buffer disregarded.\n\n";
        Warn(text.str());
        return nullptr;
    }

    Message* message = creator->second->CreateFromMsgBuf(buffer);
    if (!message) {
        std::ostringstream text;
        text << "Unable to create message from MsgBuf:\n";
        MsgBuf::Dump(text, buffer);
        text << "Message buffer disregarded.\n\n";
        Warn(text.str());
        return nullptr;
    }
    return message;
}
