/*
 * Serves a school's years and terms as live lists and writes changes to them, moving the due dates
 * of fee charges along. The two watch methods share the same row reader for terms, so both queries
 * must keep the same column aliases. Saving a year and re-dating all charges both end in redate,
 * which runs inside its caller's transaction and reads the calendar as that transaction has left
 * it. The watch methods check the ready flag and the handle themselves; the writing methods do
 * not, so they need an open database.
 */
#include "features/academics/data/calendar_repository.h"

#include "core/async/clock.h"
#include "core/state/ref.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

#include <QDate>
#include <QHash>

using namespace Qt::StringLiterals;

namespace quillora::academics {

namespace {

using repositories::optionalText;
using repositories::textOrNull;

bool isCurrentFlag(const QVariant& value)
{
    return !value.isNull() && qint64(value.toDouble()) == 1;
}

// A stored date: non-empty text that parses, else none.
std::optional<QDate> storedDate(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
    // An impossible day such as 2024-02-30 also ends as none, so redate treats it like a missing
    // date.
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// Reads the term_ aliases and sequence that both watch queries select; a NULL sequence becomes 0.
TermRow termOf(const local::Row& row)
{
    return TermRow {
        .id = row[u"term_id"].toString(),
        .name = row[u"term_name"].toString(),
        .startsOn = optionalText(row[u"term_starts_on"]),
        .endsOn = optionalText(row[u"term_ends_on"]),
        .isCurrent = isCurrentFlag(row[u"term_is_current"]),
        .sequence = row[u"sequence"].isNull() ? 0 : int(row[u"sequence"].toDouble()),
    };
}

// Folds one row per year and term into one entry per year, keeping the query's order. Rows (A,
// t1), (A, t2), (B, NULL) give A with two terms and B with none.
QList<YearRow> yearsOf(const local::ResultSet& rows)
{
    QList<YearRow> years;
    // Maps a year's id to its position in the list; a pointer would not do, since append can move
    // the elements.
    QHash<QString, qsizetype> index;
    for (const local::Row& row : rows) {
        const QString id = row[u"year_id"].toString();
        auto found = index.constFind(id);
        if (found == index.constEnd()) {
            // The size must be read before the append: it is then the index the new year is about
            // to get.
            found = index.insert(id, years.size());
            years.append(YearRow {
                .id = id,
                .label = row[u"label"].toString(),
                .startsOn = optionalText(row[u"year_starts_on"]),
                .endsOn = optionalText(row[u"year_ends_on"]),
                .isCurrent = isCurrentFlag(row[u"year_is_current"]),
                .terms = {},
            });
        }
        // The LEFT JOIN yields a NULL term_id for a year without terms; that row adds the year but
        // no term.
        if (!row[u"term_id"].isNull())
            years[*found].terms.append(termOf(row));
    }
    return years;
}

} // namespace

// Years that sort alike (one start date, or one label) keep their terms together: by id, then sequence.
const QString kYearsQuery
    = u"SELECT y.id AS year_id, y.label, y.starts_on AS year_starts_on, y.ends_on AS year_ends_on, "
      "y.is_current AS year_is_current, t.id AS term_id, t.name AS term_name, t.sequence, "
      "t.starts_on AS term_starts_on, t.ends_on AS term_ends_on, t.is_current AS term_is_current "
      "FROM academic_year y LEFT JOIN term t ON t.academic_year_id = y.id WHERE y.school_id = ? "
      "ORDER BY COALESCE(y.starts_on, y.label) DESC, y.id, t.sequence"_s;

// Keeps references only, so the handle and the flag must outlive the repository.
CalendarRepository::CalendarRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_database(database)
    , m_ready(ready)
{
}

CalendarRepository::CalendarRepository()
    : CalendarRepository(local::powerSyncDb, local::powerSyncReady)
{
}

state::Stream<QList<YearRow>> CalendarRepository::watchYears(QString schoolId) const
{
    if (!m_ready || !m_database.isAssigned())
        return state::Stream<QList<YearRow>>::of({});
    // The whole list is rebuilt by yearsOf from every result set the watch delivers.
    return state::liveStream(m_database->watch(kYearsQuery, {std::move(schoolId)})).map(yearsOf);
}

state::Stream<std::optional<TermRow>> CalendarRepository::watchCurrentTerm(QString schoolId) const
{
    if (!m_ready || !m_database.isAssigned())
        return state::Stream<std::optional<TermRow>>::of({});
    // LIMIT 1 has no ORDER BY, so which term comes back is unspecified if several are flagged;
    // setCurrentTerm clears the school's flags before setting one.
    return state::liveStream(
        m_database->watch(u"SELECT t.id AS term_id, t.name AS term_name, t.starts_on AS term_starts_on, "
                          "t.ends_on AS term_ends_on, t.is_current AS term_is_current, t.sequence FROM term t "
                          "JOIN academic_year y ON y.id = t.academic_year_id "
                          "WHERE t.school_id = ? AND t.is_current = 1 LIMIT 1"_s,
            {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) {
            return rows.isEmpty() ? std::optional<TermRow>() : std::optional(termOf(rows.first()));
        });
}

QCoro::Task<> CalendarRepository::createYear(QString schoolId, QString label, std::optional<QString> startsOn,
    std::optional<QString> endsOn, int termCount) const
{
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params year {schoolId, label, textOrNull(startsOn), textOrNull(endsOn)};
        // The id is made by uuid() inside the statement, so RETURNING is what brings it back for
        // the terms to refer to.
        const local::ResultSet inserted
            = co_await tx.execute(u"INSERT INTO academic_year (id, school_id, label, starts_on, ends_on, is_current, "
                                  "version) VALUES (uuid(), ?, ?, ?, ?, 0, 0) RETURNING id"_s,
                year);
        const QString yearId = inserted.value(0)[u"id"].toString();
        // The number serves as both name and sequence: a termCount of 3 gives "Term 1" to "Term 3"
        // with sequences 1 to 3, and 0 or less gives no terms.
        for (int i = 1; i <= termCount; ++i) {
            const local::Params term {schoolId, yearId, u"Term %1"_s.arg(i), i};
            co_await tx.execute(u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, is_current, "
                                "version) VALUES (uuid(), ?, ?, ?, ?, 0, 0)"_s,
                term);
        }
    });
}

QCoro::Task<ChargeRedating> CalendarRepository::saveYear(QString schoolId, QString yearId, QString label,
    QString startsOn, QString endsOn, QList<TermDates> termDates, school::FeePaymentMode feeMode) const
{
    const ChargeRedating result
        = co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<ChargeRedating> {
              const local::Params year {label, startsOn, endsOn, yearId, schoolId};
              co_await tx.execute(
                  u"UPDATE academic_year SET label = ?, starts_on = ?, ends_on = ? WHERE id = ? AND school_id = ?"_s,
                  year);
              // Terms are matched by id and school, so an entry that fits no term of this school
              // changes nothing.
              for (const TermDates& term : termDates) {
                  const local::Params dates {term.startsOn, term.endsOn, term.termId, schoolId};
                  co_await tx.execute(
                      u"UPDATE term SET starts_on = ?, ends_on = ? WHERE id = ? AND school_id = ?"_s, dates);
              }
              // Must follow the updates above: redate reads the start dates back from the tables,
              // and run earlier it would date the charges by the old calendar.
              const ChargeRedating redated = co_await redate(tx, feeMode, schoolId, yearId);
              co_return redated;
          });
    co_return result;
}

