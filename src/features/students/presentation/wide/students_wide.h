#pragma once

#include "core/state/async_value.h"
#include "features/students/domain/student_view.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace quillora::state {
class Watch;
}
namespace quillora::widgets {
class PageHeader;
class PaginatedTableView;
} // namespace quillora::widgets

namespace quillora::students {

class StudentPictures;

// The students list on a wide window: the header ("People", "Students", the count of every listed pupil once
// loaded, and "Add" for those who may enrol pupils, enabled while the local database is open), the students
// overview strip, then the pupils of the active school in the paginated table with its search, the class,
// gender, fee and status filters, sortable columns, 25 rows a page and its print. A row opens the pupil's
// detail page and "Add" the enrolment page through `push`, where those pages are registered. Pulling past the
// top reads the list again and asks for a sync.
class StudentsWide : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    explicit StudentsWide(Push push, QWidget* parent = nullptr);
    ~StudentsWide() override;

    // The table once pupils are listed, else none.
    widgets::PaginatedTableView* table() const;

protected:
    // A new language counts the pupils again in the header and makes the list again.
    void changeEvent(QEvent* event) override;

private:
    void follow();
    void render();
    void renderList();
    void addStudent();
    void open(const StudentView& row);

    Push m_push;
    std::optional<QString> m_schoolId;
    QStringList m_roles;
    bool m_rolesKnown = false;
    state::AsyncValue<QList<StudentView>> m_rows;
    state::Watch* m_watch = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_frame = nullptr;
    widgets::PageHeader* m_header = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QWidget* m_list = nullptr;
    QPointer<StudentPictures> m_pictures;
};

} // namespace quillora::students
