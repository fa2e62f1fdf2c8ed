/*
 * Compiles a regular expression into a small program and searches text by following all its
 * possible states side by side, without backtracking, so the work grows with text length times
 * program size. The constructor runs the parser, which turns the pattern into nodes and character
 * sets, then the emitter, which lays the nodes out as instructions, and ends the code with a match
 * instruction. Nodes, sets and instructions refer to one another by index, because their vectors
 * grow while they are built. A search only reads the finished program and keeps its states in
 * locals. Malformed or oversized patterns throw at construction.
 */
#include "db/pattern.h"

#include <QChar>

#include <utility>
#include <vector>

namespace quillora::backend {

namespace {

// The largest count in {m,n}. Counted repetitions are copied out instruction by instruction, so a
// large count would make a large program.
constexpr int maxRepeat = 255;
// Bounds the parser's recursion. The whole pattern is depth 0 and each group adds one, so 64
// nested groups pass and the 65th throws.
constexpr int maxNesting = 64;

// One code point of UTF-8 text at `i`, which moves past it; a byte that starts no valid sequence stands for itself.
char32_t decode(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // The lead byte's top bits give the length: 110 means two bytes, 1110 three, 11110 four. A
    // stray continuation byte gives 0, and so stands for itself, as does a sequence cut off by the
    // end of the text.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + std::size_t(length) > text.size()) {
        ++i;
        return lead;
    }
    // The mask drops the length bits. For C3 A9, 0x7f >> 2 is 0x1f and leaves 3; then (3 << 6) |
    // 0x29 gives U+00E9.
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + std::size_t(k));
        // On a broken sequence only the lead byte is consumed, so the bytes after it are decoded
        // afresh and none is lost.
        if ((next & 0xc0) != 0x80) {
            ++i;
            return lead;
        }
        code = (code << 6) | (next & 0x3f);
    }
    i += std::size_t(length);
    return code;
}

// One bit per class, so that a set can hold several of them in one unsigned.
enum Class : unsigned {
    alpha = 1,
    digit = 2,
    alnum = 4,
    space = 8,
    upper = 16,
    lower = 32,
    punct = 64,
    xdigit = 128,
    word = 256,
    blank = 512,
    cntrl = 1024,
};

// True when the character is in at least one of the given classes, and so false for no classes.
// Most tests use Unicode properties, so digit takes in more than 0 to 9, but xdigit, blank and
// cntrl cover ASCII only.
bool inClass(unsigned classes, char32_t c)
{
    return ((classes & alpha) && QChar::isLetter(c)) || ((classes & digit) && QChar::isDigit(c))
        || ((classes & alnum) && QChar::isLetterOrNumber(c)) || ((classes & space) && QChar::isSpace(c))
        || ((classes & upper) && QChar::isUpper(c)) || ((classes & lower) && QChar::isLower(c))
        || ((classes & punct) && QChar::isPunct(c))
        || ((classes & xdigit) && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
        || ((classes & word) && (QChar::isLetterOrNumber(c) || c == '_'))
        || ((classes & blank) && (c == ' ' || c == '\t')) || ((classes & cntrl) && (c < 0x20 || c == 0x7f));
}

// What one character position of the pattern accepts. Ranges include both ends, and a single
// literal is a range whose ends are equal. The negated flag turns the whole set round, while
// negatedClasses adds the characters outside a class to it.
struct CharSet {
    bool any = false;
    bool negated = false;
    unsigned classes = 0;
    unsigned negatedClasses = 0; // \D \W \S inside a bracket
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool holds(char32_t c) const
    {
        // The test for zero matters: inClass is false for no classes, so its negation alone would
        // let every character in.
        if (inClass(classes, c) || (negatedClasses && !inClass(negatedClasses, c)))
            return true;
        for (const auto& [low, high] : ranges) {
            if (c >= low && c <= high)
                return true;
        }
        return false;
    }

    bool matches(char32_t c, bool ignoreCase) const
    {
        // A dot accepts every character, a newline included.
        if (any)
            return true;
        // The pattern is stored as written, so ignoring case tries the character's lower and upper
        // forms too: [A-Z] accepts q through Q. Negation comes last; applied to each form
        // separately, [^a] would accept A.
        const bool in = holds(c) || (ignoreCase && (holds(QChar::toLower(c)) || holds(QChar::toUpper(c))));
        return in != negated;
    }
};

// One piece of the parsed pattern. Children are indexes into the parser's nodes and are added
// before their parent. A set node uses only the set index, and a repeat node has exactly one child
// with its min and max.
struct Node {
    enum class Kind { empty, set, lineStart, lineEnd, concat, alternation, repeat };
    Kind kind = Kind::empty;
    std::size_t set = 0;
    std::vector<std::size_t> children;
    int min = 0;
    int max = -1; // -1: no upper bound
};

// One step of the program. Only character consumes input; it and the two anchors go on to the
// instruction right after them, while split and jump name their targets.
struct Instruction {
    enum class Op { character, split, jump, lineStart, lineEnd, match };
    Op op = Op::match;
    std::size_t arg = 0; // character: the set; split and jump: the first target
    std::size_t other = 0; // split: the second target
};

} // namespace

