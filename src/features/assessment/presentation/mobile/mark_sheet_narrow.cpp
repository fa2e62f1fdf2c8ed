/*
 * Builds a one-column layout of the mark sheet: a header with two drop-downs, a search field and
 * buttons, above a scrolling list with one card per visible student. User actions go out through
 * the page or its shared sheet state, and what the widgets show is brought back by refresh(),
 * which copies the state into them. A refresh compares a fingerprint of the sheet's structure with
 * the last one and rebuilds the cards when it differs; otherwise it updates the existing cards in
 * place. Cards are created in batches as scrolling nears the end of the built ones, each batch
 * continuing where the last stopped in the page's visible list.
 */
#include "features/assessment/presentation/mobile/mark_sheet_narrow.h"

#include "core/async/run.h"
#include "core/theme/metrics.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/pickers.h"
#include "features/assessment/presentation/mark_sheet_page.h"
#include "features/assessment/presentation/mark_sheet_pieces.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/assessment/presentation/wide/mark_sheet_wide.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

namespace {

using theme::ColorRole;

// The button shows an icon and no text, so the tooltip also serves as its accessible name. The
// icon is 18 px where the theme gives a dense value for the parent, else 22 px.
QToolButton* headerButton(const QString& name, const QString& icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(theme::Icon::icon(icon));
    const bool dense = theme::denseOnWide(parent).has_value();
    button->setIconSize(dense ? QSize(18, 18) : QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

// An error takes precedence over an adjustment: with both flags set, the fill is the
// half-transparent error colour and the amber one is not used. The focus border keeps the error
// colour too, so focusing a field does not hide its problem.
QString fieldStyle(bool error, bool adjusted)
{
    QString fill = u"transparent"_s;
    if (error)
        fill = cssColour(theme::themeColor(ColorRole::errorContainer), 0.5);
    else if (adjusted)
        fill = u"rgba(255, 179, 0, 0.18)"_s;
    const QString border = theme::themeColor(error ? ColorRole::error : ColorRole::outline).name();
    return u"QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px; padding: 4px 4px; } "
           "QLineEdit:focus { border: 2px solid %3; }"_s.arg(
               fill, border, theme::themeColor(error ? ColorRole::error : ColorRole::primary).name());
}

} // namespace

MiniDropdown::MiniDropdown(QString label, QWidget* parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(u"MiniDropdown { border: 1px solid %1; border-radius: 6px; }"_s.arg(
        theme::themeColor(ColorRole::outline).name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* caption = widgets::makeLabel(label, theme::TextStyle::bodySmall, this);
    widgets::setTone(caption, widgets::Tone::muted);
    texts->addWidget(caption);
    m_value = widgets::makeLabel({}, theme::TextStyle::bodyMedium, this);
    m_value->setObjectName(u"gradesDropdownValue"_s);
    // The minimum of 1 and the Ignored policy keep a long class or subject name from forcing the
    // header wider; the label takes the width the layout gives it and the text is cut to fit.
    m_value->setMinimumWidth(1);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_value);
    row->addLayout(texts, 1);
    row->addWidget(new widgets::IconView(u"arrow_drop_down"_s, 20, ColorRole::onSurfaceVariant, this));
    setAccessibleName(label);
}

// Takes the full list and the selection anew on each call. A selection that is absent, or matches
// no option, leaves the value blank. With duplicate values the first one's label is shown.
void MiniDropdown::setOptions(QList<std::pair<QString, QString>> options, std::optional<QString> selected)
{
    m_options = std::move(options);
    m_selected = std::move(selected);
    QString shown;
    for (const auto& [value, label] : m_options) {
        if (m_selected && value == *m_selected) {
            shown = label;
            break;
        }
    }
    // The cut is worked out from the label's width at this moment, taken as at least 40 px so that
    // a label still very narrow does not lose its whole text. The full name goes to the tooltip
    // when it was shortened.
    const QString elided = m_value->fontMetrics().elidedText(shown, Qt::ElideRight, qMax(40, m_value->width()));
    m_value->setText(elided);
    m_value->setToolTip(elided == shown ? QString() : shown);
}

// Gives the text as displayed, which may be the elided form and so differ from the option's label.
QString MiniDropdown::shownText() const
{
    return m_value->text();
}

// Opens the picker on a left-button release and does nothing while there are no options. The
// widget does not change its own selection: it emits chosen, and the new value appears when
// setOptions is next called.
void MiniDropdown::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || m_options.isEmpty())
        return;
    QList<widgets::PickerOption<QString>> options;
    for (const auto& [value, label] : m_options)
        options.append({value, label, {}, {}});
    // The picker stays open across a suspension, during which this widget may be destroyed or
    // given other options. Hence the options and selection are captured by value, and the guarded
    // pointer is tested again before the signal is emitted.
    async::run(
        [self = QPointer<MiniDropdown>(this), options, current = m_selected]() -> QCoro::Task<> {
            auto picking = widgets::pickFromDropdown<QString>(self.data(), options, current);
            const std::optional<QString> picked = co_await picking;
            if (self && picked)
                Q_EMIT self->chosen(*picked);
        },
        u"mark sheet drop-down"_s);
}

// The position is an index into the sheet's full student list, not into the filtered one, so a
// student keeps the same number while a search is on: position 4 shows as 5 even when it is the
// first card. The card holds this index for its whole life and must be replaced when the list
// changes.
MarkCard::MarkCard(MarkSheetPage& page, int position, QWidget* parent)
    : QFrame(parent)
    , m_page(page)
    , m_position(position)
{
    setObjectName(u"gradesCard"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#gradesCard { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
        theme::themeColor(ColorRole::surface).name(), theme::themeColor(ColorRole::outlineVariant).name()));
    const MarkSheetState& sheet = page.sheet();
    const MarkStudent& student = sheet.students()[position];
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* number = widgets::makeLabel(QString::number(position + 1), theme::TextStyle::bodySmall, this);
    number->setFixedWidth(22);
    widgets::setTone(number, widgets::Tone::muted);
    top->addWidget(number);
    auto* name = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, this);
    name->setObjectName(u"gradesCardName"_s);
    theme::setTextStyle(name, theme::TextStyle::titleSmall);
    name->setStyleSheet(u"font-weight: 600;"_s);
    name->setText(student.name);
    top->addWidget(name, 1);
    m_pill = widgets::makeLabel({}, theme::TextStyle::labelMedium, this);
    m_pill->setObjectName(u"gradesCardPill"_s);
    top->addWidget(m_pill);
    column->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const widgets::UiTexts& texts = widgets::uiTexts();
    for (qsizetype c = 0; c < sheet.columns().size(); ++c) {
        const MarkColumn& mark = sheet.columns()[c];
        auto* box = new QWidget(this);
        auto* fieldColumn = new QVBoxLayout(box);
        fieldColumn->setContentsMargins(0, 0, 0, 0);
        fieldColumn->setSpacing(2);
        auto* label = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, box);
        theme::setTextStyle(label, theme::TextStyle::bodySmall);
        label->setText(texts.gradesMarkFieldLabel(MarkSheetFigures::noDecimals(mark.max), mark.name));
        fieldColumn->addWidget(label);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(u"gradesCardField"_s);
        edit->setPlaceholderText(u"-"_s);
        // Any text is taken: what does not read as a mark is told in the field, never dropped unseen.
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setAccessibleName(label->text());
        const QString key = cellKey(student.id, mark.id);
        // The key travels on the field itself so that eventFilter, shared by all the fields of the
        // card, can tell which cell gained or lost focus.
        edit->setProperty("markCellKey", key);
        edit->setText(sheet.text(key));
        edit->installEventFilter(this);
        QAction* note = edit->addAction(theme::Icon::icon(u"chat_bubble_outline"_s), QLineEdit::TrailingPosition);
        note->setObjectName(u"gradesCardNote"_s);
        widgets::followLanguage(
            note, [note] { note->setToolTip(widgets::uiTexts().gradesRemarkHint()); }, "toolTip");
        connect(note, &QAction::triggered, this, [this, key] { m_page.editRemark(key); });
        // textEdited fires for the user's typing but not for setText, so the texts written by
        // refresh do not come back as edits and start a save.
        connect(
            edit, &QLineEdit::textEdited, this, [this, key](const QString& text) { m_page.sheet().edit(key, text); });
        fieldColumn->addWidget(edit);
        auto* error = widgets::makeLabel({}, theme::TextStyle::bodySmall, box);
        error->setObjectName(u"gradesCardError"_s);
        widgets::setTone(error, widgets::Tone::error);
        error->hide();
        fieldColumn->addWidget(error);
        // Two fields per row: the column with index 3 lands in row 1, column 1, and an odd last
        // one leaves the right half empty.
        grid->addWidget(box, int(c / 2), int(c % 2), Qt::AlignTop);
        m_fields.append(Field {key, edit, error, note});
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
}

