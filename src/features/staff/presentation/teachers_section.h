#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace quillora::staff {

// The Teachers section: the staff list titled "Teachers" and filtered to the role "teacher" for those who may
// see all staff; anyone else (a head of department) sees the teachers of their department with their hours.
class TeachersSection : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    explicit TeachersSection(Push push, QWidget* parent = nullptr);

    // The page shown now (the staff list or the department's teachers).
    QWidget* shownPage() const { return m_shown; }

private:
    void show(bool allStaff);

    Push m_push;
    QVBoxLayout* m_layout;
    QWidget* m_shown = nullptr;
    int m_showsAllStaff = -1; // not yet decided
};

} // namespace quillora::staff
