/*
 * Builds a week of lessons as a table of painted cells inside a card that scrolls sideways. The
 * functions in the timetable namespace turn the lessons and the optional limits into counts,
 * columns, widths and colours; rebuild() calls them, groups the lessons by day and period and
 * makes a header row and one row of cells per day. Nothing is updated in place: new fields, a new
 * language or a resize that alters the column width replace the whole card. The lookup methods
 * read the built widgets back by object name and by the "day" and "period" properties, so these
 * must stay in step with rebuild().
 */
#include "core/widgets/timetable_grid.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;

namespace quillora::widgets {
namespace timetable {

int periodsShown(const QList<TtCell>& lessons, std::optional<int> periodsPerDay)
{
    // A given number passes through the same limits as a counted one: 14 becomes 12, lessons up to
    // period 6 give 6, and no lessons at all give 4.
    int periods = 1;
    if (periodsPerDay) {
        periods = *periodsPerDay;
    } else {
        for (const TtCell& lesson : lessons)
            periods = std::max(periods, lesson.period);
    }
    return std::clamp(periods, 4, 12);
}

int daysShown(const QList<TtCell>& lessons, int leastDays)
{
    int days = leastDays;
    for (const TtCell& lesson : lessons)
        days = std::max(days, lesson.dayOfWeek);
    // Only the upper end is limited here. With `leastDays` 5 a Saturday lesson (6) gives six rows,
    // and without one the answer stays 5.
    return std::min(days, 7);
}

QList<Col> columns(int periods, std::optional<int> breakPeriod)
{
    QList<Col> result;
    // An empty `breakPeriod` equals no number, so no break column appears. The break keeps its
    // period number: 4 periods with the break at 3 give P1, P2, the break, P4 and the closing
    // column.
    for (int p = 1; p <= periods; ++p)
        result.append({p, breakPeriod == p ? ColKind::brk : ColKind::period});
    // Periods count from 1, so 0 marks the closing column without clashing with a real period.
    result.append({0, ColKind::closing});
    return result;
}

QString columnHeader(const Col& column)
{
    switch (column.kind) {
    case ColKind::period:
        return u"P"_s + QString::number(column.period);
    case ColKind::brk:
        return uiTexts().ttGridBreak();
    case ColKind::closing:
        return uiTexts().ttGridClose();
    }
    return {};
}

double columnWidth(int periodColumns, std::optional<double> available)
{
    constexpr double least = 116;
    constexpr double fixedColumns = 176; // the day label (108) and the closing band (68)
    // Both results meet at the threshold, so the width does not jump. Eight columns need 8 * 116 +
    // 176 = 1104: at 1104 each gets 116, at 1200 each gets (1200 - 176) / 8 = 128, and at 1000
    // they stay at 116. The test for more than 0 columns also keeps the division from dividing by
    // zero.
    if (available && periodColumns > 0 && *available >= periodColumns * least + fixedColumns)
        return (*available - fixedColumns) / periodColumns;
    return least;
}

QColor tint(const QString& title)
{
    const theme::Theme& theme = theme::currentTheme();
    const QColor palette[] = {theme.color(ColorRole::primary), theme.color(ColorRole::tertiary),
        theme.color(ColorRole::secondary), QColor(0x00, 0x96, 0x88), QColor(0x3F, 0x51, 0xB5), QColor(0xFF, 0x98, 0x00),
        QColor(0xE9, 0x1E, 0x63), QColor(0x4C, 0xAF, 0x50)};
    // A running hash over whole code points, kept below 2^31 after each step so that the
    // multiplication fits 64 bits and the index is never negative. "B" is 66, and 66 % 8 = 2 picks
    // the secondary colour. Reordering or resizing the palette would give existing titles other
    // colours.
    qint64 h = 0;
    for (const char32_t c : title.toUcs4())
        h = (h * 31 + qint64(c)) % (qint64(1) << 31);
    return palette[h % 8];
}

int todayOrMonday(int isoWeekday)
{
    // Numbers outside 1 to 7 also end up as Monday.
    return isoWeekday >= 1 && isoWeekday <= 5 ? isoWeekday : 1;
}

} // namespace timetable

namespace {

// Wide enough for the longest weekday, "Wednesday", in its bold face between the row's margins.
constexpr int dayColumnWidth = 120;
// Also counted within the 176 of columnWidth(), so a change here needs one there.
constexpr int closingWidth = 68;
// Shared by the day labels, bands and lesson cells, which keeps each row level.
constexpr int rowHeight = 66;

// The weekday's name in the interface language, Monday first.
QString weekdayName(int day)
{
    const UiTexts& texts = uiTexts();
    const QString names[] = {texts.dayMonday(), texts.dayTuesday(), texts.dayWednesday(), texts.dayThursday(),
        texts.dayFriday(), texts.daySaturday(), texts.daySunday()};
    // The bound keeps the index inside the array: 0 reads as Monday and 9 as Sunday.
    return names[qBound(1, day, 7) - 1];
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The break and closing bands.
class BandCell final : public QWidget {
public:
    BandCell(QString label, ColorRole role)
        : m_label(std::move(label))
        , m_role(role)
    {
        setObjectName(u"timetableBand"_s);
        setFixedHeight(rowHeight);
        // The label is only painted, so assistive tools would have no text to read without this
        // name.
        setAccessibleName(m_label);
    }
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Looked up at each paint, so a repaint is enough to pick up another theme colour.
        const QColor color = theme::themeColor(m_role);
        // The grid itself has no spacing; this inset of 3 on each side leaves the gap of 6 between
        // neighbouring boxes.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(color, 0.10));
        painter.drawRoundedRect(box, 8, 8);
        QFont font = this->font();
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
    ColorRole m_role;
};

// A period cell: the first lesson's lines on its colour, or a plus sign when empty and editable.
class LessonCell final : public QWidget {
public:
    LessonCell(QList<TtCell> lessons, std::function<void()> onTap)
        : m_lessons(std::move(lessons))
        , m_onTap(std::move(onTap))
    {
        setObjectName(u"timetableCell"_s);
        setFixedHeight(rowHeight);
        // An empty function means read-only: no hand cursor, no plus sign and no reaction to a
        // tap.
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
        setAccessibleName(lines().join(u" "_s));
    }

    // The lines shown, top to bottom.
    QStringList lines() const
    {
        // paintEvent() chooses its lines by the same rules but builds them itself, so a change to
        // one belongs in the other too.
        if (m_lessons.isEmpty())
            return m_onTap ? QStringList {u"+"_s} : QStringList();
        const TtCell& first = m_lessons.first();
        QStringList shown {first.title};
        if (first.secondLine && !first.secondLine->isEmpty())
            shown.append(*first.secondLine);
        // The count of further lessons takes the third place only when the first lesson has no
        // third line. Three lessons without one show the first title, its second line if any, and
        // a count of 2.
        if (first.thirdLine && !first.thirdLine->isEmpty())
            shown.append(*first.thirdLine);
        else if (m_lessons.size() > 1)
            shown.append(uiTexts().ttGridMoreCount(int(m_lessons.size()) - 1));
        return shown;
    }
    QColor color() const { return m_lessons.isEmpty() ? QColor() : timetable::tint(m_lessons.first().title); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_lessons.isEmpty()) {
            if (m_onTap)
                theme::Icon::paint(painter, QRectF(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16), u"add"_s,
                    theme::themeColor(ColorRole::outlineVariant));
            return;
        }
        const QColor color = this->color();
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(color, 0.12));
        painter.drawRoundedRect(box, 8, 8);
        // Draws the accent stripe: the same rounded box again in full colour, clipped to its
        // leftmost 3 pixels so that the stripe follows the rounded corners. The restore lifts the
        // clip, which would otherwise cut off the text below.
        painter.setBrush(color);
        painter.save();
        painter.setClipRect(QRectF(box.left(), box.top(), 3, box.height()));
        painter.drawRoundedRect(box, 8, 8);
        painter.restore();

        const TtCell& first = m_lessons.first();
        struct Line {
            QString text;
            double size;
            int weight;
            QColor color;
        };
        QList<Line> shown {{first.title, 12.5, QFont::DemiBold, theme::themeColor(ColorRole::onSurface)}};
        const QColor muted = theme::themeColor(ColorRole::onSurfaceVariant);
        if (first.secondLine && !first.secondLine->isEmpty())
            shown.append({*first.secondLine, 11, QFont::Normal, muted});
        if (first.thirdLine && !first.thirdLine->isEmpty())
            shown.append({*first.thirdLine, 10, QFont::Normal, muted});
        else if (m_lessons.size() > 1)
            shown.append({uiTexts().ttGridMoreCount(int(m_lessons.size()) - 1), 10, QFont::Normal,
                theme::themeColor(ColorRole::error)});
        const QRectF inner = box.adjusted(8, 4, -8, -4);
        // The heights are added up first so that the block of lines can be centred. The inner box
        // is 66 - 6 - 8 = 52 high, so lines of 40 in total start 6 below its top.
        double total = 0;
        for (const Line& line : shown) {
            QFont font = this->font();
            // Pixel sizes are whole numbers, so 12.5 is rounded up to 13. Both loops must round
            // alike or the block would sit off centre.
            font.setPixelSize(int(line.size + 0.5));
            total += QFontMetricsF(font).height();
        }
        double y = inner.top() + (inner.height() - total) / 2;
        for (const Line& line : shown) {
            QFont font = this->font();
            font.setPixelSize(int(line.size + 0.5));
            font.setWeight(QFont::Weight(line.weight));
            const QFontMetricsF metrics(font);
            painter.setFont(font);
            painter.setPen(line.color);
            painter.drawText(QRectF(inner.left(), y, inner.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(line.text, Qt::ElideRight, inner.width()));
            y += metrics.height();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release reaches the cell that was pressed even when the pointer has left it, so
        // moving off before letting go cancels the tap.
        if (m_onTap && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    QList<TtCell> m_lessons;
    std::function<void()> m_onTap;
};

QLabel* headerLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"timetableHeader"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 8, 0, 8);
    setBold(label);
    return label;
}

} // namespace

TimetableGrid::TimetableGrid(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(u"timetableGrid"_s);
    // rebuild() adds its card to this layout, so the layout has to exist before the first rebuild.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Its headers and bands in each new language.
    followLanguage(this, [this] { rebuild(); });
}

void TimetableGrid::setFields(Fields fields)
{
    m_fields = std::move(fields);
    rebuild();
}

double TimetableGrid::periodColumnWidth() const
{
    return m_columnWidth;
}

void TimetableGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int periods = timetable::periodsShown(m_fields.lessons, m_fields.periodsPerDay);
    // An exact comparison works because rebuild() stores the result of the same calculation. Below
    // the threshold the width stays 116, so resizing there rebuilds nothing.
    if (timetable::columnWidth(periods, double(width())) != m_columnWidth)
        rebuild();
}

void TimetableGrid::rebuild()
{
    // A tap may lead here through setFields() while the tapped cell is still handling its mouse
    // event, so the old card is deleted later. Hiding it first keeps it from showing beside the
    // new one until then.
    if (m_grid) {
        m_grid->hide();
        m_grid->deleteLater();
    }
    const int periods = timetable::periodsShown(m_fields.lessons, m_fields.periodsPerDay);
    const int days = timetable::daysShown(m_fields.lessons, m_fields.leastDays);
    const QList<timetable::Col> cols = timetable::columns(periods, m_fields.breakPeriod);
    // A hidden grid of width 0 gets the least width; resizeEvent() rebuilds it once there is room
    // for wider columns.
    m_columnWidth
        = timetable::columnWidth(periods, isVisible() || width() > 0 ? std::optional<double>(width()) : std::nullopt);
    // The cells take whole pixels while the member keeps the fraction for resizeEvent() to
    // compare. Seven columns in 1200 give 146.28, so each cell is 146 wide.
    const int cw = int(m_columnWidth);

    auto* card = new QFrame(this);
    card->setObjectName(u"timetableCard"_s);
    card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    // The area is given the full height of its content further down, so it scrolls sideways only.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setObjectName(u"scrollContent"_s);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Made before the header labels so that it lies beneath them, and spanning the day column as
    // well as all the others.
    auto* headerBand = new QWidget(inner);
    headerBand->setAutoFillBackground(true);
    QPalette band = headerBand->palette();
    band.setColor(QPalette::Window, theme::themeColor(ColorRole::surfaceContainerHighest));
    headerBand->setPalette(band);
    grid->addWidget(headerBand, 0, 0, 1, int(cols.size()) + 1);
    auto* corner = new QWidget(inner);
    corner->setFixedWidth(dayColumnWidth);
    grid->addWidget(corner, 0, 0);
    for (qsizetype c = 0; c < cols.size(); ++c) {
        auto* label = headerLabel(timetable::columnHeader(cols[c]), inner);
        label->setFixedWidth(cols[c].kind == timetable::ColKind::closing ? closingWidth : cw);
        grid->addWidget(label, 0, int(c) + 1);
    }

    // The key holds the day in the upper 32 bits and the period in the lower, so day 1, period 2
    // differs from day 2, period 1. Going through quint32 keeps a negative period from spilling
    // into the day's half. Lessons keep their given order within a group, and the first is the one
    // a cell shows in full.
    QHash<quint64, QList<TtCell>> groups;
    for (const TtCell& lesson : m_fields.lessons)
        groups[(quint64(quint32(lesson.dayOfWeek)) << 32) | quint32(lesson.period)].append(lesson);

    for (int day = 1; day <= days; ++day) {
        auto* line = new QFrame(inner);
        line->setFixedHeight(1);
        QPalette linePalette = line->palette();
        line->setAutoFillBackground(true);
        linePalette.setColor(QPalette::Window, theme::themeColor(ColorRole::outlineVariant));
        line->setPalette(linePalette);
        // Row 0 is the header; each day then takes two rows, its rule at day * 2 - 1 and its cells
        // at day * 2. Tuesday has rows 3 and 4.
        grid->addWidget(line, day * 2 - 1, 0, 1, int(cols.size()) + 1);
        auto* name = new QLabel(weekdayName(day), inner);
        name->setObjectName(u"timetableDay"_s);
        name->setFixedSize(dayColumnWidth, rowHeight);
        name->setContentsMargins(16, 0, 16, 0);
        QFont font = name->font();
        font.setWeight(QFont::DemiBold);
        name->setFont(font);
        grid->addWidget(name, day * 2, 0);
        for (qsizetype c = 0; c < cols.size(); ++c) {
            const timetable::Col& col = cols[c];
            QWidget* cell = nullptr;
            if (col.kind == timetable::ColKind::closing) {
                cell = new BandCell(uiTexts().ttGridClose(), ColorRole::tertiary);
                cell->setFixedWidth(closingWidth);
            } else if (col.kind == timetable::ColKind::brk) {
                // The band stands in place of a period cell, so the break has no tap action.
                cell = new BandCell(uiTexts().ttGridBreak(), ColorRole::secondary);
                cell->setFixedWidth(cw);
            } else {
                std::function<void()> onTap;
                // Each cell holds its own copy of the action, so a tap that replaces m_fields does
                // not destroy the function while it runs.
                if (m_fields.onCell)
                    onTap = [action = m_fields.onCell, day, period = col.period] { action(day, period); };
                // A missing key gives an empty list, which makes a free cell.
                cell = new LessonCell(groups.value((quint64(quint32(day)) << 32) | quint32(col.period)), onTap);
                cell->setFixedWidth(cw);
            }
            cell->setParent(inner);
            // cellAt() finds cells by these two properties. The closing band has period 0, so
            // cellAt(day, 0) returns it.
            cell->setProperty("day", day);
            cell->setProperty("period", col.period);
            grid->addWidget(cell, day * 2, int(c) + 1);
        }
    }
    // The closing column has its own width, hence one column fewer at `cw`. Eight periods at 116
    // give 120 + 928 + 68 = 1116. The fixed width makes a narrow window scroll instead of
    // squeezing the cells.
    inner->setFixedWidth(dayColumnWidth + int(cols.size() - 1) * cw + closingWidth);
    scroll->setWidget(inner);
    // The extra 12 leaves room for the horizontal scroll bar when the content is wider than the
    // grid.
    scroll->setFixedHeight(inner->sizeHint().height() + (inner->width() > width() ? 12 : 0));
    cardLayout->addWidget(scroll);
    m_grid = card;
    layout()->addWidget(card);
    card->show();
}

QStringList TimetableGrid::headerTexts() const
{
    QStringList texts;
    // Searches the current card only, since a replaced one stays a child of this widget until it
    // is deleted. The labels come in the order they were made, left to right.
    for (const QLabel* label : m_grid->findChildren<QLabel*>(u"timetableHeader"_s))
        texts.append(label->text());
    return texts;
}

QStringList TimetableGrid::dayLabels() const
{
    QStringList texts;
    for (const QLabel* label : m_grid->findChildren<QLabel*>(u"timetableDay"_s))
        texts.append(label->text());
    return texts;
}

QWidget* TimetableGrid::cellAt(int day, int period) const
{
    for (QWidget* cell : m_grid->findChildren<QWidget*>()) {
        // The names are checked as well because a widget without these properties would read as
        // day 0, period 0.
        if ((cell->objectName() == u"timetableCell" || cell->objectName() == u"timetableBand")
            && cell->property("day").toInt() == day && cell->property("period").toInt() == period)
            return cell;
    }
    return nullptr;
}

} // namespace quillora::widgets
