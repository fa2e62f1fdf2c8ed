/*
 * Makes two portrait PDFs from a broadsheet, both started by portraitSheet and printed in the
 * order in which blocks are added. The report adds every section as a lightly ruled table. The
 * analytics take the first two sections as fully gridded tables, then gather BarItem lists for the
 * subjects, classes, departments and spread of averages, which barChart draws. Both are coroutines
 * that wait for the theme first and for the finished document last; they take their arguments by
 * value, so these outlive the caller's own while the work is suspended.
 */
#include "features/broadsheets/data/academia_report_pdf.h"

#include "core/print/pdf_table.h"
#include "core/print/pdf_theme.h"
#include "features/broadsheets/data/academia_format.h"
#include "features/broadsheets/data/report_sections.h"
#include "features/broadsheets/data/sheet_blocks.h"
#include "features/broadsheets/data/sheet_frame.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {

namespace {

// A bar of a chart: its label, its value on 20 (none: an empty track) and a note.
struct BarItem {
    QString label;
    QString note;
    std::optional<double> value;
};

print::Block sectionTitle(const QString& title)
{
    return print::text(title, {.face = print::FontFace::bold, .size = 11});
}

// A section's table: right-aligned figures, bold headings; `grid` draws every line 1 pt black, otherwise a 0.5 pt
// rule above and below and light lines between rows only.
print::Block sectionTable(const ReportSection& section, bool grid)
{
    QList<print::TableColumnSpec> columns;
    QList<print::Block> header;
    QList<Qt::Alignment> aligns;
    // What a column holds decides both its alignment and its width. A text column gets twice the
    // share of a numeric one, so one text column beside two numeric ones takes half the table.
    for (int c = 0; c < section.headers.size(); ++c) {
        const bool numeric = acNumericColumn(section.rows, c);
        aligns.append(numeric ? Qt::AlignRight : Qt::AlignLeft);
        columns.append({print::Width::flex(numeric ? 1 : 2)});
        header.append(print::text(section.headers[c], {.face = print::FontFace::bold, .size = 8, .align = aligns[c]}));
    }
    QList<print::TableRow> rows;
    for (const QStringList& cells : section.rows) {
        QList<print::Block> blocks;
        // The default alignment covers a row with more cells than there are headings, where
        // indexing the list would run past its end.
        for (int c = 0; c < cells.size(); ++c)
            blocks.append(print::text(cells[c], {.size = 8, .align = aligns.value(c, Qt::AlignLeft)}));
        rows.append({blocks, {}, std::nullopt});
    }
    print::TableStyle style;
    style.cellPadding = 3;
    style.minRowHeight = 12;
    if (grid) {
        style.borderWidth = 1;
        style.borderColor = Qt::black;
        return print::table(columns, print::TableRow {header, {}, std::nullopt}, rows, style);
    }
    // Width 0 takes away the table's own frame and column lines; the rules above and below are
    // separate blocks stacked around the table.
    style.outerLines = print::TableLine {0, Qt::black};
    style.columnLines = print::TableLine {0, Qt::black};
    style.rowLines = print::TableLine {0.3, sheetRuleGrey};
    return print::column({print::rule(0.5, Qt::black),
        print::table(columns, print::TableRow {header, {}, std::nullopt}, rows, style), print::rule(0.5, Qt::black)});
}

// The chart brings its own gap and title, so callers add no spacer before it. An item without a
// value keeps its row, with an empty track and no figure, because acNum gives an empty text for
// none.
print::Block barChart(const QString& title, const QList<BarItem>& items)
{
    QList<print::Block> lines {print::spacer(10), sectionTitle(title), print::spacer(4)};
    for (const BarItem& item : items) {
        // Label, figure and note have fixed widths, 184 together, and the bar takes the rest. All
        // tracks are thus equally long and start at the same place, which lets bars be compared
        // from row to row.
        lines.append(print::box(
            print::row(
                {{print::text(item.label, {.size = 8, .maxLines = 1}), print::Width::fixed(120)},
                    {scoreBar(item.value, 8), print::Width::flex()},
                    {print::text(acNum(item.value), {.size = 8, .align = Qt::AlignRight}), print::Width::fixed(34)},
                    {print::text(item.note, {.size = 7.5, .color = sheetGrey61, .align = Qt::AlignRight}),
                        print::Width::fixed(30)}},
                0, print::VAlign::center),
            {.padding = QMarginsF(0, 1.5, 0, 1.5)}));
    }
    return print::column(lines);
}

// The document every results PDF of this module starts with: the frame, the title block, an 8 pt gap and the
// sheet's figures.
print::PdfDocument portraitSheet(print::PdfTheme theme, const SheetHeading& heading,
    const print::SchoolLetterhead& letterhead, std::shared_ptr<const l10n::AppLocalizations> catalogue,
    std::optional<print::Block> firstPageLetterhead, const Broadsheet& sheet)
{
    // The reference stays valid because catalogue is copied, not moved, into sheetDocument below.
    const l10n::AppLocalizations& texts = *catalogue;
    print::PdfDocument document
        = sheetDocument(std::move(theme), false, heading, letterhead, catalogue, std::move(firstPageLetterhead));
    document.add(sheetTitle(heading));
    document.add(print::spacer(8));
    document.add(sheetSummary(sheet, texts));
    return document;
}

} // namespace

