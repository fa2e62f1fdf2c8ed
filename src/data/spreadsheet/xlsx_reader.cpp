/*
 * Turns the bytes of an xlsx workbook into a table of trimmed texts. readXlsx opens the zip
 * through Archive, finds the first sheet by way of the workbook and its relationships, then walks
 * its rows and cells with Xml. Shared strings and styles are loaded before the sheet because cells
 * refer to them by index. Cells gather in a sparse map and become a full rectangle at the end. All
 * parts read draw on one byte budget.
 */
#include "data/spreadsheet/xlsx_reader.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace quillora::spreadsheet {

namespace {

[[noreturn]] void notAWorkbook()
{
    throw SpreadsheetError(SpreadsheetError::Reason::notAWorkbook, "This file is not an Excel workbook (.xlsx).");
}

[[noreturn]] void tooLarge()
{
    throw SpreadsheetError(SpreadsheetError::Reason::tooLarge, "This workbook is too large to import.");
}

// The parts of the zip archive, read with a budget on the inflated bytes.
class Archive {
public:
    Archive(const QByteArray& bytes, qint64 budget)
        : m_bytes(bytes)
        , m_budget(budget)
    {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves the buffer with the caller, so libzip reads from m_bytes in place; the
        // member keeps those bytes alive as long as the archive.
        zip_source_t* source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // An opened archive owns its source, but after a failed open the source is still ours to
        // free.
        if (source && !m_zip)
            zip_source_free(source);
        zip_error_fini(&error);
        // Thrown last, after the error and the source are released, since the destructor does not
        // run when the constructor throws.
        if (!m_zip)
            notAWorkbook();
    }
    ~Archive() { zip_discard(m_zip); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The part's bytes; none when the archive has no such part.
    std::optional<QByteArray> part(const QString& name)
    {
        const QByteArray path = name.toUtf8();
        zip_file_t* file = zip_fopen(m_zip, path.constData(), 0);
        if (!file)
            return std::nullopt;
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, &zip_fclose);
        QByteArray data;
        char chunk[65536];
        for (;;) {
            const zip_int64_t read = zip_fread(file, chunk, sizeof chunk);
            if (read < 0)
                notAWorkbook();
            if (read == 0)
                break;
            // Counts the bytes really inflated, before they are appended. The budget is not
            // refilled between parts: after one of 60 MB out of 64, the others may bring 4 MB
            // together.
            m_budget -= read;
            if (m_budget < 0)
                tooLarge();
            data.append(chunk, qsizetype(read));
        }
        return data;
    }

private:
    QByteArray m_bytes;
    qint64 m_budget;
    zip_t* m_zip = nullptr;
};

// A reader that refuses document type declarations (and with them every entity but the five built in).
class Xml {
public:
    explicit Xml(const QByteArray& data)
        : m_reader(data)
    {
    }
    // The next start element, or false at the end.
    bool nextStart()
    {
        while (!m_reader.atEnd()) {
            const auto token = m_reader.readNext();
            if (token == QXmlStreamReader::DTD)
                notAWorkbook();
            if (token == QXmlStreamReader::StartElement)
                return true;
        }
        // atEnd is also true after a parse error, so a broken or cut-off document must be told
        // apart from a finished one.
        if (m_reader.hasError())
            notAWorkbook();
        return false;
    }
    QStringView name() const { return m_reader.name(); }
    QString attribute(QStringView name) const
    {
        // Compares local names, so "id" finds the "r:id" of a sheet. A missing attribute and an
        // empty one both come back empty.
        for (const auto& attribute : m_reader.attributes()) {
            if (attribute.name() == name)
                return attribute.value().toString();
        }
        return {};
    }
    // The text inside the current element, child elements' included.
    QString text()
    {
        const QString inner = m_reader.readElementText(QXmlStreamReader::IncludeChildElements);
        if (m_reader.hasError())
            notAWorkbook();
        return inner;
    }
    // The text of the <v> element inside the current element (nothing when it has none).
    QString value(QStringView element)
    {
        QString found;
        // Each child is read whole by text(), its end tag included, so the first end tag of that
        // name seen here closes the cell itself.
        while (!m_reader.atEnd()) {
            const auto token = m_reader.readNext();
            if (token == QXmlStreamReader::DTD)
                notAWorkbook();
            if (token == QXmlStreamReader::StartElement) {
                const bool isValue = m_reader.name() == u"v";
                const QString inner = text(); // also skips a formula
                if (isValue)
                    found = inner;
            } else if (token == QXmlStreamReader::EndElement && m_reader.name() == element) {
                break;
            }
        }
        if (m_reader.hasError())
            notAWorkbook();
        return found;
    }
    // The text of the <t> elements inside the current element, leaving phonetic runs out.
    QString runs(QStringView element)
    {
        QString joined;
        // Counts the open <rPh> elements; a <t> met while it is above zero is a reading aid and
        // not cell text.
        int phonetic = 0;
        while (!m_reader.atEnd()) {
            const auto token = m_reader.readNext();
            if (token == QXmlStreamReader::DTD)
                notAWorkbook();
            if (token == QXmlStreamReader::StartElement) {
                if (m_reader.name() == u"rPh")
                    ++phonetic;
                else if (m_reader.name() == u"t" && phonetic == 0)
                    joined += text();
            } else if (token == QXmlStreamReader::EndElement) {
                if (m_reader.name() == u"rPh")
                    --phonetic;
                else if (m_reader.name() == element)
                    break;
            }
        }
        if (m_reader.hasError())
            notAWorkbook();
        return joined;
    }

private:
    QXmlStreamReader m_reader;
};

enum class Shape { number, date, time, dateTime };

// Known ids are decided by number, with no need of a format code; the others are judged by the
// letters in their code, and an empty code means a number.
Shape shapeOfFormat(int id, const QString& code)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return Shape::date;
    if (id == 22)
        return Shape::dateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return Shape::time;
    if (code.isEmpty())
        return Shape::number;
    // Quoted text, bracketed parts and escaped characters go first, as their letters are not
    // placeholders: the "d" of "[Red]0.00" would otherwise make it a date.
    static const QRegularExpression literals(uR"("[^"]*"|\[[^\]]*\]|\\.)"_s);
    const QString plain = QString(code).remove(literals).toLower();
    const bool hasTime = plain.contains(u'h') || plain.contains(u's');
    // An "m" is a month unless hours or seconds stand beside it: "mmm" is a date, "mm:ss" a time,
    // "dd/mm hh:mm" both.
    const bool hasDate = plain.contains(u'd') || plain.contains(u'y') || (plain.contains(u'm') && !hasTime);
    if (hasDate && hasTime)
        return Shape::dateTime;
    if (hasDate)
        return Shape::date;
    return hasTime ? Shape::time : Shape::number;
}

