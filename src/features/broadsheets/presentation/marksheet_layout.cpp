/*
 * Builds the columns of the class mark sheet, works out page and column widths, and turns one
 * pupil row and one column into the text and style of a cell. The column list ties these together:
 * the widths come back in its order, and each column's kind and key select the value taken from
 * the pupil. The natural page width is computed separately, by arithmetic on the sheet, so its
 * constants have to follow the widths given to the columns here.
 */
#include "features/broadsheets/presentation/marksheet_layout.h"

#include "features/broadsheets/data/academia_format.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {
namespace {

// A missing value is not under the pass mark, and neither is a value equal to it, so neither turns
// red.
bool under(std::optional<double> value)
{
    return value && *value < Broadsheet::passMark;
}

} // namespace

QList<MarksheetColumn> marksheetColumns(
    const Broadsheet& sheet, const SheetHeading& heading, const l10n::AppLocalizations& catalogue)
{
    using Kind = MarksheetColumn::Kind;
    QList<MarksheetColumn> columns {
        {Kind::number, catalogue.acColNo(), 30, true, false, {}},
        {Kind::pupil, catalogue.acColName(), 150, false, true, {}},
        {Kind::repeater, catalogue.acColRepeater(), 40, true, false, {}},
        {Kind::absences, catalogue.acColAbsences(), 40, true, false, {}},
    };
    QHash<QString, QString> subjectNames;
    for (const BroadsheetSubject& subject : sheet.subjects)
        subjectNames.insert(subject.key, subject.name);
    // Subject columns follow the departments' order of keys, with the department's average, when
    // shown, right after its own subjects.
    for (const BroadsheetDepartment& department : sheet.departments) {
        for (const QString& key : department.subjectKeys)
            columns.append({Kind::subject, subjectNames.value(key), 40, true, false, key});
        if (heading.showDepartmentAverages)
            columns.append({Kind::departmentAverage,
                acFixed(catalogue, u"Avg. "_s, u"Moy. "_s) + acDepartmentName(catalogue, department.name), 40, true,
                true, department.key});
    }
    columns.append({Kind::average, heading.averageLabel, 44, true, true, {}});
    columns.append({Kind::rank, catalogue.acColRank(), 44, true, true, {}});
    columns.append({Kind::remark, catalogue.acColRemark(), 90, true, true, {}});
    return columns;
}

double naturalPageWidth(const Broadsheet& sheet, const SheetHeading& heading)
{
    const qsizetype departments = heading.showDepartmentAverages ? sheet.departments.size() : 0;
    // The 414 is 30 + 150 + 44 + 44 + 90 for the other fixed columns plus 2 × 28 for the margins;
    // the 2 stands for the repeater and absences columns. Eight subjects without department
    // averages give 10 × 40 + 414 = 814. This matches the column list when every subject is in
    // exactly one department.
    return double(sheet.subjects.size() + departments + 2) * 40 + 414;
}

int marksheetPageCount(const Broadsheet& sheet)
{
    // Rounds up: 41 pupils give (41 + 19) / 20 = 3 pages, and an empty sheet gives 0.
    return int((sheet.rows.size() + marksheetRowsPerPage - 1) / marksheetRowsPerPage);
}

QList<double> marksheetWidths(const QList<MarksheetColumn>& columns, double pageWidth)
{
    double natural = 2 * marksheetSideMargin;
    int flexible = 0;
    for (const MarksheetColumn& column : columns) {
        natural += column.width;
        // The width 40 itself marks a column that stretches, so a new column of that width takes a
        // share too.
        if (column.width == 40)
            ++flexible;
    }
    // On a page 914 wide with a natural width of 814 and ten such columns, each grows by 10 to 50.
    // A narrower page never shrinks them.
    const double extra = flexible > 0 ? std::max(0.0, pageWidth - natural) / flexible : 0;
    QList<double> widths;
    for (const MarksheetColumn& column : columns)
        widths << column.width + (column.width == 40 ? extra : 0);
    return widths;
}

MarksheetCell marksheetCell(
    const Broadsheet& sheet, const MarksheetColumn& column, int row, const l10n::AppLocalizations& catalogue)
{
    using Kind = MarksheetColumn::Kind;
    const BroadsheetRow& pupil = sheet.rows.at(row);
    switch (column.kind) {
    case Kind::number:
        return {QString::number(row + 1)};
    case Kind::pupil:
        return {pupil.name, true};
    case Kind::repeater:
        return {};
    case Kind::absences:
        return {pupil.absences == 0 ? QString() : QString::number(pupil.absences)};
    case Kind::subject: {
        const auto mark = pupil.marks.constFind(column.key);
        // No entry for the subject leaves the cell blank, while an entry without a mark shows
        // dashes.
        if (mark == pupil.marks.cend())
            return {};
        return {*mark ? acNum(*mark) : u"--"_s, false, under(*mark)};
    }
    case Kind::departmentAverage: {
        const std::optional<double> average = pupil.departmentAverages.value(column.key);
        return {acNum(average), true, under(average)};
    }
    case Kind::average:
        return {acNum(pupil.average), true, under(pupil.average)};
    case Kind::rank:
        return {pupil.rank ? acRank(catalogue, *pupil.rank, pupil.tie) : QString(), true};
    case Kind::remark:
        return {pupil.remark ? acLocal(catalogue, *pupil.remark) : QString()};
    }
    return {};
}

QString marksheetPupilNote(const Broadsheet& sheet, int row)
{
    const BroadsheetRow& pupil = sheet.rows.at(row);
    QStringList parts;
    if (pupil.dateOfBirth)
        parts << acDate(*pupil.dateOfBirth);
    if (sheet.classSummaries.size() > 1)
        parts << pupil.className;
    return parts.join(u"  ·  "_s);
}

} // namespace quillora::broadsheets
