#pragma once

#include "features/scholarships/domain/scholarship.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace quillora::session {
class BackendClient;
}

namespace quillora::scholarships {

// A pupil or a class as the pickers list them: an id and a name.
using NamedRow = std::pair<QString, QString>;

// What an application carries besides the scholarship and the pupil: a member of staff's recommendation.
struct Recommendation {
    std::optional<QString> schoolId;
    std::optional<QString> appliedBy;
    std::optional<QString> recommendedBy;
    std::optional<QString> note; // sent only when not empty
};

// The terms of a new scholarship, whoever publishes it.
struct ScholarshipTerms {
    QString title;
    QString description; // sent only when not empty
    QString rewardType = QStringLiteral("cash");
    std::optional<double> amount;
    QString basis = QStringLiteral("application");
    std::optional<double> minAverage;
    std::optional<int> slots;
    std::optional<QString> deadline; // "YYYY-MM-DD", sent only when not empty
};

// A new offer of an organisation's programmes.
struct OfferTerms {
    QString kind = QStringLiteral("scholarship");
    QString rewardType = QStringLiteral("cash");
    QString title;
    QString description; // sent only when not blank
    std::optional<double> amount;
    std::optional<QString> targetSchoolId;
};

// The only code that reads and writes scholarships, their applications and organisations' offers: each operation
// is one request to the backend's tables (nothing is kept on the device); lists come newest first. Failures rise to
// the caller.
class ScholarshipRepository {
public:
    explicit ScholarshipRepository(std::shared_ptr<session::BackendClient> client);

    QCoro::Task<QList<Scholarship>> open() const;
    QCoro::Task<QList<Scholarship>> forOrg(QString organisationId) const;
    QCoro::Task<QList<ScholarshipApplication>> forSchool(QString schoolId) const;
    QCoro::Task<QList<ScholarshipApplication>> myApplications(QString studentId) const;
    QCoro::Task<QList<ScholarshipApplication>> forScholarship(QString scholarshipId) const;

    QCoro::Task<> apply(QString scholarshipId, QString studentId, Recommendation recommendation = {}) const;
    QCoro::Task<> create(
        QString organisationId, ScholarshipTerms terms, QString audience, std::optional<QString> targetSchoolId) const;
    QCoro::Task<> createForSchool(QString schoolId, ScholarshipTerms terms, std::optional<QString> subClassId) const;
    // Fails with a permission refusal when the backend changed no row (an application the caller may not decide).
    QCoro::Task<> setStatus(QString applicationId, QString status) const;

    // The signed-in organisation's id once approved; none signed out, without a row or before approval.
    QCoro::Task<std::optional<QString>> myOrgId() const;
    // The signed-in organisation's row (id, name, status), or none.
    QCoro::Task<std::optional<QJsonObject>> myOrgRow() const;
    // The signed-in user's pupil record, or their person row: none signed out or without one.
    QCoro::Task<std::optional<QString>> myStudentId() const;
    QCoro::Task<std::optional<QString>> myPersonId() const;

    // At most 25 pupils of the school whose first name, last name or code holds the trimmed text, the user's
    // characters matched literally (only % and _ keep their pattern meaning).
    QCoro::Task<QList<NamedRow>> schoolStudents(QString schoolId, QString query) const;
    QCoro::Task<QList<NamedRow>> subClasses(QString schoolId) const;
    // The schools that take part in organisations' programmes, by name from Z to A.
    QCoro::Task<QJsonArray> openSchools() const;

    QCoro::Task<QJsonArray> offers(QString organisationId) const;
    QCoro::Task<> createOffer(QString organisationId, OfferTerms terms) const;
    // The anonymous best results of a school: rank, general_average, level_name; empty on any failure.
    QCoro::Task<QJsonArray> topStudents(QString schoolId) const;

private:
    std::optional<QString> signedInUser() const;
    QCoro::Task<std::optional<QString>> ownRowId(QString table) const;
    QCoro::Task<QList<ScholarshipApplication>> applicationsWhere(QString column, QString value) const;
    QCoro::Task<QList<Scholarship>> scholarshipsWhere(QString column, QString value) const;

    std::shared_ptr<session::BackendClient> m_client;
};

// The body of an insert of a new scholarship, in the order the backend receives it.
QJsonObject scholarshipBody(const ScholarshipTerms& terms);

} // namespace quillora::scholarships
