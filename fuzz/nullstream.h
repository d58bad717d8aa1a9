/* SPDX-License-Identifier: MIT */
// An output stream that formats everything and keeps nothing, for printing
// what a fuzz input produced.
#pragma once

#include <ostream>
#include <streambuf>

class NullStreamBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class NullStream : public std::ostream {
public:
    NullStream() : std::ostream(&m_buffer) {}

private:
    NullStreamBuffer m_buffer;
};
