#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::staff {

// A subject of the school as the staff screens offer it, with the levels it is offered in.
struct SubjectChoice {
    std::optional<QString> department;
    QString id;
    QStringList levels;
    QString name;
    friend bool operator==(const SubjectChoice&, const SubjectChoice&) = default;
};

struct DepartmentChoice {
    QString id;
    QString name;
    friend bool operator==(const DepartmentChoice&, const DepartmentChoice&) = default;
};

// A person taken off the school's staff.
struct RemovedPerson {
    QString name;
    QString personId;
    friend bool operator==(const RemovedPerson&, const RemovedPerson&) = default;
};

} // namespace quillora::staff
