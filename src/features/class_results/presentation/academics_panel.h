#pragma once

#include "core/state/async_value.h"
#include "features/academics/domain/year_row.h"
#include "features/class_results/domain/results_summary.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::class_results {

// The class results summary of a school: pickers of the academic year, the term (or the whole year), the level
// (or the whole school) and the class (or all of them), then the scope's average, pass rate and best pupils,
// those who need support and, with two classes or more, the table of class averages. Computed once per choice.
class AcademicsPanel : public QWidget {
    Q_OBJECT
public:
    explicit AcademicsPanel(QString schoolId, QWidget* parent = nullptr);

    // The key of the summary shown now.
    const SummaryKey& key() const { return m_key; }

private:
    void chooseYear(const std::optional<QString>& yearId);
    void chooseTerm(const std::optional<QString>& termId);
    void chooseLevel(const std::optional<QString>& levelId);
    void chooseClass(const std::optional<QString>& classId);
    void renderFilters();
    void follow();
    void renderResults();
    QWidget* makeResults(const ResultsSummary& summary);
    const academics::YearRow* chosenYear() const;

    QString m_schoolId;
    std::optional<QString> m_yearId;
    std::optional<QString> m_termId;
    std::optional<QString> m_levelId;
    std::optional<QString> m_classId;
    QList<academics::YearRow> m_years;
    QList<ClassChoice> m_classes;
    SummaryKey m_key;
    bool m_following = false;
    state::AsyncValue<std::optional<ResultsSummary>> m_summary;
    state::Watch* m_summaryWatch = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_filters = nullptr;
    QWidget* m_results = nullptr;
};

} // namespace quillora::class_results
