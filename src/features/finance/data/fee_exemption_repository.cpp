/*
 * Stores, ends and lists the exemptions that lift a fee hold from a pupil, and gives the year and
 * terms one can be granted for. Rows are inserted by a grant and later marked as revoked, not
 * deleted, so one query serves both the full history and the active list. The readings return
 * something empty while powerSyncReady is false; the two writes do not check it and go straight to
 * the database.
 */
#include "features/finance/data/fee_exemption_repository.h"

#include "core/state/signal_stream.h"
#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "features/finance/domain/invalid_argument.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

using repositories::textOrNull;

// The left join keeps exemptions without a term, which stand for the whole year.
const QString kStudentExemptions
    = u"SELECT e.id, e.student_id, e.academic_year_id, e.term_id, e.reason, e.granted_at, e.revoked_at, "
      "t.name AS term_name FROM student_fee_exemption e LEFT JOIN term t ON t.id = e.term_id "
      "WHERE e.student_id = ? ORDER BY e.granted_at DESC"_s;

// Throws on a row without pupil or year, so one such row fails the whole list it belongs to
// instead of being left out.
ExemptionRow toRow(const local::Row& row)
{
    if (row[u"student_id"].isNull() || row[u"academic_year_id"].isNull())
        throw std::runtime_error("a fee exemption without its pupil or its year");
    const QVariant term = row[u"term_name"];
    const QVariant revoked = row[u"revoked_at"];
    // A term id whose term is not found gives no name, just like an exemption for the whole year;
    // the result does not tell the two apart.
    return ExemptionRow {.id = row[u"id"].toString(),
        .reason = row[u"reason"].toString(),
        .termName = row[u"term_id"].isNull() || term.isNull() ? std::nullopt : std::optional(term.toString()),
        .revokedAt = revoked.isNull() ? std::nullopt : std::optional(revoked.toString())};
}

} // namespace

QCoro::Task<> FeeExemptionRepository::grant(QString academicYearId, std::optional<QString> grantedBy, QString reason,
    QString schoolId, QString studentId, std::optional<QString> termId) const
{
    // Checked before any write, so a reason of mere spaces leaves no row behind; the exception
    // carries the reason as it was typed.
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        throw InvalidArgument(u"reason"_s, u"an exemption needs a reason"_s, reason);
    // SQLite's datetime('now') is in UTC. revoked_at is not among the columns written, which is
    // what makes the row active.
    auto writing = local::powerSyncDb->execute(
        u"INSERT INTO student_fee_exemption (id, school_id, student_id, academic_year_id, term_id, reason, "
        "granted_by, granted_at, version) VALUES (?, ?, ?, ?, ?, ?, ?, datetime('now'), 0)"_s,
        local::makeParams(
            utils::newUuid(), schoolId, studentId, academicYearId, textOrNull(termId), trimmed, textOrNull(grantedBy)));
    co_await std::move(writing);
}

QCoro::Task<> FeeExemptionRepository::revoke(
    QString exemptionId, QString reason, std::optional<QString> revokedBy) const
{
    // The test on revoked_at lets only the first revocation write: a second one matches no row and
    // keeps the first time, reason and person. An unknown id also changes nothing and raises no
    // error here. Unlike in grant, a blank reason is accepted.
    auto writing = local::powerSyncDb->execute(
        u"UPDATE student_fee_exemption SET revoked_at = datetime('now'), revoked_reason = ?, revoked_by = ? "
        "WHERE id = ? AND revoked_at IS NULL"_s,
        local::makeParams(reason.trimmed(), textOrNull(revokedBy), exemptionId));
    co_await std::move(writing);
}

QCoro::Task<CurrentYearAndTerms> FeeExemptionRepository::currentYearAndTerms(QString schoolId) const
{
    if (!local::powerSyncReady)
        co_return CurrentYearAndTerms {};
    auto readingYear = local::powerSyncDb->getOptional(
        u"SELECT id FROM academic_year WHERE school_id = ? AND is_current = 1 LIMIT 1"_s, local::makeParams(schoolId));
    const std::optional<local::Row> year = co_await std::move(readingYear);
    if (!year)
        co_return CurrentYearAndTerms {};
    // The terms are looked up by this id, so the year has to be known first. A current year
    // without terms still returns its id with an empty list, unlike a school that has no current
    // year.
    const QString yearId = (*year)[u"id"].toString();
    auto readingTerms = local::powerSyncDb->getAll(
        u"SELECT id, name FROM term WHERE academic_year_id = ? ORDER BY sequence"_s, local::makeParams(yearId));
    const local::ResultSet rows = co_await std::move(readingTerms);
    CurrentYearAndTerms answer {.yearId = yearId, .terms = {}};
    for (const local::Row& row : rows)
        answer.terms.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return answer;
}

QCoro::Task<QList<ExemptionRow>> FeeExemptionRepository::activeExemptions(QString studentId) const
{
    if (!local::powerSyncReady)
        co_return QList<ExemptionRow>();
    auto reading = local::powerSyncDb->getAll(kStudentExemptions, local::makeParams(studentId));
    const local::ResultSet rows = co_await std::move(reading);
    QList<ExemptionRow> active;
    for (const local::Row& row : rows) {
        ExemptionRow exemption = toRow(row);
        // Filtered after toRow and not in the SQL, so an incomplete row fails this reading even if
        // it was revoked. The order of the query, newest grant first, is kept.
        if (!exemption.revokedAt)
            active.append(std::move(exemption));
    }
    co_return active;
}

state::Stream<QList<ExemptionRow>> FeeExemptionRepository::watchStudent(QString studentId) const
{
    if (!local::powerSyncReady)
        return state::Stream<QList<ExemptionRow>>::of({});
    // toRow throws inside this mapping, so a row without pupil or year surfaces in the stream and
    // not in this call.
    return state::liveStream(local::powerSyncDb->watch(kStudentExemptions, {studentId}, {}))
        .map([](const local::ResultSet& rows) {
            QList<ExemptionRow> exemptions;
            exemptions.reserve(rows.size());
            for (const local::Row& row : rows)
                exemptions.append(toRow(row));
            return exemptions;
        });
}

} // namespace quillora::finance