// The compiled form, run from instruction 0. Jump targets and set numbers are positions in these
// vectors, so nothing may be inserted or reordered once the code is emitted.
struct Pattern::Program {
    std::vector<CharSet> sets;
    std::vector<Instruction> code;
    bool ignoreCase = false;
};

namespace {

// Reads a pattern into nodes (recursion only as deep as its groups nest, which is bounded).
class Parser {
public:
    // Keeps a view of the pattern and a reference to the caller's sets, so both must outlive the
    // parser.
    Parser(std::string_view pattern, std::vector<CharSet>& sets)
        : m_text(pattern)
        , m_sets(sets)
    {
    }

    // Public because the emitter reads the nodes once parse has returned the root's index.
    std::vector<Node> nodes;

    std::size_t parse()
    {
        const std::size_t root = alternation(0);
        // The top level stops only at the end or at a closing parenthesis that no group opened, so
        // text left over means a pattern such as "a)".
        if (m_at < m_text.size())
            throw PatternError("invalid regular expression: parentheses () not balanced");
        return root;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    // Does not check the end, so callers must have tested atEnd first.
    char peek() const { return m_text[m_at]; }

    std::size_t add(Node node)
    {
        nodes.push_back(std::move(node));
        return nodes.size() - 1;
    }

    std::size_t addSet(CharSet set)
    {
        m_sets.push_back(std::move(set));
        Node node;
        node.kind = Node::Kind::set;
        node.set = m_sets.size() - 1;
        return add(std::move(node));
    }

    // The loosest-binding level: alternation calls concatenation, which calls repetition, which
    // calls atom, and atom comes back here for a group. So "ab|c*" splits at the bar first, and
    // the star takes only c.
    std::size_t alternation(int depth)
    {
        if (depth > maxNesting)
            throw PatternError("invalid regular expression: too many nested parentheses");
        Node node;
        node.kind = Node::Kind::alternation;
        node.children.push_back(concatenation(depth));
        while (!atEnd() && peek() == '|') {
            ++m_at;
            node.children.push_back(concatenation(depth));
        }
        // A single branch is returned as it is, without a node around it.
        return node.children.size() == 1 ? node.children.front() : add(std::move(node));
    }

    std::size_t concatenation(int depth)
    {
        Node node;
        node.kind = Node::Kind::concat;
        while (!atEnd() && peek() != '|' && peek() != ')')
            node.children.push_back(repetition(depth));
        // An empty branch, as in "a|" or "()", becomes a node that matches without consuming
        // anything.
        if (node.children.empty())
            return add(Node {});
        return node.children.size() == 1 ? node.children.front() : add(std::move(node));
    }

    // "{m}", "{m,}" or "{m,n}" after the "{"; false (and nothing read) when no bound follows.
    bool bound(int& min, int& max)
    {
        // Reads ahead on a copy of the position. The member moves only after the closing brace,
        // which is what lets a false answer leave nothing read.
        std::size_t at = m_at;
        const auto number = [&](int& out) {
            if (at >= m_text.size() || m_text[at] < '0' || m_text[at] > '9')
                return false;
            out = 0;
            while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9') {
                out = out * 10 + (m_text[at++] - '0');
                // Checked after each digit, so the number never passes 2559 before it throws and a
                // long run of digits cannot overflow the int.
                if (out > maxRepeat)
                    throw PatternError("invalid regular expression: invalid repetition count(s)");
            }
            return true;
        };
        // Only a missing first number means "not a bound"; after it, anything malformed throws. So
        // "{,3}" is ordinary text, but "{2x" is an error.
        if (!number(min))
            return false;
        max = min;
        // "{2}" gives 2 and 2, "{2,}" gives 2 and no upper bound, "{2,5}" gives 2 and 5.
        if (at < m_text.size() && m_text[at] == ',') {
            ++at;
            if (!number(max))
                max = -1;
        }
        if (at >= m_text.size() || m_text[at] != '}')
            throw PatternError("invalid regular expression: invalid repetition count(s)");
        if (max != -1 && max < min)
            throw PatternError("invalid regular expression: invalid repetition count(s)");
        m_at = at + 1;
        return true;
    }

