#pragma once

#include <QString>

#include <optional>

namespace quillora::academics {

// An (id, name) pair of the lists of subjects and levels the editors choose from.
struct NamedId {
    QString id;
    QString name;

    friend bool operator==(const NamedId&, const NamedId&) = default;
};

// One subject as the subject lists show it.
struct SubjectRow {
    QString id;
    QString name; // NULL: empty
    double coefficient = 1; // NULL: 1
    QString language = QStringLiteral("en"); // NULL: "en"
    std::optional<QString> departmentId;
    std::optional<QString> departmentName; // none without a department or when its row is missing
    std::optional<QString> classes; // the reading teacher's classes of the subject, ", "-joined; none school-wide
    bool isElective = false; // some subject group offers it as an elective; never in a teacher's list

    friend bool operator==(const SubjectRow&, const SubjectRow&) = default;
};

// A class with its level.
struct ClassRecord {
    QString id;
    std::optional<QString> levelId;
    QString levelName; // NULL or no level: empty
    QString name; // NULL: empty

    friend bool operator==(const ClassRecord&, const ClassRecord&) = default;
};

struct DepartmentRecord {
    QString id;
    QString name; // NULL: empty

    friend bool operator==(const DepartmentRecord&, const DepartmentRecord&) = default;
};

struct StudentRecord {
    QString id;
    QString name; // first and last name; empty when either is NULL

    friend bool operator==(const StudentRecord&, const StudentRecord&) = default;
};

// A subject's coefficient weighs its marks in every average: only a finite number above zero is one.
bool isValidCoefficient(double coefficient);
// The coefficient typed in a field: the trimmed text as a decimal number, a comma reading as the point ("1,5" is
// 1.5); none for text that is not a valid coefficient ("abc", "0", "-2").
std::optional<double> readCoefficient(const QString& text);

} // namespace quillora::academics
