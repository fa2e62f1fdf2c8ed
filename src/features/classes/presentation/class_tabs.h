#pragma once

#include "features/classes/domain/class_detail.h"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;
class QPushButton;

namespace quillora::classes {

// What the three tabs of a class page share: the school, the class, whether the user may change the class, and
// how to open a further page.
struct ClassTabContext {
    QString schoolId;
    QString subClassId;
    QString name;
    bool mayChange = false;
    bool mayEditChoices = false;
    std::function<void(std::unique_ptr<QWidget>)> push;
};

// The empty state of a tab: an icon over a centred message, both muted.
QWidget* makeTabEmpty(const QString& icon, const QString& message, QWidget* parent);

// The column of a tab's content, which scrolls when it is taller than the tab.
QVBoxLayout* makeScrollingTabColumn(QWidget* tab);

// The class's pupils as a paginated table, with the subject choice of each in an elective level, and "Add
// student" for those who may change the class.
class ClassStudentsTab : public QWidget {
    Q_OBJECT
public:
    ClassStudentsTab(ClassTabContext context, QWidget* parent = nullptr);

    void addStudent();

private:
    void render();

    ClassTabContext m_context;
    QList<ClassStudent> m_students;
    bool m_loaded = false;
    QString m_error;
    bool m_elective = false;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QPushButton* m_add = nullptr;
};

// The class master, the elective notice and the subjects offered with their teachers; naming the master, the
// teachers and adding subjects for those who may change the class.
class ClassTeachersTab : public QWidget {
    Q_OBJECT
public:
    ClassTeachersTab(ClassTabContext context, QWidget* parent = nullptr);

    void setClassMaster();
    void assignTeacher(const QString& offeringId, const QString& subjectId);
    void addSubject();

private:
    void render();

    ClassTabContext m_context;
    std::optional<ClassMeta> m_meta;
    QList<ClassOffering> m_offerings;
    bool m_loaded = false;
    QString m_error;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
};

} // namespace quillora::classes