// Brings the card in line with the sheet without recreating its widgets. The figures come from the
// caller; texts, problems and remarks are read from the state. Most setters are skipped when
// nothing changed, since this can run while the user is typing in one of these fields.
void MarkCard::refresh(const SheetFigures& figures)
{
    const MarkSheetState& sheet = m_page.sheet();
    const QString studentId = sheet.students()[m_position].id;
    const std::optional<double> average = figures.averages.value(studentId);
    m_pill->setVisible(average.has_value());
    if (average) {
        // The colour follows the average itself, not the text shown: exactly 10 counts as passing,
        // 9.9 gets the error colours.
        const bool passing = *average >= 10;
        m_pill->setText(
            MarkSheetFigures::fixed(*average, 1) + u"  #"_s + QString::number(figures.ranks.value(studentId)));
        m_pill->setStyleSheet(
            u"background: %1; color: %2; border-radius: 10px; padding: 2px 8px; font-weight: 700;"_s.arg(
                theme::themeColor(passing ? ColorRole::primaryContainer : ColorRole::errorContainer).name(),
                theme::themeColor(passing ? ColorRole::onPrimaryContainer : ColorRole::onErrorContainer).name()));
    }
    for (Field& field : m_fields) {
        const QString text = sheet.text(field.key);
        // Setting the text moves the cursor to the end and clears the undo history, so a field
        // that already holds the right text is left alone.
        if (field.edit->text() != text)
            field.edit->setText(text);
        field.edit->setReadOnly(!sheet.cellWritable(columnOfKey(field.key)));
        const grading::MarkParse parse = sheet.eval(field.key);
        const std::optional<QString> problem = sheet.cellProblem(field.key);
        const QString style = fieldStyle(problem.has_value(), parse.adjusted);
        // Assigning a style sheet makes Qt parse it and restyle the field, even if it is the same
        // string.
        if (field.edit->styleSheet() != style)
            field.edit->setStyleSheet(style);
        // Visibility is asked relative to the card, because isVisible() is false for everything
        // inside a hidden list. With that test, a problem solved while the list is hidden would
        // leave an empty error line in place.
        if (field.error->isVisibleTo(this) != problem.has_value())
            field.error->setVisible(problem.has_value());
        if (field.error->text() != problem.value_or(QString()))
            field.error->setText(problem.value_or(QString()));
        const bool remark = sheet.remark(field.key).has_value();
        // This leaves the rest of the loop body, so a step that must run on every refresh belongs
        // above it.
        if (field.remarkShown == int(remark))
            continue;
        field.remarkShown = int(remark);
        field.note->setIcon(theme::Icon::icon(remark ? u"comment"_s : u"chat_bubble_outline"_s,
            remark ? ColorRole::primary : ColorRole::onSurfaceVariant));
    }
}

