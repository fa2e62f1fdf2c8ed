#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillora::backend {

// A pattern that is refused: malformed, or past the limits below.
class PatternError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text too long to be matched against a pattern.
class PatternSubjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A regular expression of the POSIX extended kind (literals, ".", bracket expressions with ranges and [:classes:],
// "^", "$", groups, "|", "*", "+", "?", "{m,n}", and the escapes \d \w \s \D \W \S), matched anywhere in a text.
// The pattern is compiled to a small automaton that is run over the text once, every state at a time: the work
// is bounded by the text's length times the automaton's size, and nothing recurses while matching, so no pattern
// can exhaust the stack or run for long. Patterns, automata and texts past the limits are refused.
class Pattern {
public:
    static constexpr std::size_t maxPatternBytes = 512;
    static constexpr std::size_t maxStates = 2000;
    static constexpr std::size_t maxSubjectBytes = 32 * 1024;

    // Throws PatternError.
    Pattern(std::string_view pattern, bool ignoreCase);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Whether the pattern occurs in `text` (UTF-8). Throws PatternSubjectError past maxSubjectBytes.
    bool search(std::string_view text) const;

private:
    struct Program;
    std::unique_ptr<Program> m_program;
};

} // namespace quillora::backend
