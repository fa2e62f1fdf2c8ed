/*
 * Drives the modal sheets as a user would: plain sheets, confirmations, form sheets and the date
 * picker, in both the dialog and the bottom sheet form. A typical test shows a host window, starts
 * the sheet through kit_test::start, finds the AppSheet under that window, acts on it, and then
 * waits for the result to be done. Opening and closing run through the event loop, so checks that
 * depend on them retry instead of reading once. The width of the host window picks the form, with
 * 600 as the first width that gives a dialog.
 */
#include "core/widgets/app_sheet.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/date_field.h"
#include "core/widgets/form_sheet.h"
#include "kit_fixture.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora::widgets;

namespace {

// A content tall enough to make a bottom sheet scroll.
QWidget* manyLines(AppSheet&)
{
    // Sixty lines are taller than the share of the window a bottom sheet may take at the sizes
    // used here, so the content has to scroll.
    auto* label = new QLabel(QStringList(60, u"A line of text"_s).join(u'\n'));
    label->setObjectName(u"longContent"_s);
    return label;
}

// Searches the window's whole object tree, so it finds the sheet in either form, also when a
// dialog lies in between. It returns null when no sheet is left, which a test uses to check that a
// closed one is gone. It gives just one sheet, so tests keep one open per window.
AppSheet* openSheet(QWidget* window)
{
    return window->findChild<AppSheet*>();
}

// Closes a sheet the way its form allows. A dialog gets Escape on its own window. A bottom sheet
// gets a click on the overlay around it, 5 pixels below the top in the middle, a point the sheet
// does not cover as it lies along the bottom.
void dismissByUser(AppSheet* sheet)
{
    if (sheet->presentation() == AppSheet::Presentation::dialog) {
        QTest::keyClick(sheet->window(), Qt::Key_Escape);
    } else {
        QWidget* overlay = sheet->parentWidget();
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(overlay->width() / 2, 5));
    }
}

} // namespace

class TestKitSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }

    // The rows sit on both sides of the limit, 600 and 599, and vary the height at each width. A
    // short window stays a dialog and a tall one stays a bottom sheet, so a rule that looked at
    // height or shape would fail.
    void sheetFormFollowsTheWindowWidthOnly_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("600 wide") << QSize(600, 520) << true;
        QTest::newRow("600 wide and short") << QSize(600, 300) << true;
        QTest::newRow("599 wide") << QSize(599, 520) << false;
        QTest::newRow("599 wide and tall") << QSize(599, 1000) << false;
    }

    void sheetFormFollowsTheWindowWidthOnly()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dialog);
        auto host = kit_test::shownWindow(window.width(), window.height());
        // The result object is kept apart from the sheet, so it can still be read after the sheet
        // has closed and been deleted.
        const auto result = kit_test::start(showAppSheet(host.get(), u"Classes"_s, manyLines));
        AppSheet* sheet = openSheet(host.get());
        QVERIFY(sheet);
        QCOMPARE(sheet->presentation(), dialog ? AppSheet::Presentation::dialog : AppSheet::Presentation::bottomSheet);
        QCOMPARE(sheet->findChild<QLabel*>(u"appSheetTitle"_s)->text(), u"Classes"_s);
        if (dialog) {
            QVERIFY(qobject_cast<QDialog*>(sheet->window()));
            QTRY_VERIFY(sheet->window()->isVisible());
            QTRY_COMPARE(sheet->content()->width(), 460);
        } else {
            // Along the bottom of the window, full width, no taller than its share of the window.
            QCOMPARE(sheet->window(), host.get());
            QTRY_VERIFY(sheet->isVisible());
            const QRect placed = sheet->geometry();
            QCOMPARE(placed.width(), window.width());
            // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
            // hence the added 1. In a 520 high window the sheet's last row is 519.
            QCOMPARE(placed.bottom() + 1, window.height());
            // The division is in whole numbers and the extra 1 leaves room for rounding. A window
            // 520 high allows 292 + 1 = 293, and one 1000 high allows 562 + 1 = 563.
            QVERIFY(placed.height() <= window.height() * 9 / 16 + 1);
            QVERIFY(sheet->content()->height() > placed.height()); // the content scrolls
        }
        // The value given to finish comes back as the result inside an optional. The sheet object
        // may outlive the answer for a moment, so its removal is waited for separately.
        sheet->finish(u"picked"_s);
        QTRY_VERIFY(result->done);
        QCOMPARE(*result->value, std::optional<QVariant>(u"picked"_s));
        QTRY_VERIFY(!openSheet(host.get()));
    }

    // A message shown under a field once the sheet is open (a refused amount, a phone number asked for) makes the
    // sheet grow: the message and the button under it stay in sight, not below the fold, in the dialog and in the
    // bottom sheet.
    void aSheetGrowsForAMessageShownLater_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("dialog") << QSize(900, 760);
        QTest::newRow("bottom sheet") << QSize(420, 900);
    }
    void aSheetGrowsForAMessageShownLater()
    {
        QFETCH(QSize, window);
        auto host = kit_test::shownWindow(window.width(), window.height());
        // The form is built with its message already hidden, so the sheet is first sized for the
        // field and the button alone. Showing the four lines later is what has to make it grow.
        const auto result = kit_test::start(showAppSheet(host.get(), u"Pay"_s, [](AppSheet& sheet) -> QWidget* {
            auto* form = new QWidget(&sheet);
            auto* column = new QVBoxLayout(form);
            column->addWidget(new QLineEdit(form));
            auto* error = new QLabel(QStringList(4, u"Enter a valid amount"_s).join(u'\n'), form);
            error->setObjectName(u"lateError"_s);
            error->hide();
            column->addWidget(error);
            auto* pay = new QPushButton(u"Pay now"_s, form);
            pay->setObjectName(u"lateButton"_s);
            column->addWidget(pay);
            return form;
        }));
        AppSheet* sheet = openSheet(host.get());
        QVERIFY(sheet);
        auto* error = sheet->findChild<QLabel*>(u"lateError"_s);
        auto* pay = sheet->findChild<QPushButton*>(u"lateButton"_s);
        // Waits until the button is really on screen before the height is taken. Measured earlier,
        // the height could be that of a sheet not yet laid out, and the growth check would prove
        // nothing.
        QTRY_VERIFY(pay->isVisible() && !pay->visibleRegion().isEmpty());
        const int before = sheet->height();
        error->show();
        // Wholly in sight: what the scroll area shows of them is all of them.
        const auto inSight = [](QWidget* widget) { return widget->visibleRegion().boundingRect() == widget->rect(); };
        QTRY_VERIFY(inSight(error) && inSight(pay));
        // Being in sight is not enough, since scrolling to the message would also achieve that;
        // the sheet itself must have become taller.
        QVERIFY(sheet->height() > before);
        sheet->dismiss();
        QTRY_VERIFY(result->done);
    }

    // A raised sheet casts a shadow on the scrim beside its edge: the scrim there is darker than far from the
    // sheet (on the dark theme's near-black scrim, the bottom sheet stands out by its lighter surface instead).
    void aSheetCastsAShadowOnTheScrim_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dialog, light") << QSize(900, 700) << false;
        QTest::newRow("dialog, dark") << QSize(900, 700) << true;
        QTest::newRow("bottom sheet, light") << QSize(420, 800) << false;
        QTest::newRow("bottom sheet, dark") << QSize(420, 800) << true;
    }
    // Compares pixels of the host window, which paints the scrim. The theme is set for the whole
    // application, so both ways out of this test set the light theme again for the tests that
    // follow.
    void aSheetCastsAShadowOnTheScrim()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dark);
        using quillora::theme::ThemeMode;
        quillora::theme::applyTheme(dark ? ThemeMode::dark : ThemeMode::light);
        auto host = kit_test::shownWindow(window.width(), window.height());
        const auto result = kit_test::start(showAppSheet(host.get(), u"Classes"_s, manyLines));
        AppSheet* sheet = openSheet(host.get());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible() && sheet->window()->isVisible());
        // The raised surface is the dialog window in one form and the sheet itself in the other.
        // Later code uses raised == sheet to mean a bottom sheet.
        QWidget* raised = sheet->presentation() == AppSheet::Presentation::dialog ? sheet->window() : sheet;
        // The pixels are read from a picture of the host, so the surface's corner is taken through
        // global coordinates into the host's own. A dialog is a separate window, and its position
        // alone would not fit that picture.
        const QRect box(host->mapFromGlobal(raised->mapToGlobal(QPoint())), raised->size());
        // Just below a dialog, just above a bottom sheet; and the scrim's own colour near the window's top.
        const QPoint near
            = raised == sheet ? QPoint(box.center().x(), box.top() - 3) : QPoint(box.center().x(), box.bottom() + 5);
        const QPoint far(box.center().x(), 2);
        // Checks that the sample point lies in the window and outside the sheet. A sheet filling
        // the window would otherwise have the test read a pixel that is no scrim at all.
        QVERIFY2(host->rect().contains(near) && !box.contains(far), "the sheet leaves no scrim to look at");
        if (dark && raised == sheet) {
            // On the dark scrim (near black) a shadow cannot show: the sheet stands out by its lighter surface.
            const QPoint inside(box.center().x(), box.top() + 40);
            QTRY_VERIFY(host->grab().toImage().pixelColor(inside).lightness()
                > host->grab().toImage().pixelColor(far).lightness() + 10);
            sheet->finish(u"done"_s);
            QTRY_VERIFY(result->done);
            quillora::theme::applyTheme(ThemeMode::light);
            return;
        }
        int nearLightness = 0;
        int farLightness = 0;
        // Both values are assigned inside the condition so that each retry measures again and the
        // failure text shows the last measurement. The shadow must be more than 2 darker: with 120
        // far away, 117 beside the sheet passes and 118 does not.
        QTRY_VERIFY2((nearLightness = host->grab().toImage().pixelColor(near).lightness())
                < (farLightness = host->grab().toImage().pixelColor(far).lightness()) - 2,
            qPrintable(u"lightness %1 beside the sheet, %2 away from it"_s.arg(nearLightness).arg(farLightness)));
        sheet->finish(u"done"_s);
        QTRY_VERIFY(result->done);
        quillora::theme::applyTheme(ThemeMode::light);
    }

    void confirmationAnswersOnlyAnExplicitYes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        // Gives eight rows, four ways to end the question in each of the two forms. Only the
        // confirm rows expect true.
        for (const int width : {599, 600}) {
            const QByteArray form = width < 600 ? "bottom sheet" : "dialog";
            QTest::addRow("%s: confirm", form.constData()) << width << u"confirm"_s << true;
            QTest::addRow("%s: cancel", form.constData()) << width << u"cancel"_s << false;
            QTest::addRow("%s: dismissed", form.constData()) << width << u"dismiss"_s << false;
            QTest::addRow("%s: window closed", form.constData()) << width << u"destroy"_s << false;
        }
    }

    // However the question ends, the waiting caller must get an answer. Cancelling, dismissing and
    // losing the whole window all have to give false and not leave the result open.
    void confirmationAnswersOnlyAnExplicitYes()
    {
        QFETCH(int, width);
        QFETCH(QString, how);
        QFETCH(bool, answer);
        auto host = kit_test::shownWindow(width, 520);
        const auto result = kit_test::start(confirmAction(host.get(), u"Delete the class?"_s, u"Delete"_s));
        AppSheet* sheet = openSheet(host.get());
        QVERIFY(sheet);
        auto* accept = sheet->findChild<QPushButton*>(u"confirmAccept"_s);
        QCOMPARE(accept->text(), u"Confirm"_s);
        QCOMPARE(accept->property("variant").toString(), u"filled"_s);
        // The last branch destroys the host window while the question is open, and the sheet and
        // its buttons go with it. From there on only result may be used, not sheet or accept.
        if (how == u"confirm")
            QTest::mouseClick(accept, Qt::LeftButton);
        else if (how == u"cancel")
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"confirmCancel"_s), Qt::LeftButton);
        else if (how == u"dismiss")
            dismissByUser(sheet);
        else
            host.reset();
        QTRY_VERIFY(result->done);
        QCOMPARE(*result->value, answer);
    }

    void destructiveConfirmationUsesTheErrorColours()
    {
        auto host = kit_test::shownWindow(800, 600);
        // The braces give the text of the accept button and the flag that makes the action
        // destructive. Without them, as in the test above, the button reads "Confirm" and has the
        // filled variant.
        const auto result
            = kit_test::start(confirmAction(host.get(), u"Remove?"_s, u"Remove"_s, {u"Remove for good"_s, true}));
        auto* accept = openSheet(host.get())->findChild<QPushButton*>(u"confirmAccept"_s);
        QCOMPARE(accept->text(), u"Remove for good"_s);
        QCOMPARE(accept->property("variant").toString(), u"destructive"_s);
        const QColor error = quillora::theme::themeColor(quillora::theme::ColorRole::error);
        // Reads a pixel 4 from the left edge at half height, inside the button's fill but clear of
        // its centred text. This shows that the colour is really painted, where the property alone
        // only names the variant.
        QCOMPARE(accept->grab().toImage().pixelColor(4, accept->height() / 2).rgb(), error.rgb());
        QTest::mouseClick(accept, Qt::LeftButton);
        QTRY_VERIFY(result->done);
        QVERIFY(*result->value);
    }

    // The first option, false, forbids dismissal by the user. The width of 599 gives a bottom
    // sheet, so the user's attempt is a click on the overlay, followed by Escape sent to that same
    // overlay.
    void sheetThatCannotBeDismissedKeepsItsUser()
    {
        auto host = kit_test::shownWindow(599, 520);
        const auto result = kit_test::start(showAppSheet(host.get(), u"Wait"_s, manyLines, {}, {false, 0.9}));
        AppSheet* sheet = openSheet(host.get());
        dismissByUser(sheet);
        QTest::keyClick(sheet->parentWidget(), Qt::Key_Escape);
        // Lets any close that was queued take effect before the checks. Without it the result
        // could look unfinished only because its events had not run yet.
        QCoreApplication::processEvents();
        QVERIFY(!result->done);
        QVERIFY(sheet->isVisible());
        // The ban covers the user only: code can still end the sheet with a value, and must, or
        // the caller would keep waiting.
        sheet->finish(1);
        QTRY_VERIFY(result->done);
    }

    // Follows one form through a submit, a failed save and a cancel during a second save. The
    // submit callback marks the form as busy, and that state is what switches the submit button
    // off and on.
    void busyFormDisablesSubmitButNotCancel()
    {
        auto host = kit_test::shownWindow(800, 600);
        // A QPointer turns null when its object is deleted, so the last check can tell that
        // closing the sheet also destroyed the form.
        QPointer<QLineEdit> form;
        int submitted = 0;
        const auto result = kit_test::start(showFormSheet<QLineEdit>(host.get(), u"Rename"_s, u"Save"_s,
            std::function<QLineEdit*(AppSheet&)>([&form](AppSheet&) { return form = new QLineEdit(u"Form 1"_s); }),
            std::function<void(QLineEdit&)>([&submitted](QLineEdit& content) {
                // A failed QCOMPARE returns from this lambda only, not from the test. The counter
                // is then not raised, so the check for one submission fails too.
                QCOMPARE(content.text(), u"Form 1"_s);
                ++submitted;
                formBusyOf(&content)->setBusy(true);
            })));
        AppSheet* sheet = openSheet(host.get());
        QVERIFY(form);
        // The busy state belongs to the sheet around a form. It is found from the content inside,
        // while the host window outside has none and gives null.
        QCOMPARE(formBusyOf(host.get()), nullptr);
        FormBusy* busy = formBusyOf(form);
        QVERIFY(busy);
        auto* submit = sheet->findChild<QPushButton*>(u"formSheetSubmit"_s);
        auto* cancel = sheet->findChild<QPushButton*>(u"formSheetCancel"_s);

        QTest::mouseClick(submit, Qt::LeftButton);
        QCOMPARE(submitted, 1);
        QVERIFY(!submit->isEnabled());
        // The second click lands on a disabled button, so the count stays at 1: a double click
        // cannot save twice.
        QTest::mouseClick(submit, Qt::LeftButton);
        QCOMPARE(submitted, 1);
        busy->setBusy(false); // the save failed
        QVERIFY(submit->isEnabled());
        // Cancel must work while a save is running, or a save that never ends would hold the user
        // in the sheet.
        busy->setBusy(true);
        QVERIFY(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(result->done);
        QTRY_VERIFY(!form);
    }

    void pickerOpensOnAClampedDay_data()
    {
        // A fixed day keeps the expected dates true whenever the tests run. The test body repeats
        // the same value, and the two must be changed together.
        const QDate today(2025, 6, 15);
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("opens");
        QTest::newRow("empty: 1 January twelve years back") << QString() << QDate() << QDate() << QDate(2013, 1, 1);
        QTest::newRow("a date") << u" 2011-03-07 "_s << QDate() << QDate() << QDate(2011, 3, 7);
        QTest::newRow("a date-time") << u"2011-03-07T23:30:00Z"_s << QDate() << QDate() << QDate(2011, 3, 7);
        QTest::newRow("a later year: today") << u"2031-02-01"_s << QDate() << QDate() << today;
        // With no bounds given, the range starts on 1 January a hundred years before today, 1925
        // here, and ends today. An 1890 date is therefore moved up to that first day, as the 2031
        // date above is moved down to 15 June 2025.
        QTest::newRow("before the first day") << u"1890-05-05"_s << QDate() << QDate() << QDate(1925, 1, 1);
        // Text that is no date counts as empty, which would open on 1 January 2013. That lies
        // before the given first day, so the picker opens on 1 September 2015.
        QTest::newRow("empty within bounds")
            << u"not a date"_s << QDate(2015, 9, 1) << QDate(2020, 1, 1) << QDate(2015, 9, 1);
    }

    void pickerOpensOnAClampedDay()
    {
        QFETCH(QString, text);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, opens);
        const QDate today(2025, 6, 15);
        // The table writes a missing bound as a null QDate, but pickRange takes an optional. An
        // invalid date becomes no value here, which selects the default bound.
        const auto given = [](QDate d) { return d.isValid() ? std::optional(d) : std::nullopt; };
        QCOMPARE(initialPickDate(text, pickRange(given(first), given(last), today), today), opens);
    }

    void pickedDayReplacesTheTextAndCancelLeavesIt_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("text");
        QTest::newRow("chosen") << true << u"2011-03-07"_s;
        QTest::newRow("cancelled") << false << u"2010-01-02"_s;
    }

    // The field starts with a date, so a cancel that cleared or rewrote it would show. Both rows
    // end with afterPick at 1: the callback runs once the picker has closed, whether or not a day
    // was chosen.
    void pickedDayReplacesTheTextAndCancelLeavesIt()
    {
        QFETCH(bool, choose);
        QFETCH(QString, text);
        auto host = kit_test::shownWindow(800, 700);
        auto* field = new QLineEdit(u"2010-01-02"_s, host.get());
        int afterPick = 0;
        auto* button = new DatePickerButton(
            field, [&afterPick] { ++afterPick; }, std::nullopt, std::nullopt, host.get());
        QCOMPARE(button->toolTip(), u"Pick a date"_s);
        button->click();
        AppSheet* sheet = openSheet(host.get());
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<QListWidget*>(u"datePickerYears"_s)->isVisible()); // the year list comes first
        if (choose) {
            // Selects the day on the calendar directly, without going through the year list. The
            // field may change only once OK is clicked.
            sheet->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2011, 3, 7));
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"datePickerOk"_s), Qt::LeftButton);
        } else {
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"datePickerCancel"_s), Qt::LeftButton);
        }
        // Waiting for the callback first makes the text check meaningful in the cancelled row,
        // where the field reads the same before the picker has closed.
        QTRY_COMPARE(afterPick, 1);
        QCOMPARE(field->text(), text);
    }
};

QTEST_MAIN(TestKitSheets)
#include "test_kit_sheets.moc"
