// SPDX-License-Identifier: MIT
#include "core/message.h"

#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <initializer_list>
#include <iomanip>
#include <new>
#include <sstream>

#include "core/secrettext.h"
#include "core/statussink.h"

namespace {

const char* const BUILD_WARNING = "Warning: unable to build message:\n";

// White space as a stream extraction of strings skips it (the "C" locale's).
constexpr bool IsSpace(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

// The tokens of an attribute text: maximal runs of non-white-space
// characters. The text is classified 64 bytes at a time into bit masks of the
// bytes where a token starts and of those where one has just ended, so that
// the next token takes two bit scans rather than a branch per character.
class Tokens {
public:
    explicit Tokens(std::string_view text) : m_data(text.data()), m_size(text.size()) { LoadBlock(0); }

    // The next token; empty at the end of the text.
    std::string_view Next() {
        while (m_starts == 0) {
            if (m_begin + 64 >= m_size) return {};
            LoadBlock(m_begin + 64);
        }
        const size_t start = m_begin + static_cast<size_t>(__builtin_ctzll(m_starts));
        m_starts &= m_starts - 1;
        // A token that runs on into the next block ends there: past the end of
        // the text every byte counts as white space, so every token ends.
        while (m_ends == 0) LoadBlock(m_begin + 64);
        const size_t end = m_begin + static_cast<size_t>(__builtin_ctzll(m_ends));
        m_ends &= m_ends - 1;
        return std::string_view(m_data + start, end - start);
    }

private:
    // Classifies the 64 bytes from begin on (white space past the end).
    void LoadBlock(size_t begin) {
        m_begin = begin;
        uint64_t space;
        if (begin + 64 <= m_size) {
            space = SpaceMask(m_data + begin);
        } else {
            char tail[64];
            std::memset(tail, ' ', sizeof tail);
            if (begin < m_size) std::memcpy(tail, m_data + begin, m_size - begin);
            space = SpaceMask(tail);
        }
        const uint64_t text = ~space;
        // Bit i: whether the byte before byte i is part of a token.
        const uint64_t before = text << 1 | m_lastIsText;
        m_starts = text & ~before;
        m_ends = space & before;
        m_lastIsText = text >> 63;
    }

    // Bit i set when bytes[i] is white space.
    static uint64_t SpaceMask(const char* bytes) {
        uint64_t mask = 0;
#if defined(__SSE2__)
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i controls = _mm_set1_epi8('\r' - '\t');
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
            // '\t' to '\r': v - '\t' is at most 4 as an unsigned byte.
            const __m128i offset = _mm_sub_epi8(v, tab);
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(offset, controls), offset);
            const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(v, blank), control);
            mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(space))) << (16 * i);
        }
#else
        for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(IsSpace(bytes[i])) << i;
#endif
        return mask;
    }

    const char* m_data;
    size_t m_size;
    // The block under way: its first byte and the bits of the starts and
    // ends not yet taken.
    size_t m_begin = 0;
    uint64_t m_starts = 0;
    uint64_t m_ends = 0;
    uint64_t m_lastIsText = 0;
};

// The pieces of a warning text in one string.
std::string Join(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) text.append(piece);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One "%u" conversion as the C library's scanf makes it: white space, an
// optional sign, decimal digits (none: no conversion); the value is the
// unsigned long of strtoul (saturated on overflow, negated for a minus sign)
// cut to unsigned int. A NUL ends the text as it ends a C string.
bool ScanUnsigned(std::string_view text, size_t& pos, unsigned& value) {
    auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    while (IsSpace(at(pos))) ++pos;
    bool negative = false;
    if (at(pos) == '+' || at(pos) == '-') negative = at(pos++) == '-';
    if (!IsDigit(at(pos))) return false;
    unsigned long number = 0;
    bool overflow = false;
    for (; IsDigit(at(pos)); ++pos) {
        const unsigned long digit = static_cast<unsigned long>(at(pos) - '0');
        overflow = __builtin_mul_overflow(number, 10UL, &number) || overflow;
        overflow = __builtin_add_overflow(number, digit, &number) || overflow;
    }
    const unsigned long result = overflow ? ~0UL : negative ? 0UL - number : number;
    value = static_cast<unsigned>(result);
    return true;
}

// The common form of an IPv4 address, four octets of one to three decimal
// digits with no sign or white space, read as the general scanner reads it.
// False (result untouched) for any other text: the general scanner decides.
// After the fourth octet the text may go on with anything but a digit.
bool ScanPlainIpv4(std::string_view text, uint32_t& result) {
    const char* p = text.data();
    const char* const end = p + text.size();
    uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return false;
            ++p;
        }
        unsigned octet = 0;
        int digits = 0;
        for (; digits < 3 && p != end && IsDigit(*p); ++digits, ++p)
            octet = octet * 10 + static_cast<unsigned>(*p - '0');
        if (digits == 0 || octet > 255) return false;
        address = address << 8 | octet;
    }
    if (p != end && IsDigit(*p)) return false;
    result = address;
    return true;
}

}  // namespace

// Destroyed with the library: after its load handler has stopped the threads
// that build messages (the core is linked before it), and freed at every unload.
platform::CriticalSection Message::s_transactionIdLock;
uint16_t Message::s_transactionId = 0;

Message::~Message() {
    if (m_pMsgBuf != &m_buffer) delete m_pMsgBuf;
}

void Message::Warn(const std::string& text) { status::Publish(text, 1); }

void Message::TakeTransactionId() {
    platform::CriticalSectionLock lock(s_transactionIdLock);
    if (++s_transactionId == 0) s_transactionId = 1;
    m_transactionId = s_transactionId;
}

