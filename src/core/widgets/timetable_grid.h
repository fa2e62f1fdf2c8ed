#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QVBoxLayout;

namespace quillora::widgets {

// One lesson of a week: its day (1 Monday to 7 Sunday), its period (from 1), the title (the subject, which
// also picks the cell's colour) and two optional further lines.
struct TtCell {
    int dayOfWeek = 1;
    int period = 1;
    QString title;
    std::optional<QString> secondLine;
    std::optional<QString> thirdLine;
};

using TimetableCellAction = std::function<void(int day, int period)>;

namespace timetable {

enum class ColKind { period, brk, closing };
struct Col {
    int period = 0;
    ColKind kind = ColKind::period;
};

// The periods shown: the given number, else the largest period of a lesson (at least 1), held within 4 to 12
// (the longest day a school may set).
int periodsShown(const QList<TtCell>& lessons, std::optional<int> periodsPerDay);
// The days shown: the largest day of a lesson, at least `leastDays` and at most 7.
int daysShown(const QList<TtCell>& lessons, int leastDays);
// The columns: one per period (the break period as a break column), then the closing column.
QList<Col> columns(int periods, std::optional<int> breakPeriod);
// The header text of a column: "P3", then the interface language's "Break" and "Close".
QString columnHeader(const Col& column);
// Each period or break column's width for an available width (none: unbounded), 116 at least.
double columnWidth(int periodColumns, std::optional<double> available);
// The colour of a lesson title, the same for the same title everywhere.
QColor tint(const QString& title);
// The weekday that the day view opens on: Monday to Friday as themselves, the weekend as Monday.
int todayOrMonday(int isoWeekday);

} // namespace timetable

// A week of lessons as a grid: a row per school day, a column per period with the break and the closing
// band. With a cell action every period cell is editable and a tap calls the action with day and period.
class TimetableGrid : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<TtCell> lessons;
        TimetableCellAction onCell; // empty: read-only
        int leastDays = 5;
        std::optional<int> periodsPerDay;
        std::optional<int> breakPeriod;
    };

    explicit TimetableGrid(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);

    QStringList headerTexts() const;
    QStringList dayLabels() const;
    // The cell of a day and a period column, or none.
    QWidget* cellAt(int day, int period) const;
    double periodColumnWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    Fields m_fields;
    QWidget* m_grid = nullptr;
    double m_columnWidth = 0;
};

// One day of lessons for narrow windows: weekday chips, then a row per period (every lesson of it listed),
// the break row and free periods; "Nothing timetabled for this day." when the day has no lesson.
class TimetableDayView : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<TtCell> lessons;
        QStringList dayLabels;
        std::optional<int> periodsPerDay;
        std::optional<int> breakPeriod;
        TimetableCellAction onCell;
    };

    // `today` is the ISO weekday (1 to 7) of the day the view opens.
    TimetableDayView(Fields fields, int today, QWidget* parent = nullptr);

    int day() const { return m_day; }
    void setDay(int day);

private:
    void rebuild();

    Fields m_fields;
    int m_day;
    QButtonGroup* m_chips;
    QVBoxLayout* m_rows;
    QWidget* m_body = nullptr;
};

} // namespace quillora::widgets
