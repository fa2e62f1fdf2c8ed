/*
 * Shows a school's results for a choice of year, term, level and class. Each choose method changes
 * the selection, rebuilds the pickers and calls follow, which turns the selection into a
 * SummaryKey and, if that differs from the current one, replaces the watch on the summary
 * provider. Each value from that watch is stored in m_summary and drawn by renderResults as
 * figures, an error, a spinner or an empty state. Filters and results are replaced whole rather
 * than updated, and they keep their places in one column that ends in a stretch.
 */
#include "features/class_results/presentation/academics_panel.h"

#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/sort.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/overview_strip.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/wrap_layout.h"
#include "features/academics/data/calendar_repository.h"
#include "features/academics/presentation/year_term_pickers.h"
#include "features/class_results/presentation/academics_providers.h"
#include "features/class_results/presentation/pupil_line.h"
#include "features/school/presentation/school_print.h"
#include "quillora_domain/grading/grading_schema.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::class_results {
namespace {

using widgets::TableColumn;

// Strictly below the mark: an average equal to it passes, matching how foldSummary counts
// `passing`.
bool fails(double average)
{
    return average < grading::CumulativeAverageSchema.passMark;
}

widgets::TableCell cellWith(const QString& text, bool numeric, bool bold, bool error)
{
    widgets::TableCell cell = widgets::TableCell::plain(text, numeric);
    cell.bold = bold;
    if (error)
        cell.ink = theme::ColorRole::error;
    return cell;
}

// The empty string stands for no pupil in the column's text value; the cell's look shows a dash
// instead.
QString firstName(const QList<PupilResult>& results)
{
    return results.isEmpty() ? QString() : results.first().name;
}

QList<TableColumn<ClassResult>> classColumns(const widgets::UiTexts& texts)
{
    using Row = ClassResult;
    // Each helper takes a function that reads a key from a row and returns a comparator of two
    // rows, so a column names only its key.
    const auto byName
        = [](auto key) { return [key](const Row& a, const Row& b) { return utils::compareText(key(a), key(b)); }; };
    const auto byNumber
        = [](auto key) { return [key](const Row& a, const Row& b) { return utils::compareNumbers(key(a), key(b)); }; };
    TableColumn<Row> name
        = widgets::textColumn<Row>(texts.academicsClass(), [](const Row& row) { return row.className; },
            {.compare = byName([](const Row& row) { return row.className; }), .minWidth = 150, .primary = true});
    name.look = [](const Row& row) { return widgets::TableCell::line(row.className); };
    TableColumn<Row> level
        = widgets::textColumn<Row>(texts.academicsLevel(), [](const Row& row) { return row.levelName; },
            {.compare = byName([](const Row& row) { return row.levelName; }), .hideOnCompact = true, .minWidth = 130});
    TableColumn<Row> total = widgets::textColumn<Row>(texts.overviewTotal(),
        [](const Row& row) { return QString::number(row.students); },
        {.compare = byNumber([](const Row& row) { return double(row.students); }), .minWidth = 100, .numeric = true});
    // Sorts on the number, not on the displayed text, where "9" would come after "12".
    TableColumn<Row> average = widgets::textColumn<Row>(texts.academicsClassAverage(),
        [](const Row& row) { return averageText(row.average); },
        {.compare = byNumber([](const Row& row) { return row.average; }), .minWidth = 150, .numeric = true});
    average.look = [](const Row& row) { return cellWith(averageText(row.average), true, true, fails(row.average)); };
    // This column and the next show one name out of a list, the best and the lowest pupil, so they
    // are built without a comparator and sorting is switched off.
    TableColumn<Row> best {texts.academicsTopStudents(), {}, [](const Row& row) { return firstName(row.top); }};
    best.look
        = [](const Row& row) { return widgets::TableCell::plain(row.top.isEmpty() ? u"-"_s : row.top.first().name); };
    best.sorts = false;
    best.flex = 2;
    best.minWidth = 200;
    TableColumn<Row> support {
        texts.academicsBottomStudents(), {}, [](const Row& row) { return firstName(row.bottom); }};
    support.look = [](const Row& row) {
        return cellWith(row.bottom.isEmpty() ? u"-"_s : row.bottom.first().name, false, false, true);
    };
    support.sorts = false;
    support.flex = 2;
    support.minWidth = 200;
    support.hideOnCompact = true;
    return {name, level, total, average, best, support};
}

void addLines(QVBoxLayout* column, const QList<PupilResult>& results, bool warn, QWidget* parent)
{
    for (const PupilResult& result : results)
        column->addWidget(new PupilLine(result, warn, parent));
}

} // namespace

