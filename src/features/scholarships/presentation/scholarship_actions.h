#pragma once

#include "features/scholarships/data/scholarship_repository.h"
#include "features/scholarships/domain/scholarship.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace quillora::scholarships {

// A pupil's control on a card: Apply for a scholarship awarded by application, else a chip naming how it is
// awarded. A failed application says so and leaves Apply usable again.
class StudentApply : public QWidget {
    Q_OBJECT
public:
    StudentApply(const Scholarship& scholarship, QWidget* parent = nullptr);

    bool applied() const { return m_applied; }
    QPushButton* button() const { return m_button; }

private:
    void apply();
    void showApplied();

    Scholarship m_scholarship;
    QPushButton* m_button = nullptr;
    bool m_applied = false;
    bool m_busy = false;
};

// A member of staff's control on a card: Recommend a student, which opens the recommendation sheet.
class StaffRecommend : public QWidget {
    Q_OBJECT
public:
    StaffRecommend(const Scholarship& scholarship, std::optional<QString> activeSchoolId, QWidget* parent = nullptr);

private:
    Scholarship m_scholarship;
    std::optional<QString> m_schoolId;
};

// The recommendation sheet's form: find a pupil of the active school, pick one, add a note. The sheet's
// Recommend stays disabled until a pupil is picked and while the recommendation is sent; a failed one says so
// and Recommend is usable again.
class RecommendForm : public QWidget {
    Q_OBJECT
public:
    RecommendForm(Scholarship scholarship, std::optional<QString> activeSchoolId, QWidget* parent = nullptr);

    // Runs the pupil search for a text (as each keystroke does).
    void search(const QString& text);
    void pick(std::optional<NamedRow> pupil);
    void submit();
    const QList<NamedRow>& results() const { return m_results; }
    std::optional<NamedRow> picked() const { return m_picked; }

private:
    void showResults();
    void showPick();
    void setBusy(bool busy);

    Scholarship m_scholarship;
    std::optional<QString> m_schoolId;
    QList<NamedRow> m_results;
    std::optional<NamedRow> m_picked;
    int m_searches = 0;
    QWidget* m_searchBox = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_resultRows = nullptr;
    QWidget* m_pickBox = nullptr;
    QLabel* m_pickName = nullptr;
    QPlainTextEdit* m_note = nullptr;
};

// Opens the recommendation sheet of a scholarship; completes when it closes.
QCoro::Task<> openRecommendSheet(QWidget* context, Scholarship scholarship, std::optional<QString> activeSchoolId);

} // namespace quillora::scholarships