QCoro::Task<> CalendarRepository::setCurrentTerm(QString schoolId, QString termId) const
{
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params term {termId, schoolId};
        // Looks the term up together with its school, so another school's term counts as unknown,
        // and gets the year that has to be flagged with it.
        const std::optional<local::Row> found
            = co_await tx.getOptional(u"SELECT academic_year_id FROM term WHERE id = ? AND school_id = ?"_s, term);
        const local::Params school {schoolId};
        // The old flags go before the new ones are set; in the reverse order these updates would
        // clear the new term and year too.
        co_await tx.execute(u"UPDATE term SET is_current = 0 WHERE school_id = ? AND is_current = 1"_s, school);
        co_await tx.execute(
            u"UPDATE academic_year SET is_current = 0 WHERE school_id = ? AND is_current = 1"_s, school);
        // Leaves after the clearing, not before it, which is why an unknown term ends with nothing
        // current.
        if (!found)
            co_return;
        const local::Params year {(*found)[u"academic_year_id"], schoolId};
        co_await tx.execute(u"UPDATE academic_year SET is_current = 1 WHERE id = ? AND school_id = ?"_s, year);
        co_await tx.execute(u"UPDATE term SET is_current = 1 WHERE id = ? AND school_id = ?"_s, term);
    });
}

