/*
 * Lists, for one term, the class subjects in which some pupils still have no score. The current
 * term's id comes from one query; the list then takes the term's sequences, the school's reopen
 * grants and the entry windows, and runs one offerings query per sequence. Each offering is kept
 * or dropped by its entry state and by comparing its takers with its marked pupils. A separate
 * subscription reports changes to the tables involved, so a caller can read the list again.
 */
#include "features/missing_marks/data/missing_marks_repository.h"

#include "core/async/clock.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/sequence_repository.h"
#include "features/assessment/data/mark_sheet_repository.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace quillora::missing_marks {
namespace {

// The tables the list is read from.
const QSet<QString>& readTables()
{
    // Keep this set in step with the SQL below and the sequence reads: a table that is queried but
    // absent here changes without the list being told.
    static const QSet<QString> tables {u"term"_s, u"sequence"_s, u"sequence_window"_s, u"sequence_reopen"_s,
        u"subject_offering"_s, u"sub_class"_s, u"subject"_s, u"student"_s, u"assessment"_s, u"mark"_s,
        u"teacher_subject"_s, u"person"_s, u"level"_s, u"subject_group"_s, u"subject_group_subject"_s,
        u"student_subject_selection"_s};
    return tables;
}

// Whether the pupil `st` takes the subject of the offering `so` in its class: the same condition as every list of
// a subject's pupils.
const QString kTakesSubject
    = u"( COALESCE((SELECT l.allows_subject_choice FROM sub_class sc JOIN level l ON l.id = sc.level_id WHERE sc.id = "
      "so.sub_class_id), 0) = 0 OR st.subject_group_id IS NULL OR NOT EXISTS (SELECT 1 FROM subject_group g WHERE "
      "g.id = st.subject_group_id) OR EXISTS (SELECT 1 FROM subject_group_subject gs WHERE gs.subject_group_id = "
      "st.subject_group_id AND gs.subject_id = so.subject_id AND COALESCE(gs.is_compulsory, 1) = 1) OR EXISTS "
      "(SELECT 1 FROM subject_group_subject gs JOIN student_subject_selection sss ON sss.subject_id = gs.subject_id "
      "AND sss.student_id = st.id WHERE gs.subject_group_id = st.subject_group_id AND gs.subject_id = so.subject_id "
      "AND COALESCE(gs.is_compulsory, 1) = 0 AND (sss.term_id IS NULL OR so.term_id IS NULL OR sss.term_id = "
      "so.term_id)))"_s;

// Every offering of the school with its takers, its tests in the sequence and its marked takers in the sequence;
// parameters: the sequence id twice, then the school id.
const QString kOfferings
    = u"SELECT so.id, so.sub_class_id, so.subject_id, sc.level_id, sc.name AS class_name, sub.name AS subject_name, "
      "p.full_name AS teacher, (SELECT COUNT(*) FROM student st WHERE st.current_sub_class_id = so.sub_class_id AND "_s
    + kTakesSubject
    + u" ) AS takers, (SELECT COUNT(*) FROM assessment a WHERE a.subject_offering_id = so.id AND a.sequence_id = ?) "
      "AS tests, (SELECT COUNT(DISTINCT m.student_id) FROM mark m JOIN assessment a ON a.id = m.assessment_id JOIN "
      "student st ON st.id = m.student_id WHERE a.subject_offering_id = so.id AND a.sequence_id = ? AND m.score IS "
      "NOT NULL AND st.current_sub_class_id = so.sub_class_id AND "_s
    + kTakesSubject
    + u" ) AS marked FROM subject_offering so JOIN sub_class sc ON sc.id = so.sub_class_id JOIN subject sub ON "
      "sub.id = so.subject_id LEFT JOIN person p ON p.id = so.teacher_person_id WHERE so.school_id = ?"_s;

// The offerings whose marks one person enters; parameters: the person id three times.
const QString kTeacherScope
    = u" AND (sc.class_master_person_id = ? OR ((so.teacher_person_id IS NULL OR so.teacher_person_id = ?) AND EXISTS "
      "(SELECT 1 FROM teacher_subject ts WHERE ts.person_id = ? AND ts.subject_id = so.subject_id)))"_s;

// The leading space is needed, as this is appended straight after the offerings query or the
// teacher scope. It orders rows within one sequence only.
const QString kOrder = u" ORDER BY sc.name, sub.name"_s;

QString textOrEmpty(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// The school id is taken by value because the coroutine can suspend and outlive the caller's
// argument.
QCoro::Task<std::optional<QString>> MissingMarksRepository::currentTerm(QString schoolId) const
{
    auto reading = local::powerSyncDb->getOptional(
        u"SELECT id FROM term WHERE school_id = ? AND is_current = 1 LIMIT 1"_s, local::makeParams(schoolId));
    const std::optional<local::Row> row = co_await reading;
    // No current term and a null id both end as no value, so the caller has one case to handle.
    if (!row || (*row)[u"id"].isNull())
        co_return std::nullopt;
    co_return (*row)[u"id"].toString();
}

// Works through the sequences one at a time, awaiting a query for each. A teacher id narrows the
// offerings to those this person enters marks for; without one the whole school is covered.
QCoro::Task<QList<MissingMarksRow>> MissingMarksRepository::forTerm(
    QString schoolId, QString termId, std::optional<QString> teacherPersonId) const
{
    QList<MissingMarksRow> rows;
    const repositories::SequenceRepository sequenceRepository;
    auto readingSequences = sequenceRepository.term(termId);
    const QList<repositories::SequenceRow> sequences = co_await readingSequences;
    // A term without sequences has nothing to mark, so the grants are not read at all.
    if (sequences.isEmpty())
        co_return rows;
    // The grants are filtered by school only, so revoked and expired ones come along, with the two
    // columns that tell them apart.
    auto readingGrants = local::powerSyncDb->getAll(
        u"SELECT sequence_id, sub_class_id, subject_id, open_until, revoked_at FROM sequence_reopen WHERE school_id = ?"_s,
        local::makeParams(schoolId));
    const local::ResultSet grantRows = co_await readingGrants;
    QList<repositories::SequenceReopen> stored;
    stored.reserve(grantRows.size());
    for (const local::Row& row : grantRows)
        stored.append(repositories::SequenceRepository::reopenFrom(row));
    // Grants and windows are converted once, before the loop, into the types SequenceStatus::entry
    // takes.
    const QList<reportcards::SequenceReopen> grants = assessment::entryReopens(stored);
    const QList<reportcards::SequenceWindow> windows = assessment::entryWindows(sequences);
    // One moment is fixed for the whole list. Read inside the loop, the clock could move past a
    // window's end between two awaits and judge the sequences by different times.
    const QDateTime now = async::clock().now().toLocalTime();

    // The scope has to sit between the WHERE clause and the ORDER BY. The text is the same for
    // each sequence; only the bound values change.
    const QString statement = kOfferings + (teacherPersonId ? kTeacherScope : QString()) + kOrder;
    for (const repositories::SequenceRow& sequence : sequences) {
        // Placeholders bind by position: the sequence id for the test count, again for the marked
        // count, then the school id.
        local::Params params {sequence.id, sequence.id, schoolId};
        // This condition must match the one that adds the teacher scope, or the number of values
        // no longer fits the placeholders: three without a teacher, six with one.
        if (teacherPersonId)
            params << *teacherPersonId << *teacherPersonId << *teacherPersonId;
        auto reading = local::powerSyncDb->getAll(statement, params);
        const local::ResultSet offerings = co_await reading;
        for (const local::Row& offering : offerings) {
            const reportcards::EntryPlace place {textOrEmpty(offering[u"level_id"]),
                textOrEmpty(offering[u"sub_class_id"]), textOrEmpty(offering[u"subject_id"])};
            const reportcards::EntryState state
                = reportcards::SequenceStatus::entry(windows, grants, sequence.id, place, now);
            if (state == reportcards::EntryState::notApplicable)
                continue;
            const int takers = offering[u"takers"].toInt();
            const int marked = offering[u"marked"].toInt();
            // With 30 takers and 28 marked the row stays; at 30 of 30 it is dropped, as is a
            // subject nobody takes. Marked counts distinct pupils with at least one score, so a
            // pupil scored in one of two tests already counts. An offering without tests has 0
            // marked and stays.
            if (takers == 0 || marked >= takers)
                continue;
            // The person is left-joined, so an offering without a teacher still gives a row, with
            // a null name that becomes no value instead of an empty text.
            const QVariant teacher = offering[u"teacher"];
            // Designated initializers must follow the order in which the struct declares its
            // fields.
            rows.append(MissingMarksRow {
                .className = textOrEmpty(offering[u"class_name"]),
                .subjectName = textOrEmpty(offering[u"subject_name"]),
                .sequenceName = sequence.name,
                .sequenceOrder = sequence.sortOrder,
                .teacherName = teacher.isNull() ? std::nullopt : std::optional(teacher.toString()),
                .state = state,
                .takers = takers,
                .marked = marked,
                .tests = offering[u"tests"].toInt(),
            });
        }
    }
    // The rows arrive grouped by sequence, each group in the query's own order; this call sorts
    // the joined list as a whole.
    sortMissingMarks(rows);
    co_return rows;
}

QMetaObject::Connection MissingMarksRepository::onChange(std::function<void()> changed)
{
    // Before the database is assigned the returned connection is empty and nothing is subscribed;
    // the caller has to ask again later to get notifications.
    if (!local::powerSyncDb.isAssigned())
        return {};
    // No receiver object is given, so the connection lasts until the database object is destroyed
    // or the caller disconnects the returned handle. Whatever the callback captures must live that
    // long.
    return QObject::connect(&*local::powerSyncDb, &local::Database::tablesChanged,
        [changed = std::move(changed)](const QSet<QString>& tables) {
            // One shared table is enough, and the callback runs once per signal: a change to
            // "mark" and "student" together calls it a single time.
            if (tables.intersects(readTables()))
                changed();
        });
}

} // namespace quillora::missing_marks
