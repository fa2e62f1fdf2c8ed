#pragma once

#include "features/broadsheets/data/academia_repository.h"
#include "features/broadsheets/domain/sheet_heading.h"
#include "features/broadsheets/presentation/academia_source.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillora::async {
class Timer;
}
namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::broadsheets {

// The filters of the results page, in the order they are shown.
enum class AcademiaFilter { year, term, sequence, department, subject, level, klass };

// One level among the classes of a tab.
struct AcademiaLevel {
    QString id;
    QString name;
};

// What the results page of one tab shows and how its choices change it: the start-up reads (retried every
// 500 ms while the user, the school or the local database is not there yet, and while the school has no classes
// or years), the selections of the filters, the classes, subjects and period they give, and the broadsheet of
// that choice. Every choice starts a load; a load applies its progress and outcome only while it is the latest,
// so a slow load overtaken by a newer choice never replaces the newer sheet.
class AcademiaPageModel : public QObject {
    Q_OBJECT
public:
    static constexpr int retryMs = 500;
    static constexpr int maxAttempts = 30;

    AcademiaPageModel(AcademiaTab tab, std::shared_ptr<const AcademiaSource> source, QObject* parent = nullptr);
    ~AcademiaPageModel() override;

    // Runs the start-up reads (again on every retry); the page calls it once it is shown.
    void start();
    // Applies a filter's choice (none: the no-choice entry) and starts a load.
    void choose(AcademiaFilter filter, const std::optional<QString>& value);

    [[nodiscard]] AcademiaTab tab() const { return m_tab; }
    [[nodiscard]] const std::optional<AcademiaScope>& scope() const { return m_scope; }
    [[nodiscard]] const std::optional<AcademiaCalendar>& calendar() const { return m_calendar; }
    [[nodiscard]] int attempts() const { return m_attempts; }
    [[nodiscard]] std::optional<QString> selection(AcademiaFilter filter) const;
    [[nodiscard]] const std::optional<BroadsheetResult>& result() const { return m_result; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] int done() const { return m_done; }
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    // Counts the outcomes applied (a sheet or a failure), so that views know when to draw again.
    [[nodiscard]] int outcomes() const { return m_outcomes; }
    // Whether the scope lets the user open this tab (true until the scope is read).
    [[nodiscard]] bool tabAllowed() const;
    // Whether the last sheet has rows (what printing needs).
    [[nodiscard]] bool hasRows() const;

    [[nodiscard]] const CalendarYear* year() const;
    [[nodiscard]] const CalendarTerm* term() const;
    [[nodiscard]] std::optional<AcademiaPeriod> period() const;
    // The classes of the tab (of the chosen department or subject on those tabs), in scope order.
    [[nodiscard]] QList<ScopeClass> tabClasses() const;
    // The classes the sheet covers.
    [[nodiscard]] QList<ScopeClass> inScope() const;
    // The subjects that count; none: all of them.
    [[nodiscard]] std::optional<QSet<QString>> subjectFilter() const;
    // The distinct levels of the tab's classes in first-seen order.
    [[nodiscard]] QList<AcademiaLevel> levels() const;
    // The class filter's choices: the tab's classes, of the chosen level when one is chosen.
    [[nodiscard]] QList<ScopeClass> classChoices() const;

    // The heading of the views and documents in the catalogue's language(s); `report` titles the academic report.
    [[nodiscard]] SheetHeading heading(const l10n::AppLocalizations& catalogue, bool report = false) const;

Q_SIGNALS:
    void changed();

private:
    void again();
    void load();

    AcademiaTab m_tab;
    std::shared_ptr<const AcademiaSource> m_source;
    std::optional<QString> m_schoolId;
    std::optional<AcademiaScope> m_scope;
    std::optional<AcademiaCalendar> m_calendar;
    int m_attempts = 0;
    std::unique_ptr<async::Timer> m_retryTimer;
    std::optional<QString> m_yearId, m_termId, m_sequenceId, m_levelId, m_classId, m_departmentId, m_subjectId;
    std::optional<BroadsheetResult> m_result;
    bool m_loading = false;
    int m_done = 0;
    int m_total = 0;
    int m_generation = 0;
    std::optional<QString> m_error;
    int m_outcomes = 0;
};

} // namespace quillora::broadsheets
