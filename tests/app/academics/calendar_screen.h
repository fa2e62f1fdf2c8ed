/*
 * Lets tests work the calendar's sheets as a user would, by finding open sheets in the widget tree
 * and clicking through them. Both helpers search below every top-level widget and accept visible
 * sheets only. Choosing a day opens the field's picker, waits for it, sets the date, confirms, and
 * then waits until the field holds that day.
 */
#pragma once

#include "core/widgets/app_sheet.h"
#include "features/academics/presentation/calendar_date_field.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace academics_test {

// The open sheet titled `title`, or none.
inline quillora::widgets::AppSheet* sheetTitled(const QString& title)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* sheet : top->findChildren<quillora::widgets::AppSheet*>()) {
            auto* label = sheet->findChild<QLabel*>(QStringLiteral("appSheetTitle"));
            // A closed sheet may still be in the tree, so being visible counts as well as the
            // title. Sheets without a title label are passed over.
            if (sheet->isVisible() && label && label->text() == title)
                return sheet;
        }
    }
    return nullptr;
}

// Taps a calendar date field and chooses `day` in its picker.
inline void pickDay(quillora::academics::CalendarDateField* field, QDate day)
{
    QTest::mouseClick(field, Qt::LeftButton);
    quillora::widgets::AppSheet* picker = nullptr;
    // The search is repeated while events are processed, as the picker may not be open right after
    // the click. If it never appears, the macro fails the test and leaves this function before
    // picker is used.
    QTRY_VERIFY((picker = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* sheet : top->findChildren<quillora::widgets::AppSheet*>()) {
                if (sheet->isVisible() && sheet->findChild<QCalendarWidget*>())
                    return sheet;
            }
        }
        // The cast gives this return the same type as the one in the loop; a bare nullptr would
        // stop the lambda's return type from being deduced.
        return static_cast<quillora::widgets::AppSheet*>(nullptr);
    }()));
    picker->findChild<QCalendarWidget*>()->setSelectedDate(day);
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("datePickerOk")), Qt::LeftButton);
    // Setting the date in the calendar is not enough: the test goes on only once the confirmed day
    // has reached the field.
    QTRY_COMPARE(field->value(), std::optional<QDate>(day));
}

} // namespace academics_test
