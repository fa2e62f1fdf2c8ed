/*
 * Reads and writes a term's sequences, their entry windows and the grants that reopen entry, as
 * SQL against the shared powerSyncDb. Reading takes two steps: the sequence rows come first, then
 * withWindows fetches the windows of all of them in one query and attaches them by sequence id.
 * The one-off read and the live stream share that step, so both build their rows the same way.
 * Writes hand no rows back; a watcher learns of a changed sequence or window through the stream.
 */
#include "data/repositories/sequence_repository.h"

#include "core/errors/delete_blocker.h"
#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/live_list.h"
#include "data/repositories/row_values.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace quillora::repositories {
namespace {

// The name decides between sequences of equal sort order, so two that share a number still come in
// a settled order.
const QString kTermQuery
    = u"SELECT id, term_id, name, sort_order, weight FROM sequence WHERE term_id = ? ORDER BY sort_order, name"_s;

// Turns a missing text into an invalid QVariant, which stands for NULL when bound. For
// sub_class_id this matters, because setWindow and clearWindow find the level-wide window with IS
// NULL.
QVariant nullable(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

QCoro::Task<QList<SequenceRow>> SequenceRepository::term(QString termId) const
{
    local::ResultSet rows = co_await local::powerSyncDb->getAll(kTermQuery, local::makeParams(termId));
    co_return co_await withWindows(std::move(rows));
}

state::Stream<QList<SequenceRow>> SequenceRepository::watchTerm(QString termId) const
{
    // The query reads only sequence, so sequence_window is named as a second table to watch;
    // without it an edited window would not refresh the list. Each new result set goes through
    // withWindows, which reads the windows afresh.
    return state::asyncMap(state::liveStream(local::powerSyncDb->watch(
                               kTermQuery, {std::move(termId)}, {u"sequence"_s, u"sequence_window"_s})),
        [](local::ResultSet rows) { return withWindows(std::move(rows)); });
}

// Takes the rows by value, so that the coroutine owns them while it waits for the window query.
// The result keeps their order, whatever order the windows arrive in.
QCoro::Task<QList<SequenceRow>> SequenceRepository::withWindows(local::ResultSet sequences)
{
    QList<SequenceRow> result;
    // A term without sequences answers at once, as there are no ids to look up windows by.
    if (sequences.isEmpty())
        co_return result;
    // Marks and ids must grow together, one mark for each bound id: three sequences give IN
    // (?,?,?) with three ids.
    local::Params ids;
    QStringList marks;
    for (const local::Row& row : sequences) {
        ids.append(row[u"id"]);
        marks.append(u"?"_s);
    }
    const local::ResultSet windowRows = co_await local::powerSyncDb->getAll(
        u"SELECT sequence_id, level_id, sub_class_id, starts_on, ends_on, entry_closes_on FROM sequence_window "
        "WHERE sequence_id IN ("_s
            + marks.join(u',') + u')',
        ids);
    QHash<QString, QList<SequenceWindow>> windows;
    for (const local::Row& row : windowRows) {
        SequenceWindow window = windowFrom(row);
        // The subscript reads the key before append moves the window away, so the id is still
        // intact here.
        windows[window.sequenceId].append(std::move(window));
    }
    result.reserve(sequences.size());
    for (const local::Row& row : sequences) {
        SequenceRow sequence;
        sequence.id = requiredText(row, u"id");
        sequence.name = row[u"name"].toString();
        sequence.sortOrder = optionalInteger(row, u"sort_order").value_or(0);
        const QVariant weight = row[u"weight"];
        // Only NULL falls back to 1.0; a stored weight of 0 stays 0.
        sequence.weight = weight.isNull() ? 1.0 : weight.toDouble();
        // A sequence without windows gets an empty list, and value() adds no entry to the hash.
        sequence.windows = windows.value(sequence.id);
        result.append(std::move(sequence));
    }
    co_return result;
}

QCoro::Task<> SequenceRepository::add(
    QString schoolId, QString academicYearId, QString termId, QString name, double weight) const
{
    // Stored sort orders 1, 2 and 5 give 6, so gaps are not filled. In a term without sequences
    // MAX is NULL, which COALESCE turns into 0, and the first one gets 1.
    const local::Row next = co_await local::powerSyncDb->get(
        u"SELECT COALESCE(MAX(sort_order), 0) + 1 AS next FROM sequence WHERE term_id = ?"_s,
        local::makeParams(termId));
    co_await local::powerSyncDb->execute(
        u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight, version) "
        "VALUES (uuid(), ?, ?, ?, ?, ?, ?, 0)"_s,
        local::makeParams(schoolId, academicYearId, termId, name.trimmed(), int(next[u"next"].toDouble()), weight));
}

// Writes all three fields each time, so the caller must pass the present value of a field that
// should stay. Other sequences are not renumbered when the sort order changes.
QCoro::Task<> SequenceRepository::update(QString sequenceId, QString name, int sortOrder, double weight) const
{
    co_await local::powerSyncDb->execute(u"UPDATE sequence SET name = ?, weight = ?, sort_order = ? WHERE id = ?"_s,
        local::makeParams(name.trimmed(), weight, sortOrder, sequenceId));
}

QCoro::Task<> SequenceRepository::remove(QString sequenceId) const
{
    // The work is named, not a temporary inside co_await: GCC 12 destroys such a temporary twice when the
    // transaction ends with an exception, and the captured id with it.
    const auto removal = [sequenceId](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params id {sequenceId};
        // Read in the deleting transaction, so that no assessment arrives in between.
        const std::optional<local::Row> assessed
            = co_await tx.getOptional(u"SELECT 1 FROM assessment WHERE sequence_id = ? LIMIT 1"_s, id);
        // The check stands before both deletes, so a refusal is raised while nothing has been
        // removed.
        if (assessed)
            throw errors::DeleteRefused(errors::DeleteBlocker::hasTests);
        co_await tx.execute(u"DELETE FROM sequence_window WHERE sequence_id = ?"_s, id);
        co_await tx.execute(u"DELETE FROM sequence WHERE id = ?"_s, id);
    };
    auto removing = local::powerSyncDb->writeTransaction(removal);
    co_await std::move(removing);
}

QCoro::Task<> SequenceRepository::setWindow(QString schoolId, QString sequenceId, QString levelId,
    std::optional<QString> subClassId, QDate startsOn, QDate endsOn, QDate entryClosesOn) const
{
    // (Two statements, not a ?: inside co_await: GCC 12 mishandles the temporaries of that.)
    QString lookup
        = u"SELECT id FROM sequence_window WHERE sequence_id = ? AND level_id = ? AND sub_class_id IS NULL"_s;
    // The level-wide window needs IS NULL, since a comparison with = NULL matches no row in SQL.
    // This keeps a class's own window in the same level from being taken for the level's.
    local::Params lookupParams {sequenceId, levelId};
    // With a class, the sequence and the class alone identify the window; the level id is then
    // used only if a row is inserted.
    if (subClassId) {
        lookup = u"SELECT id FROM sequence_window WHERE sequence_id = ? AND sub_class_id = ?"_s;
        lookupParams = {sequenceId, *subClassId};
    }
    const std::optional<local::Row> existing = co_await local::powerSyncDb->getOptional(lookup, lookupParams);
    const QString starts = day(startsOn);
    const QString ends = day(endsOn);
    const QString closes = day(entryClosesOn);
    if (!existing) {
        co_await local::powerSyncDb->execute(
            u"INSERT INTO sequence_window (id, school_id, sequence_id, level_id, sub_class_id, starts_on, ends_on, "
            "entry_closes_on, version) VALUES (uuid(), ?, ?, ?, ?, ?, ?, ?, 0)"_s,
            local::makeParams(schoolId, sequenceId, levelId, nullable(subClassId), starts, ends, closes));
        co_return;
    }
    // Only the three dates change; the row keeps its id, level and class.
    co_await local::powerSyncDb->execute(
        u"UPDATE sequence_window SET starts_on = ?, ends_on = ?, entry_closes_on = ? WHERE id = ?"_s,
        local::makeParams(starts, ends, closes, (*existing)[u"id"]));
}

// Picks rows by the same conditions as the lookup in setWindow, so both mean the same window. With
// a class the level id is ignored, and when no row matches nothing is deleted.
QCoro::Task<> SequenceRepository::clearWindow(
    QString sequenceId, QString levelId, std::optional<QString> subClassId) const
{
    if (subClassId) {
        co_await local::powerSyncDb->execute(
            u"DELETE FROM sequence_window WHERE sequence_id = ? AND sub_class_id = ?"_s,
            local::makeParams(sequenceId, *subClassId));
        co_return;
    }
    co_await local::powerSyncDb->execute(
        u"DELETE FROM sequence_window WHERE sequence_id = ? AND level_id = ? AND sub_class_id IS NULL"_s,
        local::makeParams(sequenceId, levelId));
}

// Does not filter by time or revocation, so the caller has to judge from openUntil and revokedAt
// whether a grant still holds.
QCoro::Task<QList<SequenceReopen>> SequenceRepository::reopensFor(QString subClassId) const
{
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT sequence_id, sub_class_id, subject_id, open_until, revoked_at FROM sequence_reopen "
        "WHERE sub_class_id = ?"_s,
        local::makeParams(subClassId));
    QList<SequenceReopen> grants;
    grants.reserve(rows.size());
    for (const local::Row& row : rows)
        grants.append(reopenFrom(row));
    co_return grants;
}

