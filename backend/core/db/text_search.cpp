/*
 * Decides whether a document matches a text query by splitting both into case-folded words and
 * testing the document's word list against a tree of conditions. parseQuery picks a reading for
 * the query kind: the recursive ExpressionParser, parseWeb, or wordsOf and term directly. These
 * build the tree through term and combine, which reduce input without words to a nothing node.
 * textSearchMatches then walks the tree with Node::matches; the query is parsed anew on each call.
 */
#include "db/text_search.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace quillora::backend {

namespace {

// The document's words: runs of letters and digits, case-folded.
QStringList wordsOf(const QString& text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        // Marks count as part of a word, so a letter followed by a combining accent is not split.
        // Other characters end the word: "well-known" gives "well" and "known".
        if (c.isLetterOrNumber() || c.isMark()) {
            word += c;
        } else if (!word.isEmpty()) {
            words.append(word.toCaseFolded());
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word.toCaseFolded());
    return words;
}

// One condition of a parsed query, owning its children. matches relies on how the builders fill
// it: phrase and prefix have at least one word, a negation has exactly one child.
struct Node {
    enum class Kind { phrase, prefix, all, any, negation, nothing } kind = Kind::nothing;
    QStringList words; // phrase (one word or more) and prefix
    std::vector<std::unique_ptr<Node>> children;

    bool matches(const QStringList& document) const
    {
        switch (kind) {
        case Kind::phrase:
            // Tries the phrase at each position where it still fits: for "a c" in "a b a c", start
            // 0 fails at b and start 2 matches. A phrase longer than the document never enters the
            // loop.
            for (qsizetype start = 0; start + words.size() <= document.size(); ++start) {
                qsizetype i = 0;
                while (i < words.size() && document[start + i] == words[i])
                    ++i;
                if (i == words.size())
                    return true;
            }
            return false;
        case Kind::prefix:
            for (const auto& word : document) {
                if (word.startsWith(words.front()))
                    return true;
            }
            return false;
        case Kind::all:
            for (const auto& child : children) {
                if (!child->matches(document))
                    return false;
            }
            return true;
        case Kind::any:
            for (const auto& child : children) {
                if (child->matches(document))
                    return true;
            }
            return false;
        case Kind::negation:
            return !children.front()->matches(document);
        // A query without words matches no document.
        case Kind::nothing:
            break;
        }
        return false;
    }
};

std::unique_ptr<Node> make(Node::Kind kind)
{
    auto node = std::make_unique<Node>();
    node->kind = kind;
    return node;
}

// A run of query text as one term: its words as a phrase (a hyphenated term is one), or nothing.
std::unique_ptr<Node> term(const QString& text, bool prefix)
{
    const QStringList words = wordsOf(text);
    if (words.isEmpty())
        return make(Node::Kind::nothing);
    // A prefix term has a single word, which is why matches looks at words.front() alone; text
    // that splits into several words becomes a phrase even when prefix is set.
    auto node = make(prefix && words.size() == 1 ? Node::Kind::prefix : Node::Kind::phrase);
    node->words = words;
    return node;
}

// A combination that drops the terms with no words (stop characters), as the database does.
std::unique_ptr<Node> combine(Node::Kind kind, std::vector<std::unique_ptr<Node>> parts)
{
    std::erase_if(parts, [](const auto& part) { return part->kind == Node::Kind::nothing; });
    // Without this an empty all node would match every document, since its loop finds no child to
    // fail.
    if (parts.empty())
        return make(Node::Kind::nothing);
    // A single part is returned as it is, so all and any nodes have at least two children.
    if (parts.size() == 1)
        return std::move(parts.front());
    auto node = make(kind);
    node->children = std::move(parts);
    return node;
}

// The query expression grammar: or := and ('|' and)*; and := unary (('&' | '<->' | juxtaposition) unary)*;
// unary := '!' unary | '(' or ')' | word [':*'].
class ExpressionParser {
public:
    explicit ExpressionParser(const QString& text)
        : m_text(text)
    {
    }

