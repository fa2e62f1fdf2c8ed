/*
 * Builds the wide layout once and afterwards brings it in step with the page through refresh. What
 * the user does in the grid or the panel goes to the page as a call, and the page's state comes
 * back only when refresh reads it. The class and subject pickers are the exception to the single
 * build: the first refresh creates them, and a later one replaces them when their content differs.
 * The page is held by reference and used by the signal handlers, so it must outlive this widget.
 */
#include "features/assessment/presentation/wide/mark_sheet_wide.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/assessment/presentation/mark_sheet_page.h"
#include "features/assessment/presentation/mark_sheet_pieces.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/assessment/presentation/wide/mark_grid.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

namespace {

using theme::ColorRole;

// The button shows no text, so its tooltip doubles as the name that screen readers announce.
QToolButton* iconButton(const QString& name, const QString& icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(theme::Icon::icon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace

QLineEdit* makeSearchField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(u"gradesSearch"_s);
    widgets::bindPlaceholder(field, &widgets::UiTexts::gradesSearchHint);
    field->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    // Qt's own clear button stays off because the wide panel adds a trailing close action, which
    // ends the search as well as emptying the text.
    field->setClearButtonEnabled(false);
    return field;
}

MarkSheetWide::MarkSheetWide(MarkSheetPage& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(u"gradesWide"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(8);
    // The notices join the column before the grid and therefore stand above it.
    m_notices.addTo(column, page, main);
    m_gridArea = new QScrollArea(main);
    m_gridArea->setObjectName(u"gradesGridArea"_s);
    m_gridArea->setFrameShape(QFrame::NoFrame);
    m_gridArea->setWidgetResizable(true);
    // The grid scrolls its pupil rows itself, between its fixed header and footer. This area only
    // scrolls sideways, when the columns need more width than there is.
    m_gridArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_grid = new MarkGrid(page.sheet(), m_gridArea);
    connect(m_grid, &MarkGrid::columnAction, this,
        [this](const QString& id, const QString& action) { m_page.columnAction(id, action); });
    connect(m_grid, &MarkGrid::remarkRequested, this, [this](const QString& key) { m_page.editRemark(key); });
    m_gridArea->setWidget(m_grid);
    column->addWidget(m_gridArea, 1);
    // The stretch gives the main area whatever width the fixed side panel leaves.
    row->addWidget(main, 1);

    row->addSpacing(8);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setObjectName(u"gradesPanelDivider"_s);
    divider->setStyleSheet(u"color: %1;"_s.arg(theme::themeColor(ColorRole::outlineVariant).name()));
    row->addWidget(divider);
    row->addWidget(buildPanel());
}

// Fills the panel from top to bottom. The order of the first two entries matters: refreshPickers
// later inserts at fixed positions right behind the title and the view switch. The layout is kept
// in a member for that purpose.
QWidget* MarkSheetWide::buildPanel()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"gradesPanel"_s);
    scroll->setFixedWidth(panelWidth);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panel = new QWidget(scroll);
    m_panelColumn = new QVBoxLayout(panel);
    m_panelColumn->setContentsMargins(10, 16, 10, 16);
    m_panelColumn->setSpacing(8);

    auto* title = new QWidget(panel);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(new widgets::IconView(u"grading"_s, 20, ColorRole::primary, title));
    auto* titleText = widgets::makeLabel(&widgets::UiTexts::navMarkSheet, theme::TextStyle::titleSmall, title);
    titleText->setObjectName(u"gradesPanelTitle"_s);
    widgets::setBold(titleText);
    titleRow->addWidget(titleText, 1);
    m_panelColumn->addWidget(title);
    m_panelColumn->addWidget(m_page.makeViewSwitch(true, panel));
    // The two pickers go here (refreshPickers), then the search.
    m_searchButton = iconButton(u"gradesSearchButton"_s, u"search"_s, texts.gradesSearchHint(), panel);
    connect(m_searchButton, &QToolButton::clicked, this, [this] { m_page.setSearchOpen(true); });
    m_panelColumn->addWidget(m_searchButton, 0, Qt::AlignLeft);
    m_searchBox = new QWidget(panel);
    auto* searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(0, 0, 0, 0);
    m_searchField = makeSearchField(m_searchBox);
    // The width is the panel's 210 less its two side margins of 10. The horizontal scroll bar is
    // off, so a wider field could not be scrolled into view.
    m_searchField->setFixedSize(190, 40);
    QAction* close = m_searchField->addAction(theme::Icon::icon(u"close"_s), QLineEdit::TrailingPosition);
    close->setObjectName(u"gradesSearchClose"_s);
    // Both calls are needed: refreshSearch keeps the field open as long as there is a search text,
    // so closing without emptying it would leave the field in place.
    connect(close, &QAction::triggered, this, [this] {
        m_page.setSearchText(QString());
        m_page.setSearchOpen(false);
    });
    // textEdited fires for typing but not for setText, so the text that refreshSearch writes into
    // the field does not come back to the page as new input.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) { m_page.setSearchText(text); });
    searchRow->addWidget(m_searchField);
    m_panelColumn->addWidget(m_searchBox);

    // The save chip has a line of its own: its longer texts do not fit beside the buttons in the panel.
    m_saveChip = new SaveChip(false, panel);
    m_panelColumn->addWidget(m_saveChip);
    auto* actions = new QWidget(panel);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    m_helpButton = iconButton(u"gradesHelp"_s, u"help_outline"_s, texts.gradesHowThisWorks(), actions);
    connect(m_helpButton, &QToolButton::clicked, this, [this] { m_page.toggleHelp(); });
    actionRow->addWidget(m_helpButton);
    m_printButton = iconButton(u"gradesPrint"_s, u"print"_s, texts.gradesPrintSheet(), actions);
    connect(m_printButton, &QToolButton::clicked, this, [this] { m_page.choosePrint(); });
    actionRow->addWidget(m_printButton);
    actionRow->addStretch(1);
    m_panelColumn->addWidget(actions);

    m_addColumn = widgets::makeButton(&widgets::UiTexts::gradesAddColumnShort, widgets::ButtonVariant::outlined, panel);
    m_addColumn->setObjectName(u"gradesAddColumn"_s);
    widgets::setButtonIcon(m_addColumn, u"add"_s);
    connect(m_addColumn, &QPushButton::clicked, this, [this] { m_page.addAssessment(); });
    m_panelColumn->addWidget(m_addColumn);
    // The stretch takes the spare height, which keeps the entries together at the top.
    m_panelColumn->addStretch(1);
    scroll->setWidget(panel);
    return scroll;
}

// Rebuilds the pickers only when something they show has changed. refresh also runs for changes
// that have nothing to do with them, and those leave the existing pickers alone.
void MarkSheetWide::refreshPickers()
{
    const MarkSheetState& sheet = m_page.sheet();
    // The shape lists the two choices, then the classes, a separator and the subjects. Class c1
    // and subject o2 chosen could give "c1", "o2", "c1=6A", "|", "o1=Maths", "o2=Art". Names are
    // included so that a renaming also rebuilds the pickers.
    QStringList shape {sheet.classId().value_or(QString()), sheet.offeringId().value_or(QString())};
    for (const repositories::SubClassScope& scope : sheet.classes())
        shape << scope.id + u'=' + scope.name;
    // The separator keeps the two lists apart, so an entry leaving the end of one for the start of
    // the other still changes the shape.
    shape << u"|"_s;
    for (const MarkSubject& subject : sheet.subjects())
        shape << subject.offeringId + u'=' + subject.name;
    if (shape == m_pickerShape)
        return;
    m_pickerShape = shape;
    delete m_classPicker;
    delete m_subjectPicker;
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<widgets::PickerOption<QString>> classes;
    for (const repositories::SubClassScope& scope : sheet.classes())
        classes.append({scope.id, scope.name, {}, {}});
    auto* classPicker = new widgets::FilterPicker<QString>(
        std::nullopt, texts.gradesFilterClass(), classes,
        [this](const std::optional<QString>& id) {
            // A report without an id is ignored: a class can be exchanged for another here, but
            // not unset. The subject picker does the same.
            if (id)
                m_page.chooseClass(*id);
        },
        sheet.classId(), u"class"_s);
    classPicker->setObjectName(u"gradesClassPicker"_s);
    QList<widgets::PickerOption<QString>> subjects;
    for (const MarkSubject& subject : sheet.subjects())
        subjects.append({subject.offeringId, subject.name, {}, {}});
    auto* subjectPicker = new widgets::FilterPicker<QString>(
        std::nullopt, texts.gradesFilterSubject(), subjects,
        [this](const std::optional<QString>& id) {
            if (id)
                m_page.chooseSubject(*id);
        },
        sheet.offeringId(), u"menu_book"_s);
    subjectPicker->setObjectName(u"gradesSubjectPicker"_s);
    m_classPicker = classPicker;
    m_subjectPicker = subjectPicker;
    // Positions 2 and 3 follow the title and the view switch. Deleted widgets leave their layout
    // at once, so the same numbers hold after each rebuild. Inserting also gives the pickers,
    // created without a parent, the panel as their owner.
    m_panelColumn->insertWidget(2, classPicker);
    m_panelColumn->insertWidget(3, subjectPicker);
}

void MarkSheetWide::refreshSearch()
{
    const bool chosen = m_page.sheet().offeringId().has_value();
    // A search text keeps the field open even when the search is not marked as open, so the user
    // can see why pupils are missing from the grid. Without a chosen subject, neither the button
    // nor the field is shown.
    const bool field = m_page.searchOpen() || !m_page.searchText().isEmpty();
    m_searchButton->setVisible(chosen && !field);
    // Must be read before the visibility changes below. Asking relative to this widget gives the
    // right answer even while the whole wide layout is hidden.
    const bool wasShown = m_searchBox->isVisibleTo(this);
    m_searchBox->setVisible(chosen && field);
    // setText moves the cursor to the end, so it runs only on a real difference; otherwise typing
    // in the middle of the text would lose its place.
    if (m_searchField->text() != m_page.searchText())
        m_searchField->setText(m_page.searchText());
    // The focus moves only at the moment an empty field appears. Later refreshes, or a field that
    // returns with its text, leave the focus where the user is working.
    if (chosen && field && !wasShown && m_page.searchText().isEmpty())
        m_searchField->setFocus();
}

void MarkSheetWide::refresh()
{
    const MarkSheetState& sheet = m_page.sheet();
    const bool chosen = sheet.offeringId().has_value();
    refreshPickers();
    refreshSearch();
    // The property remembers which icon is up. Unset it reads as false, which matches the outlined
    // icon the button was built with, so the first refresh does nothing while the help is closed.
    if (m_helpButton->property("shown").toBool() != m_page.helpShown()) {
        m_helpButton->setProperty("shown", m_page.helpShown());
        m_helpButton->setIcon(theme::Icon::icon(m_page.helpShown() ? u"help"_s : u"help_outline"_s));
    }
    m_saveChip->setState(sheet.saveState());
    // A search that matches no pupil also disables printing.
    m_printButton->setEnabled(!m_page.visible().isEmpty());
    m_addColumn->setVisible(chosen && sheet.canWrite());
    // The call does two things: it updates the notices and answers whether the grid is to be shown
    // beside them.
    m_gridArea->setVisible(m_notices.refresh(m_page));
    // Without a chosen subject the grid is not updated and keeps its previous content.
    if (chosen) {
        m_grid->setWindowWidth(m_page.windowWidth());
        m_grid->refresh(m_page.visible(), m_page.figures());
    }
}

} // namespace quillora::assessment
