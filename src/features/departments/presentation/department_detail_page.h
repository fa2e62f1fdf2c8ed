#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QTabWidget;

namespace quillora::departments {

class DepartmentTabFrame;

// The page of one department, as its card held it when opened: the head, and the tabs Subjects, Teachers and
// Lesson notes. The school's leadership and the department's head validate or reject the lesson notes. Its back
// button closes it.
class DepartmentDetailPage : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString schoolId;
        QString departmentId;
        QString name;
        std::optional<QString> headId;
        std::optional<QString> headName;
    };

    explicit DepartmentDetailPage(Fields fields, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

    // A review of a note: "validated" (by the signed-in person, when known) or "rejected".
    void setStatus(const QString& noteId, const QString& status);
    // The reviewer test, on what is known now.
    bool mayReview() const;

private:
    Fields m_fields;
    QStringList m_roles;
    std::optional<QString> m_personId;
    QTabWidget* m_tabs = nullptr;
    DepartmentTabFrame* m_notes = nullptr;
};

} // namespace quillora::departments
