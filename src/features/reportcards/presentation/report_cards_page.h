#pragma once

#include "core/state/async_value.h"
#include "features/academics/domain/year_row.h"
#include "features/reportcards/data/report_class_options.h"
#include "features/reportcards/data/report_repository.h"
#include "features/reportcards/data/report_signatures.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::reportcards {

// The report cards section: a switch between the report cards view (a class picker, a card type picker and the
// class's results of the current term, from which a pupil's sheet opens, all the class's cards are viewed or
// printed, pupils held for fees left out) and the academics view (the class results summary). The classes
// offered follow the member's roles: the leadership and the office see every class, teachers the classes they
// teach or lead, a pupil only their own card.
class ReportCardsPage : public QWidget {
    Q_OBJECT
public:
    enum class View { cards, academics };
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    explicit ReportCardsPage(Push push = {}, QWidget* parent = nullptr);
    ~ReportCardsPage() override;

    std::optional<QString> chosenClassId() const { return m_classId; }
    // The classes the class picker offers (empty while they load).
    QStringList offeredClassIds() const;
    ReportPeriod period() const { return m_period; }
    std::optional<QString> sequenceId() const { return m_sequenceId; }
    // The rows the results list shows now (empty while loading).
    QList<ReportRow> shownRows() const;

    void chooseView(View view);
    void chooseClass(const QString& classId);
    void chooseCardType(ReportPeriod period, std::optional<QString> sequenceId);
    // Opens the pupil's sheet; completes when the sheet closes.
    QCoro::Task<> openSheet(ReportRow row);
    // Prints (view off) or views all cards of the chosen class, pupils held for fees left out.
    QCoro::Task<> printClass(bool view);

private:
    void startSchool(const std::optional<QString>& schoolId);
    void followClasses();
    void followResults();
    void loadSequences();
    void render();
    void renderControls(QWidget* parent, QLayout* row);
    QWidget* makeBody(QWidget* parent);
    QWidget* makeResults(QWidget* parent);
    QWidget* makeCardTypePicker(QWidget* parent);
    bool pupilOnly() const;

    Push m_push;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    std::optional<QString> m_schoolId;
    View m_view = View::cards;
    std::optional<QString> m_classId;
    QString m_className;
    ReportPeriod m_period = ReportPeriod::term;
    std::optional<QString> m_sequenceId;
    state::AsyncValue<QList<NamedOption>> m_classes;
    state::AsyncValue<std::optional<academics::TermRow>> m_term;
    state::AsyncValue<QList<ReportRow>> m_results;
    QList<NamedOption> m_sequences;
    QString m_sequencesTerm;
    QSet<QString> m_held;
    std::optional<OwnRecord> m_own;
    QPointer<state::Watch> m_resultsWatch;
    std::vector<QPointer<state::Watch>> m_schoolWatches;
    int m_width = 0;
    bool m_choosing = false;
};

} // namespace quillora::reportcards
