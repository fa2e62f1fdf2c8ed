/*
 * Builds two read-only sheets: the whole school's day, class by class, and one class's totals,
 * pupil by pupil. Both follow the same path: a content builder holding its own copy of the records
 * lays out either a single note for an empty list or one line per record, and the coroutine then
 * waits until the sheet closes. Nothing is loaded or changed here; the caller passes in finished
 * counts.
 */
#include "features/attendance/presentation/attendance_sheets.h"

#include "core/theme/typography.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/attendance/domain/attendance_status.h"
#include "features/attendance/presentation/attendance_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

namespace {

// Both sheets share this single button. The sheet is also the connection's context object, so the
// connection ends with the sheet and the captured reference is not used after it is gone.
widgets::SheetActionsBuilder closeAction()
{
    return [](widgets::AppSheet& sheet) {
        auto* close = widgets::makeButton(&widgets::UiTexts::commonClose, widgets::ButtonVariant::text);
        close->setObjectName(u"attendanceSheetClose"_s);
        QObject::connect(close, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        return QList<QWidget*> {close};
    };
}

// Text that may run long goes through here so that it wraps instead of widening the sheet; the
// object name lets the label be found from outside.
QLabel* wrapped(const QString& text, theme::TextStyle style, const QString& name, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, style, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// A class with 28 of 30 marked counts, one with 30 of 30 does not. A class with an empty roll
// never counts, because there is nobody left to mark.
int classesNotFullyMarked(const QList<ClassDaySummary>& classes)
{
    return int(std::count_if(
        classes.cbegin(), classes.cend(), [](const ClassDaySummary& c) { return c.roll >= 1 && c.marked < c.roll; }));
}

QCoro::Task<> showSchoolDaySheet(QWidget* context, QString date, QList<ClassDaySummary> classes)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString title = texts.attendanceSchoolDayTitle(date);
    // The list is captured by value, so the builder does not depend on the coroutine's parameter.
    // The texts are fetched anew inside it rather than captured by reference.
    auto content = [classes](widgets::AppSheet&) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        body->setObjectName(u"attendanceSchoolDay"_s);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        // Returns before the totals, so a school without classes shows the note alone and no row
        // of zeros.
        if (classes.isEmpty()) {
            column->addWidget(wrapped(
                texts.attendanceNoClassesYet(), theme::TextStyle::bodyMedium, u"attendanceSchoolDayEmpty"_s, body));
            return body;
        }
        int absent = 0;
        int late = 0;
        // The totals need a full pass of their own because they stand above the class lines.
        for (const ClassDaySummary& c : classes) {
            absent += c.absent;
            late += c.late;
        }
        // The three numbers are absent, unfinished classes, late, in that order. All are ints, so
        // swapping two would still compile and show wrong totals.
        column->addWidget(wrapped(texts.attendanceSchoolDayTotals(absent, classesNotFullyMarked(classes), late),
            theme::TextStyle::titleSmall, u"attendanceSchoolDayTotals"_s, body));
        column->addWidget(widgets::makeDivider(body));
        for (const ClassDaySummary& c : classes) {
            auto* line = new QWidget(body);
            line->setObjectName(u"attendanceClassLine"_s);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            // An empty roll is not done either: with classes at 30/30, 28/30 and 0/0, two lines
            // show the open circle while the total above reports one class not fully marked. Marks
            // beyond the roll still count as done.
            const bool done = c.roll >= 1 && c.marked >= c.roll;
            auto* mark = new widgets::IconView(done ? u"check_circle"_s : u"radio_button_unchecked"_s, 20,
                done ? theme::ColorRole::primary : theme::ColorRole::onSurfaceVariant, line);
            mark->setObjectName(done ? u"attendanceClassDone"_s : u"attendanceClassOpen"_s);
            row->addWidget(mark);
            auto* name = widgets::makeLabel(c.name, theme::TextStyle::bodyMedium, line);
            name->setObjectName(u"attendanceClassName"_s);
            row->addWidget(name);
            // The order is absent, late, marked, roll; as these are all counts, the compiler would
            // not notice a mix-up.
            auto* counts = wrapped(texts.attendanceClassMarkedLine(c.absent, c.late, c.marked, c.roll),
                theme::TextStyle::bodySmall, u"attendanceClassCounts"_s, line);
            widgets::setTone(counts, widgets::Tone::muted);
            // The stretch gives the counts the width left over by the icon and the name, and they
            // wrap within it.
            row->addWidget(counts, 1);
            column->addWidget(line);
        }
        return body;
    };
    auto showing = widgets::showAppSheet(context, title, std::move(content), closeAction());
    co_await std::move(showing);
}

// The title is taken before the sheet opens, while the lines get their texts when the builder
// runs. Pupils appear in the order the caller passed them.
QCoro::Task<> showSummarySheet(QWidget* context, QList<AttendanceSummary> pupils)
{
    const QString title = widgets::uiTexts().attendanceSummaryTitle();
    auto content = [pupils](widgets::AppSheet&) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        body->setObjectName(u"attendanceSummary"_s);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        if (pupils.isEmpty()) {
            column->addWidget(wrapped(
                texts.attendanceNoRecordsYet(), theme::TextStyle::bodyMedium, u"attendanceSummaryEmpty"_s, body));
            return body;
        }
        for (const AttendanceSummary& pupil : pupils) {
            auto* line = new QWidget(body);
            line->setObjectName(u"attendanceSummaryLine"_s);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            auto* text = new QWidget(line);
            auto* lines = new QVBoxLayout(text);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            lines->addWidget(wrapped(pupil.fullName, theme::TextStyle::bodyMedium, u"attendanceSummaryName"_s, text));
            // The order is absent, total, excused, late, present, which differs from the rate call
            // below; check both when a count is added.
            auto* counts = wrapped(
                texts.attendanceStudentTotals(pupil.absent, pupil.total, pupil.excused, pupil.late, pupil.present),
                theme::TextStyle::bodySmall, u"attendanceSummaryCounts"_s, text);
            widgets::setTone(counts, widgets::Tone::muted);
            lines->addWidget(counts);
            row->addWidget(text, 1);
            // Present and late are passed separately, so how lateness weighs in the percentage is
            // decided in attendanceRate and not in this sheet.
            const int rate = attendanceRate(pupil.present, pupil.late, pupil.total);
            auto* percent = widgets::makeLabel(texts.percentText(rate), theme::TextStyle::titleSmall, line);
            percent->setObjectName(u"attendanceSummaryRate"_s);
            widgets::setBold(percent);
            row->addWidget(percent);
            column->addWidget(line);
        }
        return body;
    };
    auto showing = widgets::showAppSheet(context, title, std::move(content), closeAction());
    co_await std::move(showing);
}

} // namespace quillora::attendance