// The shape of each cell style (by index), from the workbook's styles.
QList<Shape> readStyles(const QByteArray& data)
{
    Xml xml(data);
    QHash<int, QString> codes;
    QList<Shape> shapes;
    // Only the <xf> entries under cellXfs count: a cell's style number is a position in that list,
    // and those of cellStyleXfs would shift it.
    bool inCellXfs = false;
    while (xml.nextStart()) {
        if (xml.name() == u"numFmt") {
            codes.insert(xml.attribute(u"numFmtId").toInt(), xml.attribute(u"formatCode"));
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (xml.name() == u"cellStyleXfs" || xml.name() == u"dxfs") {
            inCellXfs = false;
        } else if (xml.name() == u"xf" && inCellXfs) {
            const int id = xml.attribute(u"numFmtId").toInt();
            shapes << shapeOfFormat(id, codes.value(id));
        }
    }
    return shapes;
}

QStringList readSharedStrings(const QByteArray& data)
{
    Xml xml(data);
    QStringList strings;
    while (xml.nextStart()) {
        // An empty <si> still adds an entry, because cells name their strings by position.
        if (xml.name() == u"si")
            strings << xml.runs(u"si");
    }
    return strings;
}

// The part of the first sheet, from the workbook and its relationships; none without sheets.
std::optional<QString> firstSheetPath(Archive& archive)
{
    const auto workbook = archive.part(u"xl/workbook.xml"_s);
    if (!workbook)
        notAWorkbook();
    QString relation;
    {
        Xml xml(*workbook);
        while (xml.nextStart()) {
            if (xml.name() == u"sheet") {
                relation = xml.attribute(u"id");
                break;
            }
        }
    }
    if (relation.isEmpty())
        return std::nullopt;
    const auto relations = archive.part(u"xl/_rels/workbook.xml.rels"_s);
    if (!relations)
        notAWorkbook();
    Xml xml(*relations);
    while (xml.nextStart()) {
        if (xml.name() == u"Relationship" && xml.attribute(u"Id") == relation) {
            QString target = xml.attribute(u"Target");
            // A target with a leading slash starts at the archive's root, any other at xl/:
            // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" give the same part.
            if (target.startsWith(u'/'))
                return target.mid(1);
            while (target.startsWith(u"./"))
                target = target.mid(2);
            return u"xl/"_s + target;
        }
    }
    notAWorkbook();
}

// "BC12" → column 54 (from 0); -1 when the reference names no column.
int columnOf(const QString& reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        // Base 26 with digits 1 to 26: "BC" gives 2, then 2 * 26 + 3 = 55, and 54 once counted
        // from 0.
        column = column * 26 + (c.unicode() - u'A' + 1);
        // Stopping at the fifth letter keeps the product far from overflowing an int.
        if (++letters > 4)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// The row counted from 0: "BC12" gives 11. A reference without a readable number gives -1, and so
// does "A0".
int rowOf(const QString& reference)
{
    qsizetype start = 0;
    while (start < reference.size() && reference.at(start).isLetter())
        ++start;
    bool ok = false;
    const int row = reference.mid(start).toInt(&ok);
    return ok ? row - 1 : -1;
}

QString numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString serialText(double serial, Shape shape)
{
    // Day 0 is 30 December 1899, so 45292 is 2024-01-01. UTC has no clock changes that could shift
    // the time of day.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // The fraction is the part of the day gone by: 0.75 gives 64800000 ms, shown as 18:00:00.
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    const QDateTime moment = epoch.addMSecs(ms);
    switch (shape) {
    case Shape::date:
        return moment.date().toString(Qt::ISODate);
    case Shape::time:
        return moment.time().toString(u"HH:mm:ss"_s);
    case Shape::dateTime:
        return moment.toString(Qt::ISODateWithMs);
    case Shape::number:
        break;
    }
    return numberText(serial);
}

} // namespace

Table readXlsx(const QByteArray& bytes, const XlsxLimits& limits)
{
    Archive archive(bytes, limits.maxUncompressedBytes);
    const auto sheetPath = firstSheetPath(archive);
    if (!sheetPath)
        return {};
    const QStringList shared = [&] {
        const auto data = archive.part(u"xl/sharedStrings.xml"_s);
        return data ? readSharedStrings(*data) : QStringList();
    }();
    const QList<Shape> styles = [&] {
        const auto data = archive.part(u"xl/styles.xml"_s);
        return data ? readStyles(*data) : QList<Shape>();
    }();
    const auto sheet = archive.part(*sheetPath);
    if (!sheet)
        notAWorkbook();

    QMap<int, QMap<int, QString>> cells; // row → column → text
    int lastRow = -1;
    int lastColumn = -1;
    int row = -1;
    int column = -1;
    const auto place = [&](int r, int c, const QString& text) {
        // The limits come before the test for empty text, so even an empty cell beyond them ends
        // the import. With maxRows 100000, the last row allowed is r = 99999.
        if (r >= limits.maxRows)
            throw SpreadsheetError(SpreadsheetError::Reason::tooManyRows, "This sheet has too many rows to import.");
        if (c >= limits.maxColumns)
            throw SpreadsheetError(
                SpreadsheetError::Reason::tooManyColumns, "This sheet has too many columns to import.");
        // Empty cells leave lastRow and lastColumn alone, so cells that carry only a style do not
        // widen the table.
        if (text.isEmpty())
            return;
        cells[r][c] = text;
        lastRow = std::max(lastRow, r);
        lastColumn = std::max(lastColumn, c);
    };
    Xml xml(*sheet);
    while (xml.nextStart()) {
        if (xml.name() == u"row") {
            const QString number = xml.attribute(u"r");
            row = number.isEmpty() ? row + 1 : number.toInt() - 1;
            if (row < 0)
                notAWorkbook();
            column = -1;
            continue;
        }
        if (xml.name() != u"c")
            continue;
        const QString reference = xml.attribute(u"r");
        // A cell without a reference stands right of the previous one: after "D1" it lands in
        // column 4. A reference also decides the row, whatever the enclosing <row> says.
        column = reference.isEmpty() ? column + 1 : columnOf(reference);
        const int cellRow = reference.isEmpty() ? row : rowOf(reference);
        if (column < 0 || cellRow < 0)
            notAWorkbook();
        // Type and style are read now because fetching the text moves the reader off the start
        // tag.
        const QString type = xml.attribute(u"t");
        const int style = xml.attribute(u"s").toInt();
        QString value;
        if (type == u"inlineStr") {
            value = xml.runs(u"c");
        } else {
            const QString raw = xml.value(u"c");
            if (type == u"s") {
                bool ok = false;
                const int index = raw.toInt(&ok);
                value = ok && index >= 0 && index < shared.size() ? shared.at(index) : QString();
            } else if (type == u"b") {
                value = raw.trimmed() == u"1" ? u"true"_s : raw.trimmed().isEmpty() ? QString() : u"false"_s;
            } else if (type == u"str" || type == u"e" || type == u"d") {
                value = raw;
            } else if (!raw.trimmed().isEmpty()) {
                bool ok = false;
                const double number = raw.trimmed().toDouble(&ok);
                // An absent style reads as 0, and one beyond the list falls back to a plain
                // number.
                const Shape shape = style >= 0 && style < styles.size() ? styles.at(style) : Shape::number;
                value = !ok ? raw : shape == Shape::number ? numberText(number) : serialText(number, shape);
            }
        }
        place(cellRow, column, value.trimmed());
    }

    Table table;
    // With no used cell lastRow is -1 and the table stays empty. Unused rows in between are kept:
    // a sheet with only B3 filled gives three rows of two texts.
    for (int r = 0; r <= lastRow; ++r) {
        QStringList texts(lastColumn + 1);
        const auto found = cells.constFind(r);
        if (found != cells.constEnd()) {
            for (auto it = found->constBegin(); it != found->constEnd(); ++it)
                texts[it.key()] = it.value();
        }
        table << texts;
    }
    return table;
}

} // namespace quillora::spreadsheet
