/*
 * Turns the figures of a broadsheet into titled tables of finished texts, with the labels taken
 * from the catalogue. Numbers are formatted as they enter a row, so a row no longer tells a figure
 * from a word. That is why acNumericColumn judges a column afterwards from its texts alone.
 */
#include "features/broadsheets/data/report_sections.h"

#include "features/broadsheets/data/academia_format.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {

namespace {

// Serves both the top and the bottom table and keeps the pupils in the order given. A missing rank
// or remark becomes an empty text, so each row stays as long as the headings.
ReportSection pupilSection(
    const QString& title, const QList<BroadsheetRow>& pupils, const l10n::AppLocalizations& catalogue)
{
    ReportSection section {title,
        {catalogue.acColRank(), catalogue.acStudentName(), catalogue.acClass(), catalogue.acMean(),
            catalogue.acColRemark()},
        {}};
    for (const BroadsheetRow& row : pupils) {
        section.rows.append({row.rank ? acRank(catalogue, *row.rank, row.tie) : QString(), row.name, row.className,
            acNum(row.average), row.remark ? acLocal(catalogue, *row.remark) : QString()});
    }
    return section;
}

} // namespace

// The counts are converted before the division, which would otherwise drop the fraction: 13 of 20
// gives 0.65, not 0.
double shareOf(int passed, int of)
{
    return of == 0 ? 0 : double(passed) / double(of);
}

QList<ReportSection> acReportSections(
    const Broadsheet& sheet, const l10n::AppLocalizations& catalogue, bool withDepartments)
{
    QList<ReportSection> sections {pupilSection(catalogue.acTop(), sheet.top(), catalogue),
        pupilSection(catalogue.acBottom(), sheet.bottom(), catalogue)};

    ReportSection subjects {catalogue.acBySubject(),
        {catalogue.acSubject(), catalogue.acTakers(), catalogue.acMarked(), catalogue.acMean(), catalogue.acPassRate(),
            catalogue.acLowest(), catalogue.acHighest()},
        {}};
    // The pass rate is taken over the marked pupils, not over all takers: 12 passed of 15 marked
    // among 20 takers gives 0.8, not 0.6.
    for (const SubjectSummary& summary : sheet.subjectSummaries) {
        subjects.rows.append({summary.name, QString::number(summary.takers), QString::number(summary.marked),
            acNum(summary.mean), acPercent(catalogue, shareOf(summary.passed, summary.marked)), acNum(summary.lowest),
            acNum(summary.highest)});
    }
    sections.append(subjects);

    if (sheet.classSummaries.size() > 1) {
        ReportSection classes {catalogue.acByClass(),
            {catalogue.acClass(), catalogue.acStudents(), catalogue.acMean(), catalogue.acPassRate(),
                catalogue.acHighest()},
            {}};
        // The pass rate divides by the pupils with an average, which can be fewer than the class
        // size printed in the same row.
        for (const ClassSummary& summary : sheet.classSummaries) {
            classes.rows.append({summary.className, QString::number(summary.size), acNum(summary.mean),
                acPercent(catalogue, shareOf(summary.passed, summary.withAverage)), acNum(summary.highest)});
        }
        sections.append(classes);
    }

    if (withDepartments && sheet.departments.size() > 1) {
        ReportSection departments {
            catalogue.acByDepartment(), {catalogue.acDepartment(), catalogue.acMean(), catalogue.acPassRate()}, {}};
        // These figures bring their pass rate with them, so shareOf is not needed here.
        for (const DepartmentFigure& figure : sheet.departmentFigures()) {
            departments.rows.append(
                {acDepartmentName(catalogue, figure.name), acNum(figure.mean), acPercent(catalogue, figure.passRate)});
        }
        sections.append(departments);
    }

    ReportSection spread {catalogue.acDistribution(), {catalogue.acBand(), catalogue.acStudents()}, {}};
    for (const AverageBand& band : sheet.distribution())
        spread.rows.append({band.label, QString::number(band.count)});
    sections.append(spread);
    return sections;
}

// The pattern covers the whole text, so "12,5 %" passes while "--" or "3rd" makes the column one
// of words. Rows too short to have the column are skipped, and without rows the answer is true.
// The column counts from 0 and must not be negative.
bool acNumericColumn(const QList<QStringList>& rows, int column)
{
    static const QRegularExpression figure(u"^[0-9.,%\\x{00a0} ]*$"_s);
    for (const QStringList& row : rows) {
        if (column < row.size() && !figure.match(row[column]).hasMatch())
            return false;
    }
    return true;
}

} // namespace quillora::broadsheets