void Message::PrintMsgBuf(std::ostream& os) {
    if (m_pMsgBuf) MsgBuf::Dump(os, *m_pMsgBuf);
}

bool Message::Build(std::string_view attributes) {
    TakeTransactionId();

    Tokens tokens(attributes);
    std::string_view name = tokens.Next();
    if (name.empty()) {
        if (m_expectedAttribute.empty()) return Pack();
        Warn(Join({BUILD_WARNING, "Expected attribute '", m_expectedAttribute, "'.\n\n"}));
        return false;
    }

    const AttributeMap& handlers = GetAttributeMap();
    for (; !name.empty(); name = tokens.Next()) {
        const std::string_view value = tokens.Next();
        if (value.empty()) {
            Warn(Join(
                {BUILD_WARNING, "The message string attribute, ", Quoted(name), ", has no associated value.\n\n"}));
            return false;
        }
        if (!m_expectedAttribute.empty() && m_expectedAttribute != name) {
            std::string text = Join({BUILD_WARNING, "Expected attribute '", m_expectedAttribute});
            if (!m_previousAttribute.empty()) text += Join({"' to follow attribute '", m_previousAttribute});
            text += Join({"'.\nAttribute found was '", Quoted(name), "'.\n\n"});
            Warn(text);
            return false;
        }
        auto handler = handlers.find(name);
        if (handler == handlers.end()) {
            Warn(Join({BUILD_WARNING, "Unknown attribute '", Quoted(name), "' found.\n\n"}));
            return false;
        }
        // The map's own copy of the name: it outlives the text under build.
        m_currentAttribute = std::string_view(handler->first);
        if (!handler->second(*this, value)) return false;
    }

    if (!m_expectedAttribute.empty()) {
        Warn(Join({BUILD_WARNING, "Expected attribute '", m_expectedAttribute, "' to follow attribute '",
                   m_previousAttribute, "'.\nReached end of message string.\n\n"}));
        return false;
    }
    return Pack();
}

std::string Message::Quoted(std::string_view name) {
    const AttributeMap& handlers = GetAttributeMap();
    if (handlers.find(name) != handlers.end() || ShapedLikeName(name)) return std::string(name);
    for (const auto& entry : handlers)
        if (NamesSecret(entry.first)) return SECRET_MASK;
    return std::string(name);
}

std::string Message::MaskedText(std::string_view text) {
    const AttributeMap& handlers = GetAttributeMap();
    bool secrets = false;
    for (const auto& entry : handlers) secrets = secrets || NamesSecret(entry.first);
    return ::MaskedText(text, secrets, [&](std::string_view name) { return handlers.find(name) != handlers.end(); });
}

MsgBuf& Message::NewMsgBuf(uint32_t size) {
    if (m_pMsgBuf != &m_buffer) delete m_pMsgBuf;
    m_buffer = MsgBuf(size);
    m_pMsgBuf = &m_buffer;
    return m_buffer;
}

const AttributeMap& Message::GetAttributeMap() {
    static const AttributeMap empty;
    return empty;
}

const TlvMap& Message::GetTlvMap() {
    static const TlvMap empty;
    return empty;
}

void Message::ReportAttributeOrderError(std::string_view requiredAttribute) {
    Warn(Join({BUILD_WARNING, "Expected attribute '", m_currentAttribute, "' to follow attribute '", requiredAttribute,
               "'.\nPrevious attribute was '", m_previousAttribute, "'.\n\n"}));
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
    // The message keeps the received bytes; the caller's buffer is left empty.
    m_buffer = std::move(buffer);
    m_buffer.SetIndex(0);
    m_pMsgBuf = &m_buffer;
    return true;
}

bool Message::ExtractIPv4Address(std::string_view text, uint32_t& result) {
    if (ScanPlainIpv4(text, result)) return true;
    // As the pattern "%u.%u.%u.%u" scans it: parts that were not read stay 256.
    unsigned octets[4] = {256, 256, 256, 256};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (pos >= text.size() || text[pos++] != '.')) break;
        if (!ScanUnsigned(text, pos, octets[i])) break;
    }
    int accepted = 0;
    for (unsigned octet : octets) {
        if (octet > 255) break;
        result = result << 8 | octet;
        ++accepted;
    }
    if (accepted == 4) return true;
    Warn(
        "Warning: unable to extract IPv4 address:\n"
        "Addresses should be formatted as 'w.x.y.z', where the values of w, x, y and z are 0 to 255 inclusive.\n"
        "The string recieved was '" +
        std::string(text) + "'.\n\n");
    return false;
}

std::ostream& Message::PrintIPv4Address(uint32_t address, std::ostream& os) {
    os << (address >> 24 & 0xFF) << '.' << (address >> 16 & 0xFF) << '.' << (address >> 8 & 0xFF) << '.'
       << (address & 0xFF);
    return os;
}

bool Message::ExtractIPv6Address(std::string_view text, std::vector<uint16_t>& result) {
    result.resize(8);
    unsigned short g[8] = {};
    const std::string terminated(text);
    int read = std::sscanf(terminated.c_str(), "%hx:%hx:%hx:%hx:%hx:%hx:%hx:%hx", &g[0], &g[1], &g[2], &g[3], &g[4],
                           &g[5], &g[6], &g[7]);
    for (int i = 0; i < 8 && i < read; ++i) result[7 - i] = g[i];
    if (read == 8) return true;
    Warn(
        "Warning: unable to extract IPv6 address:\n"
        "Addresses should be formatted as 'xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx'. \n"
        "The string recieved was '" +
        terminated + "'.\n\n");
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
