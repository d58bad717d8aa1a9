/* SPDX-License-Identifier: MIT */
// The command interface's log stream: an output stream whose buffer collects
// characters up to each line feed and hands every complete line, led by the
// source file name and line number of the logging statement, to a write policy
// that passes it to the debugger output in one call.
//
// One stream per logging statement: construct it with the file and line, write
// the text, end with a line feed and a flush, let it go. A text holding several
// line feeds gives one debugger line per line, each with the same prefix.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "platform/debug/debugoutput.h"

// Writes prefix and line to the debugger output as one line.
template <class Ch>
struct log_to_win32_debugger {
    static void write(const std::basic_string<Ch>& prefix, const std::basic_string<Ch>& line) {
        static_assert(sizeof(Ch) == 1, "the debugger output takes 8-bit text");
        const std::basic_string<Ch> text = prefix + line;
        platform::OutputDebugLine(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
};

// A stream buffer without a put area: every character reaches overflow.
template <class Ch, class Policy, class Traits = std::char_traits<Ch>>
class basic_debuglog_buf : public std::basic_streambuf<Ch, Traits> {
public:
    using int_type = typename Traits::int_type;

    // Prefix: file "(" line ") : ".
    basic_debuglog_buf(const char* file, int line) {
        for (const char* p = file; *p != '\0'; ++p) m_prefix.push_back(static_cast<Ch>(*p));
        m_prefix.push_back(static_cast<Ch>('('));
        for (const char c : std::to_string(line)) m_prefix.push_back(static_cast<Ch>(c));
        for (const char c : std::string(") : ")) m_prefix.push_back(static_cast<Ch>(c));
    }
    basic_debuglog_buf(const basic_debuglog_buf&) = delete;
    basic_debuglog_buf& operator=(const basic_debuglog_buf&) = delete;

    // A line without its final line feed is written now.
    ~basic_debuglog_buf() override { sync(); }

    const std::basic_string<Ch>& prefix() const { return m_prefix; }

protected:
    int_type overflow(int_type c) override {
        if (Traits::eq_int_type(c, Traits::eof())) return Traits::not_eof(c);
        m_line.push_back(Traits::to_char_type(c));
        if (Traits::eq(Traits::to_char_type(c), static_cast<Ch>('\n'))) sync();
        return c;
    }

    int sync() override {
        if (!m_line.empty()) {
            Policy::write(m_prefix, m_line);
            m_line.clear();
        }
        return 0;
    }

private:
    std::basic_string<Ch> m_line;
    std::basic_string<Ch> m_prefix;
};

template <class Ch, class Policy, class Traits = std::char_traits<Ch>>
class basic_debuglog_stream : public std::basic_ostream<Ch, Traits> {
public:
    basic_debuglog_stream(const char* file, int line) : std::basic_ostream<Ch, Traits>(nullptr), m_buf(file, line) {
        this->init(&m_buf);
    }
    basic_debuglog_stream(const basic_debuglog_stream&) = delete;
    basic_debuglog_stream& operator=(const basic_debuglog_stream&) = delete;

    // The stream as an lvalue, for a statement that starts from a temporary.
    std::basic_ostream<Ch, Traits>& stream() { return *this; }

private:
    basic_debuglog_buf<Ch, Policy, Traits> m_buf;
};

using debuglog_stream = basic_debuglog_stream<char, log_to_win32_debugger<char>>;
