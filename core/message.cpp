#include "core/message.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

#include "core/statussink.h"

namespace {

const char* const BUILD_WARNING = "Warning: unable to build message:\n";

// The tokens of an attribute text: maximal runs of non-white-space characters,
// as a stream extraction of strings reads them.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

}  // namespace

// Never destroyed: builds may run on any thread up to the end of the process.
platform::CriticalSection* Message::s_transactionIdLock = new platform::CriticalSection();
uint16_t Message::s_transactionId = 0;

Message::Message(uint8_t serviceType, uint16_t messageId, uint8_t controlFlags)
    : m_serviceType(serviceType), m_messageId(messageId), m_controlFlags(controlFlags) {}

Message::~Message() { delete m_pMsgBuf; }

void Message::Warn(const std::string& text) { status::Publish(text, 1); }

void Message::TakeTransactionId() {
    platform::CriticalSectionLock lock(*s_transactionIdLock);
    if (++s_transactionId == 0) s_transactionId = 1;
    m_transactionId = s_transactionId;
}

void Message::PrintMsgBuf(std::ostream& os) {
    if (m_pMsgBuf) MsgBuf::Dump(os, *m_pMsgBuf);
}

bool Message::Build(const std::string& attributes) {
    TakeTransactionId();

    const std::vector<std::string> tokens = Tokens(attributes);
    if (tokens.empty()) {
        if (m_expectedAttribute.empty()) return Pack();
        Warn(std::string(BUILD_WARNING) + "Expected attribute '" + m_expectedAttribute + "'.\n\n");
        return false;
    }

    const AttributeMap& handlers = GetAttributeMap();
    for (size_t i = 0; i < tokens.size(); i += 2) {
        m_currentAttribute = tokens[i];
        if (i + 1 == tokens.size()) {
            Warn(std::string(BUILD_WARNING) + "The message string attribute, " + m_currentAttribute +
                 ", has no associated value.\n\n");
            return false;
        }
        if (!m_expectedAttribute.empty() && m_expectedAttribute != m_currentAttribute) {
            std::string text = std::string(BUILD_WARNING) + "Expected attribute '" + m_expectedAttribute;
            if (!m_previousAttribute.empty()) text += "' to follow attribute '" + m_previousAttribute;
            text += "'.\nAttribute found was '" + m_currentAttribute + "'.\n\n";
            Warn(text);
            return false;
        }
        const std::string& value = tokens[i + 1];
        auto handler = handlers.find(m_currentAttribute);
        if (handler == handlers.end()) {
            Warn(std::string(BUILD_WARNING) + "Unknown attribute '" + m_currentAttribute + "' found.\n\n");
            return false;
        }
        if (!handler->second(*this, value)) return false;
    }

    if (!m_expectedAttribute.empty()) {
        Warn(std::string(BUILD_WARNING) + "Expected attribute '" + m_expectedAttribute + "' to follow attribute '" +
             m_previousAttribute + "'.\nReached end of message string.\n\n");
        return false;
    }
    return Pack();
}

const AttributeMap& Message::GetAttributeMap() {
    static const AttributeMap empty;
    return empty;
}

const TlvMap& Message::GetTlvMap() {
    static const TlvMap empty;
    return empty;
}

void Message::ReportAttributeOrderError(const std::string& requiredAttribute) {
    Warn(std::string(BUILD_WARNING) + "Expected attribute '" + m_currentAttribute + "' to follow attribute '" +
         requiredAttribute + "'.\nPrevious attribute was '" + m_previousAttribute + "'.\n\n");
}

bool Message::Unpack(MsgBuf& buffer) {
    buffer.SetIndex(0);
    try {
        buffer.ReadByte();  // control flags: the class's own are kept
        m_transactionId = buffer.ReadWord();
        buffer.ReadWord();  // message id
        m_length = buffer.ReadWord();

        const TlvMap& readers = GetTlvMap();
        while (buffer.GetIndex() != buffer.GetSize()) {
            const uint8_t type = buffer.ReadByte();
            auto reader = readers.find(type);
            if (reader != readers.end()) {
                if (!reader->second(*this, buffer)) return false;
                continue;
            }
            const uint16_t length = buffer.ReadWord();
            buffer.SetIndex(buffer.GetIndex() + length);
            std::ostringstream text;
            text << "Warning: unknown tlv found:\nUnknown tlv type '" << std::hex << std::showbase
                 << static_cast<unsigned>(type) << "' found.\n\n";
            Warn(text.str());
        }
    } catch (...) {
        Warn("Warning: unknown exception during message unpacking.\n\n");
    }
    m_pMsgBuf = new MsgBuf(buffer);
    return true;
}

bool Message::ExtractIPv4Address(const std::string& text, uint32_t& result) {
    unsigned octets[4] = {256, 256, 256, 256};
    std::sscanf(text.c_str(), "%u.%u.%u.%u", &octets[0], &octets[1], &octets[2], &octets[3]);
    int accepted = 0;
    for (unsigned octet : octets) {
        if (octet > 255) break;
        result = result << 8 | octet;
        ++accepted;
    }
    if (accepted == 4) return true;
    Warn("Warning: unable to extract IPv4 address:\n"
         "Addresses should be formatted as 'w.x.y.z', where the values of w, x, y and z are 0 to 255 inclusive.\n"
         "The string recieved was '" +
         text + "'.\n\n");
    return false;
}

std::ostream& Message::PrintIPv4Address(uint32_t address, std::ostream& os) {
    os << (address >> 24 & 0xFF) << '.' << (address >> 16 & 0xFF) << '.' << (address >> 8 & 0xFF) << '.'
       << (address & 0xFF);
    return os;
}

bool Message::ExtractIPv6Address(const std::string& text, std::vector<uint16_t>& result) {
    result.resize(8);
    unsigned short g[8] = {};
    int read = std::sscanf(text.c_str(), "%hx:%hx:%hx:%hx:%hx:%hx:%hx:%hx", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5],
                           &g[6], &g[7]);
    for (int i = 0; i < 8 && i < read; ++i) result[7 - i] = g[i];
    if (read == 8) return true;
    Warn("Warning: unable to extract IPv6 address:\n"
         "Addresses should be formatted as 'xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx'. \n"
         "The string recieved was '" +
         text + "'.\n\n");
    return false;
}

void Message::PrintIPv6Address(const std::vector<uint16_t>& groups, std::ostream& os) {
    if (groups.size() != 8) {
        std::ostringstream text;
        text << "Warning: unable to print IPv6 address:\nAddresses should contain 16 bytes.\n"
             << "The buffer recieved contained " << groups.size() * 2 << " bytes.\n\n";
        Warn(text.str());
        return;
    }
    os << std::uppercase << std::hex << std::setfill('0');
    for (int i = 7; i >= 0; --i) {
        os << std::setw(4) << groups[i];
        if (i) os << ':';
    }
}
