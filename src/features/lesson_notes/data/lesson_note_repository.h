#pragma once

#include "core/state/stream.h"
#include "features/lesson_notes/domain/lesson_note.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::lesson_notes {

// A new note, as the notebook's sheet gives it.
struct NewLessonNote {
    QString schoolId;
    QString subjectId;
    QString classId;
    std::optional<QString> authorId;
    QString title;
    QString content;
    int coverage = 0;
};

// The notebooks in the local database (powerSyncDb); writes join the upload queue like every local write.
class LessonNoteRepository {
public:
    // The notes of a class's subject, newest first; a note not yet dated by the server comes last.
    [[nodiscard]] state::Stream<QList<LessonNote>> watchNotes(
        QString schoolId, QString classId, QString subjectId) const;
    // The term a note written now belongs to: the current term of the school's current year, else the first term
    // of that year; none when the school has no such term.
    QCoro::Task<std::optional<QString>> noteTermId(QString schoolId) const;
    // Inserts a draft in the term of noteTermId.
    QCoro::Task<> addNote(NewLessonNote note) const;
};

} // namespace quillora::lesson_notes
