/*
 * Turns the raw bytes of the message table into checked rows, stopping at the first fault with a
 * TableError. Whole-table checks on encoding, line ends and header come first, because splitting
 * into lines and fields relies on them. Each later line is then split at tabs, its key and origins
 * are checked, and its two texts are unescaped before they are compared. Rows keep the order of
 * the table, and nothing is returned unless every line passes.
 */
#include "message_table_reader.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace quillora::l10n_gen {

namespace {

// Compared as a whole line, so a renamed, reordered or extra column is refused. The field indexes
// used below follow this order.
const QString kHeader = u"key\ten\tfr\ten_from\tfr_from"_s;

// Words a getter may not be named after: C++ keywords of the same shape as a key, the Qt keyword macros
// and the catalogue's own members.
const QSet<QString> kReservedNames = {u"alignas"_s, u"alignof"_s, u"and"_s, u"asm"_s, u"auto"_s, u"bitand"_s,
    u"bitor"_s, u"bool"_s, u"break"_s, u"case"_s, u"catch"_s, u"char"_s, u"char8_t"_s, u"class"_s, u"compl"_s,
    u"concept"_s, u"const"_s, u"consteval"_s, u"constexpr"_s, u"constinit"_s, u"continue"_s, u"decltype"_s,
    u"default"_s, u"delete"_s, u"do"_s, u"double"_s, u"else"_s, u"enum"_s, u"explicit"_s, u"export"_s, u"extern"_s,
    u"false"_s, u"float"_s, u"for"_s, u"friend"_s, u"goto"_s, u"if"_s, u"inline"_s, u"int"_s, u"long"_s, u"mutable"_s,
    u"namespace"_s, u"new"_s, u"noexcept"_s, u"not"_s, u"nullptr"_s, u"operator"_s, u"or"_s, u"private"_s,
    u"protected"_s, u"public"_s, u"register"_s, u"requires"_s, u"return"_s, u"short"_s, u"signed"_s, u"sizeof"_s,
    u"static"_s, u"struct"_s, u"switch"_s, u"template"_s, u"this"_s, u"throw"_s, u"true"_s, u"try"_s, u"typedef"_s,
    u"typeid"_s, u"typename"_s, u"union"_s, u"unsigned"_s, u"using"_s, u"virtual"_s, u"void"_s, u"volatile"_s,
    u"while"_s, u"xor"_s, u"emit"_s, u"signals"_s, u"slots"_s, u"foreach"_s, u"forever"_s, u"text"_s, u"localeName"_s};

// Only "equal" has an effect here; "given" and "composed" are accepted alike.
const QSet<QString> kOrigins = {u"given"_s, u"composed"_s, u"equal"_s};

bool isNoBreakSpace(QChar c)
{
    return c == QChar(0x00A0) || c == QChar(0x2007) || c == QChar(0x202F) || c == QChar(0xFEFF);
}

// Turns the table's escapes (\n, \t, \\) into the characters they stand for.
QString unescape(const QString& field, int line, QStringView column)
{
    // Works in a single pass, so an escaped backslash cannot start a second escape: the characters
    // \\n become a backslash and the letter n, not a line break.
    QString text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u'\\') {
            // Only raw characters are tested; a line break or tab written as an escape is added
            // further down and passes.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                throw TableError(line, u"control character in the %1 text"_s.arg(column));
            if (isNoBreakSpace(c))
                throw TableError(line, u"no-break space in the %1 text"_s.arg(column));
            text += c;
            continue;
        }
        // A backslash at the end of the field leaves a null character here, which is reported as
        // an unknown escape.
        const QChar next = i + 1 < field.size() ? field.at(i + 1) : QChar();
        if (next == u'n')
            text += u'\n';
        else if (next == u't')
            text += u'\t';
        else if (next == u'\\')
            text += u'\\';
        else
            throw TableError(line, u"unknown escape in the %1 text"_s.arg(column));
        ++i;
    }
    // Tested after unescaping, so a text of nothing but \n is refused as well. Trimming serves the
    // test only; outer spaces stay in the result.
    if (text.trimmed().isEmpty())
        throw TableError(line, u"empty %1 text"_s.arg(column));
    return text;
}

} // namespace

// The message is stored as UTF-8, which is how main decodes what().
TableError::TableError(int line, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_line(line)
{
}

std::vector<MessageRow> readMessageTable(const QByteArray& content)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(content);
    if (decoder.hasError())
        throw TableError(0, u"the table is not valid UTF-8"_s);
    // Must precede the split at LF, or a CR would stay attached to the last field of its line.
    if (decoded.contains(u'\r'))
        throw TableError(0, u"the table must use LF line ends"_s);

    QStringList lines = decoded.split(u'\n');
    // Drops the one empty piece that a final LF leaves. A further blank line is kept and fails the
    // field count with 1 field found.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first() != kHeader)
        throw TableError(1, u"the header must be: "_s + kHeader);

    static const QRegularExpression keyPattern(u"^[a-z][A-Za-z0-9]*$"_s);
    std::vector<MessageRow> rows;
    rows.reserve(lines.size());
    QSet<QString> keys;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const int line = int(index) + 1;
        const QStringList fields = lines.at(index).split(u'\t');
        if (fields.size() != 5)
            throw TableError(line, u"expected 5 tab-separated fields, found %1"_s.arg(fields.size()));
        const QString& key = fields.at(0);
        if (key.isEmpty())
            throw TableError(line, u"missing key"_s);
        if (!keyPattern.match(key).hasMatch() || kReservedNames.contains(key))
            throw TableError(line, u"key \"%1\" cannot name a getter"_s.arg(key));
        if (keys.contains(key))
            throw TableError(line, u"duplicate key \"%1\""_s.arg(key));
        keys.insert(key);
        for (int column : {3, 4}) {
            if (!kOrigins.contains(fields.at(column)))
                throw TableError(line, u"unknown origin \"%1\""_s.arg(fields.at(column)));
        }
        // Braces evaluate their values from left to right, so a fault in the English text is
        // reported before one in the French.
        MessageRow row {key, unescape(fields.at(1), line, u"English"), unescape(fields.at(2), line, u"French"), line};
        const bool englishMarkedEqual = fields.at(3) == u"equal"_s;
        if (englishMarkedEqual != (fields.at(4) == u"equal"_s))
            throw TableError(line, u"\"equal\" must mark both texts or neither"_s);
        const bool markedEqual = englishMarkedEqual;
        // The mark must agree with the unescaped texts in both directions: "OK" and "OK" need
        // "equal", while "Yes" and "Oui" must not have it. The comparison is exact, so a
        // difference in case or spacing counts.
        if (markedEqual != (row.english == row.french))
            throw TableError(line,
                markedEqual ? u"marked equal but the texts differ"_s : u"the texts are equal but not marked equal"_s);
        rows.push_back(std::move(row));
    }
    // A table with only the header gives an empty list, which main then refuses because its count
    // must be positive.
    return rows;
}

} // namespace quillora::l10n_gen
