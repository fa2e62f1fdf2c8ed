#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::admissions {

// An application's status, in the order lists and filters show them.
enum class AdmissionStatus { draft, submitted, underReview, offered, accepted, rejected, declined, withdrawn };

// The stored code: "draft", "submitted", "under_review", ...
QString admissionStatusCode(AdmissionStatus status);
// The status of a stored code, compared exactly; any other code, NULL included, is submitted.
AdmissionStatus parseAdmissionStatus(const QVariant& code);
// Open applications may still be admitted: draft, submitted, under review and offered.
bool isOpen(AdmissionStatus status);

// The extra detail columns of an application, each nullable text.
class AdmissionDetail {
public:
    // The 21 names in order: the child's birth place, nationality, origin and address; the father's and the
    // mother's six fields; the guardian's relationship, birth date and place and occupation.
    static const QStringList& all();
    // "<prefix>_<field>": parent("father", "name") is "father_name".
    static QString parent(const QString& prefix, const QString& field);
};

// One application as the list reads it.
struct Admission {
    QString id;
    QString firstName; // "" when NULL
    QString lastName; // "" when NULL
    AdmissionStatus status = AdmissionStatus::submitted;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    std::optional<QString> guardianName;
    std::optional<QString> guardianPhone;
    std::optional<QString> guardianEmail;
    std::optional<QString> previousSchool;
    std::optional<QString> previousClass;
    std::optional<QString> notes;
    std::optional<QString> appliedSubClassId;
    std::optional<QString> appliedClassName;
    std::optional<QString> appliedOn;
    std::optional<QString> studentId;
    std::optional<QString> academicYearId;
    std::optional<QString> academicYear;
    std::optional<QString> levelId;
    std::optional<QString> levelName;
    QHash<QString, std::optional<QString>> details; // one entry per name of AdmissionDetail::all

    // The first name, a blank and the last name, trimmed.
    QString fullName() const;
    // The detail's value trimmed; none when absent, NULL or blank.
    std::optional<QString> detail(const QString& name) const;
};

} // namespace quillora::admissions
