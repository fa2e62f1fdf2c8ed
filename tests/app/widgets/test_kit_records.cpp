/*
 * Drives shared widgets and text helpers through Qt Test: the typed delete prompt, the timetable
 * grid and day view, the subject choice form, list tiles, and the functions that word or shorten
 * values. Widget tests open a window with kit_test::shownWindow, build the widget inside it, send
 * mouse or key events, then read back labels, properties or values caught by a callback. Children
 * are mostly looked up by object name, so renaming one in a widget breaks the test that reads it.
 * The interface language set through setUiTexts outlives a single test, so the test that changes
 * it puts it back.
 */
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/list_texts.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/subject_choice_form.h"
#include "core/widgets/timetable_grid.h"
#include "core/widgets/typed_delete.h"
#include "kit_fixture.h"
#include "l10n/catalogues.h"
#include "support/screenshots/screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace quillora::widgets;
using quillora::errors::DeleteBlocker;

// Lets a test data column carry the enum. The macro specialises a Qt template, so it stands at
// global scope and uses the full type name.
Q_DECLARE_METATYPE(quillora::errors::DeleteBlocker)

namespace {

// Builds one lesson per {day, period} pair, all with the same title and teacher and no room, for
// tests where only the position in the week matters.
QList<TtCell> weekOf(std::initializer_list<std::pair<int, int>> cells)
{
    QList<TtCell> lessons;
    for (const auto& [day, period] : cells)
        lessons.append({day, period, u"Mathematics"_s, u"Mr Abena"_s, std::nullopt});
    return lessons;
}

} // namespace

