/*
 * Reads and writes the assessment columns, pupils and marks of an offering in the local database
 * and turns rows into the sheet's records. Reading goes in steps: a term, such as the one termOf
 * picks, narrows columns, and the ids of those columns select the marks. Writes are single
 * statements, except that deleteAssessment needs two and wraps them in a transaction. Optional
 * values pass through nullable on the way in and through optionalText or a null check on the way
 * out, so a missing value is not confused with zero. The two free functions at the end copy
 * sequence windows and reopen grants into the report card types.
 */
#include "features/assessment/data/mark_sheet_repository.h"

#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "data/repositories/sequence_repository.h"

using namespace Qt::StringLiterals;

namespace quillora::assessment {
namespace {

using repositories::optionalText;

// The pupils of the offering's class who take its subject: every pupil where the level has no subject choice,
// where the pupil has no (local) subject group, where the subject is compulsory in the group, or where the pupil
// chose it for the offering's term.
const QString kPupils = u"SELECT st.id, st.first_name || ' ' || st.last_name AS name, st.student_code AS code "
                        "FROM student st JOIN subject_offering so ON so.id = ? "
                        "WHERE st.current_sub_class_id = so.sub_class_id AND ( "
                        "COALESCE((SELECT l.allows_subject_choice FROM sub_class sc JOIN level l ON l.id = "
                        "sc.level_id WHERE sc.id = so.sub_class_id), 0) = 0 "
                        "OR st.subject_group_id IS NULL "
                        "OR NOT EXISTS (SELECT 1 FROM subject_group g WHERE g.id = st.subject_group_id) "
                        "OR EXISTS (SELECT 1 FROM subject_group_subject gs WHERE gs.subject_group_id = "
                        "st.subject_group_id AND gs.subject_id = so.subject_id AND COALESCE(gs.is_compulsory, 1) = 1) "
                        "OR EXISTS (SELECT 1 FROM subject_group_subject gs JOIN student_subject_selection sss ON "
                        "sss.subject_id = gs.subject_id AND sss.student_id = st.id WHERE gs.subject_group_id = "
                        "st.subject_group_id AND gs.subject_id = so.subject_id AND COALESCE(gs.is_compulsory, 1) = 0 "
                        "AND (sss.term_id IS NULL OR so.term_id IS NULL OR sss.term_id = so.term_id))) "
                        "ORDER BY st.last_name, st.first_name"_s;

// NULL becomes an empty string, for record fields that have no way to say "missing".
QString text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// An empty optional becomes a null QVariant while 0.0 stays a number, which keeps "no score" apart
// from a score of zero.
QVariant nullable(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// An empty string is still a value here; a null QVariant comes just from an empty optional.
QVariant nullable(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

QCoro::Task<std::optional<QString>> MarkSheetRepository::personIdFor(QString authUserId) const
{
    auto reading = local::powerSyncDb->getOptional(
        u"SELECT id FROM person WHERE auth_user_id = ?"_s, local::makeParams(authUserId));
    const std::optional<local::Row> row = co_await reading;
    // An account without a local person row is an ordinary result, reported as nullopt and not as
    // an error.
    if (!row)
        co_return std::nullopt;
    co_return optionalText((*row)[u"id"]);
}

QCoro::Task<std::optional<QString>> MarkSheetRepository::termOf(QString schoolId) const
{
    // The flag sorts before the number, so sequence decides just between terms with equal flags.
    // With term 1 (flag 0), term 2 (flag 1) and term 3 (flag 0) the query returns term 2; with no
    // flag set it returns term 1.
    auto reading = local::powerSyncDb->getOptional(
        u"SELECT id FROM term WHERE school_id = ? ORDER BY is_current DESC, sequence LIMIT 1"_s,
        local::makeParams(schoolId));
    const std::optional<local::Row> row = co_await reading;
    if (!row)
        co_return std::nullopt;
    co_return optionalText((*row)[u"id"]);
}

QCoro::Task<QList<MarkColumn>> MarkSheetRepository::columns(QString offeringId, std::optional<QString> termId) const
{
    // The term is bound twice, once for columns reached through a sequence and once for columns
    // without one. The order has to follow the question marks in the SQL.
    const local::Params params = local::makeParams(offeringId, nullable(termId), nullable(termId));
    // `term_id IS ?` also matches NULL with NULL, which `=` would not. Without a term the sequence
    // branch therefore finds nothing, and what remains are the columns that have neither a
    // sequence nor a term.
    auto reading = local::powerSyncDb->getAll(
        u"SELECT id, name, max_score, sequence_id, kind, rule, best_n FROM assessment WHERE subject_offering_id = ? "
        "AND (sequence_id IN (SELECT id FROM sequence WHERE term_id = ?) "
        "OR (sequence_id IS NULL AND term_id IS ?)) ORDER BY created_at, name"_s,
        params);
    const local::ResultSet rows = co_await reading;
    QList<MarkColumn> columns;
    for (const local::Row& row : rows) {
        MarkColumn column;
        column.id = text(row[u"id"]);
        column.name = text(row[u"name"]);
        // A column without a stored maximum is marked out of 20, the same default that
        // NewAssessment carries.
        column.max = row[u"max_score"].isNull() ? 20.0 : row[u"max_score"].toDouble();
        column.sequenceId = optionalText(row[u"sequence_id"]);
        column.rule = optionalText(row[u"rule"]);
        // The check is needed because toLongLong would turn NULL into 0, a count nobody chose.
        if (!row[u"best_n"].isNull())
            column.bestN = int(row[u"best_n"].toLongLong());
        // A NULL kind reads as an empty string here and so counts as an ordinary column.
        column.seq = text(row[u"kind"]) == u"sequence";
        columns.append(column);
    }
    co_return columns;
}

QCoro::Task<OfferingPlace> MarkSheetRepository::placeOf(QString offeringId) const
{
    auto reading = local::powerSyncDb->getOptional(u"SELECT so.subject_id, sc.level_id FROM subject_offering so JOIN "
                                                   "sub_class sc ON sc.id = so.sub_class_id WHERE so.id = ?"_s,
        local::makeParams(offeringId));
    // The inner join needs the offering and its class; if either is absent locally, both ids come
    // back empty. A row that is found can still lack one id, since each is read on its own.
    const std::optional<local::Row> row = co_await reading;
    if (!row)
        co_return OfferingPlace {};
    co_return OfferingPlace {optionalText((*row)[u"subject_id"]), optionalText((*row)[u"level_id"])};
}

QCoro::Task<QList<MarkStudent>> MarkSheetRepository::pupils(QString offeringId) const
{
    // The offering id is the single parameter; class, subject and term come from the joined
    // offering row. Where the level allows choice, a pupil whose existing group does not list the
    // subject is left out, and a group subject with a NULL is_compulsory counts as compulsory.
    auto reading = local::powerSyncDb->getAll(kPupils, local::makeParams(offeringId));
    const local::ResultSet rows = co_await reading;
    QList<MarkStudent> students;
    // The fields are filled by position as code, id, name; swapping two of these strings would
    // still compile.
    for (const local::Row& row : rows)
        students.append(MarkStudent {text(row[u"code"]), text(row[u"id"]), text(row[u"name"])});
    co_return students;
}

QCoro::Task<QList<StoredMark>> MarkSheetRepository::marks(QList<QString> columnIds) const
{
    QList<StoredMark> marks;
    // With no columns there is nothing to look up, and the statement below would end in an empty
    // `IN ()`.
    if (columnIds.isEmpty())
        co_return marks;
    QStringList slots;
    local::Params params;
    // Each id gets its own placeholder and is bound as a value, so three columns give `IN (?,?,?)`
    // with three parameters in the same order.
    for (const QString& id : columnIds) {
        slots.append(u"?"_s);
        params.append(id);
    }
    auto reading = local::powerSyncDb->getAll(
        u"SELECT id, student_id, assessment_id, score, remark FROM mark WHERE assessment_id IN ("_s + slots.join(u',')
            + u")"_s,
        params);
    const local::ResultSet rows = co_await reading;
    for (const local::Row& row : rows) {
        StoredMark mark {text(row[u"id"]), text(row[u"student_id"]), text(row[u"assessment_id"]), std::nullopt,
            text(row[u"remark"])};
        if (!row[u"score"].isNull())
            mark.score = row[u"score"].toDouble();
        marks.append(mark);
    }
    co_return marks;
}

QCoro::Task<QString> MarkSheetRepository::insertMark(QString schoolId, QString columnId, QString studentId,
    std::optional<double> score, std::optional<QString> remark) const
{
    // The id is made here and not in the SQL, so it can be returned and used for a later
    // updateMark or deleteMark without reading the row back.
    const QString id = utils::newUuid();
    auto writing = local::powerSyncDb->execute(
        u"INSERT INTO mark (id, school_id, assessment_id, student_id, score, remark, version) "
        "VALUES (?, ?, ?, ?, ?, ?, 0)"_s,
        local::makeParams(id, schoolId, columnId, studentId, nullable(score), nullable(remark)));
    co_await writing;
    co_return id;
}

QCoro::Task<> MarkSheetRepository::updateMark(
    QString markId, std::optional<double> score, std::optional<QString> remark) const
{
    // Both fields are overwritten on each call: a caller that changes just the score has to pass
    // the current remark as well, or it becomes NULL. An id that matches no row changes nothing.
    auto writing = local::powerSyncDb->execute(u"UPDATE mark SET score = ?, remark = ? WHERE id = ?"_s,
        local::makeParams(nullable(score), nullable(remark), markId));
    co_await writing;
}

QCoro::Task<> MarkSheetRepository::deleteMark(QString markId) const
{
    auto writing = local::powerSyncDb->execute(u"DELETE FROM mark WHERE id = ?"_s, local::makeParams(markId));
    co_await writing;
}

QCoro::Task<> MarkSheetRepository::insertAssessment(NewAssessment column) const
{
    // The values follow the INSERT's column list, minus those the statement sets itself: the id,
    // weight 1 and version 0. A sequence mark is stored with kind "sequence" and rule "direct",
    // other columns with kind "test" and a NULL rule; columns() later turns that kind back into
    // `seq`.
    const local::Params params = local::makeParams(column.schoolId, column.offeringId, nullable(column.termId),
        column.sequenceId, column.name, column.maxScore, column.sequenceMark ? u"sequence"_s : u"test"_s,
        column.sequenceMark ? QVariant(u"direct"_s) : QVariant());
    auto writing = local::powerSyncDb->execute(
        u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, name, weight, max_score, "
        "kind, rule, version) VALUES (uuid(), ?, ?, ?, ?, ?, 1, ?, ?, ?, 0)"_s,
        params);
    co_await writing;
}

QCoro::Task<> MarkSheetRepository::rename(QString columnId, QString name) const
{
    auto writing = local::powerSyncDb->execute(
        u"UPDATE assessment SET name = ? WHERE id = ?"_s, local::makeParams(name, columnId));
    co_await writing;
}

QCoro::Task<> MarkSheetRepository::setMax(QString columnId, double maxScore) const
{
    // Stored marks are not rescaled: a 15 given out of 20 stays 15 when the maximum becomes 30.
    auto writing = local::powerSyncDb->execute(
        u"UPDATE assessment SET max_score = ? WHERE id = ?"_s, local::makeParams(maxScore, columnId));
    co_await writing;
}

QCoro::Task<> MarkSheetRepository::setRule(QString columnId, QString rule, std::optional<int> bestN) const
{
    // Without a count, NULL is written, so changing to a rule that needs none also clears the
    // count stored before.
    const QVariant best = bestN ? QVariant(*bestN) : QVariant();
    auto writing = local::powerSyncDb->execute(
        u"UPDATE assessment SET rule = ?, best_n = ? WHERE id = ?"_s, local::makeParams(rule, best, columnId));
    co_await writing;
}

QCoro::Task<> MarkSheetRepository::deleteAssessment(QString columnId) const
{
    // The lambda is a coroutine that reads its captured columnId while it runs. Keeping it in a
    // named local holds the closure in this frame until the transaction has been awaited. Marks go
    // before their column, so no step leaves marks pointing at a deleted column.
    const auto removal = [columnId](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params id {columnId};
        auto marks = tx.execute(u"DELETE FROM mark WHERE assessment_id = ?"_s, id);
        co_await marks;
        auto column = tx.execute(u"DELETE FROM assessment WHERE id = ?"_s, id);
        co_await column;
    };
    auto removing = local::powerSyncDb->writeTransaction(removal);
    co_await removing;
}

// Flattens the windows of the sequences into one list, in sequence order. Two sequences with 2 and
// 3 windows give 5 entries; a sequence without windows adds none.
QList<reportcards::SequenceWindow> entryWindows(const QList<repositories::SequenceRow>& sequences)
{
    QList<reportcards::SequenceWindow> windows;
    for (const repositories::SequenceRow& sequence : sequences) {
        for (const repositories::SequenceWindow& window : sequence.windows) {
            // Filled by position, with the end date first and the start date fifth, so a change to
            // the field order of the target type must be matched here.
            windows.append(reportcards::SequenceWindow {window.endsOn, window.entryClosesOn, window.levelId,
                window.sequenceId, window.startsOn, window.subClassId});
        }
    }
    return windows;
}

// Nothing is filtered: a revoked grant is copied too, with its revokedAt, which leaves the
// decision to whoever reads the list.
QList<reportcards::SequenceReopen> entryReopens(const QList<repositories::SequenceReopen>& reopens)
{
    QList<reportcards::SequenceReopen> grants;
    for (const repositories::SequenceReopen& reopen : reopens) {
        grants.append(reportcards::SequenceReopen {
            reopen.openUntil, reopen.revokedAt, reopen.sequenceId, reopen.subClassId, reopen.subjectId});
    }
    return grants;
}

} // namespace quillora::assessment