    std::size_t repetition(int depth)
    {
        std::size_t atom = this->atom(depth);
        // Quantifiers stack: each pass wraps the result so far in another repeat node, so "a+*" is
        // a star over a plus.
        while (!atEnd()) {
            int min = 0;
            int max = -1;
            const char c = peek();
            if (c == '*' || c == '+' || c == '?') {
                ++m_at;
                min = c == '+' ? 1 : 0;
                max = c == '?' ? 1 : -1;
            } else if (c == '{') {
                ++m_at;
                if (!bound(min, max)) {
                    // Steps back onto the brace and ends the quantifiers. The next atom then reads
                    // the brace as a literal, so "a{x" matches that very text.
                    --m_at;
                    break;
                }
            } else {
                break;
            }
            if (!atEnd() && peek() == '?')
                ++m_at; // a lazy quantifier finds the same occurrences
            Node node;
            node.kind = Node::Kind::repeat;
            node.children.push_back(atom);
            node.min = min;
            node.max = max;
            atom = add(std::move(node));
        }
        return atom;
    }

    char32_t codePoint() { return decode(m_text, m_at); }

    // The set of an escape that names a class (\d \w \s and their capitals), or false.
    static bool classEscape(char c, CharSet& set)
    {
        unsigned classes = 0;
        if (c == 'd' || c == 'D')
            classes = digit;
        else if (c == 'w' || c == 'W')
            classes = word;
        else if (c == 's' || c == 'S')
            classes = space;
        if (!classes)
            return false;
        // Capitals are kept apart instead of setting the negated flag, which would turn the whole
        // bracket round: [\D5] accepts 5 as well as the non-digits.
        const bool negated = c == 'D' || c == 'W' || c == 'S';
        (negated ? set.negatedClasses : set.classes) |= classes;
        return true;
    }

    // Answers 0 for a letter that is no control escape; none of the escapes stands for character
    // 0, so the two cannot be confused.
    static char32_t controlEscape(char c)
    {
        switch (c) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'r':
            return '\r';
        case 'f':
            return '\f';
        case 'v':
            return '\v';
        default:
            return 0;
        }
    }

    // A literal escaped character: anything but a letter or digit, or a control escape.
    char32_t escapedLiteral()
    {
        const char c = peek();
        if (const char32_t control = controlEscape(c)) {
            ++m_at;
            return control;
        }
        // Other letters and digits are refused rather than taken literally, so back references
        // such as \1 and word boundaries such as \b throw.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            throw PatternError("invalid regular expression: invalid escape \\ sequence");
        // Reads a whole code point, so an escaped multi-byte character is not split.
        return codePoint();
    }

    // Reads one unit that a quantifier can apply to. Concatenation calls it only before the end
    // and never at a bar or a closing parenthesis, so those need no case here.
    std::size_t atom(int depth)
    {
        const char c = peek();
        switch (c) {
        case '(': {
            ++m_at;
            // Nothing is captured, so "(?:" and "(" mean the same. Any other "(?" form, such as a
            // lookahead, throws.
            if (m_text.substr(m_at, 2) == "?:")
                m_at += 2;
            else if (!atEnd() && peek() == '?')
                throw PatternError("invalid regular expression: invalid embedded option");
            const std::size_t inner = alternation(depth + 1);
            if (atEnd() || peek() != ')')
                throw PatternError("invalid regular expression: parentheses () not balanced");
            ++m_at;
            // A group leaves no node of its own; a quantifier after the parenthesis wraps the
            // whole inner alternation.
            return inner;
        }
        // Reached only when a quantifier has nothing before it, as in "*a" or "a|+b"; repetition
        // takes the others.
        case '*':
        case '+':
        case '?':
            throw PatternError("invalid regular expression: quantifier operand invalid");
        case '[':
            ++m_at;
            return bracket();
        case '.': {
            ++m_at;
            CharSet set;
            set.any = true;
            return addSet(std::move(set));
        }
        case '^':
        case '$': {
            ++m_at;
            Node node;
            node.kind = c == '^' ? Node::Kind::lineStart : Node::Kind::lineEnd;
            return add(std::move(node));
        }
        case '\\': {
            ++m_at;
            if (atEnd())
                throw PatternError("invalid regular expression: invalid escape \\ sequence");
            CharSet set;
            if (classEscape(peek(), set)) {
                ++m_at;
                return addSet(std::move(set));
            }
            // \A and \Z give the same nodes as ^ and $. Despite the node names, the search tests
            // these against the start and end of the whole text, not of each line.
            if (peek() == 'A' || peek() == 'Z') {
                Node node;
                node.kind = peek() == 'A' ? Node::Kind::lineStart : Node::Kind::lineEnd;
                ++m_at;
                return add(std::move(node));
            }
            const char32_t literal = escapedLiteral();
            set.ranges.emplace_back(literal, literal);
            return addSet(std::move(set));
        }
        default: {
            CharSet set;
            const char32_t literal = codePoint();
            set.ranges.emplace_back(literal, literal);
            return addSet(std::move(set));
        }
        }
    }

