#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <utility>

namespace quillora::academics {

// One level of a school as the sequence dates sheet lists it: its classes as (id, name) in name order.
struct SequenceLevel {
    QString id;
    QString name; // "" when NULL
    QList<std::pair<QString, QString>> classes;

    friend bool operator==(const SequenceLevel&, const SequenceLevel&) = default;
};

// The school's levels by their order, each with its classes, read once from the device's local database; an
// empty list while it is not open.
QCoro::Task<QList<SequenceLevel>> levelsWithClasses(QString schoolId);

} // namespace quillora::academics
