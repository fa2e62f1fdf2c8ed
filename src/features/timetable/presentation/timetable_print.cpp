/*
 * Turns the cells of a shown week into a printable table and names the document. A first pass over
 * the cells finds the size of the week and the text of each cell, a second counts the lessons per
 * subject and day, and the table is then built from those two lookups. Everything comes from the
 * arguments and the current interface texts; nothing is kept between calls.
 */
#include "features/timetable/presentation/timetable_print.h"

#include "core/widgets/interface_texts.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

namespace {

// A day's line of the summary band: the day, then its lessons by subject, most first ("Monday: Maths 2, Art 1"),
// or "-" for a day without lessons.
QString timetableDaySummary(const widgets::UiTexts& texts, const QString& day, const QMap<QString, int>& subjects)
{
    // The map yields subjects in key order and the stable sort keeps that order among equal
    // counts: Art 1, Maths 2, Music 1 becomes Maths 2, Art 1, Music 1.
    QList<std::pair<QString, int>> counted(subjects.keyValueBegin(), subjects.keyValueEnd());
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList parts;
    for (const auto& [subject, count] : counted)
        parts.append(subject + u' ' + QString::number(count));
    return texts.labelledText(day, parts.isEmpty() ? u"-"_s : parts.join(u", "_s));
}

} // namespace

print::PrintableTable timetablePrintTable(
    const QList<widgets::TtCell>& cells, std::optional<int> periodsPerDay, std::optional<int> breakPeriod)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    int days = 5;
    int periods = 1;
    QHash<QString, QString> lessonAt;
    QHash<int, QMap<QString, int>> subjectsOnDay;
    for (const widgets::TtCell& cell : cells) {
        // A lesson on day 6 widens the week to Saturday, while a day above 7 adds no column.
        days = std::max(days, std::min(cell.dayOfWeek, 7));
        periods = std::max(periods, cell.period);
        QStringList parts {cell.title};
        for (const std::optional<QString>& line : {cell.secondLine, cell.thirdLine}) {
            if (line && !line->isEmpty())
                parts.append(*line);
        }
        // An untitled cell would otherwise start with a stray separator.
        parts.removeAll(QString());
        lessonAt.insert(cellKey(cell.dayOfWeek, cell.period), parts.join(u" · "_s));
    }
    if (periodsPerDay)
        periods = *periodsPerDay;
    // Counting waits until the number of periods is final, so that a lesson below the last printed
    // row is left out of the summary too. Two lessons sharing a cell both count, though only the
    // later one is printed.
    for (const widgets::TtCell& cell : cells) {
        if (cell.period <= periods && !cell.title.isEmpty())
            ++subjectsOnDay[cell.dayOfWeek][cell.title];
    }
    const QLocale locale(texts.localeName());
    print::PrintableTable table;
    table.headersAsGiven = true;
    // The periods number the rows themselves.
    table.numbered = false;
    // The list must be in place before the day loop appends to it through the arrow.
    table.summary = QStringList();
    table.headers.append(texts.timetableColPeriod());
    table.flexWeights.append(1);
    for (int day = 1; day <= days; ++day) {
        // 1 January 2024 is a Monday.
        const QString dayName = locale.dayName(QDate(2024, 1, day).dayOfWeek(), QLocale::LongFormat);
        table.headers.append(dayName);
        table.flexWeights.append(3);
        table.summary->append(timetableDaySummary(texts, dayName, subjectsOnDay.value(day)));
    }
    for (int period = 1; period <= periods; ++period) {
        QString label = QString::number(period);
        if (breakPeriod && period == *breakPeriod)
            label += u" ("_s + texts.timetableBreakShort() + u')';
        QStringList row {label};
        for (int day = 1; day <= days; ++day)
            row.append(lessonAt.value(cellKey(day, period)));
        table.rows.append(row);
    }
    return table;
}

QString timetablePrintTitle(const QList<NamedRow>& named, const std::optional<QString>& shownId)
{
    QString title = widgets::uiTexts().timetableDoc();
    for (const NamedRow& row : named) {
        if (shownId && row.id == *shownId)
            title += u" - "_s + row.name;
    }
    return title;
}

} // namespace quillora::timetable
