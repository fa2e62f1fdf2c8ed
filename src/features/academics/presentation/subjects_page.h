#pragma once

#include "core/state/async_value.h"
#include "features/academics/domain/subject_row.h"

#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QButtonGroup;
class QStackedWidget;
class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::widgets {
class PageHeader;
}

namespace quillora::academics {

// The subjects of the active school, as a page of its own or inside another page: a school leader (principal,
// proprietor, vice-principal, IT officer) sees every subject, adds them and edits, deletes and places them in
// classes by tapping a row; anybody else sees the subjects they teach or whose class they master, with those
// classes. A switch shows the subject groups instead, which a principal or proprietor edits.
class SubjectsPage : public QWidget {
    Q_OBJECT
public:
    explicit SubjectsPage(QWidget* parent = nullptr);
    ~SubjectsPage() override;

    // The page's flows, as its controls run them.
    QCoro::Task<> add();
    QCoro::Task<> edit(SubjectRow row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void render();
    void renderSubjects();
    QCoro::Task<> deleteSubject(SubjectRow row);

    std::optional<QString> m_schoolId;
    QStringList m_roles;
    std::optional<QString> m_personId;
    bool m_personKnown = false;
    state::AsyncValue<QList<SubjectRow>> m_subjects;
    state::Watch* m_watch = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_subjectsColumn = nullptr;
    QWidget* m_subjectsBody = nullptr;
    QStackedWidget* m_views = nullptr;
    bool m_showGroups = false;
    bool m_narrow = false;
};

} // namespace quillora::academics