    std::size_t bracket()
    {
        CharSet set;
        if (!atEnd() && peek() == '^') {
            set.negated = true;
            ++m_at;
        }
        // A closing bracket in first place, even after ^, is a literal: "[]a]" accepts ] and a.
        bool first = true;
        for (;;) {
            if (atEnd())
                throw PatternError("invalid regular expression: brackets [] not balanced");
            if (peek() == ']' && !first) {
                ++m_at;
                break;
            }
            first = false;
            if (m_text.substr(m_at, 2) == "[:") {
                const auto end = m_text.find(":]", m_at + 2);
                if (end == std::string_view::npos)
                    throw PatternError("invalid regular expression: brackets [] not balanced");
                // Added to the classes already there, so [[:digit:][:space:]_] accepts a digit, a
                // space or an underscore.
                set.classes |= namedClass(m_text.substr(m_at + 2, end - m_at - 2));
                m_at = end + 2;
                continue;
            }
            char32_t low = 0;
            if (peek() == '\\') {
                ++m_at;
                if (atEnd())
                    throw PatternError("invalid regular expression: brackets [] not balanced");
                // A class cannot begin a range: in [\d-z] the loop goes on at once, and the hyphen
                // and z are read as literals.
                if (classEscape(peek(), set)) {
                    ++m_at;
                    continue;
                }
                low = escapedLiteral();
            } else {
                low = codePoint();
            }
            char32_t high = low;
            // A hyphen makes a range only when something other than the closing bracket follows,
            // so "[a-]" accepts a and the hyphen.
            if (m_at + 1 < m_text.size() && peek() == '-' && m_text[m_at + 1] != ']') {
                ++m_at;
                if (peek() == '\\') {
                    ++m_at;
                    if (atEnd())
                        throw PatternError("invalid regular expression: brackets [] not balanced");
                    // A class cannot end a range either: [a-\d] throws, since escapedLiteral
                    // refuses the letter d.
                    high = escapedLiteral();
                } else {
                    high = codePoint();
                }
                // Ends are compared as code points. Equal ends are allowed; "[z-a]" throws.
                if (high < low)
                    throw PatternError("invalid regular expression: invalid character range");
            }
            set.ranges.emplace_back(low, high);
        }
        return addSet(std::move(set));
    }

    // Names must match exactly, lower case included; an unknown one throws.
    static unsigned namedClass(std::string_view name)
    {
        static const std::pair<std::string_view, unsigned> names[] = {{"alpha", alpha}, {"digit", digit},
            {"alnum", alnum}, {"space", space}, {"upper", upper}, {"lower", lower}, {"punct", punct},
            {"xdigit", xdigit}, {"word", word}, {"blank", blank}, {"cntrl", cntrl}};
        for (const auto& [known, classes] : names) {
            if (known == name)
                return classes;
        }
        throw PatternError("invalid regular expression: invalid character class");
    }

    std::string_view m_text;
    // A byte offset, not a character count. It moves forward only, except when repetition gives
    // back a brace.
    std::size_t m_at = 0;
    std::vector<CharSet>& m_sets;
};

// Lays the nodes out as instructions; counted repetitions are written out, so their size is checked as it grows.
class Emitter {
public:
    Emitter(const std::vector<Node>& nodes, std::vector<Instruction>& code)
        : m_nodes(nodes)
        , m_code(code)
    {
    }