// Reports focus changes of the mark fields to the sheet state. The event is observed, not
// consumed: it goes on to the base class, and the field still handles its own focus.
bool MarkCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const QString key = watched->property("markCellKey").toString();
        if (!key.isEmpty()) {
            if (event->type() == QEvent::FocusIn)
                m_page.sheet().focusIn(key);
            else
                m_page.sheet().focusOut(key);
        }
    }
    return QFrame::eventFilter(watched, event);
}

MarkSheetNarrow::MarkSheetNarrow(MarkSheetPage& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(u"gradesNarrow"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    column->addWidget(buildHeader());
    m_notices.addTo(column, page, this);
    m_list = new QScrollArea(this);
    m_list->setObjectName(u"gradesCards"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* cards = new QWidget(m_list);
    m_cardColumn = new QVBoxLayout(cards);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(8);
    // The stretch stays the last item of the layout and pushes a short list to the top; buildMore
    // inserts each card just before it.
    m_cardColumn->addStretch(1);
    m_list->setWidget(cards);
    // Cards come as they come into view: another batch when the end of the built ones nears.
    const auto nearEnd = [this] {
        QScrollBar* bar = m_list->verticalScrollBar();
        // The end counts as near from one page plus 200 px before the lowest scroll position: with
        // a maximum of 1400 and a page of 600, from value 600 on. A list too short to scroll has a
        // maximum of 0 and passes too.
        if (bar->value() + bar->pageStep() >= bar->maximum() - 200)
            buildMore();
    };
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, nearEnd);
    // Range changes are watched as well as scrolling, because the list's length or the window's
    // height can change while the scroll value stays put. New cards lengthen the range and so
    // trigger another check; this ends when the end is far enough away or every visible student
    // has a card.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, nearEnd);
    column->addWidget(m_list, 1);
}

QWidget* MarkSheetNarrow::buildHeader()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* header = new QWidget(this);
    header->setObjectName(u"gradesMobileHeader"_s);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(new widgets::IconView(u"grading"_s, 22, ColorRole::primary, header));
    auto* title = widgets::makeLabel(&widgets::UiTexts::gradesTitle, theme::TextStyle::titleMedium, header);
    title->setObjectName(u"gradesMobileTitle"_s);
    widgets::setBold(title);
    top->addWidget(title);
    top->addStretch(1);
    m_saveChip = new SaveChip(true, header);
    top->addWidget(m_saveChip);
    m_helpButton = headerButton(u"gradesHelp"_s, u"help_outline"_s, texts.gradesHowThisWorks(), header);
    connect(m_helpButton, &QToolButton::clicked, this, [this] { m_page.toggleHelp(); });
    top->addWidget(m_helpButton);
    m_printButton = headerButton(u"gradesPrint"_s, u"print"_s, texts.printTooltip(), header);
    connect(m_printButton, &QToolButton::clicked, this, [this] { m_page.choosePrint(); });
    top->addWidget(m_printButton);
    column->addLayout(top);

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(8);
    m_classes = new MiniDropdown(texts.gradesFilterClass(), header);
    m_classes->setObjectName(u"gradesClassDropdown"_s);
    connect(m_classes, &MiniDropdown::chosen, this, [this](const QString& id) { m_page.chooseClass(id); });
    pickers->addWidget(m_classes, 1);
    m_subjects = new MiniDropdown(texts.gradesFilterSubject(), header);
    m_subjects->setObjectName(u"gradesSubjectDropdown"_s);
    connect(m_subjects, &MiniDropdown::chosen, this, [this](const QString& id) { m_page.chooseSubject(id); });
    pickers->addWidget(m_subjects, 1);
    column->addLayout(pickers);

    // The search field and the add button share one container so that both disappear together
    // while no subject is chosen.
    m_searchRow = new QWidget(header);
    auto* searchRow = new QHBoxLayout(m_searchRow);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(8);
    m_search = makeSearchField(m_searchRow);
    m_searchClose = m_search->addAction(theme::Icon::icon(u"close"_s), QLineEdit::TrailingPosition);
    m_searchClose->setObjectName(u"gradesSearchClose"_s);
    // Clearing goes through the page, which owns the search text; refresh then empties the field.
    connect(m_searchClose, &QAction::triggered, this, [this] { m_page.setSearchText(QString()); });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_page.setSearchText(text); });
    searchRow->addWidget(m_search, 1);
    m_add = headerButton(u"gradesAddColumn"_s, u"add"_s, texts.gradesAddColumnShort(), m_searchRow);
    m_add->setAutoRaise(false);
    connect(m_add, &QToolButton::clicked, this, [this] { m_page.addAssessment(); });
    searchRow->addWidget(m_add);
    column->addWidget(m_searchRow);
    column->addWidget(widgets::makeDivider(header));
    return header;
}