// The years watch picks the starting year, and the last call to follow makes sure a summary is
// watched even when no year has arrived yet.
AcademicsPanel::AcademicsPanel(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"academicsPanel"_s);
    m_key.schoolId = m_schoolId;
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    // This stretch stays the last item: filters are inserted at index 0 and results just before
    // it, so spare height gathers at the bottom.
    m_column->addStretch(1);
    state::watch(
        this, academics::yearsProvider(m_schoolId), [this](const state::AsyncValue<QList<academics::YearRow>>& years) {
            // Without a value the list is empty, so chosenYear finds nothing and the key has no
            // terms until the years arrive.
            m_years = years.valueOr({});
            // Runs only while no year is chosen, so a later update of the list doesn't override
            // the user's choice. The first year is the fallback when none is marked current.
            if (!m_yearId && !m_years.isEmpty()) {
                const auto current = std::find_if(
                    m_years.begin(), m_years.end(), [](const academics::YearRow& year) { return year.isCurrent; });
                m_yearId = (current != m_years.end() ? *current : m_years.first()).id;
            }
            renderFilters();
            // Needed even when the year stays the same, because its terms may have changed and
            // they are part of the key.
            follow();
        });
    // The class rows feed only the pickers, not the key, so there is no call to follow here.
    state::watch(this, academicsClassesProvider(m_schoolId), [this](const state::AsyncValue<QList<ClassChoice>>& rows) {
        m_classes = rows.valueOr({});
        renderFilters();
    });
    follow();
}

// The result points into m_years and is valid only until that list is next assigned. It is null
// when no year is chosen or the chosen id is no longer in the list.
const academics::YearRow* AcademicsPanel::chosenYear() const
{
    for (const academics::YearRow& year : m_years)
        if (m_yearId && year.id == *m_yearId)
            return &year;
    return nullptr;
}

void AcademicsPanel::chooseYear(const std::optional<QString>& yearId)
{
    // A cleared year is ignored, so once a year is set the panel always keeps one. The other three
    // choices accept an empty value as "all".
    if (!yearId)
        return;
    m_yearId = yearId;
    // A term belongs to its year, so the old one can't carry over; the new year starts with all
    // its terms.
    m_termId.reset();
    renderFilters();
    follow();
}

void AcademicsPanel::chooseTerm(const std::optional<QString>& termId)
{
    m_termId = termId;
    renderFilters();
    follow();
}

void AcademicsPanel::chooseLevel(const std::optional<QString>& levelId)
{
    m_levelId = levelId;
    // The class picker lists only classes of the chosen level, so a class from the old level must
    // not stay selected.
    m_classId.reset();
    renderFilters();
    follow();
}

void AcademicsPanel::chooseClass(const std::optional<QString>& classId)
{
    // The level is left as it is. The summary query goes by the class alone when one is given.
    m_classId = classId;
    renderFilters();
    follow();
}

