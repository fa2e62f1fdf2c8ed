/*
 * Turns a table of texts into a PDF and hands it to the print service. `printPrintable` packs
 * table and settings into a request and gives `layoutPdf` a producer that calls `buildTablePdf`.
 * That translates the headers and the marked cells, draws the summary from the translated texts,
 * lays out the cells and builds the document in the school frame. The numbering column exists only
 * in the layout, so where it is present the request's column indices are one less than the printed
 * positions.
 */
#include "core/print/table_print.h"

#include "core/async/clock.h"
#include "core/print/pdf_blocks.h"
#include "core/print/pdf_table.h"
#include "core/print/pdf_theme.h"
#include "core/print/print_service.h"
#include "core/print/school_document.h"
#include "l10n/catalogues.h"
#include "l10n/label_map.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::print {
namespace {

constexpr int summaryLineLimit = 3;
constexpr double numberColumnWidth = 30;

const QColor headerShade(0xEE, 0xEE, 0xEE);
const QColor stripFill(0xF5, 0xF5, 0xF5);
const QColor stripBorder(0xBD, 0xBD, 0xBD);

// Counts the different values of one column and words them as a line, or gives none when they do
// not divide the rows usefully. Cells that are missing, blank or "-" are not counted.
std::optional<QString> summaryLine(
    const l10n::AppLocalizations& l10n, const QString& header, const QList<QStringList>& rows, int column)
{
    QHash<QString, int> counts;
    int counted = 0;
    for (const QStringList& row : rows) {
        if (column >= row.size())
            continue;
        const QString value = row[column].trimmed();
        if (value.isEmpty() || value == u"-")
            continue;
        ++counts[value];
        ++counted;
    }
    // The last test asks for at least one repeat: A, A, B has 2 values in 3 cells and gives "A 2,
    // B 1", while A, B, C has 3 in 3 and gives none.
    if (counts.size() < 2 || counts.size() > 5 || counts.size() >= counted)
        return std::nullopt;
    QList<std::pair<QString, int>> ordered(counts.keyValueBegin(), counts.keyValueEnd());
    // QHash keeps no fixed order, so equal counts are ordered by text to make the line repeatable.
    std::sort(ordered.begin(), ordered.end(),
        [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    QStringList parts;
    for (const auto& [value, count] : ordered)
        parts.append(value + u' ' + QString::number(count));
    return l10n.labelledText(header, parts.join(u", "_s));
}

Block summaryStrip(const l10n::AppLocalizations& l10n, qsizetype records, const QStringList& lines)
{
    QList<Block> items {text(l10n.printRecordCount(records), {FontFace::bold, 9})};
    for (const QString& line : lines)
        items.append(text(line, {FontFace::regular, 9}));
    return box(wrap(items, 14, 2),
        {.padding = QMarginsF(8, 5, 8, 5), .fill = stripFill, .borderWidth = 0.5, .borderColor = stripBorder});
}

} // namespace

TablePrintSpec TablePrintSpec::withChoice(QString chosenTitle, l10n::DocumentLanguage language) const
{
    TablePrintSpec copy = *this;
    copy.title = std::move(chosenTitle);
    copy.documentLanguage = language;
    return copy;
}

NoPrintableColumns::NoPrintableColumns()
    : std::logic_error("no_printable_columns")
{
}

QStringList tableSummary(const l10n::AppLocalizations& l10n, const QStringList& headers,
    const QSet<int>& numericColumns, const QList<QStringList>& rows)
{
    QStringList lines;
    if (rows.size() < 2)
        return lines;
    for (int column = 0; column < headers.size() && lines.size() < summaryLineLimit; ++column) {
        if (numericColumns.contains(column) || headers[column].trimmed() == u"#")
            continue;
        if (const std::optional<QString> line = summaryLine(l10n, headers[column], rows, column))
            lines.append(*line);
    }
    return lines;
}

QString translateTitle(const QString& title, const l10n::AppLocalizations& catalogue)
{
    // A result equal to the input is read as no translation, and the search goes on with the part
    // before the dash.
    if (const QString whole = l10n::translateLabel(title, catalogue); whole != title)
        return whole;
    // Searching from 1 keeps the head from being empty. In "Marks - Form 2" the match is at 5:
    // "Marks" is looked up and " - Form 2" is kept as it stands.
    const qsizetype dash = title.indexOf(u" - "_s, 1);
    if (dash > 0) {
        const QString head = title.left(dash);
        if (const QString translated = l10n::translateLabel(head, catalogue); translated != head)
            return translated + title.mid(dash);
    }
    return title;
}

// `request` is taken by value, so that `source`, a reference into it, stays valid across the
// awaits.
QCoro::Task<QByteArray> buildTablePdf(TablePdfRequest request)
{
    const PdfTheme theme = co_await pdfTheme();
    std::shared_ptr<const l10n::AppLocalizations> catalogue = l10n::l10nForDocument(request.language);
    const l10n::AppLocalizations& l10n = *catalogue;
    // Read once, so that the pages all carry the same stamp.
    const QDateTime printedAt = async::clock().now().toLocalTime();
    const PrintableTable& source = request.table;

    QStringList headers;
    for (const QString& header : source.headers)
        headers.append(source.headersAsGiven ? header : l10n::translateLabel(header, l10n));
    QList<QStringList> rows = source.rows;
    if (!source.translatedColumns.isEmpty()) {
        for (QStringList& row : rows) {
            for (const int column : source.translatedColumns) {
                if (column < row.size())
                    row[column] = l10n::translateLabel(row[column], l10n);
            }
        }
    }
    const QString title = translateTitle(request.title, l10n);
    // Works on the translated rows, so the summary names the values as the cells print them.
    const QStringList summary
        = source.summary ? *source.summary : tableSummary(l10n, headers, source.numericColumns, rows);

    const bool numbered = source.numbered && source.headers.value(0).trimmed() != u"#";
    QList<TableColumnSpec> columns;
    QList<bool> rightAligned;
    if (numbered) {
        columns.append({Width::fixed(numberColumnWidth)});
        rightAligned.append(true);
    }
    for (qsizetype i = 0; i < headers.size(); ++i) {
        // A missing weight counts as 1 and a negative one as 0: weights 2 and -1 for three columns
        // give 2, 0 and 1.
        columns.append({Width::flex(qMax(0, source.flexWeights.value(i, 1)))});
        rightAligned.append(source.numericColumns.contains(int(i)));
    }
    // `column` is the position in the printed row, numbering column included, to match
    // `rightAligned`; this is why the loops below pass the size of the list built so far.
    auto cell = [&rightAligned](const QString& content, qsizetype column, bool header) {
        return text(content,
            {header ? FontFace::bold : FontFace::regular, header ? 9.5 : 9, Qt::black, 0,
                rightAligned.value(column) ? Qt::AlignRight : Qt::AlignLeft});
    };
    QList<Block> headerCells;
    if (numbered)
        headerCells.append(cell(l10n.printColNumber(), 0, true));
    for (qsizetype i = 0; i < headers.size(); ++i)
        headerCells.append(cell(headers[i], headerCells.size(), true));
    QList<QList<Block>> cells;
    cells.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<Block> line;
        if (numbered)
            line.append(cell(QString::number(r + 1), 0, false));
        // A row shorter than the headers is filled up with empty cells; cells beyond the headers
        // are left out.
        for (qsizetype i = 0; i < headers.size(); ++i)
            line.append(cell(rows[r].value(i), line.size(), false));
        cells.append(std::move(line));
    }

    SchoolLetterhead letterhead;
    if (request.letterhead) {
        letterhead = *request.letterhead;
    } else {
        letterhead.schoolName = request.schoolName;
        letterhead.badge = request.badge;
    }
    const SchoolDocument frame {letterhead, title, catalogue, request.subtitle, request.printedBy, printedAt};

    PdfDocument document(theme, {request.landscape});
    document.setTitle(title);
    document.setHeader([frame](const PageContext& page) { return frame.header(page); });
    document.setFooter([frame](const PageContext& page) { return frame.footer(page); });
    document.add(summaryStrip(l10n, rows.size(), summary));
    document.add(spacer(8));
    document.add(table(columns, headerCells, cells, {.headerFill = headerShade}));
    auto made = document.build();
    co_return co_await made;
}

QCoro::Task<> printPrintable(PrintableTable table, TablePrintSpec spec)
{
    // Filled by position, so the order must follow the fields of `TablePdfRequest`; swapping the
    // school name and the title would still compile.
    TablePdfRequest request {spec.landscape, spec.documentLanguage, spec.letterhead, spec.printedBy, spec.schoolName,
        spec.subtitle, std::move(table), spec.title, spec.badge};
    // The lambda only calls the coroutine, which gets its own copy of the request, so the task
    // does not depend on the lambda's lifetime.
    auto producer = [request]() { return buildTablePdf(request); };
    const QString name = spec.title;
    co_await layoutPdf(producer, name);
}

} // namespace quillora::print
