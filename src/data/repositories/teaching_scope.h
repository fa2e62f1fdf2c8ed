#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::repositories {

// The teaching rule below as a condition on the offering `o`, with the person's id bound twice.
extern const QString kTeachesOffering;

// A subject offering of a class.
struct OfferingScope {
    QString offeringId;
    QString subjectId;
    QString name; // the subject's name, "" when NULL
};

// A class (sub-class) a person may open.
struct SubClassScope {
    QString id;
    QString name; // "" when NULL
};

// A teacher's dashboard counts.
struct TeachingCounts {
    int classes = 0;
    int students = 0;
    int subjects = 0;

    bool operator==(const TeachingCounts&) const = default;
};

// What a person teaches, from the local database (powerSyncDb). A person teaches an offering when qualified for
// its subject (a `teacher_subject` row) and the offering is assigned to nobody else (its teacher NULL or the
// person). The callers decide who sees everything and pass `all`. Holds no state. While the local database is
// not open every answer is false, empty or zero, without a query; database errors rise to the caller.
class TeachingScope {
public:
    QCoro::Task<bool> isClassMaster(std::optional<QString> personId, QString subClassId) const;
    QCoro::Task<bool> ownsOffering(QString offeringId, std::optional<QString> personId) const;
    // The offerings of the class the person may open, by subject name: every one with `all` or for the class
    // master; else those the person teaches and those of the departments the person heads.
    QCoro::Task<QList<OfferingScope>> offerings(bool all, std::optional<QString> personId, QString subClassId) const;
    // The school's classes the person may open, by name: every one with `all`; else those where the person
    // teaches, is class master, or heads the department of an offered subject.
    QCoro::Task<QList<SubClassScope>> subClasses(bool all, std::optional<QString> personId, QString schoolId) const;
    // The classes, pupils (of every status) and subjects the person teaches or is class master of; departments
    // headed do not count.
    QCoro::Task<TeachingCounts> myCounts(QString personId, QString schoolId) const;
    // The departments the person heads, in the order the rows come.
    QCoro::Task<QStringList> headedDepartments(std::optional<QString> personId) const;
};

} // namespace quillora::repositories