// Qt Test calls each private slot as a test. A slot whose name ends in _data fills a table, and
// the slot of the same name without the suffix runs once per row, so the two must be renamed
// together, and QFETCH names must match the column names.
class TestKitRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the theme is in place before a widget is built or a
    // theme colour is read.
    void initTestCase() { kit_test::setUpTheme(); }

    void typedNameMatchesOnlyWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        // Runs of spaces count as one, outer spaces are dropped and case is ignored, so the input
        // reduces to "form 1 a". The next row shows that a space between words is still required.
        QTest::newRow("case and spaces") << u"  form   1 a "_s << u"Form 1 A"_s << true;
        QTest::newRow("a space missing") << u"Form 1A"_s << u"Form 1 A"_s << false;
        QTest::newRow("accent typed plain") << u"Ecole"_s << u"École"_s << false;
        QTest::newRow("accent typed") << u"école"_s << u"École"_s << true;
        // Both sides are empty once trimmed, yet the answer is false: a record with a blank name
        // can't be confirmed by typing nothing.
        QTest::newRow("blank for a blank name") << u"  "_s << u" "_s << false;
        QTest::newRow("tabs between words") << u"form\t1\na"_s << u"Form 1 A"_s << true;
    }

    void typedNameMatchesOnlyWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(typedNameMatches(typed, name), matches);
    }

    void typedDeleteEnablesDeleteAsTheNameIsTyped_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("typed and deleted") << 800 << u"delete"_s << true;
        QTest::newRow("typed, then cancelled") << 800 << u"cancel"_s << false;
        // At 599 pixels wide the prompt is a bottom sheet, which leaves part of the window above
        // it free to click. The other rows use 800.
        QTest::newRow("bottom sheet dismissed") << 599 << u"dismiss"_s << false;
    }

    void typedDeleteEnablesDeleteAsTheNameIsTyped()
    {
        QFETCH(int, width);
        QFETCH(QString, how);
        QFETCH(bool, answer);
        auto host = kit_test::shownWindow(width, 700);
        // The prompt answers later, through result, so the test can work the sheet in the
        // meantime. The sheet is looked up straight after the call, without waiting, so it must
        // exist by the time start returns.
        const auto result = kit_test::start(confirmTypedDelete(host.get(), u"Form 1 A"_s, u"Delete class"_s));
        auto* sheet = host->findChild<AppSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel*>(u"typedDeleteLabel"_s)->text(), u"Type Form 1 A to confirm"_s);
        QVERIFY(sheet->findChild<QLabel*>(u"typedDeleteMessage"_s)->text().startsWith(u"It goes to the Recycle bin"_s));
        auto* field = sheet->findChild<QLineEdit*>(u"typedDeleteField"_s);
        auto* remove = sheet->findChild<QPushButton*>(u"typedDeleteConfirm"_s);
        QVERIFY(!remove->isEnabled());
        // Typed in two steps to catch the moment of the match: "form 1" is only a prefix of the
        // name and leaves the button disabled, and the added "a" completes it. The trailing space
        // does no harm.
        QTest::keyClicks(field, u"  form   1 "_s);
        QVERIFY(!remove->isEnabled());
        QTest::keyClicks(field, u"a "_s);
        QVERIFY(remove->isEnabled());
        QCOMPARE(remove->property("variant").toString(), u"destructive"_s);
        if (how == u"delete") {
            QTest::mouseClick(remove, Qt::LeftButton);
        } else if (how == u"cancel") {
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"typedDeleteCancel"_s), Qt::LeftButton);
        } else {
            // Emptying the field after a match must disable the button again, so its state follows
            // the text both ways.
            field->clear();
            QVERIFY(!remove->isEnabled());
            // The sheet's parent covers the area around it. A click halfway across and 5 pixels
            // from the top lands above the bottom sheet, and this must end the prompt with false,
            // as Cancel does.
            QWidget* overlay = sheet->parentWidget();
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(overlay->width() / 2, 5));
        }
        // Closing may need the event loop, so this polls until the prompt has finished. The value
        // is read only after done is set.
        QTRY_VERIFY(result->done);
        QCOMPARE(*result->value, answer);
    }

    void blockersHaveTheirSentenceInBothLanguages_data()
    {
        QTest::addColumn<DeleteBlocker>("blocker");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // The sentences are compared in full, so a wording change in either catalogue must be
        // repeated here. The student and pupils rows also tell the user what to do instead; marks
        // and registers only say why deletion is refused.
        QTest::newRow("student")
            << DeleteBlocker::studentHasRecords
            << u"This student has marks, report cards, payments or attendance on record, so the "
               u"record cannot be deleted. Remove them from the school instead: their history is "
               u"kept."_s
            << u"Cet élève a des notes, bulletins, paiements ou présences enregistrés : la fiche ne "
               u"peut pas être supprimée. Retirez-le plutôt de l'établissement : son historique est "
               u"conservé."_s;
        QTest::newRow("marks") << DeleteBlocker::hasMarks
                               << u"Marks have been entered here, and deleting it would erase them, so it cannot be "
                                  u"deleted."_s
                               << u"Des notes ont été saisies ici et la suppression les effacerait : suppression "
                                  u"impossible."_s;
        QTest::newRow("registers") << DeleteBlocker::hasLessonRegisters
                                   << u"Lesson registers have been taken here, and deleting it would erase them, so it "
                                      u"cannot be deleted."_s
                                   << u"Des appels de cours ont été faits ici et la suppression les effacerait : "
                                      u"suppression impossible."_s;
        QTest::newRow("pupils") << DeleteBlocker::hasPupils
                                << u"Pupils are enrolled here. Move them to another class first."_s
                                << u"Des élèves sont inscrits ici. Déplacez-les d'abord dans une autre classe."_s;
    }

    void blockersHaveTheirSentenceInBothLanguages()
    {
        QFETCH(DeleteBlocker, blocker);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // The catalogues are built directly, so the outcome doesn't depend on the language
        // currently set for the interface.
        QCOMPARE(deleteBlockerText(quillora::l10n::AppLocalizationsEn(), blocker), english);
        QCOMPARE(deleteBlockerText(quillora::l10n::AppLocalizationsFr(), blocker), french);
    }

    void gridColumnsFollowThePeriods_data()
    {
        QTest::addColumn<std::optional<int>>("periods");
        QTest::addColumn<std::optional<int>>("breakPeriod");
        QTest::addColumn<QStringList>("headers");
        // Gives the headers P1 to Pn. Rows add "Close" themselves, since the grid ends with that
        // header after the last period.
        const auto numbered = [](int periods) {
            QStringList headers;
            for (int period = 1; period <= periods; ++period)
                headers.append(u"P"_s + QString::number(period));
            return headers;
        };
        // Too small a count is raised to 4. The lessons include one in period 6, so this row also
        // shows that a given count wins over the lessons' own periods.
        QTest::newRow("3 periods: 4 columns")
            << std::optional(3) << std::optional<int>() << (numbered(4) << u"Close"_s);
        // A school's day runs up to 12 periods: every one of them shows.
        QTest::newRow("10 periods: 10 columns")
            << std::optional(10) << std::optional<int>() << (numbered(10) << u"Close"_s);
        // Counts above 12 are cut to 12.
        QTest::newRow("14 periods: 12 columns")
            << std::optional(14) << std::optional<int>() << (numbered(12) << u"Close"_s);
        // The break takes the place of P4 and the numbering runs on, so the next header is P5 and
        // not P4.
        QTest::newRow("break at 4 of 6") << std::optional(
            6) << std::optional(4) << QStringList {u"P1"_s, u"P2"_s, u"P3"_s, u"Break"_s, u"P5"_s, u"P6"_s, u"Close"_s};
        // Period 7 doesn't exist in a day of 4, so the break is ignored and no column is added for
        // it.
        QTest::newRow("break outside the day") << std::optional(4) << std::optional(7) << (numbered(4) << u"Close"_s);
        // With no count given, the latest lesson decides: the one in period 6 gives 6 columns.
        QTest::newRow("no value: the lessons' periods")
            << std::optional<int>() << std::optional<int>() << (numbered(6) << u"Close"_s);
    }

    void gridColumnsFollowThePeriods()
    {
        QFETCH(std::optional<int>, periods);
        QFETCH(std::optional<int>, breakPeriod);
        QFETCH(QStringList, headers);
        auto host = kit_test::shownWindow(1200, 700);
        QList<std::pair<int, int>> tapped;
        // The callback records taps as {day, period}. The 5 is the number of days asked for, and
        // both lessons fall within it.
        auto* grid = new TimetableGrid({weekOf({{1, 1}, {2, 6}}),
                                           [&](int d, int p) {
                                               tapped.append({d, p});
                                           },
                                           5, periods, breakPeriod},
            host.get());
        grid->setGeometry(0, 0, 1200, 600);
        grid->show();
        QCOMPARE(grid->headerTexts(), headers);
        QCOMPARE(grid->dayLabels().size(), 5);
        // An empty optional never equals 4, so this part runs only for the "break at 4 of 6" row.
        if (breakPeriod == 4) {
            QWidget* band = grid->cellAt(3, 4);
            QCOMPARE(band->objectName(), u"timetableBand"_s);
            QCOMPARE(band->width(), grid->cellAt(3, 3)->width());
            // The break is clicked first and the lesson cell after it. Only {3, 5} may be
            // recorded, which proves that the break reports no tap while its neighbour does.
            QTest::mouseClick(band, Qt::LeftButton);
            QTest::mouseClick(grid->cellAt(3, 5), Qt::LeftButton);
            QCOMPARE(tapped, (QList<std::pair<int, int>> {{3, 5}}));
            quillora::testing::keepScreenshot(quillora::testing::grabWidget(grid), u"kit"_s, u"timetable_grid"_s);
        }
    }

    void gridShowsTheDaysItsLessonsNeed_data()
    {
        QTest::addColumn<int>("lastDay");
        QTest::addColumn<int>("days");
        QTest::newRow("weekdays") << 5 << 5;
        // Five days are asked for in each row, but a lesson on day 6 or 7 widens the week so that
        // it isn't left out.
        QTest::newRow("a Saturday lesson") << 6 << 6;
        QTest::newRow("a Sunday lesson") << 7 << 7;
    }

    void gridShowsTheDaysItsLessonsNeed()
    {
        QFETCH(int, lastDay);
        QFETCH(int, days);
        auto host = kit_test::shownWindow(1200, 700);
        // The empty callback makes the grid read-only, which is why its empty cell has no text,
        // unlike the editable grid in gridCellsShowTheirLessons.
        auto* grid = new TimetableGrid({weekOf({{1, 1}, {lastDay, 2}}), {}, 5, 6, {}}, host.get());
        grid->setGeometry(0, 0, 1200, 700);
        grid->show();
        const QStringList all {
            u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s, u"Thursday"_s, u"Friday"_s, u"Saturday"_s, u"Sunday"_s};
        QCOMPARE(grid->dayLabels(), all.mid(0, days));
        QCOMPARE(grid->cellAt(1, 3)->accessibleName(), QString()); // read-only and empty: blank
        // The days in the interface language.
        setUiTexts(quillora::l10n::lookupAppLocalizations(QLocale(QLocale::French)));
        auto* french = new TimetableGrid({weekOf({{1, 1}, {lastDay, 2}}), {}, 5, 6, {}}, host.get());
        // The labels are copied and the language restored before anything is compared. A failing
        // QCOMPARE returns from the test at once, so restoring after it could leave later tests
        // running in French.
        const QStringList shown = french->dayLabels();
        setUiTexts(quillora::l10n::l10nFor());
        QCOMPARE(shown.first(), u"Lundi"_s);
        QCOMPARE(shown.size(), days);
    }

    void gridCellsShowTheirLessons()
    {
        auto host = kit_test::shownWindow(1200, 700);
        // Two lessons share period 1 and two share period 2, to test clashes with and without a
        // room. The last lesson is in period 9, beyond the 6 periods of the grid.
        QList<TtCell> lessons {{1, 1, u"Physics"_s, u"Mrs Eto"_s, {}}, {1, 1, u"Chemistry"_s, {}, {}},
            {1, 2, u"Biology"_s, u"Mr Kana"_s, u"Room 4"_s}, {1, 2, u"History"_s, {}, {}}, {1, 9, u"Latin"_s, {}, {}}};
        auto* grid = new TimetableGrid({lessons, [](int, int) {}, 5, 6, {}}, host.get());
        grid->setGeometry(0, 0, 1200, 700);
        grid->show();
        QCOMPARE(grid->cellAt(1, 1)->accessibleName(), u"Physics Mrs Eto +1 more"_s);
        // This cell also holds two lessons, but the first one has a room, and the room is shown
        // where the "+1 more" count would stand.
        QCOMPARE(grid->cellAt(1, 2)->accessibleName(), u"Biology Mr Kana Room 4"_s);
        QCOMPARE(grid->cellAt(1, 3)->accessibleName(), u"+"_s); // editable and empty: a plus sign
        // A lesson outside the grid's periods gets no cell, so callers of cellAt must be ready for
        // a null pointer.
        QCOMPARE(grid->cellAt(1, 9), nullptr);
        // 7 period and break columns fill the width from 988 pixels on.
        QCOMPARE(timetable::columnWidth(7, 988.0), (988.0 - 176) / 7);
        // (988 - 176) / 7 is exactly 116, the smallest width allowed. At 987 the share would be
        // about 115.9, so the minimum takes over, as it does when the available width is unknown.
        QCOMPARE(timetable::columnWidth(7, 987.0), 116.0);
        QCOMPARE(timetable::columnWidth(7, std::nullopt), 116.0);
    }

    // Repeats the hash independently of the widget code, so a change to the formula or to the
    // palette order, either of which would recolour existing subjects, fails here.
    void lessonColoursHashTheTitle()
    {
        const auto expected = [](const QString& title) {
            qint64 h = 0;
            // Goes through code points, not UTF-16 units. The modulus keeps h below 2^31, so h *
            // 31 + c can't overflow 64 bits.
            for (const char32_t c : title.toUcs4())
                h = (h * 31 + c) % 2147483648LL;
            return h % 8;
        };
        using quillora::theme::ColorRole;
        const QList<QColor> palette {quillora::theme::themeColor(ColorRole::primary),
            quillora::theme::themeColor(ColorRole::tertiary), quillora::theme::themeColor(ColorRole::secondary),
            QColor(0x009688), QColor(0x3F51B5), QColor(0xFF9800), QColor(0xE91E63), QColor(0x4CAF50)};
        const QStringList titles {u"Mathematics"_s, u"Physics"_s, u"Chemistry"_s, u"French"_s, u"English"_s,
            u"Biologie 🧬"_s, u"Éducation physique et sportive, très longue"_s, u"ICT"_s, u"A"_s, u"B"_s, u"C"_s};
        QSet<qint64> slots;
        for (const QString& title : titles) {
            const qint64 slot = expected(title);
            slots.insert(slot);
            QCOMPARE(timetable::tint(title), palette[slot]);
        }
        // Makes sure the sample titles reach at least 5 of the 8 colours; otherwise the loop could
        // pass while checking very few of them.
        QVERIFY(slots.size() >= 5);
        QCOMPARE(expected(u"A"_s), 1); // 'A' is 65
        // The remainder is 4. Hashing the two surrogates separately would give 6, and so another
        // colour.
        QCOMPARE(expected(u"🧬"_s), 0x1F9EC % 8); // a surrogate pair counts as one code point
    }

    void dayViewListsEveryLessonOfTheDay()
    {
        auto host = kit_test::shownWindow(500, 800);
        QList<std::pair<int, int>> tapped;
        QList<TtCell> lessons {
            {2, 1, u"Physics"_s, u"Mrs Eto"_s, u""_s}, {2, 1, u"Chemistry"_s, {}, {}}, {3, 2, u"Biology"_s, {}, {}}};
        // The day has 4 periods with a break at 2. The 7 after the braces is the current weekday,
        // Sunday, for which the five day names have no entry.
        auto* view = new TimetableDayView({lessons, {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s}, 4, 2,
                                              [&](int d, int p) {
                                                  tapped.append({d, p});
                                              }},
            7, host.get());
        view->setGeometry(0, 0, 500, 800);
        view->show();
        // With no chip for day 7 the view falls back to the first day, which has no lessons and so
        // shows the empty message.
        QCOMPARE(view->day(), 1); // opened on a Sunday
        QVERIFY(view->findChild<QLabel*>(u"timetableDayEmpty"_s)->isVisible());
        QList<QPushButton*> chips = view->findChildren<QPushButton*>(u"timetableDayChip"_s);
        QTest::mouseClick(chips[1], Qt::LeftButton);
        QCOMPARE(view->day(), 2);
        // The view may rebuild its rows after the click has returned, so both waits accept a label
        // that is either gone or merely hidden.
        QTRY_VERIFY(!view->findChild<QLabel*>(u"timetableDayEmpty"_s)
            || !view->findChild<QLabel*>(u"timetableDayEmpty"_s)->isVisible());
        QTRY_VERIFY(!view->findChildren<QWidget*>(u"timetablePeriodRow"_s).isEmpty()
            && view->findChildren<QWidget*>(u"timetablePeriodRow"_s).first()->isVisible());
        QStringList lines;
        QList<QWidget*> rows;
        // Hidden rows are skipped, so that rows which are no longer on show can't add lines or
        // shift the indexes used for the clicks below.
        for (QWidget* row : view->findChildren<QWidget*>(u"timetablePeriodRow"_s)) {
            if (!row->isVisible())
                continue;
            rows.append(row);
            for (const QLabel* line : row->findChildren<QLabel*>(u"timetablePeriodLine"_s))
                lines.append(line->text());
        }
        // Both lessons of period 1 share one row. Chemistry has no teacher or room and adds just
        // its title. Period 2 is the break, and periods 3 and 4 are free.
        QCOMPARE(
            lines, (QStringList {u"Physics"_s, u"Mrs Eto"_s, u""_s, u"Chemistry"_s, u"Break"_s, u"Free"_s, u"Free"_s}));
        QTest::mouseClick(rows[1], Qt::LeftButton); // the break
        // rows counts from 0, so rows[2] is period 3. A free period can be tapped while the break
        // can't, which leaves {2, 3} as the only report.
        QTest::mouseClick(rows[2], Qt::LeftButton);
        QCOMPARE(tapped, (QList<std::pair<int, int>> {{2, 3}}));
    }

    void subjectChoiceHoldsTheGroupRules()
    {
        auto host = kit_test::shownWindow(800, 800);
        // Each group lists its compulsory subjects, its electives and an optional limit on
        // electives, then its id and name. Music is offered by both groups, so it can survive a
        // switch; art and latin can't.
        const QList<SubjectChoiceGroup> groups {
            {{{u"math"_s}, {u"art"_s, u"music"_s, u"latin"_s}, 2}, u"g1"_s, u"Sciences"_s},
            {{{}, {u"music"_s, u"greek"_s}, {}}, u"g2"_s, u"Letters"_s}};
        const QList<SubjectChoiceSubject> subjects {
            {u"math"_s, u"Mathematics"_s}, {u"art"_s, u"Art"_s}, {u"music"_s, u"Music"_s}, {u"latin"_s, u"Latin"_s}};
        QList<std::pair<std::optional<QString>, QSet<QString>>> reports;
        auto* form = new SubjectChoiceForm({groups, subjects, u"g1"_s, {u"art"_s, u"greek"_s},
                                               [&](const std::optional<QString>& g, const QSet<QString>& e) {
                                                   reports.append({g, e});
                                               }},
            host.get());
        form->setGeometry(0, 0, 800, 800);
        form->show();
        // "greek" belongs to the other group and is dropped. The trimming happens without calling
        // the callback, so a form that was merely opened reports no change.
        QCOMPARE(form->electives(), (QSet<QString> {u"art"_s})); // trimmed to the group's electives at start
        QVERIFY(reports.isEmpty());
        QCOMPARE(form->findChild<QLabel*>(u"subjectChoiceLimit"_s)->text(), u"Choose up to 2"_s);
        // Clicks near the top left corner of the box instead of its centre, which is where QTest
        // clicks by default.
        QTest::mouseClick(form->electiveBox(u"music"_s), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.last().second, (QSet<QString> {u"art"_s, u"music"_s}));
        // Art and music fill the limit of 2, so the unticked latin is locked. Ticked boxes must
        // stay enabled, or the user could never free a place again.
        QVERIFY(!form->electiveBox(u"latin"_s)->isEnabled());
        QVERIFY(form->electiveBox(u"art"_s)->isEnabled());
        quillora::testing::keepScreenshot(quillora::testing::grabWidget(form), u"kit"_s, u"subject_choice"_s);
        QTest::mouseClick(form->electiveBox(u"art"_s), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(form->electiveBox(u"latin"_s)->isEnabled());

        // Switching groups drops what the new group does not offer.
        QTest::mouseClick(form->findChild<QWidget*>(u"subjectChoiceGroup"_s), Qt::LeftButton);
        QTRY_VERIFY(host->findChild<AppSheet*>());
        // The loop stops after the click because the list holds plain pointers, and choosing a
        // tile may close the sheet that contains them.
        for (MobileListTile* tile : host->findChildren<MobileListTile*>()) {
            if (tile->title() == u"Letters") {
                QTest::mouseClick(tile, Qt::LeftButton);
                break;
            }
        }
        QTRY_COMPARE(reports.last().first, std::optional<QString>(u"g2"_s));
        // Art was unticked earlier, so only music was left, and the second group offers it too.
        // That group has no compulsory subjects, so the heading checked next must disappear.
        QCOMPARE(reports.last().second, (QSet<QString> {u"music"_s}));
        QTRY_VERIFY(!form->findChild<QLabel*>(u"subjectChoiceCompulsoryHeading"_s)
            || !form->findChild<QLabel*>(u"subjectChoiceCompulsoryHeading"_s)->isVisible());
        // An empty id means no group and is reported as an empty optional. The electives are kept,
        // since there is no group to trim them against.
        form->chooseGroup(QString());
        QCOMPARE(reports.last().first, std::optional<QString>());
        QCOMPARE(reports.last().second, (QSet<QString> {u"music"_s}));
    }

    // With no groups to choose from, the form shows a message in place of the picker. The given
    // electives stay as they are, even though the chosen id "g9" matches nothing.
    void subjectChoiceWithoutGroups()
    {
        auto host = kit_test::shownWindow(800, 600);
        auto* form = new SubjectChoiceForm({{}, {}, u"g9"_s, {u"x"_s}, {}}, host.get());
        form->show();
        QVERIFY(form->findChild<QLabel*>(u"subjectChoiceNoGroups"_s));
        QVERIFY(!form->findChild<QWidget*>(u"subjectChoiceGroup"_s));
        QCOMPARE(form->electives(), (QSet<QString> {u"x"_s}));
    }

    void listTexts_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("9999") << qint64(9999) << u"en"_s << u"9,999"_s;
        QTest::newRow("-9999") << qint64(-9999) << u"en"_s << u"-9,999"_s;
        // Shortening starts at 10,000 in size, whatever the sign; 9,999 is still written out in
        // full.
        QTest::newRow("10000") << qint64(10000) << u"en"_s << u"10K"_s;
        QTest::newRow("-10000") << qint64(-10000) << u"en"_s << u"-10K"_s;
        // 1.25 million rounds up to 1.3, with one decimal. In the French row 12.5 thousand becomes
        // 13, without one.
        QTest::newRow("1250000") << qint64(1250000) << u"en"_s << u"1.3M"_s;
        // Rounding in thousands would give 1000K, so the value moves up to the next unit.
        QTest::newRow("999999") << qint64(999999) << u"en"_s << u"1M"_s;
        QTest::newRow("French") << qint64(12500) << u"fr"_s << u"13 k"_s;
    }

    void listTexts()
    {
        QFETCH(qint64, value);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(compactValue(value, locale), text);
        // The code is trimmed and cut after its last dash. Without a dash, or with nothing after
        // it, the whole code is returned, so a code that isn't blank never ends up empty.
        QCOMPARE(shortCode(u"  ABC-2024-0012 "_s), u"0012"_s);
        QCOMPARE(shortCode(u"ABC"_s), u"ABC"_s);
        QCOMPARE(shortCode(u"ABC-"_s), u"ABC-"_s);
        QCOMPARE(shortCode(std::nullopt), QString());
        QCOMPARE(shortCode(u"   "_s), QString());
    }

    void listTilesAndSectionHeaders()
    {
        auto host = kit_test::shownWindow(400, 400);
        int taps = 0;
        // The three tiles separate the conditions for a chevron: one can be tapped, one can be
        // tapped but has its own trailing widget, and one has neither. Only the first gets a
        // chevron.
        auto* tappable = new MobileListTile({u"Ada"_s, QString(), nullptr, nullptr, [&taps] { ++taps; }}, host.get());
        auto* trailing = new MobileListTile({u"Ben"_s, u"Form 2"_s, nullptr, new QLabel(u"12"_s), [] {}}, host.get());
        auto* plain = new MobileListTile({u"Cy"_s}, host.get());
        tappable->setGeometry(0, 0, 400, 64);
        trailing->setGeometry(0, 70, 400, 64);
        plain->setGeometry(0, 140, 400, 64);
        // A child added to a window that is already visible stays hidden until it is shown, and
        // the chevron check below relies on isVisible().
        for (QWidget* tile :
            {static_cast<QWidget*>(tappable), static_cast<QWidget*>(trailing), static_cast<QWidget*>(plain)})
            tile->show();
        QVERIFY(tappable->chevron() && tappable->chevron()->isVisible());
        QVERIFY(!trailing->chevron());
        QVERIFY(!plain->chevron());
        QVERIFY(tappable->minimumHeight() >= 64);
        QTest::mouseClick(tappable, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(MobileSectionHeader(u"Teachers"_s, 12).text(), u"Teachers  (12)"_s);
    }
};

// Supplies main() and runs the class. The class is defined in a .cpp file, so its moc output is
// included here, after the definition it needs.
QTEST_MAIN(TestKitRecords)
#include "test_kit_records.moc"