QCoro::Task<QByteArray> buildAcademiaReportPdf(SheetHeading heading, print::SchoolLetterhead letterhead,
    Broadsheet sheet, std::shared_ptr<const l10n::AppLocalizations> catalogue,
    std::optional<print::Block> firstPageLetterhead)
{
    auto loading = print::pdfTheme();
    const print::PdfTheme theme = co_await loading;
    print::PdfDocument document
        = portraitSheet(theme, heading, letterhead, catalogue, std::move(firstPageLetterhead), sheet);
    document.add(print::spacer(12));
    // The heading decides whether the department table is among the sections; each section closes
    // with its own gap.
    for (const ReportSection& section : acReportSections(sheet, *catalogue, heading.showDepartmentAverages)) {
        document.add(sectionTitle(section.title));
        document.add(print::spacer(4));
        document.add(sectionTable(section, false));
        document.add(print::spacer(12));
    }
    auto building = document.build();
    co_return co_await building;
}

QCoro::Task<QByteArray> buildAcademiaAnalyticsPdf(SheetHeading heading, print::SchoolLetterhead letterhead,
    Broadsheet sheet, std::shared_ptr<const l10n::AppLocalizations> catalogue,
    std::optional<print::Block> firstPageLetterhead)
{
    auto loading = print::pdfTheme();
    const print::PdfTheme theme = co_await loading;
    const l10n::AppLocalizations& texts = *catalogue;
    print::PdfDocument document
        = portraitSheet(theme, heading, letterhead, catalogue, std::move(firstPageLetterhead), sheet);
    // Asked for without the department table, as departments get a chart further down. The loop
    // takes sections by position and does not test the count, so acReportSections must give at
    // least two, the two pupil lists first.
    const QList<ReportSection> sections = acReportSections(sheet, texts, false);
    for (qsizetype i = 0; i < 2; ++i) {
        document.add(print::spacer(10));
        document.add(sectionTitle(sections[i].title));
        document.add(print::spacer(4));
        document.add(sectionTable(sections[i], true));
    }

    QList<BarItem> subjects;
    // The bar shows the subject's mean and the note its pass rate, counted over the pupils marked
    // in it. The class chart below counts over the pupils with an average instead.
    for (const SubjectSummary& summary : std::as_const(sheet.subjectSummaries))
        subjects.append({summary.name, acPercent(texts, shareOf(summary.passed, summary.marked)), summary.mean});
    document.add(barChart(texts.acBySubject(), subjects));

    // A single class would leave the chart with nothing to compare.
    if (sheet.classSummaries.size() > 1) {
        QList<BarItem> classes;
        for (const ClassSummary& summary : std::as_const(sheet.classSummaries))
            classes.append(
                {summary.className, acPercent(texts, shareOf(summary.passed, summary.withAverage)), summary.mean});
        document.add(barChart(texts.acByClass(), classes));
    }
    // Needs the heading's consent as well as a second department, so a sheet that hides department
    // averages does not show them here either.
    if (heading.showDepartmentAverages && sheet.departments.size() > 1) {
        QList<BarItem> departments;
        for (const DepartmentFigure& figure : sheet.departmentFigures())
            departments.append({acDepartmentName(texts, figure.name), acPercent(texts, figure.passRate), figure.mean});
        document.add(barChart(texts.acByDepartment(), departments));
    }
    // The spread is measured against the pupils with an average, not against all rows.
    const qsizetype ranked = sheet.ranked().size();
    QList<BarItem> spread;
    for (const AverageBand& band : sheet.distribution()) {
        // A band's share is stretched to the marks scale because the chart draws values on 20: 5
        // of 20 ranked pupils give 0.25 × 20 = 5.0, a quarter of the track. The note carries the
        // real count. With nobody ranked the value is 0, which avoids dividing by zero.
        spread.append({band.label, QString::number(band.count),
            ranked == 0 ? 0.0 : double(band.count) / double(ranked) * Broadsheet::scale});
    }
    document.add(barChart(texts.acDistribution(), spread));
    auto building = document.build();
    co_return co_await building;
}

} // namespace quillora::broadsheets
