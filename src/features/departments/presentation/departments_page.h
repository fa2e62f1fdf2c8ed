#pragma once

#include "core/state/async_value.h"
#include "features/departments/domain/department_rows.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::departments {

// The departments section: the active school's departments as cards with their head and number of subjects. A
// principal or IT officer adds, renames and deletes departments and chooses their heads; everybody who reaches
// the page prints the list and opens a department's page through `push`.
class DepartmentsPage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    explicit DepartmentsPage(Push push, QWidget* parent = nullptr);
    ~DepartmentsPage() override;

    // The page's actions, as its controls run them.
    void add();
    void rename(const DepartmentRow& row);
    void remove(const DepartmentRow& row);
    void assignHead(const DepartmentRow& row);
    void open(const DepartmentRow& row);
    void printDepartments();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void render();
    QWidget* makeGrid(QWidget* parent);
    int gridColumns() const;

    Push m_push;
    std::optional<QString> m_schoolId;
    QStringList m_roles;
    state::AsyncValue<QList<DepartmentRow>> m_rows;
    state::Watch* m_watch = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    int m_columns = -1;
};

} // namespace quillora::departments
