#include "data/spreadsheet/csv_reader.h"

#include <QStringDecoder>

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

} // namespace

QString decodeCsv(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

Table parseCsv(const QString& text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Table table;
    QChar separator = u',';
    bool first = true;
    for (const QString& line : unified.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (first) {
            first = false;
            if (line.contains(u';') && !line.contains(u','))
                separator = u';';
        }
        table << fields(line, separator);
    }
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
