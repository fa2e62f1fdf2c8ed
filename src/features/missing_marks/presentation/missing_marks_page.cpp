/*
 * Builds the full list of missing marks: a bar with a back button, an introduction and one
 * exchangeable body below it. The constructor lays out the fixed parts and then watches the
 * scope's rows; present() turns each state of that value into a body, which is a progress bar, a
 * note or the table. Once a table stands, new rows are passed into it through tableFields()
 * instead of building another. Columns and filters are made afresh from the texts and rows each
 * time.
 */
#include "features/missing_marks/presentation/missing_marks_page.h"

#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/utils/sort.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/retire_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::missing_marks {
namespace {

using Row = MissingMarksRow;

// Without an assessment in the sequence a count would say little, so a text takes its place. A row
// with 2 tests, 18 marked and 25 takers passes 18 and 25 to the text.
QString markedText(const widgets::UiTexts& texts, const Row& row)
{
    return row.tests > 0 ? texts.missingMarkedOf(row.marked, row.takers) : texts.missingNoTest();
}

// The headings are read from `texts` at once, while the cell functions that need texts call
// widgets::uiTexts() themselves, so no stored function holds a reference to the parameter.
QList<widgets::TableColumn<Row>> columns(const widgets::UiTexts& texts)
{
    // Builds a comparison from a function that picks the text out of a row; the picker is captured
    // by value because the comparison outlives this call.
    const auto byText
        = [](auto key) { return [key](const Row& a, const Row& b) { return utils::compareText(key(a), key(b)); }; };
    // Sequences compare by their order in the term and not by name, and missing counts by
    // difference: 3 against 8 gives -5, so the row with 3 comes first. The teacher, state and
    // marked columns carry no comparison.
    return {
        widgets::textColumn<Row>(texts.missingColClass(), [](const Row& row) { return row.className; },
            {.compare = byText([](const Row& row) { return row.className; }), .flex = 2, .primary = true}),
        widgets::textColumn<Row>(texts.missingColSubject(), [](const Row& row) { return row.subjectName; },
            {.compare = byText([](const Row& row) { return row.subjectName; }), .flex = 2}),
        widgets::textColumn<Row>(texts.missingColSequence(), [](const Row& row) { return row.sequenceName; },
            {.compare = [](const Row& a, const Row& b) { return a.sequenceOrder - b.sequenceOrder; }, .flex = 2}),
        widgets::textColumn<Row>(texts.missingColTeacher(),
            [](const Row& row) { return row.teacherName.value_or(u"-"_s); }, {.flex = 2, .hideOnCompact = true}),
        widgets::textColumn<Row>(texts.missingColState(),
            [](const Row& row) { return entryStateLabel(widgets::uiTexts(), row.state); }, {.flex = 2}),
        widgets::textColumn<Row>(
            texts.missingColMarked(), [](const Row& row) { return markedText(widgets::uiTexts(), row); }, {.flex = 2}),
        widgets::textColumn<Row>(texts.missingColMissing(),
            [](const Row& row) { return QString::number(row.missing()); },
            {.compare = [](const Row& a, const Row& b) { return a.missing() - b.missing(); },
                .flex = 1,
                .minWidth = 120,
                .numeric = true}),
    };
}

// The filters: every entry state, then every sequence, present in the rows, in the order they first occur.
QList<utils::ListFilter<Row>> filters(const widgets::UiTexts& texts, const QList<Row>& rows)
{
    // Both filters start with an "all" option whose condition is left empty. The rows arrive
    // sorted by state rank, so the state options follow that order too, closed first when it
    // occurs.
    utils::ListFilter<Row> states {texts.missingColState(), {{texts.commonAll(), {}}}};
    utils::ListFilter<Row> sequences {texts.missingColSequence(), {{texts.commonAll(), {}}}};
    QList<reportcards::EntryState> seenStates;
    QStringList seenSequences;
    for (const Row& row : rows) {
        if (!seenStates.contains(row.state)) {
            seenStates.append(row.state);
            // The state is copied into the condition, because `row` is gone when the filter is
            // applied.
            states.options.append({entryStateLabel(texts, row.state),
                [state = row.state](const Row& candidate) { return candidate.state == state; }});
        }
        // Sequences are told apart by name alone, so two with the same name share one option that
        // matches the rows of both.
        if (!seenSequences.contains(row.sequenceName)) {
            seenSequences.append(row.sequenceName);
            sequences.options.append({row.sequenceName,
                [name = row.sequenceName](const Row& candidate) { return candidate.sequenceName == name; }});
        }
    }
    return {states, sequences};
}

// Makes a wrapping text label under the given object name; used for the error, the missing term
// and the empty table.
QLabel* note(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The watch is set up last because present() inserts into m_column, which must exist with its
// closing stretch by then.
MissingMarksPage::MissingMarksPage(MissingMarksScope scope, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"missingMarksPage"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* top = new QHBoxLayout(bar);
    top->setContentsMargins(12, 8, 16, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"missingMarksBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // The page closes by deleting itself. deleteLater() waits for the event loop, so the button is
    // not destroyed while its own click is still being handled.
    connect(back, &QToolButton::clicked, this, [this] { deleteLater(); });
    top->addWidget(back);
    auto* title = widgets::makeLabel(texts.missingTitle(), theme::TextStyle::titleLarge, bar);
    title->setObjectName(u"missingMarksTitle"_s);
    top->addWidget(title, 1);
    outer->addWidget(bar);
    auto* body = new QWidget(this);
    outer->addWidget(body, 1);
    m_column = widgets::fillWithPageColumn(body, 1160);
    m_column->setSpacing(0);
    auto* intro = widgets::makeLabel(texts.missingIntro(), theme::TextStyle::bodySmall, this);
    intro->setObjectName(u"missingMarksIntro"_s);
    intro->setWordWrap(true);
    widgets::setTone(intro, widgets::Tone::muted);
    m_column->addWidget(intro);
    m_column->addSpacing(16);
    // This stretch stays the last item and pushes the content up; present() relies on it when it
    // works out where to insert the body.
    m_column->addStretch(1);
    state::watch(this, missingMarksProvider(std::move(scope)),
        [this](const state::AsyncValue<std::optional<QList<Row>>>& rows) { present(rows); });
}

void MissingMarksPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A page 600 pixels wide gets margins of 24, one of 599 gets 16.
    const int margin = width() >= 600 ? 24 : 16;
    m_column->setContentsMargins(margin, margin, margin, margin);
}

// Chooses the body for the state of the value. The error test comes before the test for a value,
// so an error is shown even if the value also holds rows.
void MissingMarksPage::present(const state::AsyncValue<std::optional<QList<Row>>>& rows)
{
    // Marks entered meanwhile read the rows again: the table shown stays, with the reader's page, sort and filters,
    // and takes the new rows once they are there.
    if (m_table && rows.isLoading())
        return;
    // Only a filled list is passed into the standing table. An error, a missing term or an empty
    // list falls through and replaces the body.
    if (m_table && rows.hasValue() && rows.value() && !rows.value()->isEmpty()) {
        m_table->updateFields(tableFields(*rows.value()));
        return;
    }
    widgets::retireWidget(m_body);
    // Cleared here so that a note or progress bar leaves no table behind for the next call to
    // update.
    m_table = nullptr;
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (rows.hasError()) {
        auto* error = note(rows.errorMessage(), u"missingMarksError"_s, this);
        widgets::setTone(error, widgets::Tone::error);
        m_body = error;
    } else if (!rows.hasValue()) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(u"missingMarksLoading"_s);
        // A range of 0 to 0 makes Qt show a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        m_body = bar;
    } else if (!rows.value()) {
        m_body = note(texts.missingNoTerm(), u"missingMarksNoTerm"_s, this);
    } else {
        // An empty list comes here as well; the table then has its placeholder from tableFields()
        // to show.
        m_table = new widgets::PaginatedTable<Row>(tableFields(*rows.value()), this);
        m_table->setObjectName(u"missingMarksTable"_s);
        m_body = m_table;
    }
    // Puts the body just before the closing stretch: with introduction, spacing and stretch, a
    // count of 3 gives index 2.
    m_column->insertWidget(m_column->count() - 1, m_body);
}

// Gathers what the table needs for both uses, building and updating, so the two cannot drift
// apart. The filters depend on the rows, so an update can add or drop options.
widgets::PaginatedTable<Row>::Fields MissingMarksPage::tableFields(const QList<Row>& rows)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::PaginatedTable<Row>::Fields fields;
    fields.rows = rows;
    fields.columns = columns(texts);
    fields.filters = filters(texts, rows);
    fields.emptyPlaceholder = [] {
        // Made without a parent, since the function runs later and knows no widget to attach the
        // label to.
        auto* none = note(widgets::uiTexts().missingNone(), u"missingMarksNone"_s, nullptr);
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 32, 0, 32);
        return none;
    };
    return fields;
}

} // namespace quillora::missing_marks
