/*
 * Reads the rows behind a report card from the local tables and turns them into domain values: the
 * period, the school, the class, and the attendance and conduct of its pupils. The loads of one
 * thing go through firstRow and answer nullopt when their row is missing, which leaves the
 * decision to the caller. The loads by pupil take a term loaded earlier, because its two dates
 * bound their queries; hasRange must pass before rangeParams may read those dates. Sequence and
 * annual periods are built on loadTerm, so they share its reading of a term row.
 */
#include "features/reportcards/data/report_builder_loads.h"

#include "data/local/row.h"
#include "data/repositories/row_values.h"
#include "features/reportcards/data/report_reads.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {
namespace {

// NULL reads as an empty text, for the fields that are plain strings and cannot say "none".
QString textOrEmpty(const local::Row& row, QStringView column)
{
    return row[column].isNull() ? QString() : row[column].toString();
}

// The SQL and its parameters come by value, so the coroutine frame owns them while it is
// suspended. `reads` is only referenced and must outlive the task. Rows after the first are
// dropped.
QCoro::Task<std::optional<local::Row>> firstRow(const ReportReads& reads, QString sql, local::Params params)
{
    auto task = reads.getAll(std::move(sql), std::move(params));
    const local::ResultSet rows = co_await task;
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// The order must match the placeholders of the queries: start, end, then the pupil ids. Two pupils
// therefore bind four values. Both dates are dereferenced unchecked, so call it only after
// hasRange has answered true.
local::Params rangeParams(const QList<QString>& pupilIds, const ReportTerm& term)
{
    local::Params params {term.startsOn->toString(Qt::ISODate), term.endsOn->toString(Qt::ISODate)};
    for (const QString& id : pupilIds)
        params.append(id);
    return params;
}

// Guards two things at once: an empty IN list, and dereferencing a date the term does not have.
bool hasRange(const QList<QString>& pupilIds, const ReportTerm& term)
{
    return !pupilIds.isEmpty() && term.startsOn && term.endsOn;
}

} // namespace

std::optional<QDate> dateFrom(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    // The first ten characters are taken as they stand: a time behind them is never converted to
    // local time, so it cannot move the date.
    const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QCoro::Task<std::optional<ReportTerm>> loadTerm(const ReportReads& reads, QString termId)
{
    // The subquery takes the lowest later sequence number of the same academic year. With terms 1,
    // 2 and 3, term 2 gets the start of term 3, and term 3 gets NULL. The left join keeps a term
    // whose year row is missing.
    auto task = firstRow(reads,
        u"SELECT t.id, t.name, t.sequence, t.starts_on, t.ends_on, y.label AS year_label, "
        "(SELECT n.starts_on FROM term n WHERE n.academic_year_id = t.academic_year_id AND n.sequence > t.sequence "
        "ORDER BY n.sequence LIMIT 1) AS next_starts_on "
        "FROM term t LEFT JOIN academic_year y ON y.id = t.academic_year_id WHERE t.id = ?"_s,
        {termId});
    const std::optional<local::Row> row = co_await task;
    if (!row)
        co_return std::nullopt;
    co_return ReportTerm {
        .id = repositories::requiredText(*row, u"id"),
        .name = textOrEmpty(*row, u"name"),
        .yearLabel = textOrEmpty(*row, u"year_label"),
        .number = repositories::optionalInteger(*row, u"sequence").value_or(0),
        .startsOn = dateFrom((*row)[u"starts_on"]),
        .endsOn = dateFrom((*row)[u"ends_on"]),
        .nextStartsOn = dateFrom((*row)[u"next_starts_on"]),
    };
}

QCoro::Task<std::optional<ReportTerm>> loadSequenceTerm(
    const ReportReads& reads, QString termId, std::optional<QString> sequenceId)
{
    auto termTask = loadTerm(reads, termId);
    std::optional<ReportTerm> term = co_await termTask;
    // A missing term answers nullopt here; a term without a sequence to look up is returned as it
    // was loaded.
    if (!term || !sequenceId)
        co_return term;
    auto task = firstRow(reads, u"SELECT name FROM sequence WHERE id = ?"_s, {*sequenceId});
    const std::optional<local::Row> row = co_await task;
    // Just the name is replaced. The id, number and dates stay those of the whole term, so
    // attendance and conduct read with this value cover the term and not the sequence.
    if (row && !(*row)[u"name"].isNull())
        term->name = (*row)[u"name"].toString();
    co_return term;
}

QCoro::Task<std::optional<ReportTerm>> loadYearSpan(const ReportReads& reads, QList<QString> termIds, QString anchorId)
{
    // The list must hold at least one id and be in term order, since its two ends give the dates
    // of the span. With a single id the first and last loads read the same row.
    auto firstTask = loadTerm(reads, termIds.first());
    const std::optional<ReportTerm> first = co_await firstTask;
    auto lastTask = loadTerm(reads, termIds.last());
    const std::optional<ReportTerm> last = co_await lastTask;
    auto anchorTask = loadTerm(reads, anchorId);
    const std::optional<ReportTerm> anchor = co_await anchorTask;
    if (!first || !last || !anchor)
        co_return anchor;
    // The number 0 and the missing next start mark a span that is not one numbered term.
    co_return ReportTerm {
        .id = anchor->id,
        .name = anchor->yearLabel,
        .yearLabel = anchor->yearLabel,
        .number = 0,
        .startsOn = first->startsOn,
        .endsOn = last->endsOn,
        .nextStartsOn = std::nullopt,
    };
}

QCoro::Task<std::optional<ReportSchool>> loadSchool(const ReportReads& reads, QString schoolId)
{
    auto task = firstRow(reads,
        u"SELECT id, name, short_name, address, city, region, country, registration_number, default_language "
        "FROM school WHERE id = ?"_s,
        {schoolId});
    const std::optional<local::Row> row = co_await task;
    if (!row)
        co_return std::nullopt;
    // The query reads no motto, so the field is set to none explicitly.
    co_return ReportSchool {
        .name = textOrEmpty(*row, u"name"),
        .address = repositories::optionalText(*row, u"address"),
        .city = repositories::optionalText(*row, u"city"),
        .region = repositories::optionalText(*row, u"region"),
        .country = repositories::optionalText(*row, u"country"),
        .motto = std::nullopt,
    };
}

QCoro::Task<std::optional<ReportClassPlacement>> loadPlacement(const ReportReads& reads, QString classId)
{
    // Left joins keep a class that has no level or no class master: the level name is then empty
    // and the master none.
    auto task = firstRow(reads,
        u"SELECT sc.id, sc.name, l.name AS level_name, p.full_name AS master FROM sub_class sc "
        "LEFT JOIN level l ON l.id = sc.level_id LEFT JOIN person p ON p.id = sc.class_master_person_id "
        "WHERE sc.id = ?"_s,
        {classId});
    const std::optional<local::Row> row = co_await task;
    if (!row)
        co_return std::nullopt;
    ReportClassPlacement placement;
    placement.id = repositories::requiredText(*row, u"id");
    placement.name = textOrEmpty(*row, u"name");
    placement.levelName = textOrEmpty(*row, u"level_name");
    placement.master = repositories::optionalText(*row, u"master");
    co_return placement;
}

QCoro::Task<QHash<QString, ReportAttendance>> loadAttendance(
    const ReportReads& reads, QList<QString> pupilIds, ReportTerm term)
{
    QHash<QString, ReportAttendance> attendance;
    if (!hasRange(pupilIds, term))
        co_return attendance;
    // COUNT(id) counts records of whatever status, so the total can exceed present, late and
    // absent together. The dates are bound as ISO texts, whose alphabetical order is also their
    // date order.
    const QString sql = u"SELECT student_id AS sid, SUM(CASE WHEN status = 'present' THEN 1 ELSE 0 END) AS present, "
                        "SUM(CASE WHEN status = 'late' THEN 1 ELSE 0 END) AS late, "
                        "SUM(CASE WHEN status = 'absent' THEN 1 ELSE 0 END) AS absent, COUNT(id) AS total "
                        "FROM attendance_record WHERE on_date >= ? AND on_date <= ? AND student_id IN ("_s
        + placeholders(pupilIds.size()) + u") GROUP BY student_id"_s;
    auto task = reads.getAll(sql, rangeParams(pupilIds, term));
    const local::ResultSet rows = co_await task;
    // A pupil without a record in the range gets no row, and so no entry in the hash.
    for (const local::Row& row : rows) {
        attendance.insert(row[u"sid"].toString(),
            ReportAttendance {
                .present = row[u"present"].toInt(),
                .absent = row[u"absent"].toInt(),
                .late = row[u"late"].toInt(),
                .total = row[u"total"].toInt(),
            });
    }
    co_return attendance;
}

QCoro::Task<QHash<QString, ReportConduct>> loadConduct(
    const ReportReads& reads, QList<QString> pupilIds, ReportTerm term)
{
    QHash<QString, ReportConduct> conduct;
    if (!hasRange(pupilIds, term))
        co_return conduct;
    const QString sql = u"SELECT student_id AS sid, sanction FROM disciplinary_action "
                        "WHERE occurred_on >= ? AND occurred_on <= ? AND student_id IN ("_s
        + placeholders(pupilIds.size()) + u")"_s;
    auto task = reads.getAll(sql, rangeParams(pupilIds, term));
    const local::ResultSet rows = co_await task;
    for (const local::Row& row : rows) {
        // The entry is created at the pupil's first action and found again for the later ones.
        ReportConduct& entry = conduct[row[u"sid"].toString()];
        ++entry.incidents;
        const QString sanction = row[u"sanction"].toString().trimmed();
        // An action with a blank sanction still counts as an incident: three actions, one of them
        // blank, add three incidents but two sanctions.
        if (!sanction.isEmpty())
            entry.sanctions.append(sanction);
    }
    co_return conduct;
}

} // namespace quillora::reportcards
