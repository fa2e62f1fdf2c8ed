#pragma once

#include "core/state/async_value.h"
#include "features/guidance/domain/guidance_records.h"

#include <QFrame>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace quillora::guidance {

// Leadership's panel of the guidance page: assigns a counsellor of the school to a class and lists the school's
// assignments, each removable. The counsellors and classes are read once when the panel opens.
class AssignmentsPanel : public QWidget {
    Q_OBJECT
public:
    explicit AssignmentsPanel(QString schoolId, QWidget* parent = nullptr);

    void choose(std::optional<QString> counselorId, std::optional<QString> classId);
    void assign();
    void unassign(const QString& assignmentId);

private:
    void load();
    void showChoices();
    void showAssignments();

    QString m_schoolId;
    QList<GuidanceChoice> m_counselors;
    QList<GuidanceChoice> m_classes;
    std::optional<QString> m_counselorId;
    std::optional<QString> m_classId;
    state::AsyncValue<QList<CounselorAssignment>> m_assignments;
    QVBoxLayout* m_choicesBox = nullptr;
    QWidget* m_choices = nullptr;
    QPushButton* m_assign = nullptr;
    QVBoxLayout* m_listBox = nullptr;
    QWidget* m_list = nullptr;
};

} // namespace quillora::guidance
