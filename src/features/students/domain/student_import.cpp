/*
 * Turns the cells of a pupils' spreadsheet into rows to show, each carrying the first problem
 * found in it. readStudentImport locates the header by trying columnsOf on leading rows, then
 * reads the data cells by the positions found. Class names are compared through studentClassKey,
 * so the set passed in must hold keys built the same way.
 */
#include "features/students/domain/student_import.h"

#include "data/spreadsheet/csv_reader.h"
#include "data/spreadsheet/import_table.h"
#include "l10n/catalogues.h"
#include "quillora_domain/people/gender.h"

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

using spreadsheet::cellValue;

// Positions of the fields in a header, where a name counts as found from 0 up. columnsOf fills the
// members by order, so both lists must change together.
struct Columns {
    int firstName, lastName, gender, dateOfBirth, guardianName, guardianPhone, guardianEmail, className;
};

Columns columnsOf(const QStringList& header)
{
    // The French labels are taken whatever language the interface uses, so a file with French
    // headings can be read from an English page.
    const l10n::AppLocalizationsFr fr;
    const auto column = [&header](const QStringList& keys) { return spreadsheet::columnIndex(header, keys); };
    return {
        column(spreadsheet::withLabelKeys(
            {u"firstname"_s, u"first"_s, u"givenname"_s}, fr.studentImportHeaderFirstName())),
        column(spreadsheet::withLabelKeys(
            {u"lastname"_s, u"last"_s, u"surname"_s, u"familyname"_s}, fr.studentImportHeaderLastName())),
        column(spreadsheet::withLabelKeys({u"gender"_s, u"sex"_s}, fr.studentImportHeaderGender())),
        column(spreadsheet::withLabelKeys(
            {u"dateofbirth"_s, u"dob"_s, u"birthdate"_s}, fr.studentImportHeaderDateOfBirth())),
        column(spreadsheet::withLabelKeys(
            {u"guardianname"_s, u"guardian"_s, u"parentname"_s}, fr.studentImportHeaderGuardianName())),
        column(spreadsheet::withLabelKeys(
            {u"guardianphone"_s, u"phone"_s, u"parentphone"_s}, fr.studentImportHeaderGuardianPhone())),
        column(spreadsheet::withLabelKeys(
            {u"guardianemail"_s, u"email"_s, u"parentemail"_s}, fr.studentImportHeaderGuardianEmail())),
        column(spreadsheet::withLabelKeys({u"class"_s, u"subclass"_s, u"classname"_s}, fr.studentImportHeaderClass())),
    };
}

} // namespace

QString studentClassKey(const QString& name)
{
    return name.trimmed().toLower();
}

StudentImportRead readStudentImport(const QList<QStringList>& table, const QSet<QString>& classKeys,
    domain::people::DateOrder dateOrder, std::optional<QDate> today)
{
    StudentImportRead read;
    const auto hasNames = [](const QStringList& header) {
        const Columns found = columnsOf(header);
        return found.firstName >= 0 || found.lastName >= 0;
    };
    const qsizetype headerAt = spreadsheet::headerRowIndex(table, hasNames);
    if (headerAt < 0) {
        // A table of fewer than two rows keeps the initial noDataRows: an empty file is not blamed
        // for its columns.
        if (table.size() >= 2)
            read.outcome = StudentImportRead::Outcome::noNameColumn;
        return read;
    }
    const Columns columns = columnsOf(table.at(headerAt));
    // The slice starts at the header itself, which drops any title rows above it.
    for (const QStringList& cells : spreadsheet::dataRows(table.mid(headerAt))) {
        const QString gender = cellValue(cells, columns.gender);
        const QString born = cellValue(cells, columns.dateOfBirth);
        // Raw text and parsed value are both kept, so that the checks below can tell an empty
        // cell, which is allowed, from one that could not be read.
        const std::optional<QString> storedGender = domain::people::storedGenderOf(gender);
        const std::optional<QDate> day = domain::people::readBirthDate(born, dateOrder);
        StudentImportRow row {cellValue(cells, columns.firstName), cellValue(cells, columns.lastName),
            storedGender.value_or(QString()), day ? day->toString(Qt::ISODate) : QString(),
            cellValue(cells, columns.guardianName), cellValue(cells, columns.guardianPhone),
            cellValue(cells, columns.guardianEmail), cellValue(cells, columns.className)};
        if (row.firstName.isEmpty() && row.lastName.isEmpty())
            continue;
        // The first match wins: a row with an unknown gender and an unknown class reports only the
        // gender.
        if (row.firstName.isEmpty() || row.lastName.isEmpty())
            row.problem = StudentImportProblem::missingName;
        else if (!gender.isEmpty() && !storedGender)
            row.problem = StudentImportProblem::unknownGender;
        else if (!born.isEmpty() && !day)
            row.problem = StudentImportProblem::unreadableDate;
        else if (day && today && *day > *today)
            row.problem = StudentImportProblem::futureDate;
        else if (!row.className.isEmpty() && !classKeys.contains(studentClassKey(row.className)))
            row.problem = StudentImportProblem::unknownClass;
        read.rows << row;
    }
    // Rows with a problem count too, so the outcome can be `rows` while none of them is ready to
    // be written.
    read.outcome = read.rows.isEmpty() ? StudentImportRead::Outcome::noDataRows : StudentImportRead::Outcome::rows;
    return read;
}

QByteArray studentImportTemplate()
{
    return "First name,Last name,Gender,Date of birth,Guardian name,Guardian phone,Guardian email,Class\n"
           "Amina,Njoya,female,2012-04-05,Paul Njoya,+237600000000,paul.njoya@example.com,Form 1A\n";
}

} // namespace quillora::students
