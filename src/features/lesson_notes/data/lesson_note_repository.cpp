/*
 * Reads and writes lesson notes in the local database. The list is a live query mapped to
 * LessonNote values, while adding a note first looks up the term it belongs to and then inserts a
 * draft row.
 */
#include "features/lesson_notes/data/lesson_note_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::lesson_notes {

state::Stream<QList<LessonNote>> LessonNoteRepository::watchNotes(
    QString schoolId, QString classId, QString subjectId) const
{
    return state::liveStream(
        local::powerSyncDb->watch(
            u"SELECT id, title, content, coverage_percent, status FROM lesson_note WHERE school_id "
            "= ? AND sub_class_id = ? AND subject_id = ? ORDER BY created_at DESC"_s,
            {std::move(schoolId), std::move(classId), std::move(subjectId)}))
        .map([](const local::ResultSet& rows) {
            QList<LessonNote> notes;
            notes.reserve(rows.size());
            for (const local::Row& row : rows)
                notes.append({row[u"id"].toString(), row[u"title"].toString(), row[u"content"].toString(),
                    int(row[u"coverage_percent"].toLongLong())});
            return notes;
        });
}

QCoro::Task<std::optional<QString>> LessonNoteRepository::noteTermId(QString schoolId) const
{
    const local::Params params {std::move(schoolId)};
    // The comparison sorts a current term ahead of the others, then sequence decides, and id
    // breaks a tie. With terms 1, 2 and 3 and the second marked current the result is 2; with none
    // marked it is 1.
    auto reading = local::powerSyncDb->getOptional(
        u"SELECT t.id FROM term t JOIN academic_year y ON y.id = t.academic_year_id AND y.school_id = t.school_id "
        "WHERE t.school_id = ? AND y.is_current = 1 ORDER BY t.is_current = 1 DESC, t.sequence, t.id LIMIT 1"_s,
        params);
    const std::optional<local::Row> row = co_await reading;
    if (!row)
        co_return std::nullopt;
    co_return row->value(u"id").toString();
}

QCoro::Task<> LessonNoteRepository::addNote(NewLessonNote note) const
{
    // The lookup is finished before the insert, so if it throws no row is written.
    auto finding = noteTermId(note.schoolId);
    const std::optional<QString> term = co_await finding;
    // The values follow the order of the nine placeholders; uuid() and version 0 stand in the SQL
    // itself. A missing term or author becomes NULL and does not stop the insert.
    const local::Params params {note.schoolId, note.subjectId, note.classId, term ? QVariant(*term) : QVariant(),
        note.authorId ? QVariant(*note.authorId) : QVariant(), note.title.trimmed(), note.content.trimmed(),
        note.coverage, u"draft"_s};
    auto inserting = local::powerSyncDb->execute(
        u"INSERT INTO lesson_note (id, school_id, subject_id, sub_class_id, term_id, author_person_id, title, content, "
        "coverage_percent, status, version) VALUES (uuid(), ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"_s,
        params);
    co_await inserting;
}

} // namespace quillora::lesson_notes
