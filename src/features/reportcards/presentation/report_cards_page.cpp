/*
 * Shows the report cards of the active school: it follows the school's current term, lets a class
 * be chosen, lists that class's results, and opens, views or prints cards from them. The school
 * starts watches on its classes, reach, term and held pupils, while term and class together decide
 * which results are followed. Watch callbacks store what arrives in members and render() rebuilds
 * the content from those members, so a change must be stored before it is drawn. Choices made in
 * the controls wait for the next turn of the event loop, because the rebuild they cause removes
 * those same controls.
 */
#include "features/reportcards/presentation/report_cards_page.h"

#include "core/adaptive/window_size_watch.h"
#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/wrap_layout.h"
#include "data/local/power_sync_db.h"
#include "features/academics/data/calendar_repository.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/presentation/held_results_providers.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/domain/card_workflow_roles.h"
#include "features/reportcards/presentation/card_printing.h"
#include "features/reportcards/presentation/class_cards_viewer.h"
#include "features/reportcards/presentation/report_cards_entries.h"
#include "features/reportcards/presentation/report_providers.h"
#include "features/reportcards/presentation/student_report_sheet.h"
#include "l10n/app_localizations.h"
#include "quillora_domain/finance/print_hold.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// A large muted icon, the title and the message, centred near the top.
QWidget* makePlaceholder(const QString& icon, const QString& title, const QString& message, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"reportCardsPlaceholder"_s);
    box->setProperty("title", title);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 32, 16, 32);
    column->setSpacing(8);
    column->addWidget(new widgets::IconView(icon, 48, theme::ColorRole::onSurfaceVariant, box), 0, Qt::AlignHCenter);
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, box);
    heading->setObjectName(u"reportCardsPlaceholderTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* line = widgets::makeLabel(message, theme::TextStyle::bodyMedium, box);
    line->setObjectName(u"reportCardsPlaceholderMessage"_s);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    widgets::setTone(line, widgets::Tone::muted);
    column->addWidget(line);
    return box;
}

// The top margin sets the spinner's distance from what stands above it: none while the classes
// load, 32 in place of the results list.
QWidget* makeSpinner(int top, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"reportCardsSpinner"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, top, 0, 0);
    column->addWidget(new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, box), 0, Qt::AlignCenter);
    return box;
}

// Buttons side by side, one of them checked, reporting the index chosen.
QWidget* makeSegments(const QList<std::pair<QString, QString>>& segments, int current, const QString& name,
    std::function<void(int)> onChosen, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        auto* segment = new QPushButton(segments[i].first, box);
        segment->setObjectName(name + u'_' + QString::number(i));
        segment->setCheckable(true);
        segment->setChecked(i == current);
        // The ends are told apart from the inside by a property: three segments give first,
        // middle, last, and two give first, last. The test for the first comes before the test for
        // the last, so a single segment counts as first.
        segment->setProperty("segment", i == 0 ? u"first"_s : i + 1 == segments.size() ? u"last"_s : u"middle"_s);
        if (!segments[i].second.isEmpty()) {
            // Drawn in the chosen segment's text colour (the segments are made again on each choice).
            segment->setIcon(theme::Icon::icon(
                segments[i].second, i == current ? theme::ColorRole::onPrimary : theme::ColorRole::onSurface));
            segment->setIconSize(QSize(18, 18));
        }
        group->addButton(segment, int(i));
        row->addWidget(segment);
    }
    // The timer has no context object, so the choice is reported even if the box has gone by then.
    // The callback is therefore copied into the timer, and callers must guard what they capture,
    // as the page does with a QPointer.
    QObject::connect(group, &QButtonGroup::idClicked, box, [onChosen = std::move(onChosen)](int id) {
        // Later: the segments go with the controls rebuilt by the choice.
        QTimer::singleShot(0, [onChosen, id] { onChosen(id); });
    });
    return box;
}

