// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/messagefactory.h"

#include <sstream>

#include "core/qmitables.h"
#include "core/secrettext.h"
#include "core/statussink.h"

namespace {

// The characters trimmed off the name and the attributes: " \t\r\n\b\v".
constexpr bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\b' || c == '\v'; }

// Returns a view into s, valid only while s's storage lives. Input that is empty or wholly trimmed
// characters gives an empty view.
std::string_view Trim(std::string_view s) {
    size_t first = 0, last = s.size();
    while (first < last && IsTrimmed(s[first])) ++first;
    while (last > first && IsTrimmed(s[last - 1])) --last;
    return s.substr(first, last - first);
}

void Warn(const std::string& text) { status::Publish(text, 1); }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A token that may be an attribute name of a message the factory does not know.
bool LooksLikeName(std::string_view token) {
    // The first character must be a letter, then letters, digits or underscores: PinId and Pin_2
    // pass, while 2Pin, Pin-Id and the empty token fail.
    if (token.empty() || !IsLetter(token[0])) return false;
    for (char c : token)
        if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

// A text that names no known message, as a warning shows it: any value may be
// secret, so only what looks like a name and the values of names that are not
// secret stay visible.
std::string MaskedUnknown(std::string_view text) { return MaskedText(text, true, LooksLikeName); }

}  // namespace

MessageFactory& MessageFactory::Instance() {
    // Function-local, so it exists before the first MessageCreator registers, whatever order the
    // files initialise in. Its construction ends inside that creator's constructor, so it outlives
    // every creator that unregisters from it.
    static MessageFactory instance;
    return instance;
}

void MessageFactory::BuildTables() {
    // Each class here registers one creator by name and one by key, so its tables are touched
    // twice. The second call finds its static maps already built.
    for (const auto& [name, creator] : m_names) creator->BuildTables();
    for (const auto& [key, creator] : m_keys) creator->BuildTables();
}

void MessageFactory::RegisterCreator(const std::string& name, IMessageCreator* creator) {
    // emplace stores nothing when the name is taken, so the first creator stays and the assertion
    // fires.
    const bool bSuccess = m_names.emplace(name, creator).second;
    ZELV_ASSERT(bSuccess);
}

void MessageFactory::UnregisterCreator(const std::string& name, IMessageCreator* pCreator) {
    // A name that is absent is ignored. A present one must map to this very creator.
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

Message* MessageFactory::CreateMessageFromString(std::string_view text) {
    const char* const HEAD = "Warning: unable to create message from string:\n\n";
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos) {
        Warn(HEAD + MaskedUnknown(text) +
             "\nBraces ('{}') around the message attributes are missing.\nMessage string disregarded.\n\n");
        return nullptr;
    }

    const std::string_view name = Trim(text.substr(0, open));
    // Only the first '{' and the first '}' count. Normally the attributes lie between them, but a
    // '}' before the '{' makes them run to the end, so X}{a=1} gives name X} and attributes a=1}.
    const std::string_view attributes =
        Trim(close > open ? text.substr(open + 1, close - open - 1) : text.substr(open + 1));

    auto creator = m_names.find(name);
    if (creator == m_names.end()) {
        Warn(HEAD + MaskedUnknown(text) + "\n\nThe message type, " + MaskedUnknown(name) +
             ", cannot be matched to a known message.\nMessage string disregarded.\n\n");
        return nullptr;
    }

    Message* message = creator->second->CreateFromString(attributes);
    // The matched class masks its own echo, through a probe object that its creator makes and
    // releases.
    if (!message) {
        Warn("Unable to create message from string:\n\n" + creator->second->MaskedText(text) +
             "\nMessage string disregarded.\n\n");
        return nullptr;
    }
    return message;
}

Message* MessageFactory::CreateMessageFromMsgBuf(MsgBuf& buffer) {
    // Rewinds so the header is read from its start even if the buffer was read before.
    buffer.SetIndex(0);
    const uint8_t controlFlags = buffer.ReadByte();
    // The transaction id is not part of the key, so a message matches whatever its id. The id only
    // shows in the warning.
    const uint16_t transactionId = buffer.ReadWord();
    const uint16_t messageId = buffer.ReadWord();
    // The service type comes from the buffer, not from these bytes. Combined with the control
    // flags and the message id, it must equal a registered KEY.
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

    // Calls the class's own Unpack. The request classes always return false there, so a buffer
    // with a request's key ends in this warning.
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
