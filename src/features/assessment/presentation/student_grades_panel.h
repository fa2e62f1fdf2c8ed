#pragma once

#include "core/state/async_value.h"
#include "features/academics/domain/year_row.h"
#include "features/assessment/domain/grades_viewer.h"
#include "features/assessment/domain/student_grades.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace quillora::assessment {

class StudentGradesReport;

// The grade browser: one pupil within the viewer's reach, found by name or code, with their marks in every
// subject over a whole academic year or one term and their place in the class. Reads everything through the
// grade providers and writes nothing; the lists follow the local database.
class StudentGradesPanel : public QWidget {
    Q_OBJECT
public:
    // At most this many pupils match a search.
    static constexpr int mostMatches = 8;

    StudentGradesPanel(GradesViewer viewer, std::optional<QString> currentTermId, QWidget* parent = nullptr);

    const std::optional<GradePupil>& chosenPupil() const { return m_pupil; }
    std::optional<QString> chosenYear() const { return m_yearId; }
    std::optional<QString> chosenTerm() const { return m_termId; }
    void setQuery(const QString& query);
    void choosePupil(const GradePupil& pupil);
    void chooseYear(const std::optional<QString>& yearId);
    void chooseTerm(const std::optional<QString>& termId);
    void clearPupil();

private:
    const academics::YearRow* year() const;
    void renderMatches();
    void renderBody();

    GradesViewer m_viewer;
    std::optional<QString> m_currentTermId;
    QVBoxLayout* m_column;
    QLineEdit* m_search;
    QWidget* m_matches = nullptr;
    QWidget* m_pickers = nullptr;
    QWidget* m_body = nullptr;
    StudentGradesReport* m_report = nullptr;
    QString m_query;
    state::AsyncValue<QList<GradePupil>> m_pupils;
    QList<academics::YearRow> m_years;
    std::optional<GradePupil> m_pupil;
    std::optional<QString> m_yearId;
    std::optional<QString> m_termId;
};

// The pupils of `pupils` whose lower-cased name or code holds the trimmed, lower-cased query, in list order, at
// most `most` of them; none for a blank query.
QList<GradePupil> matchingPupils(const QList<GradePupil>& pupils, const QString& query, int most);

} // namespace quillora::assessment