// Copies the page and sheet state into the header, then the cards. The header is updated even with
// no subject chosen, so that one can be picked; the cards are left untouched in that case.
void MarkSheetNarrow::refresh()
{
    const MarkSheetState& sheet = m_page.sheet();
    const bool chosen = sheet.offeringId().has_value();
    m_saveChip->setState(sheet.saveState());
    // The property remembers which icon is set. Before it is first written it reads as false,
    // which matches the outline icon given at construction.
    if (m_helpButton->property("shown").toBool() != m_page.helpShown()) {
        m_helpButton->setProperty("shown", m_page.helpShown());
        m_helpButton->setIcon(theme::Icon::icon(m_page.helpShown() ? u"help"_s : u"help_outline"_s));
    }
    m_printButton->setEnabled(!m_page.visible().isEmpty());
    QList<std::pair<QString, QString>> classes;
    for (const repositories::SubClassScope& scope : sheet.classes())
        classes.append({scope.id, scope.name});
    m_classes->setOptions(classes, sheet.classId());
    QList<std::pair<QString, QString>> subjects;
    for (const MarkSubject& subject : sheet.subjects())
        subjects.append({subject.offeringId, subject.name});
    m_subjects->setOptions(subjects, sheet.offeringId());
    m_searchRow->setVisible(chosen);
    if (m_search->text() != m_page.searchText())
        m_search->setText(m_page.searchText());
    m_searchClose->setVisible(!m_page.searchText().isEmpty());
    m_add->setVisible(sheet.canWrite());
    m_list->setVisible(m_notices.refresh(m_page));
    if (!chosen)
        return;
    // The shape gathers what the cards fix when they are built: the subject, the write right, the
    // visible students in order, and each column's id, name and maximum. Changing a maximum from
    // 20 to 10 alters it and rebuilds, as the field label shows the maximum. A typed mark does
    // not, so the field keeps its focus and the list its place. Anything new that the MarkCard
    // constructor reads once needs adding here.
    QStringList shape {sheet.offeringId().value_or(QString()), QString::number(sheet.canWrite())};
    for (const int position : m_page.visible())
        shape << sheet.students()[position].id;
    // Separates the two lists, so that a student id and a column entry cannot be taken for one
    // another.
    shape << u"|"_s;
    for (const MarkColumn& column : sheet.columns())
        shape << column.id + u'=' + column.name + u'=' + QString::number(column.max);
    if (shape != m_shape) {
        m_shape = shape;
        rebuildCards();
    }
    for (MarkCard* card : m_cards)
        card->refresh(m_page.figures());
}

