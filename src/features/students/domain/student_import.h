#pragma once

#include "quillora_domain/people/birth_date.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::students {

// Why a row of an import file cannot be written.
enum class StudentImportProblem { none, missingName, unknownGender, unreadableDate, futureDate, unknownClass };

// One data row of a pupils' file, its values trimmed.
struct StudentImportRow {
    QString firstName;
    QString lastName;
    QString gender; // "M", "F", or empty for none
    QString dateOfBirth; // "YYYY-MM-DD", or empty for none
    QString guardianName;
    QString guardianPhone;
    QString guardianEmail;
    QString className; // as written
    StudentImportProblem problem = StudentImportProblem::none;
    bool imported = false; // written by an earlier press of Import

    // Waiting to be written.
    bool ready() const { return problem == StudentImportProblem::none && !imported; }
};

// What a pupils' file gives: its rows, or why there are none to show.
struct StudentImportRead {
    enum class Outcome { rows, noDataRows, noNameColumn };
    Outcome outcome = Outcome::noDataRows;
    QList<StudentImportRow> rows;
};

// A class name as the import matches it: trimmed and lower-cased.
QString studentClassKey(const QString& name);

// The rows of a table under its header: the first row, or the first of the leading rows in which name columns are
// found (a file may open with a title over merged cells). Columns are found by their English header keys and by
// the French labels the page shows. A row with no name at all is left out; then, in this order, one with a single
// name is "missing name", a gender that is none of the words of domain::people::genderOf is unknown, a date of
// birth that cannot be read in `dateOrder` is unreadable, one after `today` (when given) is in the future, and a
// class that is not among `classKeys` is unknown. Gender is kept as the school's rows keep it ("M", "F") and the
// date in ISO form. No name column at all, or no row left, says so.
StudentImportRead readStudentImport(const QList<QStringList>& table, const QSet<QString>& classKeys,
    domain::people::DateOrder dateOrder = domain::people::DateOrder::dayFirst,
    std::optional<QDate> today = std::nullopt);

// The template file: the eight English headers and one sample row, each line ending with a line feed.
QByteArray studentImportTemplate();

} // namespace quillora::students