QCoro::Task<ChargeRedating> CalendarRepository::redateAllCharges(school::FeePaymentMode feeMode, QString schoolId) const
{
    // Taken once, so every year is compared with the same day even if midnight passes during the
    // transaction.
    const QDate today = async::clock().now().date();
    const ChargeRedating result
        = co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<ChargeRedating> {
              const local::Params school {schoolId};
              const local::ResultSet years = co_await tx.getAll(
                  u"SELECT id, ends_on, is_current FROM academic_year WHERE school_id = ?"_s, school);
              ChargeRedating total;
              for (const local::Row& year : years) {
                  const std::optional<QDate> ends = storedDate(year[u"ends_on"]);
                  // Only a year that is neither current nor still running is skipped. With today
                  // at 2025-07-10, a non-current year that ended on 2025-07-09 is skipped, while
                  // one ending on 2025-07-10, or without a readable end date, is re-dated.
                  if (!isCurrentFlag(year[u"is_current"]) && ends && *ends < today)
                      continue;
                  const ChargeRedating redated = co_await redate(tx, feeMode, schoolId, year[u"id"].toString());
                  total += redated;
              }
              co_return total;
          });
    co_return result;
}

// Works out each charge's due date from the calendar and writes only those that differ. It opens
// no transaction of its own, so its updates stand or fall with the caller's other writes.
QCoro::Task<ChargeRedating> CalendarRepository::redate(
    local::WriteContext& tx, school::FeePaymentMode feeMode, QString schoolId, QString yearId)
{
    const local::Params year {yearId, schoolId};
    const std::optional<local::Row> yearRow
        = co_await tx.getOptional(u"SELECT starts_on FROM academic_year WHERE id = ? AND school_id = ?"_s, year);
    const std::optional<QDate> yearStart = yearRow ? storedDate((*yearRow)[u"starts_on"]) : std::nullopt;
    const local::Params charges {schoolId, yearId};
    // Voided charges keep their dates. The LEFT JOIN keeps charges without a term, which then fall
    // back to the year's start.
    const local::ResultSet rows
        = co_await tx.getAll(u"SELECT c.id, c.due_on, t.starts_on AS term_starts_on FROM student_fee_charge c "
                             "LEFT JOIN term t ON t.id = c.term_id WHERE c.school_id = ? AND c.academic_year_id = ? "
                             "AND c.voided_at IS NULL"_s,
            charges);
    ChargeRedating result;
    for (const local::Row& charge : rows) {
        // The year's start is the default and a readable term start replaces it under termly
        // timing. With a year from 2024-09-02 and a term from 2025-01-06, a charge falls due on
        // 2025-01-06 if termly, else on 2024-09-02.
        std::optional<QDate> due = yearStart;
        if (feeMode == school::FeePaymentMode::termly) {
            if (const std::optional<QDate> termStart = storedDate(charge[u"term_starts_on"]))
                due = termStart;
        }
        if (!due) {
            // Nothing to fall due on: the charge keeps the date it had rather than losing it.
            ++result.leftUndated;
            continue;
        }
        const QString text = due->toString(Qt::ISODate);
        const QVariant stored = charge[u"due_on"];
        // Skipping equal dates avoids needless writes and keeps the count to real changes: a
        // second run over an unchanged calendar reports 0 updated. The comparison is on text, so
        // the same day stored in another form is rewritten and counted.
        if (!stored.isNull() && stored.toString() == text)
            continue;
        const local::Params update {text, charge[u"id"]};
        co_await tx.execute(u"UPDATE student_fee_charge SET due_on = ? WHERE id = ?"_s, update);
        ++result.updated;
    }
    co_return result;
}

const state::Provider<std::shared_ptr<const CalendarRepository>> calendarRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const CalendarRepository>(); }, state::keepAlive);

// Each school id has its own entry, and watching the repository provider ties the stream to the
// repository in use.
const state::Family<state::AsyncValue<QList<YearRow>>, QString> yearsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.stream(ref.watch(calendarRepositoryProvider)->watchYears(schoolId));
      });

const state::Family<state::AsyncValue<std::optional<TermRow>>, QString> currentTermProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.stream(ref.watch(calendarRepositoryProvider)->watchCurrentTerm(schoolId));
      });

} // namespace quillora::academics
