/*
 * Drives the home shell in a real window through clicks, section changes, database rows and a fake
 * clock, and checks the frame, navigation, page and stored choice that follow. A test makes a
 * ShellHarness with the roles and size it needs, waits for the sign-in and then for the frame; the
 * shell catches up on the event loop, which is why many reads stand behind QTRY macros. Page
 * builders are registered outside the harness, so a test registers them before it makes one and
 * clears them at its end, or the next test would meet them.
 */
#include "core/theme/icon.h"
#include "core/widgets/app_error_view.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/snack_bar.h"
#include "features/home/presentation/app_bottom_nav.h"
#include "features/home/presentation/mobile_shell.h"
#include "features/home/presentation/nav_drawer.h"
#include "features/home/presentation/school_brand.h"
#include "features/home/presentation/section_pages.h"
#include "features/home/presentation/shell_notices.h"
#include "features/home/presentation/side_nav.h"
#include "features/home/presentation/side_nav_tile.h"
#include "features/home/presentation/top_bar.h"
#include "features/sync_status/data/sync_status_source.h"
#include "features/sync_status/presentation/connection_banner.h"
#include "home_fixture.h"
#include "l10n/catalogues.h"
#include "support/fake_clock.h"
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"
#include "support/screenshots/screenshot.h"

#include "core/async/run_task.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/domain/role_sections.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora;
using home::AppSection;
using home::HomeShell;
using home_test::ShellHarness;
using Frame = HomeShell::Frame;
using Stored = std::optional<bool>;

// Both types are used as test columns; as in the section tests, the macros stand outside the
// namespace.
Q_DECLARE_METATYPE(Frame)
Q_DECLARE_METATYPE(Stored)

namespace {

// One membership, in school "s1". The account kind stays at the fake's "staff", which is why
// expected lists below are computed with that kind.
std::shared_ptr<home_test::FakeAuthRepository> signedInAs(const QStringList& roles)
{
    auto auth = std::make_shared<home_test::FakeAuthRepository>();
    auth->memberships = {home_test::membership(roles)};
    return auth;
}

// The side navigation's row for an item label.
home::SideNavTile* sideTile(home::SideNav* nav, const QString& label)
{
    // Goes by the label on screen, so the caller must give it in the language shown. The result is
    // null when no row has it, as for the members of a closed group.
    for (home::SideNavTile* tile : nav->tiles())
        if (tile->item().label == label)
            return tile;
    return nullptr;
}

// The school switcher's choice of that name, in its open sheet.
QPushButton* schoolChoice(const QString& name)
{
    // The sheet's list is known by its object name. Hidden windows are passed over, so that a
    // sheet that was closed but not yet deleted is not taken for the open one.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto* choices = top->findChild<QWidget*>(u"school_choices"_s))
            for (auto* button : choices->findChildren<QPushButton*>())
                if (button->text() == name)
                    return button;
    }
    return nullptr;
}

QStringList slotLabels(home::AppBottomNav* bar)
{
    // In the order of the bar, so that comparing the list checks the places as well as the texts.
    QStringList labels;
    for (home::NavButton* button : bar->slotButtons())
        labels.append(button->item().label);
    return labels;
}

// The frame's own widgets: every widget under it outside the section stack, whose pages come and go.
QList<QPointer<QWidget>> frameWidgets(HomeShell* shell)
{
    QWidget* stack = shell->findChild<QWidget*>(u"section_stack"_s);
    // Guarded pointers turn null when their widget is deleted, so a caller can compare before and
    // after without touching freed memory.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* widget : shell->findChildren<QWidget*>()) {
        bool inStack = widget == stack;
        // Climbs from the widget to the top of its parents and stops as soon as the section stack
        // is met.
        for (QWidget* up = widget->parentWidget(); up && !inStack; up = up->parentWidget())
            inStack = up == stack;
        // The snack bar and what lies in it are not counted as frame either.
        if (!inStack && widget != shell->snackBar() && !shell->snackBar()->isAncestorOf(widget))
            widgets.append(widget);
    }
    return widgets;
}

} // namespace

class HomeShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { home_test::setUpTheme(); }

    void framesFollowTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<Frame>("frame");
        QTest::addColumn<int>("sideWidth"); // 0: no side navigation
        // The rows stand on both sides of each limit: 599 is mobile and 700 narrow, 840 is the
        // first width with side navigation, and between 1199 and 1200 its default goes from the
        // rail of 72 to the column of 248.
        QTest::newRow("700 x 800: top bar, drawer, bottom bar") << QSize(700, 800) << Stored() << Frame::narrow << 0;
        QTest::newRow("840: side navigation, folded") << QSize(840, 800) << Stored() << Frame::wide << 72;
        QTest::newRow("599: mobile") << QSize(599, 800) << Stored() << Frame::mobile << 0;
        // The height counts too: 900 is past the 840 of the side navigation, yet a window 500 high
        // gets the mobile frame.
        QTest::newRow("900 x 500: mobile shape") << QSize(900, 500) << Stored() << Frame::mobile << 0;
        QTest::newRow("1199: rail") << QSize(1199, 800) << Stored() << Frame::wide << 72;
        QTest::newRow("1200: full column") << QSize(1200, 800) << Stored() << Frame::wide << 248;
        // By width alone 1300 would give 248 and 1000 would give 72; the stored choice turns both
        // around.
        QTest::newRow("stored choice wins: folded at 1300") << QSize(1300, 800) << Stored(true) << Frame::wide << 72;
        QTest::newRow("stored choice wins: full at 1000") << QSize(1000, 800) << Stored(false) << Frame::wide << 248;
    }
    void framesFollowTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(Stored, stored);
        QFETCH(Frame, frame);
        QFETCH(int, sideWidth);
        // Declared before the harness, because the lambda given to the shell holds a reference to
        // it.
        int recorded = 0;
        ShellHarness harness(signedInAs({u"principal"_s}), size, stored, [&recorded]() -> QCoro::Task<> {
            // Counted before the throw, so a failing call is seen as made.
            ++recorded;
            throw std::runtime_error("no such procedure");
            co_return;
        });
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        // waitSignedIn ends at the first frame that is not loading; the one this row expects may
        // come after it.
        QTRY_COMPARE(shell->frame(), frame);
        // Still one after the failure: the shell does not try again.
        QCOMPARE(recorded, 1); // once per shell, its failure unseen
        switch (frame) {
        case Frame::narrow:
            QVERIFY(shell->topBar() && shell->drawer() && shell->bottomNav());
            QVERIFY(!shell->sideNav());
            QVERIFY(!shell->drawer()->isOpen());
            // The first slot is Menu, which opens the drawer in this frame.
            QTest::mouseClick(shell->bottomNav()->slotButtons().first(), Qt::LeftButton);
            QVERIFY(shell->drawer()->isOpen());
            QCOMPARE(shell->drawer()->panel()->width(), 276); // 70 % of 700 is more
            // The drawer has a row for each of the 32 sections, where the side navigation leaves
            // out the members of a closed group.
            QCOMPARE(shell->drawer()->tiles().size(), 32);
            break;
        case Frame::wide:
            QVERIFY(shell->topBar() && shell->sideNav());
            QVERIFY(!shell->drawer() && !shell->bottomNav());
            QTRY_COMPARE(shell->sideNav()->width(), sideWidth);
            break;
        case Frame::mobile:
            QVERIFY(shell->mobileShell());
            QVERIFY(!shell->topBar() && !shell->sideNav() && !shell->drawer());
            // Two slots come from the principal's ordered list, which begins with dashboard and
            // students. Menu, Messages and Profile have fixed places, so the bar's choice of
            // sections can pass over messages.
            QCOMPARE(slotLabels(shell->bottomNav()),
                (QStringList {u"Menu"_s, u"Dashboard"_s, u"Students"_s, u"Messages"_s, u"Profile"_s}));
            break;
        default:
            QFAIL("unexpected frame");
        }
        if (shell->topBar()) {
            // The name appears from the same 840 on as the side navigation; the narrow top bar has
            // only the initial, here the A of "Ada Mbarga".
            QCOMPARE(shell->topBar()->profileButton()->showsName(), size.width() >= 840);
            QCOMPARE(shell->topBar()->profileButton()->initial(), u"A"_s);
        }
        QCOMPARE(harness.preferences->stored(), stored); // nothing written without a toggle
    }

    void theFrameIsKeptAcrossSectionChanges_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Frame>("frame");
        QTest::newRow("wide") << QSize(1280, 860) << Frame::wide;
        QTest::newRow("narrow") << QSize(700, 800) << Frame::narrow;
        QTest::newRow("mobile") << QSize(420, 860) << Frame::mobile;
    }
    void theFrameIsKeptAcrossSectionChanges()
    {
        // The size decides which set of frame widgets is watched: side navigation, drawer with
        // bottom bar, or the mobile shell.
        QFETCH(QSize, size);
        QFETCH(Frame, frame);
        ShellHarness harness(signedInAs({u"principal"_s}), size);
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_COMPARE(shell->frame(), frame);
        QList<AppSection> sections;
        // Academia sections are left out because opening one unfolds their group, which adds rows
        // to the navigation and would count as a change of the frame.
        for (AppSection section : home::allowedSections({u"principal"_s}, u"staff"_s))
            if (section != AppSection::dashboard && !home::isAcademiaSection(section))
                sections.append(section);
        QVERIFY(sections.size() >= 10);
        shell->goTo(sections.first());
        // Carries out pending deleteLater() calls at once. Widgets already on their way out are
        // then not in the first list, and in the loop a replaced widget is really gone before its
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QPointer<QWidget>> before = frameWidgets(shell);

        for (int change = 1; change <= 10; ++change) {
            shell->goTo(sections.at(change));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(shell->shownSection(), sections.at(change));
        }
        const QList<QPointer<QWidget>> after = frameWidgets(shell);
        // The count finds widgets that were added; the loop below finds those made again, where
        // the count stays the same but the old pointer has turned null.
        QCOMPARE(after.size(), before.size());
        for (const QPointer<QWidget>& widget : before)
            QVERIFY2(widget, "a widget of the frame was made again");
        // The navigation shows the last section chosen.
        if (shell->sideNav())
            QCOMPARE(shell->sideNav()->inputs().selectedIndex,
                int(home::allowedSections({u"principal"_s}, u"staff"_s).indexOf(sections.at(10))));
        else
            QVERIFY(shell->bottomNav()->slotButtons().first()->selected() || sections.at(10) == AppSection::messages
                || sections.at(10) == AppSection::profile);
    }

    void sideNavigationOfAPrincipal()
    {
        ShellHarness harness(signedInAs({u"principal"_s}), QSize(1280, 860));
        QVERIFY(harness.waitSignedIn());
        QTRY_VERIFY(harness.shell->sideNav());
        home::SideNav* nav = harness.shell->sideNav();
        // The inputs hold all 32 items even while the academia group is closed; only the tiles
        // leave its members out.
        QCOMPARE(nav->inputs().items.size(), 32);
        QVERIFY(nav->foldHeader()); // the academia group, closed while the dashboard shows
        QVERIFY(!sideTile(nav, u"Class"_s));
        QCOMPARE(nav->tiles().first()->item().label, u"Dashboard"_s);
        QVERIFY(nav->tiles().first()->selected());

        // Opening a group member opens the group; the user's own choice then holds.
        harness.shell->goTo(AppSection::academiaSubjects);
        QTRY_VERIFY(harness.shell->sideNav() && sideTile(harness.shell->sideNav(), u"Subclass"_s));
        QTest::mouseClick(harness.shell->sideNav()->foldHeader(), Qt::LeftButton);
        QVERIFY(!sideTile(harness.shell->sideNav(), u"Subclass"_s));
        harness.shell->goTo(AppSection::academiaClass); // another member: the group stays closed
        // The new selection is awaited first. Without that, the check that the group stays closed
        // could pass before the section change has reached the navigation.
        QTRY_COMPARE(harness.shell->sideNav()->inputs().selectedIndex,
            int(home::allowedSections({u"principal"_s}, u"staff"_s).indexOf(AppSection::academiaClass)));
        QVERIFY(!sideTile(harness.shell->sideNav(), u"Subclass"_s));

        // The toggle stores the choice; a fold request does not.
        QTest::mouseClick(harness.shell->sideNav()->toggleButton(), Qt::LeftButton);
        // At 1280 the navigation starts as the full column, so the first click folds it and stores
        // true.
        QTRY_COMPARE(harness.preferences->stored(), Stored(true));
        QTRY_COMPARE(harness.shell->sideNav()->width(), home::SideNav::kRailWidth);
        // Asks for the opposite of the stored choice, so that a write would show: the width goes
        // back to the column while the store still says folded.
        home::sidebarFoldRequest.set(*harness.scope, false);
        QTRY_COMPARE(harness.shell->sideNav()->width(), home::SideNav::kColumnWidth);
        QCOMPARE(harness.preferences->stored(), Stored(true));
    }

    void verificationGateFollowsTheSchoolRow_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("page");
        QTest::newRow("principal") << u"principal"_s << u"verification_page"_s;
        QTest::newRow("proprietor") << u"proprietor"_s << u"verification_page"_s;
        // A teacher gets a page that only tells of the wait, not the one the two leading roles
        // see.
        QTest::newRow("teacher") << u"teacher"_s << u"awaiting_verification"_s;
    }
    void verificationGateFollowsTheSchoolRow()
    {
        QFETCH(QString, role);
        QFETCH(QString, page);
        ShellHarness harness(signedInAs({role}), QSize(1024, 768));
        // The id has to be that of the fake's membership. Without such a row the shell does not
        // hold anyone back, as the tests that insert none show.
        harness.exec(u"INSERT INTO school (id, name, verification_status) VALUES ('s1', 'Lycée', 'pending')"_s);
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_COMPARE(shell->frame(), Frame::verification);
        QVERIFY(shell->topBar());
        QVERIFY(!shell->sideNav() && !shell->bottomNav());
        QTRY_VERIFY(shell->findChild<QWidget*>(page));
        QVERIFY(!shell->handleBack()); // no back guard on this frame

        // The statement has run when exec returns, but the shell hears of the new row later, so
        // the frame is awaited.
        harness.exec(u"UPDATE school SET verification_status = 'verified' WHERE id = 's1'"_s);
        QTRY_COMPARE(shell->frame(), Frame::wide);
        QVERIFY(shell->sideNav());

        // The status is compared with its case: "Verified" is not "verified" and closes the gate
        // again.
        harness.exec(u"UPDATE school SET verification_status = 'Verified' WHERE id = 's1'"_s);
        QTRY_COMPARE(shell->frame(), Frame::verification);

        // NULL lets the user in, just as a missing row does; of the values tried here, "pending"
        // and "Verified" hold them back.
        harness.exec(u"UPDATE school SET verification_status = NULL WHERE id = 's1'"_s);
        QTRY_COMPARE(shell->frame(), Frame::wide);
    }

    void backHandlingOnAFakeClock()
    {
        // Installed before the harness and removed after it, so the shell spends its whole life on
        // this clock. Time spent waiting in QTRY macros does not count; only advance() moves it.
        async::FakeClock clock;
        const async::ClockOverride installed(clock);
        ShellHarness harness(signedInAs({u"principal"_s}), QSize(1100, 800));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_VERIFY(shell->sideNav());

        shell->goTo(AppSection::students); // as a dashboard card does
        shell->goTo(AppSection::students); // already current: nothing
        QTRY_VERIFY(shell->sideNav());
        // A choice in the side navigation does not add to the history: students was open, yet only
        // the dashboard that goTo left behind is in the list.
        QTest::mouseClick(sideTile(shell->sideNav(), u"Fees"_s), Qt::LeftButton);
        QTRY_COMPARE(shell->currentSection(), AppSection::finance);
        QCOMPARE(shell->history(), QList<AppSection> {AppSection::dashboard});

        // One step back empties the history, so this request moves within the shell and does not
        // ask about leaving.
        shell->requestBack();
        QCOMPARE(shell->currentSection(), AppSection::dashboard);
        QVERIFY(shell->history().isEmpty());
        QVERIFY(!shell->snackBar()->isShowing());

        // On the dashboard with no history left, the first request only shows the notice.
        shell->requestBack();
        QVERIFY(shell->snackBar()->isShowing());
        QCOMPARE(shell->snackBar()->text(), u"Press back again to leave Quillora"_s);
        // Notice and waiting time both end 2000 ms after the first request, but that very moment
        // still counts for the second one: the notice is already hidden and the request leaves all
        // the same.
        clock.advance(std::chrono::milliseconds(2000)); // inclusive
        QVERIFY(!shell->snackBar()->isShowing());
        shell->requestBack();
        // The harness counts the exit action instead of ending the program, which is why the test
        // can go on.
        QCOMPARE(harness.exits, 1);

        // Two requests 2.5 s apart both ask again and leave nothing.
        clock.advance(std::chrono::milliseconds(5000));
        shell->requestBack();
        // 2500 ms is more than the 2000 allowed, so the second request starts again with a notice
        // and exits stays at 1.
        clock.advance(std::chrono::milliseconds(2500));
        shell->requestBack();
        QVERIFY(shell->snackBar()->isShowing());
        QCOMPARE(harness.exits, 1);
    }

    void pagesComeFromTheRegistry()
    {
        // Filled when the builder runs, so it can be called only after the students section has
        // been opened.
        std::function<void(std::unique_ptr<QWidget>)> push;
        // The builder holds a reference to this test's push, so it must be cleared before another
        // test could run it.
        home::registerSectionPage(AppSection::students, [&push](const home::SectionPageContext& context) {
            push = context.push;
            auto page = std::make_unique<QLabel>(u"students of "_s + context.activeSchoolId.value_or(QString()));
            page->setObjectName(u"students_page"_s);
            return page;
        });
        ShellHarness harness(signedInAs({u"teacher"_s}), QSize(1150, 800));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_VERIFY(shell->page());
        // No page yet: the title alone.
        QCOMPARE(shell->page()->objectName(), u"section_title_page"_s);
        // Without a registered builder the shell falls back to a page with the section's label.
        QCOMPARE(shell->page()->findChild<QLabel*>(u"section_title"_s)->text(), u"Dashboard"_s);
        shell->goTo(AppSection::students);
        QTRY_COMPARE(shell->page()->objectName(), u"students_page"_s);
        QCOMPARE(static_cast<QLabel*>(shell->page())->text(), u"students of s1"_s);
        // A page the section opens stays beside the navigation; a back request closes it first.
        auto opened = std::make_unique<QLabel>(u"one pupil"_s);
        // The plain pointer is kept for the comparison, because push takes the page over.
        QLabel* pupil = opened.get();
        push(std::move(opened));
        QCOMPARE(shell->page(), pupil);
        // True means the request was used up. Only the opened page closes; the section beneath
        // stays current.
        QVERIFY(shell->handleBack());
        QCOMPARE(shell->page()->objectName(), u"students_page"_s);
        QCOMPARE(shell->currentSection(), AppSection::students);
        // A section the roles do not allow shows the dashboard.
        shell->goTo(AppSection::finance);
        // The two differ on purpose: currentSection keeps what was asked for, and shownSection is
        // what the teacher's roles allow in its place.
        QTRY_COMPARE(shell->shownSection(), AppSection::dashboard);
        QCOMPARE(shell->currentSection(), AppSection::finance);
        home::clearShellRegistrations();
    }

    // A new language while the shell is open: the section's page stays the same widget and shows the new
    // language's texts, with what was typed in it kept; the side navigation, its rows in the new language, stays
    // where it was scrolled to.
    void aNewLanguageRedrawsThePageInPlaceAndKeepsTheNavigationScrolled()
    {
        // Counts the builder's calls. Still 1 at the end, it shows that the page was given new
        // texts and not built again.
        int made = 0;
        home::registerSectionPage(AppSection::students, [&made](const home::SectionPageContext&) {
            ++made;
            // A page's texts from the catalogue's messages, as every page sets them.
            auto page = std::make_unique<QWidget>();
            page->setObjectName(u"students_page"_s);
            auto* column = new QVBoxLayout(page.get());
            // The label is given the message itself and not its text, so that it can look the text
            // up again when the language changes.
            column->addWidget(widgets::makeLabel(&widgets::UiTexts::navStudents, theme::TextStyle::titleLarge));
            auto* search = new QLineEdit;
            widgets::bindPlaceholder(search, &widgets::UiTexts::commonSearch);
            column->addWidget(search);
            column->addWidget(widgets::makeButton(&widgets::UiTexts::commonSave));
            return page;
        });
        // The low window makes the navigation longer than its space, so that there is something to
        // scroll; the stored false gives the full column at a width whose default is the rail.
        ShellHarness harness(signedInAs({u"principal"_s}), QSize(1150, 420), Stored(false));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_VERIFY(shell->sideNav() && shell->sideNav()->width() == home::SideNav::kColumnWidth);
        shell->goTo(AppSection::students);
        QTRY_COMPARE(shell->page()->objectName(), u"students_page"_s);
        const QPointer<QWidget> page = shell->page();
        // Typed text that reads like a message of the catalogue: relabelling that went by matching
        // texts would turn it into French.
        page->findChild<QLineEdit*>()->setText(u"Search"_s); // typed, not a text of the program
        auto* scroll = shell->sideNav()->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // A scroll bar cuts a value down to its maximum, so the range has to reach past 40 before
        // 40 is set.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 40);
        scroll->verticalScrollBar()->setValue(40);

        // As the program does: the user's choice, and the kit's texts following the interface language.
        async::runTask(l10n::userLanguageProvider.notifier(*harness.scope).set(l10n::AppLanguage::fromCode(u"fr"_s)));
        // The shell follows the provider set above, while labels and buttons of the kit follow
        // this call, so both are needed for a whole change of language.
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::French)));
        QTRY_VERIFY(sideTile(shell->sideNav(), u"Élèves"_s));
        // The French row above shows that the navigation has been updated. The scroll area is
        // looked up again, as the one held in scroll may have been replaced by then.
        QTRY_COMPARE(shell->sideNav()->findChild<QScrollArea*>()->verticalScrollBar()->value(), 40);
        // Had the page been replaced, the guarded pointer would be null or a different widget and
        // this would fail.
        QCOMPARE(shell->page(), page.data());
        QCOMPARE(made, 1);
        QCOMPARE(page->findChild<QLabel*>()->text(), u"Élèves"_s);
        QCOMPARE(page->findChild<QLineEdit*>()->placeholderText(), u"Rechercher"_s);
        QCOMPARE(page->findChild<QLineEdit*>()->text(), u"Search"_s);
        QCOMPARE(page->findChild<QPushButton*>()->text(), u"Enregistrer"_s);
        // The kit's texts are shared by the whole program, so English is put back for the tests
        // that follow.
        widgets::setUiTexts(l10n::l10nFor());
        QCOMPARE(page->findChild<QPushButton*>()->text(), u"Save"_s);
        home::clearShellRegistrations();
    }

    void aPageThatThrowsShowsTheCrashScreen()
    {
        // The return type is written out because a body that only throws gives the compiler none
        // to deduce.
        home::registerSectionPage(
            AppSection::students, [](const home::SectionPageContext&) -> std::unique_ptr<QWidget> {
                throw std::runtime_error("no such table: student");
            });
        ShellHarness harness(signedInAs({u"teacher"_s}), QSize(1150, 800));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_VERIFY(shell->page());
        shell->goTo(AppSection::students);
        // The cast gives null for any other page, so this waits until the crash screen has taken
        // the page's place.
        QTRY_VERIFY(qobject_cast<widgets::AppCrashScreen*>(shell->page()));
        // The shell goes on: another section still opens.
        shell->goTo(AppSection::dashboard);
        QTRY_COMPARE(shell->page()->objectName(), u"section_title_page"_s);
        home::clearShellRegistrations();
    }

    void operatorConsole()
    {
        auto auth = std::make_shared<home_test::FakeAuthRepository>();
        // The platform role, with no memberships and no account kind, is what brings up the
        // operator console.
        auth->platformRole = u"super_admin"_s;
        auth->accountKind.reset();
        ShellHarness harness(auth, QSize(760, 800));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_COMPARE(shell->frame(), Frame::narrow);
        QCOMPARE(slotLabels(shell->bottomNav()),
            (QStringList {u"Menu"_s, u"Overview"_s, u"Schools"_s, u"Verify"_s, u"Profile"_s}));
        // Ten rows in the drawer against three platform tabs in the bar: Audit can be reached only
        // through the drawer.
        QCOMPARE(shell->drawer()->tiles().size(), 10);
        QVERIFY(!shell->topBar()->brand()->showsSchool()); // the product's logo and name
        QCOMPARE(shell->topBar()->brand()->shownName(), u"Quillora"_s);
        QTest::mouseClick(shell->bottomNav()->slotButtons().first(), Qt::LeftButton);
        QTest::mouseClick(shell->drawer()->tiles().last(), Qt::LeftButton); // Audit
        QTRY_COMPARE(shell->platformSection(), home::PlatformSection::audit);
        // Audit has no slot of its own, so Menu is highlighted for it.
        QTRY_VERIFY(shell->bottomNav() && shell->bottomNav()->slotButtons().first()->selected());
        QCOMPARE(shell->page()->findChild<QLabel*>(u"section_title"_s)->text(), u"Audit"_s);
        // The profile page, and back from it.
        QTest::mouseClick(shell->bottomNav()->slotButtons().last(), Qt::LeftButton);
        // For an operator the Profile slot opens a page apart from the platform sections, and a
        // back request closes it.
        QTRY_VERIFY(shell->operatorProfile());
        QVERIFY(shell->handleBack());
        QVERIFY(!shell->operatorProfile());
    }

    void schoolSwitcherOnlyWithSeveralSchools()
    {
        auto auth = signedInAs({u"teacher"_s});
        ShellHarness one(auth, QSize(1000, 800));
        QVERIFY(one.waitSignedIn());
        QTRY_VERIFY(one.shell->topBar());
        // With a single membership there is nothing to choose, so the top bar has no switcher.
        QVERIFY(!one.shell->topBar()->schoolSwitcher());

        auto two = signedInAs({u"teacher"_s});
        // The role differs between the schools, so that the switch shows in the sections as well
        // as in the name.
        two->memberships.append(home_test::membership({u"principal"_s}, u"s2"_s, u"Collège Saint-Michel"_s));
        ShellHarness harness(two, QSize(1000, 800));
        QVERIFY(harness.waitSignedIn());
        QTRY_VERIFY(harness.shell->topBar() && harness.shell->topBar()->schoolSwitcher());
        // The first membership in the list is the active one at the start.
        QCOMPARE(harness.shell->topBar()->schoolSwitcher()->text(), u"Lycée Bilingue de Bonabéri"_s);
        QCOMPARE(
            harness.shell->sideNav()->inputs().items.size(), home::allowedSections({u"teacher"_s}, u"staff"_s).size());
        // Switching school rebuilds the sections for the new roles.
        auth::authControllerProvider.notifier(*harness.scope).setActiveSchool(u"s2"_s);
        // A teacher has 14 sections and a principal 32, so the count tells that the roles of the
        // second school are in use.
        QTRY_COMPARE(harness.shell->sideNav()->inputs().items.size(), 32);
        QCOMPARE(harness.shell->topBar()->schoolSwitcher()->text(), u"Collège Saint-Michel"_s);
    }

    // A page holding unsaved work is asked before the shell leaves it, whichever way: another section from the
    // side navigation, another school, a back request. While it answers to stay nothing moves; once it agrees
    // the shell goes on.
    void aPageWithUnsavedWorkIsAskedBeforeItIsLeft_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("side navigation") << u"side navigation"_s;
        QTest::newRow("school switch") << u"school switch"_s;
        QTest::newRow("back") << u"back"_s;
    }
    void aPageWithUnsavedWorkIsAskedBeforeItIsLeft()
    {
        QFETCH(QString, way);
        int asked = 0;
        bool agrees = false;
        // Reads agrees when it is asked, so changing the variable later changes the next answer.
        // The function and what it refers to are declared before the harness, whose page uses
        // them.
        const std::function<QCoro::Task<bool>()> answer = [&asked, &agrees]() -> QCoro::Task<bool> {
            ++asked;
            co_return agrees;
        };
        home::registerSectionPage(AppSection::students, [&answer](const home::SectionPageContext&) {
            auto page = std::make_unique<QLabel>(u"an unsaved page"_s);
            page->setObjectName(u"students_page"_s);
            // The page says it has unsaved work each time, so every attempt to leave leads to the
            // question.
            new widgets::LeaveGuard(
                page.get(), [] { return true; }, answer);
            return page;
        });
        auto auth = signedInAs({u"principal"_s});
        // The same role in both schools keeps the sections equal; a switch is then seen by the
        // school's name alone.
        auth->memberships.append(home_test::membership({u"principal"_s}, u"s2"_s, u"Collège Saint-Michel"_s));
        ShellHarness harness(auth, QSize(1250, 800), Stored(false));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_VERIFY(shell->sideNav() && shell->topBar() && shell->topBar()->schoolSwitcher());
        shell->goTo(AppSection::students);
        QTRY_COMPARE(shell->page()->objectName(), u"students_page"_s);

        const auto leave = [&] {
            if (way == u"side navigation") {
                QTest::mouseClick(sideTile(shell->sideNav(), u"Dashboard"_s), Qt::LeftButton);
            } else if (way == u"school switch") {
                QTest::mouseClick(shell->topBar()->schoolSwitcher(), Qt::LeftButton);
                QPushButton* other = nullptr;
                // The sheet may take a moment to open. On a failure the macro returns from the
                // lambda only, and the count of questions that follows then fails as well.
                QTRY_VERIFY(other = schoolChoice(u"Collège Saint-Michel"_s));
                QTest::mouseClick(other, Qt::LeftButton);
            } else {
                // goTo left the dashboard in the history, so this request would go back there and
                // not out of the program.
                shell->requestBack();
            }
        };
        const auto left = [&] {
            // After a switch of school the shown section says nothing about whether it happened,
            // so the switcher's text decides; for the other two ways it is the dashboard being
            // shown.
            return way == u"school switch" ? shell->topBar()->schoolSwitcher()->text() == u"Collège Saint-Michel"_s
                                           : shell->shownSection() == AppSection::dashboard;
        };
        leave();
        QTRY_COMPARE(asked, 1);
        // Lets everything the refusal sets off run first; otherwise the checks that nothing moved
        // could pass too early.
        testing::settle();
        QVERIFY(!left());
        QCOMPARE(shell->page()->objectName(), u"students_page"_s);
        QCOMPARE(shell->currentSection(), AppSection::students);

        agrees = true;
        // The same way is tried again, which also shows that a refusal does not leave the shell
        // stuck. Two attempts make exactly two questions.
        leave();
        QTRY_COMPARE(asked, 2);
        QTRY_VERIFY(left());
        QCOMPARE(harness.exits, 0);
        home::clearShellRegistrations();
    }

    // Pictures of the principal's shell, wide and narrow, in English and French.
    void screenshotsInBothLanguages_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("studentsLabel");
        QTest::newRow("wide en") << QSize(1280, 800) << u"en"_s << u"Students"_s;
        QTest::newRow("wide fr") << QSize(1280, 800) << u"fr"_s << u"Élèves"_s;
        // 400 wide gives the mobile frame, not Frame::narrow; the word here only names the row and
        // the picture.
        QTest::newRow("narrow en") << QSize(400, 820) << u"en"_s << u"Students"_s;
        QTest::newRow("narrow fr") << QSize(400, 820) << u"fr"_s << u"Élèves"_s;
    }
    void screenshotsInBothLanguages()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(QString, studentsLabel);
        ShellHarness harness(signedInAs({u"principal"_s}), size, Stored(false));
        // The name is what the brand shows, and the status keeps the verification page out of the
        // picture.
        harness.exec(u"INSERT INTO school (id, name, verification_status) VALUES "
                     "('s1', 'Lycée Bilingue de Bonabéri', 'verified')"_s);
        async::runTask(l10n::userLanguageProvider.notifier(*harness.scope).set(l10n::AppLanguage::fromCode(language)));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        const bool wide = size.width() >= 840;
        // The same 840 as in the frame table decides which of the two frames to expect.
        QTRY_COMPARE(shell->frame(), wide ? Frame::wide : Frame::mobile);
        QStringList labels;
        if (wide) {
            QTRY_VERIFY(shell->sideNav() && shell->sideNav()->width() == home::SideNav::kColumnWidth);
            for (const home::NavItem& item : shell->sideNav()->inputs().items)
                labels.append(item.label);
        } else {
            // The mobile frame has no column, but Students is one of the principal's slots, so the
            // label can be looked for there.
            labels = slotLabels(shell->bottomNav());
        }
        QVERIFY2(labels.contains(studentsLabel), qPrintable(labels.join(u", "_s)));
        QTRY_VERIFY(shell->findChild<QWidget*>(u"school_brand_name"_s));
        QCOMPARE(shell->findChild<home::SchoolBrand*>()->shownName(), u"Lycée Bilingue de Bonabéri"_s);
        QVERIFY(!shell->findChild<home::SchoolBrand*>()->showsBadgeImage()); // no badge: the mark stands in
        // Lets pending layout and painting finish, so that the picture does not show a state in
        // between.
        quillora::testing::settle();
        const QString folder = QStringLiteral(QUILLORA_TEST_ARTIFACTS);
        QVERIFY(QDir().mkpath(folder));
        // Gives one file for each row, such as home_shell_wide_fr.png; a new run writes over the
        // old pictures.
        const QString file = folder + u"/home_shell_"_s + (wide ? u"wide_"_s : u"narrow_"_s) + language + u".png"_s;
        QVERIFY(harness.window->grab().save(file));
    }

    void everyIconIsInTheIconFont()
    {
        QStringList names {u"menu"_s, u"menu_open"_s, u"chat_bubble"_s, u"chat_bubble_outline"_s, u"person"_s,
            u"person_outline"_s, u"insights"_s, u"expand_less"_s, u"expand_more"_s, u"keyboard_double_arrow_left"_s,
            u"keyboard_double_arrow_right"_s, u"lock_clock"_s, u"info"_s, u"more_vert"_s, u"logout"_s, u"light_mode"_s,
            u"dark_mode"_s, u"close"_s};
        // Both the plain and the selected icon are added for each section, so a new section is
        // covered without a change to the list above.
        for (AppSection section : home::allSections())
            names << home::sectionIcon(section) << home::sectionSelectedIcon(section);
        for (home::PlatformSection section : home::allPlatformSections())
            names << home::platformIcon(section) << home::platformSelectedIcon(section);
        for (const QString& name : names)
            QVERIFY2(theme::Icon::exists(name), qPrintable(name));
    }

    // A strip that comes while the pointer rests on a row of the page lies over the page's top edge instead of
    // pushing the page down: the click lands on the row aimed at. Once the pointer has left the page, the page
    // moves under the strip; with the pointer away, a strip that goes takes the page back up at once. The shell
    // with the strip over its page stays legible.
    void aStripThatComesLeavesTheRowUnderThePointer_data() { quillora::testing::addPageScreenshotRows(); }
    void aStripThatComesLeavesTheRowUnderThePointer()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // This and the language are held by named objects for the whole test and come before the
        // harness, so they still apply while the shell is taken down.
        const quillora::testing::RowTheme theme;
        const quillora::testing::ShownLanguage shownLanguage(french);
        home::registerSectionPage(AppSection::students, [](const home::SectionPageContext&) {
            auto rows = std::make_unique<QListWidget>();
            rows->setObjectName(u"rows_page"_s);
            for (int i = 0; i < 40; ++i)
                rows->addItem(u"Pupil %1"_s.arg(i + 1));
            return rows;
        });
        // The device's store is open, so that the strips follow the connection (and its empty upload queue).
        const quillora::testing::LocalDatabaseFixture store;
        // The test keeps the source under its own type to change it later; the provider takes it
        // as a pointer to the base class, hence the conversion below.
        auto source = std::make_shared<sync_status::ManualSyncStatusSource>();
        // The first value is the one this test turns: with true the strip stays hidden, with false
        // it comes.
        source->set({true, false, false, false, std::nullopt});
        ShellHarness harness(signedInAs({u"principal"_s}), QSize(width, 800), Stored(false), {},
            {sync_status::syncStatusSourceProvider.overrideWithValue(
                std::shared_ptr<sync_status::SyncStatusSource>(source))});
        async::runTask(l10n::userLanguageProvider.notifier(*harness.scope)
                           .set(l10n::AppLanguage::fromCode(french ? u"fr"_s : u"en"_s)));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        shell->goTo(AppSection::students);
        QListWidget* rows = nullptr;
        // Until the section has changed the page is another widget, for which the cast gives null,
        // so the wait goes on.
        QTRY_VERIFY((rows = qobject_cast<QListWidget*>(shell->page())) != nullptr);
        QTRY_VERIFY(rows->isVisible());
        quillora::testing::settle();
        auto* banner = shell->findChild<sync_status::ConnectionBanner*>();
        QVERIFY(banner);
        // The strip is there from the start and only hidden, so one pointer serves for the whole
        // test.
        QVERIFY(banner->isHidden());
        QWidget* viewport = rows->viewport();
        // In the viewport's coordinates and used for both the move and the click: had the page
        // slid down in between, the same point of the screen would no longer be over this row.
        const QPoint aim = rows->visualItemRect(rows->item(5)).center();
        QTest::mouseMove(viewport, aim);
        // The page is held in place only while the pointer is on it, so this must be true before
        // the strip comes.
        QTRY_VERIFY(rows->underMouse());
        // Taken on the screen, so that a move of any parent shows as well as one of the list
        // itself.
        const QPoint pageAt = viewport->mapToGlobal(QPoint(0, 0));

        source->set({false, false, false, false, std::nullopt});
        // Visible is not enough: the wait also lasts until no maximum height is set on the strip,
        // so that the height read below is its final one.
        QTRY_VERIFY(banner->isVisible() && banner->maximumHeight() == QWIDGETSIZE_MAX);
        QVERIFY(banner->height() > 0);
        QCOMPARE(viewport->mapToGlobal(QPoint(0, 0)), pageAt);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, aim);
        // Rows count from 0, so this is the sixth pupil, the one that was aimed at.
        QCOMPARE(rows->currentRow(), 5);
        QUILLORA_VERIFY_LEGIBLE(harness.window.get(), u"shell with a strip over its page"_s);

        // The pointer leaves for the navigation: the page moves down under the strip, which covers none of it.
        QWidget* away = shell->sideNav() ? static_cast<QWidget*>(shell->sideNav())
                                         : shell->findChild<QWidget*>(u"mobile_app_bar"_s);
        // The side navigation serves in the wide frame and the app bar in the mobile one; either
        // lies outside the page.
        QVERIFY(away);
        QTest::mouseMove(away, QPoint(away->width() / 2, 10));
        // The page moves by exactly the strip's height, so no gap is left and nothing is covered.
        QTRY_COMPARE(viewport->mapToGlobal(QPoint(0, 0)).y(), pageAt.y() + banner->height());
        // Both rectangles are taken to screen coordinates, as the two widgets need not share a
        // parent.
        const QRect stripOnScreen(banner->mapToGlobal(QPoint(0, 0)), banner->size());
        QVERIFY(!stripOnScreen.intersects(QRect(rows->mapToGlobal(QPoint(0, 0)), rows->size())));

        source->set({true, false, false, false, std::nullopt});
        // The whole point is compared, so the page must be back where it began, with no shift left
        // over.
        QTRY_COMPARE(viewport->mapToGlobal(QPoint(0, 0)), pageAt);
        home::clearShellRegistrations();
    }

    void roleBadgeInCapitals()
    {
        const home::RoleBadge badge(u"Proprietor"_s);
        // The capitals are in the text itself and not only in the way it is drawn.
        QCOMPARE(badge.text(), u"PROPRIETOR"_s);
    }

    void mobileBarAndMenu()
    {
        ShellHarness harness(signedInAs({u"proprietor"_s}), QSize(420, 860));
        QVERIFY(harness.waitSignedIn());
        HomeShell* shell = harness.shell;
        QTRY_VERIFY(shell->mobileShell());
        // The slot after Dashboard follows the role: a proprietor's ordered list has finance
        // second, so Fees stands where a principal has Students.
        QCOMPARE(slotLabels(shell->bottomNav()),
            (QStringList {u"Menu"_s, u"Dashboard"_s, u"Fees"_s, u"Messages"_s, u"Profile"_s}));
        // Menu takes place 0, so the dashboard is at 1 and the profile at 4.
        QVERIFY(shell->bottomNav()->slotButtons().at(1)->selected());
        QTest::mouseClick(shell->bottomNav()->slotButtons().at(4), Qt::LeftButton);
        QTRY_COMPARE(shell->currentSection(), AppSection::profile);
        QTRY_VERIFY(shell->bottomNav() && shell->bottomNav()->slotButtons().at(4)->selected());
        // A section reached through the sheet highlights Menu.
        shell->goTo(AppSection::staff);
        // Staff has no slot in this bar, which leaves Menu as the one to highlight.
        QTRY_VERIFY(shell->bottomNav() && shell->bottomNav()->slotButtons().at(0)->selected());
        QCOMPARE(shell->mobileShell()->title()->text(), u"Staff"_s);
        QCOMPARE(home::menuLabel(AppSection::academiaClass, *l10n::l10nFor()), u"Academia: Class"_s);
        // French sets a no-break space before the colon; an ordinary space would make the
        // comparison fail.
        QCOMPARE(home::menuLabel(AppSection::academiaClass, l10n::AppLocalizationsFr()), u"Academia\u00a0: Classe"_s);
    }
};

// Makes a QApplication, which the widgets here need, unlike the section tests.
QTEST_MAIN(HomeShellTest)
#include "test_home_shell.moc"
