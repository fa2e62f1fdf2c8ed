#pragma once

#include "core/state/stream.h"
#include "features/admissions/domain/admission.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace quillora::session {
class BackendClient;
}

namespace quillora::admissions {

// Detail column names to texts; names outside AdmissionDetail::all are ignored.
using AdmissionDetails = QHash<QString, std::optional<QString>>;

// The main columns of an application as the form gives them.
struct ApplicationFields {
    QString firstName;
    QString lastName;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    std::optional<QString> guardianName;
    std::optional<QString> guardianPhone;
    std::optional<QString> guardianEmail;
    std::optional<QString> previousSchool;
    std::optional<QString> previousClass;
    std::optional<QString> appliedSubClassId;
};

// An admission that failed, with what it threw.
struct AdmitFailure {
    std::exception_ptr error;
    QString id;
};

// The school's admission applications in the local database (powerSyncDb); admission itself goes through the
// backend's procedure admit_application, and its outcome (the pupil, the accepted status) comes back by sync.
// Database and backend errors rise to the caller.
class AdmissionsRepository {
public:
    explicit AdmissionsRepository(std::shared_ptr<session::BackendClient> client);

    // A new application: "submitted", taken today (UTC), in the school's current year (NULL without one), names
    // trimmed, no notes, version 0; then its details. The new id.
    QCoro::Task<QString> create(QString schoolId, ApplicationFields fields, AdmissionDetails details = {}) const;
    // The main columns and notes, unless the application was accepted; then its details, in every case.
    QCoro::Task<> update(
        QString id, ApplicationFields fields, std::optional<QString> notes, AdmissionDetails details = {}) const;
    // The named detail columns in one statement, each trimmed or NULL when blank; nothing for no known name.
    QCoro::Task<> writeDetails(QString id, AdmissionDetails details) const;
    // The school's applications, newest first (taken on, then created), live.
    state::Stream<QList<Admission>> watch(QString schoolId) const;

    // Admits the application through the backend; the procedure's answer as text.
    QCoro::Task<std::optional<QString>> admit(QString applicationId) const;
    // Admits one after another, going on after a failure; the failures in order (empty: all admitted).
    QCoro::Task<QList<AdmitFailure>> admitMany(QStringList applicationIds) const;

private:
    std::shared_ptr<session::BackendClient> m_client;
};

// The statement of the live list (takes the school).
extern const QString kAdmissionsQuery;

} // namespace quillora::admissions
