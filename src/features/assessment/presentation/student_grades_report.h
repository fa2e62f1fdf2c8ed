#pragma once

#include "core/state/async_value.h"
#include "features/academics/domain/year_row.h"
#include "features/assessment/domain/grades_viewer.h"
#include "features/assessment/domain/student_grades.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quillora::assessment {

// One pupil's report in the grade browser: the header with "Clear", the overview tiles and the table of subjects,
// over the year's terms (whole-year mode, one column a term) or one term (one column an assessment name). Every
// figure is on the grading scale.
class StudentGradesReport : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        GradesViewer viewer;
        GradePupil pupil;
        QList<academics::TermRow> terms; // the chosen year's, in order
        std::optional<QString> termId; // none: the whole year
        std::optional<QString> currentTermId;
        std::function<void()> onClear;
    };

    explicit StudentGradesReport(Fields fields, QWidget* parent = nullptr);

    // The term ids the report covers, joined by ",".
    QString termKey() const { return m_termKey; }
    const Fields& fields() const { return m_fields; }

private:
    void render();
    QWidget* makeHeader(QWidget* parent) const;
    QWidget* makeTable(const QList<SubjectSummary>& summaries, QWidget* parent);

    Fields m_fields;
    QString m_termKey;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    state::AsyncValue<QList<SubjectSummary>> m_marks;
    std::optional<ClassStanding> m_standing;
};

} // namespace quillora::assessment
