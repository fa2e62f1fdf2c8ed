#pragma once

#include "core/state/stream.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::finance {

// One lifted hold as the exemption sheet lists it.
struct ExemptionRow {
    QString id;
    QString reason; // empty when none was stored
    std::optional<QString> termName; // none for the whole year or a term that is not found
    std::optional<QString> revokedAt;

    friend bool operator==(const ExemptionRow&, const ExemptionRow&) = default;
};

// A term of the current year, by sequence.
struct TermChoice {
    QString id;
    QString name;

    friend bool operator==(const TermChoice&, const TermChoice&) = default;
};

// The school's current academic year and its terms; no year (and no terms) when none is current.
struct CurrentYearAndTerms {
    std::optional<QString> yearId;
    QList<TermChoice> terms;
};

// The fee holds a school lifts from a pupil's results, for the whole current year or one of its terms, on the local
// database (powerSyncDb). Holds no state. An exemption is active until it is revoked.
class FeeExemptionRepository {
public:
    // Stores an active exemption with its trimmed reason; a blank reason is refused with InvalidArgument
    // ("reason"). No term: the whole year.
    QCoro::Task<> grant(QString academicYearId, std::optional<QString> grantedBy, QString reason, QString schoolId,
        QString studentId, std::optional<QString> termId) const;
    // Ends the exemption with the trimmed reason; an exemption already revoked stays as it is.
    QCoro::Task<> revoke(QString exemptionId, QString reason, std::optional<QString> revokedBy) const;
    // The school's current year and its terms; nothing while the database is not open.
    QCoro::Task<CurrentYearAndTerms> currentYearAndTerms(QString schoolId) const;
    // The pupil's exemptions that are not revoked, newest grant first, read once.
    QCoro::Task<QList<ExemptionRow>> activeExemptions(QString studentId) const;
    // The pupil's exemptions, newest grant first, revoked ones included; an empty list while the database is not
    // open. A stored row without pupil or year fails the run.
    state::Stream<QList<ExemptionRow>> watchStudent(QString studentId) const;
};

} // namespace quillora::finance
