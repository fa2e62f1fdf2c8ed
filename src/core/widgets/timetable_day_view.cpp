/*
 * Shows one day of a timetable as a row of day chips above a list of periods. The constructor
 * picks the starting day, builds the chips once and leaves an empty layout for the day's content.
 * Each change of day, by chip or by call, goes through setDay, which rebuilds that content from
 * the stored lessons. A tap on a period row calls the handler with the day and period the row was
 * built for.
 */
#include "core/widgets/timetable_grid.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets {
namespace {

// One period of the day: "P<n>" and every lesson of it, "Free", or the break.
class PeriodRow final : public QWidget {
public:
    // Picks one of three contents: the break text, the free text or the lessons. A break wins over
    // lessons, so lessons passed for a break period are not shown.
    PeriodRow(int period, bool isBreak, const QList<TtCell>& lessons, std::function<void()> onTap)
        : m_break(isBreak)
        , m_onTap(std::move(onTap))
    {
        setObjectName(u"timetablePeriodRow"_s);
        setMinimumHeight(56);
        setProperty("period", period);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(0);
        // A break keeps an empty label of the same fixed width, so its text lines up with that of
        // the other rows.
        auto* number = makeLabel(isBreak ? QString() : u"P"_s + QString::number(period), TextStyle::labelLarge, this);
        number->setFixedWidth(38);
        setBold(number);
        setTone(number, Tone::muted);
        row->addWidget(number, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The label wraps, so a long title makes the row taller than its minimum height instead of
        // being cut off.
        const auto add = [&](const QString& text, TextStyle style, bool strong, bool muted) {
            auto* label = makeLabel(text, style, this);
            label->setObjectName(u"timetablePeriodLine"_s);
            label->setWordWrap(true);
            if (strong) {
                QFont font = label->font();
                font.setWeight(QFont::DemiBold);
                label->setFont(font);
            }
            if (muted)
                setTone(label, Tone::muted);
            texts->addWidget(label);
        };
        if (isBreak) {
            // In full contrast: the break row's band is darker than the page behind the muted tone.
            add(uiTexts().timetableGridBreak(), TextStyle::bodyMedium, false, false);
        } else if (lessons.isEmpty()) {
            add(uiTexts().timetableGridFree(), TextStyle::bodyMedium, false, true);
        } else {
            // Lessons that share a period are stacked in the order given, each with its optional
            // lines directly below its title.
            for (const TtCell& lesson : lessons) {
                add(lesson.title, TextStyle::bodyLarge, true, false);
                if (lesson.secondLine)
                    add(*lesson.secondLine, TextStyle::bodySmall, false, true);
                if (lesson.thirdLine)
                    add(*lesson.thirdLine, TextStyle::bodySmall, false, true);
            }
        }
        row->addLayout(texts, 1);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

    bool tappable() const { return bool(m_onTap); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_break)
            painter.fillRect(rect(), theme::themeColor(ColorRole::surfaceContainerHighest));
        // Drawn after the break's band, which would otherwise cover it.
        painter.fillRect(QRect(0, height() - 1, width(), 1), theme::themeColor(ColorRole::outlineVariant));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the row, so dragging off the row before letting go
        // cancels the tap.
        if (m_onTap && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    bool m_break;
    std::function<void()> m_onTap;
};

} // namespace

TimetableDayView::TimetableDayView(Fields fields, int today, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_day(timetable::todayOrMonday(today))
{
    setObjectName(u"timetableDayView"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chip row fills the width when there is room, and scrolls sideways when the chips need
    // more.
    chipScroll->setWidgetResizable(true);
    auto* chipRow = new QWidget;
    chipRow->setObjectName(u"scrollContent"_s);
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    m_chips = new QButtonGroup(this);
    for (qsizetype i = 0; i < m_fields.dayLabels.size(); ++i) {
        auto* chip = new QPushButton(m_fields.dayLabels[i], chipRow);
        chip->setObjectName(u"timetableDayChip"_s);
        chip->setProperty("segment", u"chip"_s);
        chip->setCheckable(true);
        chip->setChecked(m_day == i + 1);
        // Button ids are day numbers counted from 1, the same numbering that m_day and the
        // lessons' dayOfWeek are compared in: the first label gets id 1.
        m_chips->addButton(chip, int(i) + 1);
        chips->addWidget(chip);
    }
    chips->addStretch();
    chipScroll->setWidget(chipRow);
    // Read only now, because the size hint depends on the chips already being in the row.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 4);
    // idClicked comes from clicks and not from setChecked, so checking a chip in setDay does not
    // call setDay again.
    connect(m_chips, &QButtonGroup::idClicked, this, &TimetableDayView::setDay);
    column->addWidget(chipScroll);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rows);
    column->addStretch();
    // Needs m_day, the chips' selection and m_rows in place, so it comes last.
    rebuild();
}

// A day without a chip leaves the chips as they are but is still displayed. The button group is
// exclusive, so checking one chip clears the previous one.
void TimetableDayView::setDay(int day)
{
    m_day = day;
    if (QAbstractButton* chip = m_chips->button(day))
        chip->setChecked(true);
    rebuild();
}

void TimetableDayView::rebuild()
{
    // The old body is deleted later rather than at once, since a tap handler may lead here while
    // one of its rows is still handling the mouse event. Hiding it keeps it from showing next to
    // the new body until then.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    m_body->setObjectName(u"timetableDayBody"_s);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<TtCell> today;
    for (const TtCell& lesson : std::as_const(m_fields.lessons)) {
        if (lesson.dayOfWeek == m_day)
            today.append(lesson);
    }
    // A day without lessons shows one message instead of a list of free periods.
    if (today.isEmpty()) {
        auto* empty = makeLabel(&widgets::UiTexts::timetableDayEmpty, TextStyle::bodyMedium, m_body);
        empty->setObjectName(u"timetableDayEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 32, 0, 32);
        setTone(empty, Tone::muted);
        layout->addWidget(empty);
    } else {
        // Counted from the lessons of all days, not just this one, so the number of rows stays the
        // same when the day changes.
        const int periods = timetable::periodsShown(m_fields.lessons, m_fields.periodsPerDay);
        for (int period = 1; period <= periods; ++period) {
            const bool isBreak = m_fields.breakPeriod == period;
            QList<TtCell> lessons;
            for (const TtCell& lesson : std::as_const(today)) {
                if (lesson.period == period)
                    lessons.append(lesson);
            }
            // Stays empty for the break or when there is no handler; the row then shows no hand
            // cursor and ignores clicks.
            std::function<void()> onTap;
            // Captures copies of the handler, day and period, so the row does not depend on later
            // changes to m_day.
            if (m_fields.onCell && !isBreak)
                onTap = [action = m_fields.onCell, day = m_day, period] { action(day, period); };
            layout->addWidget(new PeriodRow(period, isBreak, lessons, std::move(onTap)));
        }
    }
    m_rows->addWidget(m_body);
    // A child created under a parent that is already visible starts hidden, so it is shown
    // explicitly.
    m_body->show();
}

} // namespace quillora::widgets