QString twoDecimalText(double value)
{
    // The nudge lifts values that binary storage leaves just under a half. 1.005 times 100 comes
    // to about 100.49999999999999 and would round to 100, giving 1.00; with the nudge it rounds to
    // 101, giving 1.01. Negative values are nudged down, so -1.005 gives -1.01.
    const double nudged = value + (value >= 0 ? 1e-9 : -1e-9);
    // The fixed format keeps both decimals, so 12 reads 12.00.
    return QString::number(std::round(nudged * 100.0) / 100.0, 'f', 2);
}

// One pupil of the results: the position badge, the name, the summary line and the pass pill.
class ResultLine : public QFrame {
public:
    ResultLine(const ReportRow& row, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(u"reportCardsRow"_s);
        setProperty("studentId", row.studentId);
        setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(16);
        auto* badge = widgets::makeLabel(QString::number(row.position), theme::TextStyle::labelLarge, this);
        badge->setObjectName(u"reportCardsPosition"_s);
        badge->setAlignment(Qt::AlignCenter);
        // The radius set below is half of this fixed size (18 of 36), which makes the badge a
        // circle. The two must change together.
        badge->setFixedSize(36, 36);
        badge->setProperty("circle", true);
        badge->setStyleSheet(u"border-radius: 18px;"_s);
        widgets::setTone(badge, widgets::Tone::primary);
        line->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = widgets::makeLabel(row.fullName, theme::TextStyle::bodyLarge, this);
        name->setObjectName(u"reportCardsRowName"_s);
        name->setWordWrap(true);
        texts->addWidget(name);
        // The average, the subject counts and the pass pill come from the computed result; nothing
        // is worked out here but the rounding of the average for display.
        const grading::TermResult& result = row.result;
        auto* summary
            = widgets::makeLabel(widgets::uiTexts().reportCardsPageStudentSummary(twoDecimalText(result.generalAverage),
                                     result.subjectsPassed, int(result.subjects.size())),
                theme::TextStyle::bodySmall, this);
        summary->setObjectName(u"reportCardsRowSummary"_s);
        summary->setWordWrap(true);
        widgets::setTone(summary, widgets::Tone::muted);
        texts->addWidget(summary);
        line->addLayout(texts, 1);
        const widgets::UiTexts& ui = widgets::uiTexts();
        auto* pill
            = new widgets::StatusBadge(result.passed ? ui.reportCardsPagePassPill() : ui.reportCardsPageFailPill(),
                result.passed ? theme::ColorRole::secondary : theme::ColorRole::error, false, this);
        pill->setObjectName(u"reportCardsPassPill"_s);
        line->addWidget(pill);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A tap counts on release and only inside the row, so dragging off the row before letting
        // go cancels it. The base handler still runs on this row after the callback, so the
        // callback must not delete the row at once.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

ReportCardsPage::ReportCardsPage(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
{
    setObjectName(u"reportCardsPage"_s);
    // The column must exist before the watches below are set up, since their callbacks end in
    // render(), which inserts the content into it.
    m_column = widgets::fillWithPageColumn(this, 1160);
    m_column->setSpacing(0);
    new adaptive::WindowSizeWatch(this, [this](QSize size) {
        // The layout has two forms, split at 600. A resize redraws only when it crosses that
        // limit: from 1200 to 900 nothing happens and m_width stays 1200, then 500 is narrow where
        // 1200 was not, so it is stored and drawn. Zero means not measured yet, so the first size
        // is always taken.
        const bool narrow = size.width() < 600;
        if (m_width != 0 && narrow == (m_width < 600))
            return;
        m_width = size.width();
        render();
    });
    state::watch(
        this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) { startSchool(schoolId); });
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        // The first call is swallowed, as it brings no change of language; the later ones redraw
        // the texts that were fetched as plain strings.
        if (!std::exchange(first, false))
            render();
    });
}

ReportCardsPage::~ReportCardsPage() = default;

// The roles are read anew at each call instead of being kept, so the answer follows the roles held
// at that moment. The cast is there because the scope is looked up through a non-const widget.
bool ReportCardsPage::pupilOnly() const
{
    return classReachOf(state::scopeFor(const_cast<ReportCardsPage*>(this)).read(auth::activeRolesProvider))
        == ClassReach::ownCard;
}