    // Appends the code of a node and its children. Each piece finishes by running on into whatever
    // is written next, which is why concatenation needs no instruction of its own.
    void emit(std::size_t index)
    {
        // Repeated empty groups write nothing, so the work is counted as well as the size.
        if (++m_work > maxWork)
            throw PatternError("invalid regular expression: regular expression is too complex");
        const Node& node = m_nodes[index];
        switch (node.kind) {
        case Node::Kind::empty:
            return;
        case Node::Kind::set:
            push({Instruction::Op::character, node.set, 0});
            return;
        case Node::Kind::lineStart:
            push({Instruction::Op::lineStart, 0, 0});
            return;
        case Node::Kind::lineEnd:
            push({Instruction::Op::lineEnd, 0, 0});
            return;
        case Node::Kind::concat:
            for (const std::size_t child : node.children)
                emit(child);
            return;
        // "a|b" becomes 0 split to 1 or 3, 1 a, 2 jump to 4, 3 b, and 4 is whatever follows.
        // Targets are filled in through indexes, since a reference into the code would dangle when
        // the vector grows.
        case Node::Kind::alternation: {
            std::vector<std::size_t> jumps;
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                const bool last = i + 1 == node.children.size();
                const std::size_t split = last ? 0 : push({Instruction::Op::split, 0, 0});
                if (!last)
                    m_code[split].arg = m_code.size();
                emit(node.children[i]);
                if (!last) {
                    jumps.push_back(push({Instruction::Op::jump, 0, 0}));
                    m_code[split].other = m_code.size();
                }
            }
            // Where the branches meet is known only after the last one is written, so the jumps
            // are completed here.
            for (const std::size_t jump : jumps)
                m_code[jump].arg = m_code.size();
            return;
        }
        case Node::Kind::repeat: {
            const std::size_t child = node.children.front();
            // The required copies come first, each emitted anew: "a{3}" is three character
            // instructions.
            for (int i = 0; i < node.min; ++i)
                emit(child);
            // With no upper bound the required copies are followed by a loop. "a+" becomes 0 a, 1
            // split to 2 or 4, 2 a, 3 jump to 1.
            if (node.max == -1) {
                const std::size_t split = push({Instruction::Op::split, 0, 0});
                m_code[split].arg = m_code.size();
                emit(child);
                push({Instruction::Op::jump, split, 0});
                m_code[split].other = m_code.size();
                return;
            }
            // Each optional copy gets a split of its own. "a{2,4}" becomes 0 a, 1 a, 2 split to 3
            // or 6, 3 a, 4 split to 5 or 6, 5 a.
            std::vector<std::size_t> splits;
            for (int i = node.min; i < node.max; ++i) {
                const std::size_t split = push({Instruction::Op::split, 0, 0});
                m_code[split].arg = m_code.size();
                splits.push_back(split);
                emit(child);
            }
            // Every split leaves to the same end, because declining one optional copy declines all
            // those after it.
            for (const std::size_t split : splits)
                m_code[split].other = m_code.size();
            return;
        }
        }
    }

private:
    std::size_t push(Instruction instruction)
    {
        // Checked before each push, so the emitter never writes more than maxStates instructions,
        // however the repetitions nest.
        if (m_code.size() >= Pattern::maxStates)
            throw PatternError("invalid regular expression: regular expression is too complex");
        m_code.push_back(instruction);
        return m_code.size() - 1;
    }

    // "(){255}{255}" takes 1 + 255 + 65025 calls and passes; a third {255} goes over the limit,
    // though none of them writes an instruction.
    static constexpr std::size_t maxWork = 100000;

    const std::vector<Node>& m_nodes;
    std::vector<Instruction>& m_code;
    std::size_t m_work = 0;
};

// The states a run is in: a list in the order added with a membership index, cleared in constant time.
class StateList {
public:
    // The size is the number of instructions. A state is in the list at most once, so the list
    // cannot outgrow it.
    explicit StateList(std::size_t size)
        : m_index(size, 0)
        , m_states(size, 0)
    {
    }
    // Clearing leaves old entries behind, so an index counts only if it lies below the current
    // count and its slot names this very state.
    bool contains(std::size_t state) const { return m_index[state] < m_count && m_states[m_index[state]] == state; }
    // The caller must have checked that the state is absent; a duplicate would take a second slot.
    void add(std::size_t state)
    {
        m_index[state] = m_count;
        m_states[m_count++] = state;
    }
    void clear() { m_count = 0; }
    std::size_t size() const { return m_count; }
    std::size_t operator[](std::size_t i) const { return m_states[i]; }

private:
    std::vector<std::size_t> m_index;
    std::vector<std::size_t> m_states;
    std::size_t m_count = 0;
};

} // namespace

