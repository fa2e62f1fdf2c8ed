#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace quillora::finance {

// One class of the fee setup page with what its pupils are billed in all: the sum of the school's fees that apply
// to it (school-wide, its level's, or aimed at it), published or not, of any year, in major units.
struct FeeClassRow {
    double charged = 0;
    QString id;
    QString level; // the level's name, empty when missing
    QString levelId;
    QString name;

    friend bool operator==(const FeeClassRow&, const FeeClassRow&) = default;
};

// Every class of the school whose level exists, by level name and class name, read once; none while the local
// database is not open.
QCoro::Task<QList<FeeClassRow>> feeSetupClasses(QString schoolId);

} // namespace quillora::finance