void ReportCardsPage::startSchool(const std::optional<QString>& schoolId)
{
    // The old school's watches go before any member is reset, so that none of them can write the
    // old school's data into the cleared state. The pointers are guarded, and deleting one whose
    // watch is already gone does nothing.
    for (const QPointer<state::Watch>& watch : m_schoolWatches)
        delete watch.data();
    m_schoolWatches.clear();
    delete m_resultsWatch.data();
    m_schoolId = schoolId;
    // With the class unset, render() picks the first class of the new school once its list is
    // there.
    m_classId.reset();
    m_className.clear();
    m_classes = {};
    m_term = {};
    m_results = {};
    m_held.clear();
    m_own.reset();
    // Without a school there is nothing to follow, and render() shows only the placeholder for it.
    if (!schoolId) {
        render();
        return;
    }
    const QString id = *schoolId;
    m_schoolWatches.push_back(state::watch(
        this, subClassesProvider(id), [this](const state::AsyncValue<QList<NamedOption>>&) { followClasses(); }));
    m_schoolWatches.push_back(state::watch(
        this, classesReachedProvider(id), [this](const state::AsyncValue<ClassesReached>&) { followClasses(); }));
    m_schoolWatches.push_back(state::watch(this, academics::currentTermProvider(id),
        [this](const state::AsyncValue<std::optional<academics::TermRow>>& term) {
            // No value yet and a value without a term both give an empty id here, which is why the
            // comparison below also asks whether a value had been there before.
            const auto idOf = [](const state::AsyncValue<std::optional<academics::TermRow>>& value) {
                return value.hasValue() && value.value() ? value.value()->id : QString();
            };
            // This must be worked out before m_term is overwritten. The results are followed again
            // only when the term's id changes or the first value arrives; news about the same
            // term, such as a new name, redraws the page and leaves the loaded results in place.
            const bool otherTerm = idOf(term) != idOf(m_term) || !m_term.hasValue();
            // Stored before the two calls below, as loadSequences() and followResults() both read
            // the term from the member.
            m_term = term;
            loadSequences();
            if (otherTerm)
                followResults();
            render();
        }));
    // Stored without a redraw, because the list doesn't mark held pupils. printClass() reads the
    // set at the moment of viewing or printing.
    m_schoolWatches.push_back(
        state::watch(this, finance::heldStudentIdsProvider(id), [this](const QSet<QString>& held) { m_held = held; }));
}

// The school's classes, narrowed to those the member's roles reach; loading while either loads.
void ReportCardsPage::followClasses()
{
    if (!m_schoolId)
        return;
    // Either of two watches leads here, so both values are read from the scope instead of being
    // passed in: the one that fired is new, and the other is needed at its latest.
    state::ProviderScope& scope = state::scopeFor(this);
    const state::AsyncValue<QList<NamedOption>> all = scope.read(subClassesProvider(*m_schoolId));
    const state::AsyncValue<ClassesReached> reached = scope.read(classesReachedProvider(*m_schoolId));
    // The member's own record, when there is one, limits shownRows() to a single pupil. It stays
    // unset until the reach has loaded.
    m_own = reached.hasValue() ? reached.value().own : std::nullopt;
    m_classes = reachedChoices(all, reached);
    render();
}

void ReportCardsPage::followResults()
{
    // The old watch goes first, so late results of the previous class or term can't land in
    // m_results after it has been cleared. Callers render afterwards, which shows the spinner in
    // place of the old rows.
    delete m_resultsWatch.data();
    m_results = {};
    // Points into m_term, so it must not be kept past this call: the next term value replaces what
    // it points to.
    const academics::TermRow* term = m_term.hasValue() && m_term.value() ? &*m_term.value() : nullptr;
    // Results need a school, a class and a term. This is called when the class or the term
    // changes, so whichever comes last starts the watch.
    if (!m_schoolId || !m_classId || !term)
        return;
    m_resultsWatch = state::watch(this, classResultsProvider({*m_schoolId, *m_classId, term->id}),
        [this](const state::AsyncValue<QList<ReportRow>>& results) {
            m_results = results;
            render();
        });
}