// Rebuilds every picker because the choices depend on each other: the year decides the terms and
// the level decides the classes.
void AcademicsPanel::renderFilters()
{
    // This can run from the callback of a picker inside the old m_filters, so deleting that widget
    // on the spot would destroy the caller.
    widgets::retireWidget(m_filters);
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_filters = new QWidget(this);
    m_filters->setObjectName(u"academicsFilters"_s);
    auto* wrap = new widgets::WrapLayout(m_filters);
    wrap->setContentsMargins(0, 0, 0, 0);

    QList<academics::TermRow> terms;
    if (const academics::YearRow* year = chosenYear())
        terms = year->terms;
    academics::addYearAndTermPickers(
        wrap, u"academics"_s, m_years, m_yearId, [this](const std::optional<QString>& id) { chooseYear(id); }, terms,
        m_termId, [this](const std::optional<QString>& id) { chooseTerm(id); });

    // Levels are gathered from the classes, in their order and once each, so a level without
    // classes isn't offered. Three classes in levels A, A and B give the options A and B. A class
    // without a level can be reached only while no level is chosen.
    QList<widgets::PickerOption<QString>> levels;
    QStringList seenLevels;
    for (const ClassChoice& choice : m_classes) {
        if (choice.levelId.isEmpty() || seenLevels.contains(choice.levelId))
            continue;
        seenLevels.append(choice.levelId);
        levels.append({choice.levelId, choice.levelName, {}, {}});
    }
    auto* levelPicker = new widgets::FilterPicker<QString>(
        texts.academicsWholeSchool(), texts.academicsLevel(), levels,
        [this](const std::optional<QString>& id) { chooseLevel(id); }, m_levelId, {}, m_filters);
    levelPicker->setObjectName(u"academicsLevelPicker"_s);
    wrap->addWidget(levelPicker);

    QList<widgets::PickerOption<QString>> classes;
    for (const ClassChoice& choice : m_classes)
        if (!m_levelId || choice.levelId == *m_levelId)
            classes.append({choice.id, choice.name, {}, {}});
    auto* classPicker = new widgets::FilterPicker<QString>(
        texts.academicsAllClasses(), texts.academicsClass(), classes,
        [this](const std::optional<QString>& id) { chooseClass(id); }, m_classId, {}, m_filters);
    classPicker->setObjectName(u"academicsClassPicker"_s);
    wrap->addWidget(classPicker);
    m_column->insertWidget(0, m_filters);
}

// Builds the key from the selection. A chosen term stands alone; otherwise all terms of the year
// are joined, so terms t1, t2 and t3 give "t1,t2,t3". Without a year the term part is empty.
void AcademicsPanel::follow()
{
    QStringList termIds;
    if (m_termId) {
        termIds.append(*m_termId);
    } else if (const academics::YearRow* year = chosenYear()) {
        for (const academics::TermRow& term : year->terms)
            termIds.append(term.id);
    }
    const SummaryKey key {m_levelId, m_schoolId, m_classId, termIds.join(u',')};
    // An unchanged key keeps the running watch and its result. The flag is needed for the first
    // call: the constructor has already put the school id into m_key, so with no year the keys
    // would be equal and nothing would be watched or drawn.
    if (m_following && key == m_key)
        return;
    m_key = key;
    m_following = true;
    // The old watch goes first, so a late result for the previous choice can't overwrite the new
    // one.
    delete m_summaryWatch;
    m_summaryWatch = nullptr;
    // Clears the previous scope's figures before the new watch starts, so they are not shown under
    // the new filters. Doing this after the watch call could wipe a value it had already
    // delivered.
    m_summary = {};
    renderResults();
    m_summaryWatch = state::watch(
        this, academicsSummaryProvider(m_key), [this](const state::AsyncValue<std::optional<ResultsSummary>>& summary) {
            m_summary = summary;
            renderResults();
        });
}

