/*
 * Reads a table of staff cells into rows that each carry the result of their checks.
 * readStaffImport looks for the header row, maps its columns, builds one row per data row and lets
 * problemOf judge it against the school's reference data. Department and subject names are
 * lower-cased before they are looked up, so the keys in the context must be lower-cased too. The
 * role that is checked is the effective one, which fills in a blank cell.
 */
#include "features/staff/domain/staff_import.h"

#include "data/spreadsheet/csv_reader.h"
#include "data/spreadsheet/import_table.h"
#include "l10n/catalogues.h"
#include "quillora_domain/finance/written_amount.h"
#include "quillora_domain/staff/staff_roles.h"

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

using spreadsheet::cellValue;

// Positions of the columns in the header row; a negative name index means that no such column was
// found. The order here must match the list that columnsOf returns, since all members are plain
// integers.
struct Columns {
    int name, role, jobTitle, phone, email, salary, department, subjects;
};

Columns columnsOf(const QStringList& header)
{
    // The French catalogue is created directly, so French headers are recognised whatever language
    // the user has chosen.
    const l10n::AppLocalizationsFr fr;
    const auto column = [&header](const QStringList& keys) { return spreadsheet::columnIndex(header, keys); };
    return {
        column(spreadsheet::withLabelKeys({u"fullname"_s, u"name"_s}, fr.staffImportColFullName())),
        column(spreadsheet::withLabelKeys({u"role"_s}, fr.staffImportColRole())),
        column(spreadsheet::withLabelKeys({u"jobtitle"_s, u"title"_s}, fr.staffImportColJobTitle())),
        column(spreadsheet::withLabelKeys({u"phone"_s}, fr.staffImportColPhone())),
        column(spreadsheet::withLabelKeys({u"email"_s}, fr.staffImportColEmail())),
        column(spreadsheet::withLabelKeys({u"salary"_s, u"pay"_s}, fr.staffImportColSalary())),
        column(spreadsheet::withLabelKeys({u"department"_s, u"dept"_s}, fr.staffImportColDepartment())),
        column(spreadsheet::withLabelKeys(
            {u"subjects"_s, u"subject"_s, u"matieres"_s, u"matiere"_s}, fr.staffImportColSubjects())),
    };
}

// Returns the first failing check only, so the order decides what the user sees: a row with a
// blank name and an unknown role reports missingName.
StaffImportProblem problemOf(const StaffImportRow& row, const StaffImportContext& context)
{
    if (row.name.size() < 2)
        return StaffImportProblem::missingName;
    if (!row.role.isEmpty() && !importableStaffRoles().contains(row.role))
        return StaffImportProblem::unknownRole;
    // A blank role is checked as "teacher", so it is refused when the user may not give that role.
    if (!context.allowedRoles.contains(row.effectiveRole()))
        return StaffImportProblem::roleNotAllowed;
    if (!row.department.isEmpty() && !context.departmentIdByKey.contains(row.department.toLower()))
        return StaffImportProblem::unknownDepartment;
    const QSet<QString> ids = staffSubjectIds(row.subjects, context.subjectIdByKey);
    // A teaching row whose subjects are all unknown has no ids, so it reports subjectRequired
    // before the unknownSubject check is reached.
    if (domain::staff::teachingRoles().contains(row.effectiveRole()) && ids.isEmpty())
        return StaffImportProblem::subjectRequired;
    if (!row.subjects.isEmpty() && ids.size() != splitStaffSubjects(row.subjects).size())
        return StaffImportProblem::unknownSubject;
    // Readability comes before the pay right, so a user without that right still gets
    // unreadableSalary for text that is not an amount.
    if (!row.salary.isEmpty() && !staffImportSalary(row.salary))
        return StaffImportProblem::unreadableSalary;
    if (!row.salary.isEmpty() && !context.maySetPay)
        return StaffImportProblem::salaryNotAllowed;
    return StaffImportProblem::none;
}

} // namespace

QString StaffImportRow::effectiveRole() const
{
    return role.isEmpty() ? u"teacher"_s : role;
}

const QStringList& importableStaffRoles()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QStringList roles {u"teacher"_s, u"class_master"_s, u"hod"_s, u"vice_principal"_s, u"accountant"_s,
        u"secretary"_s, u"school_it"_s};
    return roles;
}

QStringList splitStaffSubjects(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : text.split(u';')) {
        const QString key = piece.trimmed().toLower();
        // Doubled or trailing separators leave blank pieces, which are dropped: "Physics; ;Maths;"
        // gives "physics" and "maths".
        if (!key.isEmpty())
            pieces << key;
    }
    return pieces;
}

QSet<QString> staffSubjectIds(const QString& text, const QHash<QString, QString>& subjectIdByKey)
{
    QSet<QString> ids;
    for (const QString& piece : splitStaffSubjects(text)) {
        // The lookup is exact, on the trimmed and lower-cased piece. A piece without a match adds
        // nothing; it is for the caller to notice that.
        if (const auto found = subjectIdByKey.constFind(piece); found != subjectIdByKey.constEnd())
            ids.insert(*found);
    }
    return ids;
}

std::optional<double> staffImportSalary(const QString& text)
{
    return finance::readWrittenAmount(text);
}

StaffImportRead readStaffImport(const QList<QStringList>& table, const StaffImportContext& context)
{
    StaffImportRead read;
    // A row counts as the header once columnsOf finds a name column in it; the other columns may
    // be absent.
    const qsizetype headerAt
        = spreadsheet::headerRowIndex(table, [](const QStringList& header) { return columnsOf(header).name >= 0; });
    if (headerAt < 0) {
        // An empty table or a lone row without a name column keeps the default outcome,
        // noDataRows. From two rows on, the missing name column is reported instead.
        if (table.size() >= 2)
            read.outcome = StaffImportRead::Outcome::noNameColumn;
        return read;
    }
    const Columns columns = columnsOf(table.at(headerAt));
    // Cutting the table at the header leaves out title rows above it and makes the header the
    // first row passed on.
    for (const QStringList& cells : spreadsheet::dataRows(table.mid(headerAt))) {
        // The values fill the fields by position. All eight are texts, so a swapped pair would
        // still compile and put data in the wrong field.
        StaffImportRow row {cellValue(cells, columns.name), cellValue(cells, columns.role).toLower(),
            cellValue(cells, columns.jobTitle), cellValue(cells, columns.phone), cellValue(cells, columns.email),
            cellValue(cells, columns.salary), cellValue(cells, columns.department), cellValue(cells, columns.subjects)};
        row.problem = problemOf(row, context);
        read.rows << row;
    }
    read.outcome = read.rows.isEmpty() ? StaffImportRead::Outcome::noDataRows : StaffImportRead::Outcome::rows;
    return read;
}

QByteArray staffImportTemplate(bool withSalary)
{
    // The header and the sample value are added or left out together, so both lines keep the same
    // number of cells: eight with the salary, seven without.
    const QByteArray salaryHeader = withSalary ? "Salary," : "";
    const QByteArray salary = withSalary ? "120000," : "";
    return "Full name,Role,Job title,Phone,Email," + salaryHeader + "Department,Subjects\n"
        + "Grace Mbah,teacher,Senior teacher,+237600000000,grace.mbah@example.com," + salary
        + "Science,Physics; Further Maths\n";
}

} // namespace quillora::staff