void ReportCardsPage::loadSequences()
{
    const academics::TermRow* term = m_term.hasValue() && m_term.value() ? &*m_term.value() : nullptr;
    const QString termId = term ? term->id : QString();
    // Each update of the term comes through here, also those that keep its id. The id last asked
    // for is remembered, so the sequences are not read again for the same term.
    if (termId == m_sequencesTerm)
        return;
    // Recorded before the read starts, because the read checks its answer against it.
    m_sequencesTerm = termId;
    m_sequences.clear();
    if (termId.isEmpty())
        return;
    async::run(
        [this, self = QPointer<ReportCardsPage>(this), termId]() -> QCoro::Task<> {
            auto reading = ReportClassOptions().termSequences(termId);
            QList<NamedOption> sequences;
            try {
                sequences = co_await reading;
            } catch (...) {
                // An empty list, as while it loads.
            }
            // The page may have closed or the term changed during the wait. If T1 was asked for
            // and T2 followed, the answer for T1 finds T2 recorded here and is dropped instead of
            // replacing the newer list.
            if (!self || termId != m_sequencesTerm)
                co_return;
            // Only the sequence picker shows this list, so with term or annual cards chosen it is
            // stored without a redraw.
            m_sequences = sequences;
            if (m_period == ReportPeriod::sequence)
                render();
        },
        u"term sequences"_s);
}

QStringList ReportCardsPage::offeredClassIds() const
{
    QStringList ids;
    if (const QList<NamedOption>* classes = m_classes.valueOrNull()) {
        for (const NamedOption& option : *classes)
            ids << option.id;
    }
    return ids;
}

QList<ReportRow> ReportCardsPage::shownRows() const
{
    if (!m_results.hasValue())
        return {};
    QList<ReportRow> rows = m_results.value();
    if (m_own || pupilOnly()) {
        // A pupil whose own record isn't known yet gets an empty id, which matches no pupil's id,
        // so the list is empty and not the whole class. The same rows feed printClass(), so
        // viewing and printing start from the same narrowing.
        const QString own = m_own ? m_own->studentId : QString();
        rows.removeIf([&](const ReportRow& row) { return row.studentId != own; });
    }
    return rows;
}

void ReportCardsPage::chooseView(View view)
{
    // The class, its results and the card type are left as they are, so going back to the cards
    // view finds the same choice.
    m_view = view;
    render();
}

void ReportCardsPage::chooseClass(const QString& classId)
{
    m_classId = classId;
    // The name is looked up in the offered classes and kept for the sheet, the viewer and the
    // print name. It stays empty if the id isn't among them.
    m_className.clear();
    if (const QList<NamedOption>* classes = m_classes.valueOrNull()) {
        for (const NamedOption& option : *classes) {
            if (option.id == classId)
                m_className = option.name;
        }
    }
    // This clears the old class's results before the redraw, so its rows don't appear under the
    // new choice.
    followResults();
    render();
}

void ReportCardsPage::chooseCardType(ReportPeriod period, std::optional<QString> sequenceId)
{
    // The results list doesn't depend on the card type: it is followed by school, class and term.
    // So nothing is loaded again here, and the type only matters when a sheet is opened or cards
    // are viewed or printed.
    m_period = period;
    m_sequenceId = std::move(sequenceId);
    render();
}

