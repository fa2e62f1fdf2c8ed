#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quillora::students {

// Why a row of an import file cannot be written.
enum class StudentImportProblem { none, missingName, unknownClass };

// One data row of a pupils' file, its values trimmed.
struct StudentImportRow {
    QString firstName;
    QString lastName;
    QString gender; // "male", "female", or empty for none
    QString dateOfBirth;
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

// "male" for M, Male, masculin, H, Homme (anything starting with m, any case), none for an empty value,
// "female" for anything else.
QString studentImportGender(const QString& value);

// The rows of a table whose first row is the header. Columns are found by their English header keys and by the
// French labels the page shows. A row with no name at all is left out; one with a single name is "missing
// name"; a class that is not among `classKeys` is unknown. No name column at all, or no row left, says so.
StudentImportRead readStudentImport(const QList<QStringList>& table, const QSet<QString>& classKeys);

// The template file: the eight English headers and one sample row, each line ending with a line feed.
QByteArray studentImportTemplate();

} // namespace quillora::students
