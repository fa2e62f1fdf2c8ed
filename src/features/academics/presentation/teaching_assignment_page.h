#pragma once

#include "features/academics/data/teaching_assignment_repository.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {
template <class T> class PickerField;
}

namespace quillora::academics {

// "Who teaches what": one subject at a time, every class that offers it with its teacher. The user picks a teacher
// per class, or fills every class without one, then saves all changes in one transaction. A warning counts the
// school's class subjects that still have no teacher. Reads are plain reads: the lists change when the page
// reloads them.
class TeachingAssignmentPage : public QWidget {
    Q_OBJECT
public:
    explicit TeachingAssignmentPage(QWidget* parent = nullptr);
    ~TeachingAssignmentPage() override;

    // The page's state, for tests.
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const TeacherChanges& pendingChanges() const { return m_pending; }

    // The page's steps (tests drive them as the controls do).
    QCoro::Task<> pickSubject(QString subjectId);
    void fillEmpty(const QString& personId);
    QCoro::Task<> save();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> load();
    void setPending(const QString& offeringId, const QString& personId);
    std::optional<QString> effectiveTeacher(const OfferingAssignment& offering) const;
    void render();
    void renderWarning();
    void refreshSaveButton();
    QWidget* offeringCard(const OfferingAssignment& offering);

    std::optional<QString> m_schoolId;
    QList<std::pair<QString, QString>> m_subjects; // id, name
    std::optional<QString> m_subjectId;
    QList<OfferingAssignment> m_offerings;
    QList<AssignableTeacher> m_candidates;
    TeacherChanges m_pending;
    std::optional<TeachingCoverage> m_coverage;
    bool m_loading = true;
    bool m_saving = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_warning = nullptr;
    QLabel* m_warningText = nullptr;
    widgets::PickerField<QString>* m_subjectField = nullptr;
    QWidget* m_body = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace quillora::academics