void ReportCardsPage::render()
{
    // The content is rebuilt whole at each call, so no pointer to a widget inside it may be kept
    // from one render to the next.
    widgets::retireWidget(m_content);
    // Until the first size arrives m_width is 0, and the page is drawn in the wide form.
    const bool narrow = m_width > 0 && m_width < 600;
    const int margin = narrow ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_content = new QWidget(this);
    m_content->setObjectName(u"reportCardsContent"_s);
    m_column->insertWidget(0, m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (!m_schoolId) {
        column->addWidget(makePlaceholder(u"description"_s, texts.reportCardsPageNoActiveSchoolTitle(),
            texts.reportCardsPageNoActiveSchoolSubtitle(), m_content));
        column->addStretch(1);
        return;
    }
    column->addWidget(
        widgets::makeLabel(&widgets::UiTexts::reportCardsPageEyebrow, theme::TextStyle::labelMedium, m_content));
    column->addSpacing(4);
    auto* title = widgets::makeLabel(
        texts.navReportCards(), narrow ? theme::TextStyle::headlineSmall : theme::TextStyle::headlineMedium, m_content);
    title->setObjectName(u"reportCardsTitle"_s);
    column->addWidget(title);
    column->addSpacing(narrow ? 16 : 24);
    auto* controls = new QWidget(m_content);
    controls->setObjectName(u"reportCardsControls"_s);
    auto* row = new widgets::WrapLayout(controls, 16, 8);
    renderControls(controls, row);
    column->addWidget(controls);
    column->addSpacing(narrow ? 8 : 16);
    column->addWidget(makeBody(m_content));
    column->addStretch(1);

    // The first class is chosen once the loaded list has been shown.
    if (m_view == View::cards && !m_classId && m_classes.hasValue() && !m_classes.value().isEmpty() && !m_choosing) {
        // The choice waits because chooseClass() itself calls render(), which would otherwise run
        // inside this one. The flag keeps further renders before the timer fires from queueing a
        // second choice.
        m_choosing = true;
        QTimer::singleShot(0, this, [this] {
            m_choosing = false;
            // Asked again, as a class may have been picked or the school changed since the timer
            // was set. The flag is dropped first, so if no choice is made now a later render can
            // try again.
            if (!m_classId && m_classes.hasValue() && !m_classes.value().isEmpty())
                chooseClass(m_classes.value().first().id);
        });
    }
}

void ReportCardsPage::renderControls(QWidget* parent, QLayout* row)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    row->addWidget(makeSegments(
        {{texts.navReportCards(), u"description"_s}, {texts.academicsTab(), u"insights"_s}},
        m_view == View::cards ? 0 : 1, u"reportCardsViewSwitch"_s,
        [self = QPointer<ReportCardsPage>(this)](int index) {
            if (self)
                self->chooseView(index == 0 ? View::cards : View::academics);
        },
        parent));
    // The academics view has no class or card type to choose, so only the switch is shown.
    if (m_view != View::cards)
        return;
    if (m_classes.hasValue() && !m_classes.value().isEmpty()) {
        QList<widgets::PickerOption<QString>> options;
        for (const NamedOption& option : m_classes.value())
            options.append({option.id, option.name, {}, {}});
        auto* picker = new widgets::FilterPicker<QString>(
            std::nullopt, texts.reportCardsPageClassLabel(), options,
            [self = QPointer<ReportCardsPage>(this)](const std::optional<QString>& id) {
                // An empty choice is ignored, so a class once chosen can't be unset from here. The
                // call waits because chooseClass() rebuilds the controls, this picker among them.
                if (self && id)
                    QTimer::singleShot(0, self, [self, id = *id] {
                        if (self)
                            self->chooseClass(id);
                    });
            },
            m_classId, u"class"_s, parent);
        picker->setObjectName(u"reportCardsClassPicker"_s);
        row->addWidget(picker);
    }
    // A card type only means something for a class in a term, so the picker appears once both are
    // known.
    if (m_term.hasValue() && m_term.value() && m_classId)
        row->addWidget(makeCardTypePicker(parent));
}

