#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::staff {

// Why a row of a staff file cannot be written, in the order the checks run.
enum class StaffImportProblem {
    none,
    missingName,
    unknownRole,
    roleNotAllowed,
    unknownDepartment,
    subjectRequired,
    unknownSubject,
    unreadableSalary,
    salaryNotAllowed
};

// One data row of a staff file, its values trimmed (the role lower-cased).
struct StaffImportRow {
    QString name;
    QString role; // as written; empty imports as "teacher"
    QString jobTitle;
    QString phone;
    QString email;
    QString salary;
    QString department;
    QString subjects;
    StaffImportProblem problem = StaffImportProblem::none;
    bool imported = false; // written, subjects included, by an earlier press of Import
    std::optional<QString> personId; // the person written, once their record exists

    bool ready() const { return problem == StaffImportProblem::none && !imported; }
    // The role the record gets.
    QString effectiveRole() const;
};

// The school's reference data the checks use, and the roles the importing user may give.
struct StaffImportContext {
    QHash<QString, QString> departmentIdByKey; // lower-cased trimmed name -> id
    QHash<QString, QString> subjectIdByKey;
    QStringList allowedRoles;
    bool maySetPay = true; // whether the importing user may set salaries (the pay roles)
};

// What a staff file gives: its rows, or why there are none to show.
struct StaffImportRead {
    enum class Outcome { rows, noDataRows, noNameColumn };
    Outcome outcome = Outcome::noDataRows;
    QList<StaffImportRow> rows;
};

// The roles an import may give, in the order the page lists them.
const QStringList& importableStaffRoles();

// The text cut at ";", trimmed and lower-cased, empty pieces dropped, repeats kept.
QStringList splitStaffSubjects(const QString& text);
// The ids of the pieces that name a subject of the school; the others are left out.
QSet<QString> staffSubjectIds(const QString& text, const QHash<QString, QString>& subjectIdByKey);
// The salary as a number, written as finance::readWrittenAmount reads it ("120 000", "95 000,50"); none when
// empty or unreadable.
std::optional<double> staffImportSalary(const QString& text);

// The rows of a table under its header (the first row, or the first leading row with a name column, below a title
// over merged cells), checked in order: a name of at least two characters, an importable role, one the user may
// give, a known department, a subject for a teaching role, only known subjects, a salary that reads and, for a user
// without pay rights, no salary at all (the server keeps no employment row with a salary it refused). Columns are
// found by their English header keys and by the French labels the page shows.
StaffImportRead readStaffImport(const QList<QStringList>& table, const StaffImportContext& context);

// The template file: the eight English headers and one sample row, each line ending with a line feed; without the
// Salary column for a user who may not set pay.
QByteArray staffImportTemplate(bool withSalary = true);

} // namespace quillora::staff
