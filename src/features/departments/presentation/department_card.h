#pragma once

#include "features/departments/domain/department_rows.h"

#include <QFrame>

#include <functional>

namespace quillora::departments {

// One department of the departments page: its name, the menu of a manager (Assign HOD, Rename, Delete), its
// number of subjects and its head. A click on the card opens the department.
class DepartmentCard : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> open;
        std::function<void()> assignHead; // empty: no menu
        std::function<void()> rename;
        std::function<void()> remove;
    };

    DepartmentCard(const DepartmentRow& row, Actions actions, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_open;
};

} // namespace quillora::departments