QWidget* ReportCardsPage::makeCardTypePicker(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* box = new QWidget(parent);
    box->setObjectName(u"reportCardsCardTypePicker"_s);
    auto* row = new widgets::WrapLayout(box, 16, 8);
    row->addWidget(widgets::makeLabel(&widgets::UiTexts::reportCardsCardType, theme::TextStyle::labelLarge, box));
    const QPointer<ReportCardsPage> self(this);
    // The order sequence, term, annual is shared by this index, the labels below and the handler
    // that turns the index back into a period. All three must change together.
    const int current = m_period == ReportPeriod::sequence ? 0 : m_period == ReportPeriod::term ? 1 : 2;
    row->addWidget(makeSegments(
        {{texts.tbPeriodSequence(), {}}, {texts.tbPeriodTerm(), {}}, {texts.tbPeriodAnnual(), {}}}, current,
        u"reportCardsCardType"_s,
        [self](int index) {
            if (!self)
                return;
            if (index == 0) {
                // Clicking the sequence segment again keeps the sequence already chosen, otherwise
                // the first one is taken. Term and annual cards clear the choice, so going from
                // the third sequence to term cards and back starts at the first again.
                std::optional<QString> sequence = self->m_sequenceId;
                if (!sequence && !self->m_sequences.isEmpty())
                    sequence = self->m_sequences.first().id;
                self->chooseCardType(ReportPeriod::sequence, sequence);
            } else {
                self->chooseCardType(index == 1 ? ReportPeriod::term : ReportPeriod::annual, std::nullopt);
            }
        },
        box));
    if (m_period == ReportPeriod::sequence) {
        if (m_sequences.isEmpty()) {
            auto* none
                = widgets::makeLabel(&widgets::UiTexts::reportCardsNoSequences, theme::TextStyle::bodyMedium, box);
            none->setObjectName(u"reportCardsNoSequences"_s);
            row->addWidget(none);
        } else {
            QList<widgets::PickerOption<QString>> options;
            for (const NamedOption& sequence : m_sequences)
                options.append({sequence.id, sequence.name, {}, {}});
            auto* picker = new widgets::FilterPicker<QString>(
                std::nullopt, texts.reportCardsSequenceLabel(), options,
                [self](const std::optional<QString>& id) {
                    // Put off like the class choice, as chooseCardType() rebuilds the box this
                    // picker stands in.
                    if (self && id)
                        QTimer::singleShot(0, self, [self, id = *id] {
                            if (self)
                                self->chooseCardType(ReportPeriod::sequence, id);
                        });
                },
                m_sequenceId ? m_sequenceId : std::optional<QString>(m_sequences.first().id), u"event"_s, box);
            picker->setObjectName(u"reportCardsSequencePicker"_s);
            row->addWidget(picker);
        }
    }
    return box;
}

QWidget* ReportCardsPage::makeBody(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const bool hasTerm = m_term.hasValue() && m_term.value().has_value();
    // Shared by both views, which need a term at different points: the academics view at once, the
    // cards view only after the classes and the choice of one are settled.
    auto noTerm = [&] {
        return makePlaceholder(
            u"event_busy"_s, texts.reportCardsPageNoTermTitle(), texts.reportCardsPageNoTermSubtitle(), parent);
    };
    if (m_view == View::academics)
        return hasTerm ? makeAcademicsView(*m_schoolId, parent) : noTerm();
    // The checks run from the classes to the chosen class to the term, and the first that fails
    // decides what is shown. The spinner is only for a first load; while a list is loaded again,
    // the one already there stays in use.
    if (m_classes.isLoading() && !m_classes.hasValue())
        return makeSpinner(0, parent);
    if (m_classes.hasError())
        return makePlaceholder(u"error_outline"_s, texts.reportCardsPageClassesLoadError(),
            async::describeException(m_classes.error()), parent);
    if (m_classes.hasValue() && m_classes.value().isEmpty()) {
        // An empty list means two things: once the local database is ready the school offers this
        // member no classes, before that they may still be on their way.
        if (local::powerSyncReady)
            return makePlaceholder(u"description"_s, texts.reportCardsPageNoClassesTitle(),
                texts.reportCardsPageNoClassesSubtitle(), parent);
        return makePlaceholder(u"sync"_s, texts.reportCardsPageWaitingForSyncTitle(),
            texts.reportCardsPageWaitingForSyncSubtitle(), parent);
    }
    // An empty widget fills the short gap until the first class is chosen by the timer set in
    // render().
    if (!m_classId)
        return new QWidget(parent);
    if (!hasTerm)
        return noTerm();
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Safe to take apart from here on, since hasTerm was checked just above.
    const academics::TermRow& term = *m_term.value();
    // One missing date is enough for the notice. It stands above the results and doesn't replace
    // them.
    if (!term.startsOn || !term.endsOn) {
        auto* info = new QWidget(body);
        info->setObjectName(u"reportCardsTermInfo"_s);
        auto* line = new QHBoxLayout(info);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new widgets::IconView(u"info"_s, 18, theme::ColorRole::tertiary, info), 0, Qt::AlignTop);
        auto* text
            = widgets::makeLabel(texts.reportCardsTermWithoutDates(term.name), theme::TextStyle::bodySmall, info);
        text->setObjectName(u"reportCardsTermInfoText"_s);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addWidget(info);
        column->addSpacing(16);
    }
    column->addWidget(makeResults(body));
    return body;
}

