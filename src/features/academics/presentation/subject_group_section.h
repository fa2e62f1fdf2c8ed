#pragma once

#include "core/state/async_value.h"
#include "data/repositories/subject_group_repository.h"
#include "features/academics/domain/subject_row.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;
class QVBoxLayout;

namespace quillora::academics {

// The subject groups of a school as cards, live: each with its compulsory and elective subjects, the levels whose
// students may choose it and its maximum of electives. With `mayEdit` the editor adds, renames and deletes groups
// and sets their subjects, levels and maximum.
class SubjectGroupSection : public QWidget {
    Q_OBJECT
public:
    SubjectGroupSection(QString schoolId, bool mayEdit, QWidget* parent = nullptr);
    ~SubjectGroupSection() override;

    // What the controls run.
    QCoro::Task<> add();
    QCoro::Task<> rename(repositories::SubjectGroupRow group);
    QCoro::Task<> editSubjects(repositories::SubjectGroupRow group, QList<NamedId> subjects, QList<NamedId> levels);
    QCoro::Task<> remove(repositories::SubjectGroupRow group);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* groupCard(const repositories::SubjectGroupRow& group, QWidget* parent);

    QString m_schoolId;
    bool m_mayEdit;
    state::AsyncValue<QList<repositories::SubjectGroupRow>> m_groups;
    QList<NamedId> m_subjects;
    QList<NamedId> m_levels;
    QVBoxLayout* m_column = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_body = nullptr;
    bool m_wide = true;
};

} // namespace quillora::academics
