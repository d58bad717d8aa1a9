/* SPDX-License-Identifier: MIT */
// Tokens of a resource script after the preprocessor subset: comments, #include
// and #define (object-like, one line, backslash continuations), #pragma once
// and code_page (both without effect); every other directive is an error.
// Names defined as macros are replaced by their tokens; the style and flag
// names of dialog templates are predefined. The work of one script is bounded,
// whatever its macros expand to (in tokens and in bytes) and its includes read
// (rctokenizer.cpp gives the limits): past a limit, an RcError at the line
// that asked for more.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/rc/rcscript.h"

namespace platform::ui::rc {

struct Token {
    enum class Kind { End, Number, String, Name, Punct };
    Kind kind = Kind::End;
    std::string text;  // the name, the string's value, or the punctuation
    int64_t number = 0;
    // The file's name is shared by its tokens, those that macros give
    // included: a copy costs no bytes however long the name.
    std::shared_ptr<const std::string> file;
    int line = 0;
    const std::string& File() const;
};

class RcTokenizer {
public:
    explicit RcTokenizer(std::vector<std::string> includeDirs);
    ~RcTokenizer();
    // Throws RcError when the file cannot be read.
    void Open(const std::string& path);
    Token Next();
    const Token& Peek();
    const std::vector<RcFile>& Files() const { return m_files; }

private:
    struct Source;
    Token Raw();  // next token of the current source, directives handled
    Token LexOne(Source& s);
    void Directive(Source& s);
    std::string ResolveInclude(const std::string& name, const Source& from, bool angled) const;
    // Appends what name stands for to out; use is the name as the script
    // wrote it, where an expansion too large is reported.
    void Expand(const Token& name, const Token& use, std::vector<Token>& out, int depth);

    std::vector<std::string> m_includeDirs;
    std::vector<std::unique_ptr<Source>> m_sources;
    std::map<std::string, std::vector<Token>> m_macros;
    std::vector<Token> m_pending;  // expanded tokens, last one next
    size_t m_expanded = 0;         // macro uses and the tokens they gave, in all the script
    size_t m_expandedBytes = 0;    // the text of the tokens that macros gave, in all the script
    size_t m_bytesRead = 0;        // bytes of the script and the files it included
    std::vector<RcFile> m_files;
    Token m_last;  // the last token handed out: where the end of the input is reported
    Token m_peek;
    bool m_hasPeek = false;
};

}  // namespace platform::ui::rc