QWidget* ReportCardsPage::makeResults(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The error is looked at first, so a failed computation is shown as such and not as a spinner
    // or an empty list.
    if (m_results.hasError())
        return makePlaceholder(u"error_outline"_s, texts.reportCardsPageResultsComputeError(),
            async::describeException(m_results.error()), parent);
    if (!m_results.hasValue())
        return makeSpinner(32, parent);
    const QList<ReportRow> rows = shownRows();
    if (rows.isEmpty())
        return makePlaceholder(
            u"grading"_s, texts.reportCardsPageNoResultsTitle(), texts.reportCardsPageNoResultsSubtitle(), parent);
    auto* box = new QWidget(parent);
    box->setObjectName(u"reportCardsResults"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* actions = new QWidget(box);
    auto* actionRow = new widgets::WrapLayout(actions, 8, 8, Qt::AlignRight);
    const QPointer<ReportCardsPage> self(this);
    QPushButton* view
        = widgets::makeButton(&widgets::UiTexts::reportCardsViewAll, widgets::ButtonVariant::filled, actions);
    view->setObjectName(u"reportCardsViewAll"_s);
    widgets::setButtonIcon(view, u"menu_book"_s);
    // Both buttons run printClass(), which differs only in its last part: true opens the viewer,
    // false prints. The checks and the leaving out of held pupils are shared.
    connect(view, &QPushButton::clicked, this,
        [this] { async::run([this]() -> QCoro::Task<> { co_await printClass(true); }, u"view class cards"_s); });
    actionRow->addWidget(view);
    QPushButton* print
        = widgets::makeButton(&widgets::UiTexts::reportCardsPagePrintClass, widgets::ButtonVariant::text, actions);
    print->setObjectName(u"reportCardsPrintAll"_s);
    widgets::setButtonIcon(print, u"print"_s);
    connect(print, &QPushButton::clicked, this,
        [this] { async::run([this]() -> QCoro::Task<> { co_await printClass(false); }, u"print class cards"_s); });
    actionRow->addWidget(print);
    column->addWidget(actions);
    auto* card = new QFrame(box);
    card->setObjectName(u"reportCardsList"_s);
    card->setProperty("card", true);
    auto* list = new QVBoxLayout(card);
    list->setContentsMargins(0, 4, 0, 4);
    list->setSpacing(0);
    for (const ReportRow& row : rows) {
        // Each line holds its own copy of the row, because the list it comes from ends with this
        // method while the tap comes later. The page is held by a guarded pointer and checked
        // again when the task starts.
        list->addWidget(new ResultLine(
            row,
            [self, row] {
                if (self)
                    async::run(
                        [self, row]() -> QCoro::Task<> {
                            if (self)
                                co_await self->openSheet(row);
                        },
                        u"report card sheet"_s);
            },
            card));
    }
    column->addWidget(card);
    return box;
}

// The row is taken by value, as a coroutine may outlive the caller's object while it waits for the
// sheet to close.
QCoro::Task<> ReportCardsPage::openSheet(ReportRow row)
{
    state::ProviderScope& scope = state::scopeFor(this);
    // Period, sequence, class and term are copied when the sheet opens, so a later choice on the
    // page doesn't change what an open sheet was given.
    StudentSheetInputs inputs;
    inputs.period = m_period;
    inputs.sequenceId = m_sequenceId;
    inputs.row = row;
    inputs.className = m_className;
    inputs.schoolId = scope.read(auth::activeSchoolIdProvider);
    inputs.termId = m_term.hasValue() && m_term.value() ? m_term.value()->id : QString();
    inputs.roles = scope.read(auth::activeRolesProvider);
    inputs.screen = this;
    auto showing = widgets::showAppSheet(this, row.fullName, [inputs](widgets::AppSheet& sheet) -> QWidget* {
        auto* content = new StudentReportSheet(inputs, &sheet);
        QObject::connect(content, &StudentReportSheet::closeRequested, &sheet, [&sheet] { sheet.dismiss(); });
        return content;
    });
    // No member is used after this wait, so the page need not be there any more when the sheet
    // closes.
    co_await showing;
}

QCoro::Task<> ReportCardsPage::printClass(bool view)
{
    if (!m_schoolId || !m_classId)
        co_return;
    // What is needed later is copied into locals before the wait at the end, so that the choices
    // made on the page meanwhile can't mix one class's pupils with another's name or term.
    const QPointer<ReportCardsPage> self(this);
    const QString schoolId = *m_schoolId;
    const QString classId = *m_classId;
    const QString className = m_className;
    const ReportPeriod period = m_period;
    const std::optional<QString> sequenceId = m_sequenceId;
    const std::optional<academics::TermRow> term = m_term.hasValue() ? m_term.value() : std::nullopt;
    const QString termId = term ? term->id : QString();
    // Splits the shown rows by the held set: of 30 pupils with 2 held, 28 rows stay printable and
    // 2 names go into the message.
    const auto [printable, heldNames] = finance::splitForPrint(
        shownRows(), m_held, [](const ReportRow& row) { return row.studentId; },
        [](const ReportRow& row) { return row.fullName; });
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString heldMessage
        = heldNames.isEmpty() ? QString() : texts.printHeldOmitted(int(heldNames.size()), heldNames.join(u", "_s));
    // With nobody left after the split there is nothing to open or print, so the message about the
    // whole class stands in place of the one listing names.
    if (printable.isEmpty()) {
        widgets::showTransientMessage(this, texts.printHeldWholeClass());
        co_return;
    }
    state::ProviderScope& scope = state::scopeFor(this);
    if (view) {
        // Filled by position, so the order must match the fields of ClassCardsRequest; the first
        // four are all strings, and the compiler would not notice two of them swapped. The request
        // names the class and not its pupils, so the split above only decides the message and
        // whether to go on.
        ClassCardsRequest request {schoolId, termId, classId, className, period, sequenceId,
            scope.read(auth::activeRolesProvider), scope.read(l10n::schoolDocumentLanguageProvider(schoolId))};
        if (!heldMessage.isEmpty())
            widgets::showTransientMessage(this, heldMessage);
        // The page can be made without a push function, and then no viewer is made either.
        if (m_push)
            m_push(makeClassCardsViewer(request));
        co_return;
    }
    // Printing, unlike viewing, is given the exact pupils, in the order of the list and without
    // those held.
    QStringList ids;
    for (const ReportRow& row : printable)
        ids << row.studentId;
    PrintOptions options;
    options.sequenceId = sequenceId;
    options.subClassId = classId;
    // Class and term joined by a space: 5B and Term 2 give "5B Term 2". Without a term name the
    // trim removes the space left over, giving "5B".
    const QString name = (className + u' ' + (term ? term->name : QString())).trimmed();
    auto printing = printCards(this, {schoolId, period, ids, termId, options, name});
    // When printing reports false the method ends here, and the names of the held pupils are not
    // shown.
    if (!co_await printing)
        co_return;
    // The page may have closed while printing went on, so it is checked before being used again.
    // The message was built before the wait and is still at hand.
    if (self && !heldMessage.isEmpty())
        widgets::showTransientMessage(this, heldMessage);
}

} // namespace quillora::reportcards