Pattern::Pattern(std::string_view pattern, bool ignoreCase)
    : m_program(std::make_unique<Program>())
{
    // Tested before parsing, so an overlong pattern costs no work.
    if (pattern.size() > maxPatternBytes)
        throw PatternError(
            "invalid regular expression: the pattern is longer than " + std::to_string(maxPatternBytes) + " bytes");
    m_program->ignoreCase = ignoreCase;
    Parser parser(pattern, m_program->sets);
    const std::size_t root = parser.parse();
    Emitter(parser.nodes, m_program->code).emit(root);
    // Always the last instruction. The root's code runs on into it, and targets set to the end of
    // the code point here; without it they would lie outside the program.
    m_program->code.push_back({Instruction::Op::match, 0, 0});
}

// Defined here, where Program is a complete type and can be deleted.
Pattern::~Pattern() = default;

bool Pattern::search(std::string_view text) const
{
    // Throws instead of answering false, so a text too long to search is not mistaken for one
    // without a match.
    if (text.size() > maxSubjectBytes)
        throw PatternSubjectError("the text is longer than " + std::to_string(maxSubjectBytes)
            + " bytes, too long to match a pattern against");
    // Decoding first makes positions count characters rather than bytes, so a dot takes a whole
    // character. There is at most one code point per byte, so the reserved space is enough.
    std::vector<char32_t> subject;
    subject.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        subject.push_back(decode(text, i));

    const std::vector<Instruction>& code = m_program->code;
    StateList current(code.size());
    StateList next(code.size());
    std::vector<std::size_t> pending;
    pending.reserve(code.size());
    // Follows the jumps, splits and anchors from `start` at position `at`; true when the match state is reached.
    const auto follow = [&](StateList& list, std::size_t start, std::size_t at) {
        pending.clear();
        pending.push_back(start);
        while (!pending.empty()) {
            const std::size_t state = pending.back();
            pending.pop_back();
            // Each state is visited once per position. This ends loops that consume nothing, as in
            // "(a*)*", and keeps the work per position within the program's size.
            if (list.contains(state))
                continue;
            list.add(state);
            const Instruction& instruction = code[state];
            switch (instruction.op) {
            case Instruction::Op::match:
                return true;
            case Instruction::Op::jump:
                pending.push_back(instruction.arg);
                break;
            case Instruction::Op::split:
                // The first target is pushed last and so followed first, but the order cannot
                // change the answer, which is only whether a match exists.
                pending.push_back(instruction.other);
                pending.push_back(instruction.arg);
                break;
            case Instruction::Op::lineStart:
                // An anchor that does not hold stays in the list but leads nowhere.
                if (at == 0)
                    pending.push_back(state + 1);
                break;
            case Instruction::Op::lineEnd:
                if (at == subject.size())
                    pending.push_back(state + 1);
                break;
            // Waits in the list until the main loop tests it against the next character.
            case Instruction::Op::character:
                break;
            }
        }
        return false;
    };
    // For "ab" in "xab", x matches nothing; at position 1, a puts state 1 into next; at position 2
    // the list is 1 and 0, and b leads to the match. The loop also visits the position after the
    // last character.
    for (std::size_t at = 0;; ++at) {
        if (follow(current, 0, at)) // a match may start anywhere
            return true;
        // Comes after the follow, so that $ and empty matches are tried at the end: "^$" matches
        // an empty text.
        if (at == subject.size())
            return false;
        // After a swap this list still holds the states of an earlier position.
        next.clear();
        for (std::size_t i = 0; i < current.size(); ++i) {
            const Instruction& instruction = code[current[i]];
            // A character that fits moves its state to the following instruction at the next
            // position; the states that do not fit are dropped.
            if (instruction.op == Instruction::Op::character
                && m_program->sets[instruction.arg].matches(subject[at], m_program->ignoreCase)
                && follow(next, current[i] + 1, at + 1))
                return true;
        }
        // Swapping reuses both lists, so they are allocated once per search and not once per
        // character.
        std::swap(current, next);
    }
}

} // namespace quillora::backend
