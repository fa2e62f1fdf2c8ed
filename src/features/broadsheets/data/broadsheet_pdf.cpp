/*
 * Lays a computed broadsheet out as one wide PDF table. The order of the headings fixes the order
 * of the columns: the column widths, the header cells and each pupil's cells are made in separate
 * loops that must all follow it, walking the departments and their subject keys in the same
 * sequence. Texts are put in blocks that turn or shrink them, so that many subjects can share the
 * page width. The table then goes between the title and the summary box of a prepared document,
 * and building that document is the last step.
 */
#include "features/broadsheets/data/broadsheet_pdf.h"

#include "core/print/pdf_table.h"
#include "core/print/pdf_theme.h"
#include "features/broadsheets/data/academia_format.h"
#include "features/broadsheets/data/sheet_blocks.h"
#include "features/broadsheets/data/sheet_frame.h"
#include "l10n/app_localizations.h"
#include "l10n/bilingual_text.h"

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {

namespace {

constexpr double kCellPadding = 2;
// The cell padding counts above and below the block, so the heading row comes to 150 points: 146 +
// 2 + 2.
constexpr double kHeadingHeight = 150 - 2 * kCellPadding;
// Shorter than the 146 points of the block, which leaves 4 points free below the foot of a turned
// heading.
constexpr double kHeadingLine = 142;
constexpr double kClosingWidths[] = {26, 30, 50}; // average, rank, remark

print::Block turnedHeading(const QString& text, bool bold)
{
    return turnedText(text, {.face = bold ? print::FontFace::bold : print::FontFace::regular, .size = 6, .maxLines = 3},
        kHeadingLine, kHeadingHeight);
}

// A value cell: 7 pt on one line, shrunk to fit; red and underlined when low.
print::Block valueCell(const QString& text, bool bold = false, bool low = false, Qt::Alignment align = Qt::AlignHCenter)
{
    // A blank cell has no height of its own, so the other cells and the minimum row height decide
    // how high the row is.
    if (text.isEmpty())
        return print::spacer(0);
    return fittedText(text,
        {.face = bold ? print::FontFace::bold : print::FontFace::regular,
            .size = 7,
            .color = low ? sheetLowRed : QColor(Qt::black),
            .align = align,
            .underline = low});
}

// The pass mark itself is not low, and a missing value is not either, so neither prints in red.
bool isLow(std::optional<double> value)
{
    return value && *value < Broadsheet::passMark;
}

// "Avg. Sciences" / "Moy. Sciences"; merged with the bilingual catalogue.
QString departmentHeading(const l10n::AppLocalizations& catalogue, const QString& name)
{
    // The name goes in through a slot, not by joining strings, so the merge gets two whole
    // templates to combine and fills in the name itself.
    if (isBilingual(catalogue))
        return l10n::mergeBilingual(u"Avg. "_s + l10n::templateSlot(0), u"Moy. "_s + l10n::templateSlot(0),
            {acDepartmentName(catalogue, name)});
    return (isFrench(catalogue) ? u"Moy. "_s : u"Avg. "_s) + acDepartmentName(catalogue, name);
}

// The name stands over a smaller grey line with the birth date and the class; that line is left
// out when there is neither, so the cell stays one line high.
print::Block nameCell(const BroadsheetRow& row, bool withClass)
{
    QStringList details;
    if (row.dateOfBirth)
        details << acDate(*row.dateOfBirth);
    if (withClass && !row.className.isEmpty())
        details << row.className;
    QList<print::Block> lines {fittedText(row.name, {.face = print::FontFace::bold, .size = 7})};
    if (!details.isEmpty())
        lines.append(fittedText(details.join(u"  ·  "_s), {.size = 6, .color = sheetGrey61}));
    return print::column(lines);
}

} // namespace

QStringList broadsheetHeadings(
    const SheetHeading& heading, const Broadsheet& sheet, const l10n::AppLocalizations& catalogue)
{
    QStringList headings {
        catalogue.acColNo(), catalogue.acColName(), catalogue.acColRepeater(), catalogue.acColAbsences()};
    // Departments hold only subject keys, so the names are looked up here. A key without a subject
    // gives an empty heading but still takes its column, which keeps the headings in step with the
    // cells.
    QHash<QString, QString> names;
    for (const BroadsheetSubject& subject : sheet.subjects)
        names.insert(subject.key, subject.name);
    for (const BroadsheetDepartment& department : sheet.departments) {
        for (const QString& key : department.subjectKeys)
            headings << names.value(key);
        if (heading.showDepartmentAverages)
            headings << departmentHeading(catalogue, department.name);
    }
    headings << heading.averageLabel << catalogue.acColRank() << catalogue.acColRemark();
    return headings;
}

// The arguments are taken by value because the coroutine suspends while the theme loads and while
// the document is built, and they must outlive both waits. The catalogue must not be null, as it
// is dereferenced without a check.
QCoro::Task<QByteArray> buildBroadsheetPdf(SheetHeading heading, print::SchoolLetterhead letterhead, Broadsheet sheet,
    std::shared_ptr<const l10n::AppLocalizations> catalogue, std::optional<print::Block> firstPageLetterhead)
{
    auto loading = print::pdfTheme();
    const print::PdfTheme theme = co_await loading;
    const l10n::AppLocalizations& texts = *catalogue;

    const QStringList headings = broadsheetHeadings(heading, sheet, texts);
    // Finds the average columns by replaying the order of broadsheetHeadings: four leading
    // columns, then each department's subjects followed by its average. With departments of 3 and
    // 2 subjects the averages are columns 7 and 10, and the closing columns start at 11. A change
    // to the leading columns must be made here too.
    QSet<int> departmentColumns;
    if (heading.showDepartmentAverages) {
        int at = 4;
        for (const BroadsheetDepartment& department : std::as_const(sheet.departments)) {
            at += int(department.subjectKeys.size());
            departmentColumns.insert(at++);
        }
    }
    // Number, name, repeater and absences lead; average, rank and remark close; the columns between share the rest.
    const qsizetype closing = headings.size() - 3;
    QList<print::TableColumnSpec> columns;
    QList<print::Block> header;
    for (qsizetype c = 0; c < headings.size(); ++c) {
        const bool departmentAverage = c >= 4 && c < closing && departmentColumns.contains(int(c));
        if (c == 0)
            columns.append({print::Width::fixed(18)});
        else if (c == 1)
            columns.append({print::Width::fixed(92)});
        else if (c < closing)
            columns.append({print::Width::flex()});
        else
            columns.append({print::Width::fixed(kClosingWidths[c - closing])});
        // Only the name column is wide enough for a level heading; its box takes the height of the
        // turned ones beside it.
        if (c == 1)
            header.append(print::box(
                print::text(headings[c], {.face = print::FontFace::bold, .size = 7}), {.height = kHeadingHeight}));
        else
            header.append(turnedHeading(headings[c], c >= closing || departmentAverage));
    }

    const bool withClass = sheet.classSummaries.size() > 1;
    QList<print::TableRow> rows;
    rows.reserve(sheet.rows.size());
    for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
        const BroadsheetRow& row = sheet.rows[i];
        QList<print::Block> cells {valueCell(QString::number(i + 1)), nameCell(row, withClass), valueCell({}),
            valueCell(row.absences > 0 ? QString::number(row.absences) : QString())};
        for (const BroadsheetDepartment& department : std::as_const(sheet.departments)) {
            for (const QString& key : department.subjectKeys) {
                // Three cases are kept apart: no entry for the subject prints a blank, an entry
                // without a mark prints "--", and a mark prints its number, red when low.
                const auto mark = row.marks.constFind(key);
                if (mark == row.marks.cend())
                    cells.append(valueCell({}));
                else
                    cells.append(valueCell(*mark ? acNum(*mark) : u"--"_s, false, isLow(*mark)));
            }
            // A cell is added whatever the average is, since leaving one out would shift the rest
            // of the row to the left.
            if (heading.showDepartmentAverages) {
                const std::optional<double> average = row.departmentAverages.value(department.key);
                cells.append(valueCell(acNum(average), true, isLow(average)));
            }
        }
        cells.append(valueCell(acNum(row.average), true, isLow(row.average)));
        cells.append(valueCell(row.rank ? acRank(texts, *row.rank, row.tie) : QString(), true));
        cells.append(valueCell(row.remark ? acLocal(texts, *row.remark) : QString(), false, false, Qt::AlignLeft));
        // The fill goes to the second, fourth and later even rows, so the first one under the grey
        // heading stays plain.
        rows.append({cells, i % 2 == 1 ? sheetZebraFill : QColor(), std::nullopt});
    }

    print::TableStyle style;
    style.cellPadding = kCellPadding;
    style.minRowHeight = 14;
    style.headerFill = sheetHeaderFill;
    style.outerLines = print::TableLine {0.6, Qt::black};
    style.rowLines = print::TableLine {0.3, sheetLineGrey};
    style.columnLines = print::TableLine {0.3, sheetLineGrey};

    // The catalogue is passed on without a move, because `texts` refers to it and is still needed
    // for the summary.
    print::PdfDocument document
        = sheetDocument(theme, true, heading, letterhead, catalogue, std::move(firstPageLetterhead));
    document.add(sheetTitle(heading));
    document.add(print::spacer(6));
    document.add(print::table(columns, print::TableRow {header, sheetHeaderFill, std::nullopt}, rows, style));
    document.add(print::spacer(10));
    document.add(sheetSummary(sheet, texts));
    auto building = document.build();
    co_return co_await building;
}

} // namespace quillora::broadsheets