QCoro::Task<> SequenceRepository::reopen(QString schoolId, QString sequenceId, QString subClassId,
    std::optional<QString> subjectId, QDateTime until, std::optional<QString> reason, QString reopenedBy) const
{
    // There is no lookup first, so a second call for the same class and subject adds a second row.
    // The end is stored in UTC with milliseconds: 18:00 at UTC+1 on 7 March 2025 becomes
    // 2025-03-07T17:00:00.000Z.
    co_await local::powerSyncDb->execute(
        u"INSERT INTO sequence_reopen (id, school_id, sequence_id, sub_class_id, subject_id, open_until, reason, "
        "reopened_by, version) VALUES (uuid(), ?, ?, ?, ?, ?, ?, ?, 0)"_s,
        local::makeParams(schoolId, sequenceId, subClassId, nullable(subjectId),
            until.toUTC().toString(Qt::ISODateWithMs), nullable(reason), reopenedBy));
}

SequenceReopen SequenceRepository::reopenFrom(const local::Row& row)
{
    return SequenceReopen {
        .sequenceId = requiredText(row, u"sequence_id"),
        .subClassId = requiredText(row, u"sub_class_id"),
        .subjectId = optionalText(row, u"subject_id"),
        .openUntil = requiredDateTime(row, u"open_until"),
        .revokedAt = optionalDateTime(row, u"revoked_at"),
    };
}