// Draws one of four states. Figures come first, so a summary with pupils is shown even if the
// value also carries an error or is loading again.
void AcademicsPanel::renderResults()
{
    widgets::retireWidget(m_results);
    const widgets::UiTexts& texts = widgets::uiTexts();
    // There are two layers to check: the async value may hold nothing, and the optional inside it
    // may be empty. The pointer refers into m_summary, so it must not outlive this call.
    const ResultsSummary* summary = m_summary.hasValue() && m_summary.value() ? &*m_summary.value() : nullptr;
    // An empty summary is a valid value with a count of 0, and it must fall through to the states
    // below.
    if (summary && summary->counted > 0) {
        m_results = makeResults(*summary);
    } else if (m_summary.hasError()) {
        // A failed computation says why: an empty state would read as "no marks yet".
        auto* error = widgets::makeLabel(
            errors::FriendlyError::from(m_summary.error(), texts).oneLine(), theme::TextStyle::bodyMedium, this);
        error->setObjectName(u"academicsError"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        m_results = error;
    } else if (m_summary.isLoading()) {
        m_results = new QWidget(this);
        auto* centre = new QVBoxLayout(m_results);
        centre->setContentsMargins(0, 24, 0, 24);
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, m_results);
        spinner->setObjectName(u"academicsLoading"_s);
        centre->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        m_results = new QWidget(this);
        m_results->setObjectName(u"academicsEmpty"_s);
        auto* column = new QVBoxLayout(m_results);
        column->setContentsMargins(0, 32, 0, 32);
        column->setSpacing(6);
        auto* title = widgets::makeLabel(texts.academicsNoResults(), theme::TextStyle::titleMedium, m_results);
        title->setObjectName(u"academicsNoResults"_s);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* hint = widgets::makeLabel(texts.academicsNoResultsHint(), theme::TextStyle::bodyMedium, m_results);
        hint->setObjectName(u"academicsNoResultsHint"_s);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        widgets::setTone(hint, widgets::Tone::muted);
        column->addWidget(hint);
    }
    // The last index is the stretch. With filters and stretch in the column the count is 2, so the
    // results go in at 1, between them.
    m_column->insertWidget(m_column->count() - 1, m_results);
}

// Called only with at least one counted pupil, so the averages and the best list have content. The
// returned widget is not yet in the panel's column; renderResults inserts it.
QWidget* AcademicsPanel::makeResults(const ResultsSummary& summary)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* results = new QWidget(this);
    results->setObjectName(u"academicsResults"_s);
    auto* column = new QVBoxLayout(results);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    const QList<PupilResult> best = valedictorians(summary);
    const int rate = passRate(summary);
    QList<widgets::StatTile::Fields> tiles {
        {texts.academicsSchoolAverage(), averageText(summary.schoolAverage), u"school"_s, false},
        {texts.overviewTotal(), QString::number(summary.counted), u"groups"_s, false},
        {texts.academicsPassRate(), texts.percentText(rate), u"trending_up"_s, rate < 50},
    };
    if (!best.isEmpty())
        tiles.append({texts.academicsValedictorian(), averageText(best.first().average), u"emoji_events"_s, false});
    // The class is tested first because a level can be chosen at the same time, and the class is
    // then the narrower scope.
    const QString scope = m_classId ? texts.academicsScopeClass()
        : m_levelId                 ? texts.academicsScopeLevel()
                                    : texts.academicsWholeSchool();
    auto* strip = new widgets::OverviewStrip(scope, tiles, results);
    strip->setObjectName(u"academicsStrip"_s);
    column->addWidget(strip);
    column->addSpacing(12);

    // These pupils appear again in the list of the best below, since they are taken from
    // summary.top.
    if (!best.isEmpty()) {
        column->addWidget(makeResultsHeading(texts.academicsValedictorian(), u"academicsValedictorians"_s, results));
        addLines(column, best, false, results);
    }
    column->addWidget(makeResultsHeading(texts.academicsTopStudents(), u"academicsTop"_s, results));
    addLines(column, summary.top, false, results);
    // Empty with ten pupils or fewer, and then the heading is left out as well.
    if (!summary.bottom.isEmpty()) {
        column->addWidget(makeResultsHeading(texts.academicsBottomStudents(), u"academicsBottom"_s, results));
        addLines(column, summary.bottom, true, results);
    }
    // Counts only classes that have results. With a single one, its average would just repeat the
    // figure in the strip above.
    if (summary.classes.size() >= 2) {
        column->addWidget(makeResultsHeading(texts.academicsPerClass(), u"academicsPerClass"_s, results));
        widgets::PaginatedTable<ClassResult>::Fields fields;
        // The rows arrive best average first, as foldSummary sorted them.
        fields.rows = summary.classes;
        fields.columns = classColumns(texts);
        fields.searchHint = texts.academicsFilterClasses();
        fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), m_schoolId, texts.printDocClassAverages());
        auto* table = new widgets::PaginatedTable<ClassResult>(std::move(fields), results);
        table->setObjectName(u"academicsClassTable"_s);
        column->addWidget(table);
    }
    return results;
}

} // namespace quillora::class_results
