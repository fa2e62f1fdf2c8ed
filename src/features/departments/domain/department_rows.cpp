/*
 * Maps stored status texts to review states, words the line under a note and decides who may
 * review. Nothing is kept between calls, so a caller asks again when the roles or the person
 * change.
 */
#include "features/departments/domain/department_rows.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillora::departments {

NoteStatus noteStatusOf(const QString& status)
{
    if (status == u"validated"_s)
        return NoteStatus::validated;
    if (status == u"rejected"_s)
        return NoteStatus::rejected;
    if (status == u"submitted"_s)
        return NoteStatus::submitted;
    return NoteStatus::draft;
}

QString noteDetailLine(const DepartmentNote& note, const QString& byAuthor)
{
    QStringList parts;
    for (const std::optional<QString>& part : {note.subject, note.klass}) {
        if (part && !part->isEmpty())
            parts << *part;
    }
    // Tests the author, not byAuthor: the caller's phrase may be worded around an empty name.
    if (note.author && !note.author->isEmpty())
        parts << byAuthor;
    return parts.join(u"  ·  "_s);
}

bool mayReviewNotes(
    const QStringList& roles, const std::optional<QString>& personId, const std::optional<QString>& headId)
{
    for (const QString& role : {u"principal"_s, u"proprietor"_s, u"vice_principal"_s}) {
        if (roles.contains(role))
            return true;
    }
    // An empty person id must not match an empty head id.
    return personId && headId && !personId->isEmpty() && *personId == *headId;
}

} // namespace quillora::departments
