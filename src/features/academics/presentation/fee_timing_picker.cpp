/*
 * Draws two exclusive segments, termly and annual, with a hint below, and lets the props decide
 * which one is checked, not the last click. A click goes from the button group to the callback
 * given at construction; the new timing appears once the owner passes new props through setProps.
 * The constructor and setProps both end in refresh, which derives the texts, the enabled state,
 * the checked segment and the hint from m_props.
 */
#include "features/academics/presentation/fee_timing_picker.h"

#include "core/adaptive/screen_shape.h"
#include "core/adaptive/window_size_watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

using school::FeePaymentMode;

FeeTimingPicker::FeeTimingPicker(CalendarProps props, std::function<void(FeePaymentMode)> onChosen, QWidget* parent)
    : QWidget(parent)
    , m_props(std::move(props))
    , m_onChosen(std::move(onChosen))
    , m_group(new QButtonGroup(this))
{
    setObjectName(u"feeTimingPicker"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = widgets::makeLabel({}, theme::TextStyle::titleSmall, this);
    column->addWidget(m_title);
    auto* segments = new QWidget(this);
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const FeePaymentMode mode : {FeePaymentMode::termly, FeePaymentMode::annual}) {
        auto* segment = new QPushButton(segments);
        segment->setObjectName(u"feeTiming_"_s + school::storedName(mode));
        segment->setCheckable(true);
        segment->setProperty("segment", mode == FeePaymentMode::termly ? u"first"_s : u"last"_s);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The enum value doubles as the button id, so idClicked, checkedId and button(id) go
        // between segment and timing by a plain cast.
        m_group->addButton(segment, static_cast<int>(mode));
        row->addWidget(segment);
    }
    m_group->setExclusive(true);
    column->addWidget(segments);
    // Maximum keeps the segments at their size hint on larger windows; on a narrow one they
    // stretch over the whole width.
    new adaptive::WindowSizeWatch(segments, [segments](QSize window) {
        segments->setSizePolicy(adaptive::isNarrowWidth(window.width()) ? QSizePolicy::Expanding : QSizePolicy::Maximum,
            QSizePolicy::Fixed);
    });
    m_hint = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
    m_hint->setObjectName(u"feeTimingHint"_s);
    m_hint->setWordWrap(true);
    widgets::setTone(m_hint, widgets::Tone::muted);
    column->addWidget(m_hint);
    // idClicked comes from clicks, not from setChecked, so refresh can check a segment without
    // re-entering this handler.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const auto chosen = static_cast<FeePaymentMode>(id);
        refresh(); // the control shows the page's timing, whatever was clicked
        if (m_props.canEdit && m_onChosen)
            m_onChosen(chosen);
    });
    refresh();
}

void FeeTimingPicker::setProps(const CalendarProps& props)
{
    m_props = props;
    refresh();
}

FeePaymentMode FeeTimingPicker::shown() const
{
    return static_cast<FeePaymentMode>(m_group->checkedId());
}

QString FeeTimingPicker::hint() const
{
    return m_hint->text();
}

void FeeTimingPicker::refresh()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::bindText(m_title, &widgets::UiTexts::calendarFeeTimingTitle);
    m_group->button(static_cast<int>(FeePaymentMode::termly))->setText(texts.calendarFeeTermly());
    m_group->button(static_cast<int>(FeePaymentMode::annual))->setText(texts.calendarFeeAnnual());
    for (QAbstractButton* button : m_group->buttons())
        button->setEnabled(m_props.canEdit && !m_props.feeModeSaving);
    // The group is exclusive, so checking one segment unchecks the other. With feeMode at termly,
    // a click on annual is undone here: termly is checked again.
    m_group->button(static_cast<int>(m_props.feeMode))->setChecked(true);
    m_hint->setText(
        m_props.feeMode == FeePaymentMode::annual ? texts.calendarFeeAnnualHint() : texts.calendarFeeTermlyHint());
}

} // namespace quillora::academics
