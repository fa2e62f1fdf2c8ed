#pragma once

#include "core/widgets/table_cell.h"
#include "features/students/domain/student_view.h"

#include <QHash>
#include <QObject>

#include <functional>

namespace quillora::students {

// The stored status by its label on a rounded tint, as a table paints it: the success colour for "enrolled", the
// primary colour for "applicant", a neutral one else.
widgets::TableCell studentStatusCell(const QString& status);

// The pupils' avatars as a table paints them in its name cells: each photo thumbnail watched from the media
// cache in the scope of the owner, from the first time its cell is painted; `changed` runs when one arrives.
class StudentPictures : public QObject {
public:
    StudentPictures(QString schoolId, std::function<void()> changed, QObject* owner);

    QString schoolId() const { return m_schoolId; }
    widgets::TableCell nameCell(const StudentView& row);

private:
    struct Picture {
        QImage image;
        bool hasBytes = false;
    };
    QString m_schoolId;
    std::function<void()> m_changed;
    QHash<QString, Picture> m_pictures; // by cache key
    bool m_pending = false;
};

} // namespace quillora::students