    std::unique_ptr<Node> parse()
    {
        auto node = parseOr();
        return node;
    }

private:
    void skipSpaces()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }
    bool take(QStringView token)
    {
        // Spaces are skipped even when the token is not there, so a failed take can still move
        // m_at.
        skipSpaces();
        if (QStringView(m_text).mid(m_at).startsWith(token)) {
            m_at += token.size();
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        skipSpaces();
        return m_at >= m_text.size();
    }

    // Binds loosest: "a b | c" becomes any(all(a, b), c), because parseAnd stops at '|' and leaves
    // it to this loop.
    std::unique_ptr<Node> parseOr()
    {
        std::vector<std::unique_ptr<Node>> parts;
        parts.push_back(parseAnd());
        while (take(u"|"))
            parts.push_back(parseAnd());
        return combine(Node::Kind::any, std::move(parts));
    }

    std::unique_ptr<Node> parseAnd()
    {
        std::vector<std::unique_ptr<Node>> parts;
        parts.push_back(parseUnary());
        // atEnd skips spaces first, so m_text[m_at] is in range and starts the next token. A ')'
        // is left for the parenthesis branch of parseUnary.
        while (!atEnd() && m_text[m_at] != u'|' && m_text[m_at] != u')') {
            // An operator starting with '<' is passed over up to and including '>', and its
            // operands join as they do with '&'. Neighbouring terms with no operator join the same
            // way.
            if (!take(u"&") && take(u"<"))
                while (m_at < m_text.size() && m_text[m_at++] != u'>') { }
            parts.push_back(parseUnary());
        }
        return combine(Node::Kind::all, std::move(parts));
    }

    std::unique_ptr<Node> parseUnary()
    {
        // Nesting is bounded, so that a hostile query cannot exhaust the stack; deeper marks are skipped.
        if (m_depth >= maxDepth) {
            // After this skip neither '!' nor '(' can come next, so the call reads a word and
            // recurses no further.
            skipSpaces();
            while (m_at < m_text.size() && (m_text[m_at] == u'!' || m_text[m_at] == u'(' || m_text[m_at].isSpace()))
                ++m_at;
        }
        const DepthGuard guard(m_depth);
        if (take(u"!")) {
            auto inner = parseUnary();
            // Negating a nothing node would match every document; handing it back lets combine
            // drop it.
            if (inner->kind == Node::Kind::nothing)
                return inner;
            auto node = make(Node::Kind::negation);
            node->children.push_back(std::move(inner));
            return node;
        }
        if (take(u"(")) {
            auto inner = parseOr();
            take(u")");
            return inner;
        }
        skipSpaces();
        const qsizetype start = m_at;
        while (m_at < m_text.size() && !m_text[m_at].isSpace() && !QStringView(u"&|!()<:").contains(m_text[m_at]))
            ++m_at;
        const QString word = m_text.mid(start, m_at - start);
        bool prefix = false;
        if (take(u":")) {
            // Letters after the colon are consumed without effect; only a '*' makes the term a
            // prefix.
            while (m_at < m_text.size() && (m_text[m_at].isLetter() || m_text[m_at] == u'*')) {
                prefix |= m_text[m_at] == u'*';
                ++m_at;
            }
        }
        // In "a & & b" the second '&' arrives here as an empty word; stepping over it leaves a and
        // b joined.
        if (word.isEmpty() && start == m_at && m_at < m_text.size())
            ++m_at; // a stray character: skipped
        return term(word, prefix);
    }

    static constexpr int maxDepth = 32;
    // The reference is bound to the parser's own counter, so each return path of parseUnary lowers
    // it again.
    struct DepthGuard {
        explicit DepthGuard(int& depth)
            : m_depth(++depth)
        {
        }
        ~DepthGuard() { --m_depth; }
        int& m_depth;
    };

    // Held by reference: the text must outlive the parser.
    const QString& m_text;
    qsizetype m_at = 0;
    int m_depth = 0;
};

// Web search: words are all required, "quoted text" is a phrase, `or` between terms offers either, `-term`
// excludes.
std::unique_ptr<Node> parseWeb(const QString& text)
{
    std::vector<std::unique_ptr<Node>> alternatives;
    std::vector<std::unique_ptr<Node>> required;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at].isSpace()) {
            ++at;
            continue;
        }
        const bool excluded = text[at] == u'-';
        if (excluded)
            ++at;
        std::unique_ptr<Node> node;
        if (at < text.size() && text[at] == u'"') {
            const qsizetype end = text.indexOf(u'"', at + 1);
            // An unclosed quote runs to the end of the text; `at` then lands one past the size,
            // which ends the loop.
            const qsizetype stop = end < 0 ? text.size() : end;
            node = term(text.mid(at + 1, stop - at - 1), false);
            at = stop + 1;
        } else {
            qsizetype end = at;
            while (end < text.size() && !text[end].isSpace())
                ++end;
            const QString word = text.mid(at, end - at);
            at = end;
            // "cats or dogs -mice" closes the group [cats] here and starts a new one, giving
            // any(cats, all(dogs, not mice)). "-or" and a quoted "or" remain ordinary terms.
            if (!excluded && word.compare(u"or", Qt::CaseInsensitive) == 0) {
                alternatives.push_back(combine(Node::Kind::all, std::move(required)));
                required.clear();
                continue;
            }
            node = term(word, false);
        }
        if (excluded && node->kind != Node::Kind::nothing) {
            auto negation = make(Node::Kind::negation);
            negation->children.push_back(std::move(node));
            node = std::move(negation);
        }
        required.push_back(std::move(node));
    }
    // The last group has no `or` after it to close it. An empty group, as a leading or trailing
    // `or` leaves, becomes a nothing node that the next combine drops.
    alternatives.push_back(combine(Node::Kind::all, std::move(required)));
    return combine(Node::Kind::any, std::move(alternatives));
}

std::unique_ptr<Node> parseQuery(const QString& query, TextQueryKind kind)
{
    switch (kind) {
    case TextQueryKind::expression:
        return ExpressionParser(query).parse();
    case TextQueryKind::plain: {
        std::vector<std::unique_ptr<Node>> words;
        // Unlike the phrase kind, "well-known" here needs both words, in any place or order.
        for (const auto& word : wordsOf(query))
            words.push_back(term(word, false));
        return combine(Node::Kind::all, std::move(words));
    }
    case TextQueryKind::phrase:
        return term(query, false);
    case TextQueryKind::web:
        return parseWeb(query);
    }
    // Keeps the result non-null, since textSearchMatches dereferences it unchecked.
    return make(Node::Kind::nothing);
}

} // namespace

bool textSearchMatches(std::string_view document, std::string_view query, TextQueryKind kind)
{
    const auto tree = parseQuery(QString::fromUtf8(query.data(), qsizetype(query.size())), kind);
    return tree->matches(wordsOf(QString::fromUtf8(document.data(), qsizetype(document.size()))));
}

TextQueryKind textQueryKindOf(std::string_view op)
{
    if (op == "plfts")
        return TextQueryKind::plain;
    if (op == "phfts")
        return TextQueryKind::phrase;
    if (op == "wfts")
        return TextQueryKind::web;
    return TextQueryKind::expression;
}

} // namespace quillora::backend
