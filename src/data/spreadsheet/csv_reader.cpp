#include "data/spreadsheet/csv_reader.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace quillora::spreadsheet {

namespace {

QStringList fields(const QString& line, QChar separator)
{
    QStringList out;
    QString buffer;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (quoted && i + 1 < line.size() && line.at(i + 1) == u'"') {
                buffer += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            out << buffer;
            buffer.clear();
        } else {
            buffer += c;
        }
    }
    out << buffer;
    return out;
}

// Windows-1252: Latin-1 but for 0x80 to 0x9F, where it keeps the typographic signs (’ “ ” – € œ Œ …). The five
// bytes it leaves unassigned read as the replacement character.
QString fromWindows1252(const QByteArray& bytes)
{
    static constexpr char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
        0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
        0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text += code >= 0x80 && code < 0xA0 ? QChar(high[code - 0x80]) : QChar(char16_t(code));
    }
    return text;
}

// How many times `separator` stands outside quotes in `line`.
int csvSeparatorCount(const QString& line, QChar separator)
{
    int count = 0;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            ++count;
    }
    return count;
}

// How well `separator` cuts the leading lines into rows: the number of lines cut into the same number of fields
// (the most common count of more than one field), then that number of fields.
std::pair<int, int> csvSeparatorFit(const QStringList& lines, QChar separator)
{
    QHash<int, int> linesByCount;
    for (const QString& line : lines) {
        if (const int count = csvSeparatorCount(line, separator); count > 0)
            ++linesByCount[count];
    }
    std::pair<int, int> best {0, 0};
    for (auto it = linesByCount.cbegin(); it != linesByCount.cend(); ++it)
        best = std::max(best, std::pair(it.value(), it.key()));
    return best;
}

// The separator of a file, read from its leading lines: the one that cuts most of them alike, so that a title
// row above the headers ("Liste des élèves – Lycée, 2025/2026" in a ";" file) or a decimal comma in the cells does
// not decide it; a comma when neither cuts any line.
QChar csvSeparatorOf(const QStringList& lines)
{
    const QStringList leading = lines.mid(0, 20);
    return csvSeparatorFit(leading, u';') > csvSeparatorFit(leading, u',') ? u';' : u',';
}

} // namespace

QString decodeCsv(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return fromWindows1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

Table parseCsv(const QString& text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString& line : unified.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    const QChar separator = csvSeparatorOf(lines);
    Table table;
    table.reserve(lines.size());
    for (const QString& line : lines)
        table << fields(line, separator);
    return table;
}

QString headerKey(const QString& header)
{
    QString key;
    for (const QChar c : header.toLower()) {
        if (c >= u'a' && c <= u'z')
            key += c;
    }
    return key;
}

int columnIndex(const QStringList& header, const QStringList& aliases)
{
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (aliases.contains(headerKey(header.at(i))))
            return int(i);
    }
    return -1;
}

} // namespace quillora::spreadsheet
