#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::staff {

// A name's initials: the first letter of its first word and, when it has two or more, of its last, upper-cased;
// empty for an empty name.
QString initialsOf(const QString& fullName);

// One entry of the staff list: a person with at least one active role in the school.
struct StaffMember {
    QString personId;
    QString fullName; // empty when NULL
    QString email; // empty when NULL
    QStringList roles; // active role codes, each once, as the rows came
    std::optional<QString> schoolEmail;
    std::optional<QString> code; // the staff code of the person's employment in the school
    std::optional<QString> department; // the name of the employment's primary department

    QString initials() const { return initialsOf(fullName); }
    friend bool operator==(const StaffMember&, const StaffMember&) = default;
};

} // namespace quillora::staff
