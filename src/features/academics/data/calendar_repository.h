#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/stream.h"
#include "features/academics/domain/year_row.h"
#include "features/school/domain/school_view.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
class WriteContext;
} // namespace quillora::local

namespace quillora::academics {

// The dates entered for one term of a year ("YYYY-MM-DD").
struct TermDates {
    QString termId;
    QString startsOn;
    QString endsOn;
};

// What a re-dating of fee charges did: the charges whose due date changed, and those left as they were because
// their year has no start date to fall due on.
struct ChargeRedating {
    int updated = 0;
    int leftUndated = 0;

    ChargeRedating& operator+=(const ChargeRedating& other)
    {
        updated += other.updated;
        leftUndated += other.leftUndated;
        return *this;
    }
    friend bool operator==(const ChargeRedating&, const ChargeRedating&) = default;
};

// A school's academic years and terms in the local database, and the due dates of its fee charges, which follow
// the calendar and the school's fee timing: under termly timing a charge falls due when its term starts (when
// the year starts if it has no term or its term no start), under annual timing when the year starts. Each write
// is one transaction; database errors rise to the caller. Holds no state.
class CalendarRepository {
public:
    CalendarRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready);
    // The device's local database (powerSyncDb).
    CalendarRepository();

    // The school's years, newest first (by start date, a year without one by its label), each with its terms by
    // sequence; live. One empty list while the local database is not open.
    [[nodiscard]] state::Stream<QList<YearRow>> watchYears(QString schoolId) const;
    // The school's current term (one whose year exists), live; none once while the database is not open.
    [[nodiscard]] state::Stream<std::optional<TermRow>> watchCurrentTerm(QString schoolId) const;

    // A year, not current, with `termCount` undated terms "Term 1", "Term 2", ... numbered from 1.
    QCoro::Task<> createYear(QString schoolId, QString label, std::optional<QString> startsOn,
        std::optional<QString> endsOn, int termCount) const;
    // The year's label and dates, the given terms' dates, and the due dates of the year's charges, together.
    QCoro::Task<ChargeRedating> saveYear(QString schoolId, QString yearId, QString label, QString startsOn,
        QString endsOn, QList<TermDates> termDates, school::FeePaymentMode feeMode) const;
    // Makes the term and its year the school's only current ones; an unknown term leaves none current.
    QCoro::Task<> setCurrentTerm(QString schoolId, QString termId) const;
    // After a change of fee timing: re-dates the charges of every year of the school but the past ones (a year
    // that is not current and ended before today keeps the due dates it had).
    QCoro::Task<ChargeRedating> redateAllCharges(school::FeePaymentMode feeMode, QString schoolId) const;

private:
    static QCoro::Task<ChargeRedating> redate(
        local::WriteContext& tx, school::FeePaymentMode feeMode, QString schoolId, QString yearId);

    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

// The statement of the school's years and their terms.
extern const QString kYearsQuery;

// The one repository, kept for the life of the process.
extern const state::Provider<std::shared_ptr<const CalendarRepository>> calendarRepositoryProvider;
// A school's years with their terms, live (by school id; disposed when nobody watches).
extern const state::Family<state::AsyncValue<QList<YearRow>>, QString> yearsProvider;
// A school's current term, live; none when no term is current.
extern const state::Family<state::AsyncValue<std::optional<TermRow>>, QString> currentTermProvider;

} // namespace quillora::academics