void MarkSheetNarrow::rebuildCards()
{
    for (MarkCard* card : m_cards) {
        // Deletion waits for the event loop, since a rebuild may be reached from a signal of a
        // widget inside one of these cards. Hiding them at once keeps the old cards from showing
        // beside the new ones in the meantime.
        card->hide();
        card->deleteLater();
    }
    // The list must be empty before buildMore, which takes its size as the place to continue from.
    m_cards.clear();
    buildMore();
}

// Relies on the built cards matching the start of the visible list, one for one: with 3 cards
// built, the next is for visible[3]. A change in that list therefore has to go through
// rebuildCards first. Does nothing once all have a card.
void MarkSheetNarrow::buildMore()
{
    const QList<int>& visible = m_page.visible();
    if (m_cards.size() >= visible.size())
        return;
    const qsizetype end = std::min<qsizetype>(visible.size(), m_cards.size() + batch);
    for (qsizetype i = m_cards.size(); i < end; ++i) {
        auto* card = new MarkCard(m_page, visible[i], m_cardColumn->parentWidget());
        m_cardColumn->insertWidget(m_cardColumn->count() - 1, card);
        // A batch added by scrolling is not followed by a refresh of the page, so each card is
        // filled here.
        card->refresh(m_page.figures());
        m_cards.append(card);
    }
}

} // namespace quillora::assessment