// Expects the columns that withWindows selects; a column dropped there would be lacking here. Only
// the class is read as optional, because a level-wide window has none.
SequenceWindow SequenceRepository::windowFrom(const local::Row& row)
{
    return SequenceWindow {
        .sequenceId = requiredText(row, u"sequence_id"),
        .levelId = requiredText(row, u"level_id"),
        .subClassId = optionalText(row, u"sub_class_id"),
        .startsOn = requiredDate(row, u"starts_on"),
        .endsOn = requiredDate(row, u"ends_on"),
        .entryClosesOn = requiredDate(row, u"entry_closes_on"),
    };
}

// Pads with zeros to four, two and two digits, so 7 March 2025 becomes 2025-03-07. For four-digit
// years the padding makes text order equal date order.
QString SequenceRepository::day(const QDate& date)
{
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

// watchTerm uses powerSyncDb straight away, so it is handed over as a callable and not called
// here; liveListOrEmpty can then answer with an empty list while the database is not open.
const state::Family<state::AsyncValue<QList<SequenceRow>>, QString> termSequencesProvider
    = state::family<QString>([](state::Ref& ref, const QString& termId) {
          return ref.stream(liveListOrEmpty<SequenceRow>([&] { return SequenceRepository().watchTerm(termId); }));
      });

} // namespace quillora::repositories
