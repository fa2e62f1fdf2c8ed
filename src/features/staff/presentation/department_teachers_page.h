#pragma once

#include "features/staff/data/department_staff_repository.h"
#include "quillora_domain/staff/teacher_hours.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace quillora::staff {

// The Teachers section of a head of department: the teachers of the departments they head and the hours their
// lesson registers evidence between two dates (this week so far when it opens), with the period's totals, a
// searchable, sortable and printable table, and a sheet per teacher.
class DepartmentTeachersPage : public QWidget {
    Q_OBJECT
public:
    explicit DepartmentTeachersPage(QWidget* parent = nullptr);
    ~DepartmentTeachersPage() override;

    bool loading() const { return m_loading; }
    const QList<domain::staff::TeacherHours>& rows() const { return m_rows; }
    const QList<HeadedDepartment>& departments() const { return m_departments; }
    // Chooses one of the headed departments and reads its teachers.
    void chooseDepartment(const QString& departmentId);
    // Reads the rows again with the dates as typed.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool narrow() const;
    void load();
    void render();
    void renderRows();

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_results = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;

    std::optional<QString> m_activeSchoolId; // as the sign-in gives it
    std::optional<std::optional<QString>> m_personId; // set once the viewer's person is known
    std::optional<QString> m_schoolId; // set by the first load
    QList<HeadedDepartment> m_departments;
    std::optional<QString> m_departmentId;
    QString m_fromText;
    QString m_toText;
    QList<domain::staff::TeacherHours> m_rows;
    bool m_loading = true;
    bool m_waitingForPerson = false;
    bool m_narrow = false;
    int m_generation = 0;
};

} // namespace quillora::staff
