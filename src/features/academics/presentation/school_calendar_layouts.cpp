/*
 * Lays out the school calendar for either a wide or a narrow window and keeps one editor per
 * academic year in step with the props. The constructor builds the fixed widgets once, and
 * setProps then switches their visibility and reconciles the editors by year id. User choices
 * leave through the callbacks in CalendarActions; nothing is changed here until new props come
 * back. Texts are bound separately, so that a language change can repeat that step alone.
 */
#include "features/academics/presentation/school_calendar_layouts.h"

#include "core/theme/icon.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "features/academics/presentation/fee_timing_picker.h"
#include "features/academics/presentation/year_editor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

SchoolCalendarLayout::SchoolCalendarLayout(bool wide, CalendarProps props, CalendarActions actions, QWidget* parent)
    : QWidget(parent)
    , m_wide(wide)
    , m_props(std::move(props))
    , m_actions(std::move(actions))
{
    setObjectName(wide ? u"schoolCalendarWide"_s : u"schoolCalendarMobile"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_loading = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, this);
    outer->addWidget(m_loading, 0, Qt::AlignCenter);

    // Each branch sets m_body, the widget hidden while loading, and column, the layout inside it.
    // Everything after the branches fills column without caring which shape was built.
    QVBoxLayout* column = nullptr;
    if (wide) {
        auto* centred = new widgets::CenteredColumn(980, this);
        m_body = centred;
        column = centred->column();
        column->setContentsMargins(24, 16, 24, 24);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(scroll);
        scroll->setWidget(content);
        m_body = scroll;
        column = new QVBoxLayout(content);
        column->setContentsMargins(16, 12, 16, 16);
    }
    column->setSpacing(14);
    outer->addWidget(m_body, 1);
    // The widget the column is installed on: the scroll area's content in the narrow shape, the
    // centred column's own widget in the wide one.
    QWidget* content = column->parentWidget();

    m_subtitle = widgets::makeLabel({}, theme::TextStyle::bodyMedium, content);
    m_subtitle->setObjectName(u"calendarSubtitle"_s);
    m_subtitle->setWordWrap(true);
    widgets::setTone(m_subtitle, widgets::Tone::muted);
    column->addWidget(m_subtitle);
    m_readOnly = widgets::makeLabel({}, theme::TextStyle::bodyMedium, content);
    m_readOnly->setObjectName(u"calendarReadOnly"_s);
    m_readOnly->setWordWrap(true);
    widgets::setTone(m_readOnly, widgets::Tone::primary);
    column->addWidget(m_readOnly);

    m_feeTiming = new FeeTimingPicker(
        m_props, [this](school::FeePaymentMode mode) { m_actions.changeFeeMode(mode); }, content);
    m_addYear = widgets::makeButton({}, widgets::ButtonVariant::outlined, content);
    m_addYear->setObjectName(u"calendarAddYear"_s);
    m_addYear->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::primary));
    connect(m_addYear, &QPushButton::clicked, this, [this] { m_actions.addNextYear(); });
    if (wide) {
        auto* card = new QFrame(content);
        card->setProperty("card", true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        // Both were created as children of content; in the wide shape they move under the card
        // that lays them out.
        m_feeTiming->setParent(card);
        m_addYear->setParent(card);
        row->addWidget(m_feeTiming, 1);
        row->addWidget(m_addYear, 0, Qt::AlignTop);
        column->addWidget(card);
    } else {
        column->addWidget(m_feeTiming);
        column->addWidget(m_addYear);
    }
    m_noYears = widgets::makeLabel({}, theme::TextStyle::bodyMedium, content);
    m_noYears->setObjectName(u"calendarNoYears"_s);
    m_noYears->setWordWrap(true);
    column->addWidget(m_noYears);
    // Holds year editors only, so an index in this layout can be compared directly with an index
    // in props.years.
    m_years = new QVBoxLayout;
    m_years->setSpacing(14);
    column->addLayout(m_years);
    column->addStretch(1);
    refreshTexts();
    // Passes m_props to its own setter, so the first fill takes the same path as every later
    // update.
    setProps(m_props);
}

void SchoolCalendarLayout::refreshTexts()
{
    widgets::bindText(m_subtitle, &widgets::UiTexts::calendarSubtitle);
    widgets::bindText(m_readOnly, &widgets::UiTexts::calendarReadOnly);
    widgets::bindText(m_addYear, &widgets::UiTexts::calendarAddYear);
    widgets::bindText(m_noYears, &widgets::UiTexts::calendarNoYears);
}

// Reuses the editor of each year that is still present, builds editors for new ids, puts them in
// the order of props.years and deletes those left over.
void SchoolCalendarLayout::setProps(const CalendarProps& props)
{
    m_props = props;
    m_loading->setVisible(props.loading);
    m_body->setVisible(!props.loading);
    m_readOnly->setVisible(!props.canEdit);
    m_feeTiming->setProps(props);
    m_addYear->setVisible(props.canEdit);
    // The label sits inside m_body, so an empty list does not show this notice while the years are
    // still loading.
    m_noYears->setVisible(props.years.isEmpty());

    QHash<QString, QPointer<YearEditor>> kept;
    QWidget* content = m_noYears->parentWidget();
    for (qsizetype i = 0; i < props.years.size(); ++i) {
        const YearRow& year = props.years[i];
        // The QPointer reads as null for an unknown id and also for an editor destroyed in the
        // meantime; either way a new editor is built below.
        YearEditor* editor = m_editors.value(year.id);
        const bool added = !editor;
        if (editor) {
            editor->setProps(props);
            editor->setRow(year);
        } else {
            editor = new YearEditor(year, props, m_wide, content);
        }
        kept.insert(year.id, editor);
        // Moves an editor only when it is out of place. With A, B laid out and C, A, B wanted, C
        // has index -1 and is inserted at 0; A and B are then already at 1 and 2 and stay
        // untouched.
        if (m_years->indexOf(editor) != int(i)) {
            m_years->removeWidget(editor);
            m_years->insertWidget(int(i), editor);
        }
        // Shown with the list it joins, not an event later.
        if (added)
            editor->show();
    }
    // Walks the old map before it is replaced, since only that still knows the editors whose years
    // are gone. A deleted widget drops out of its layout by itself.
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        if (!kept.contains(it.key()) && it.value()) {
            delete it.value().data();
        }
    }
    m_editors = std::move(kept);
}

QList<YearEditor*> SchoolCalendarLayout::editors() const
{
    // Read from the layout rather than from m_editors, because a QHash has no order and the layout
    // has the order shown.
    QList<YearEditor*> shown;
    for (int i = 0; i < m_years->count(); ++i) {
        if (auto* editor = qobject_cast<YearEditor*>(m_years->itemAt(i)->widget()))
            shown << editor;
    }
    return shown;
}

void SchoolCalendarLayout::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshTexts();
    QWidget::changeEvent(event);
}

} // namespace quillora::academics
