// The results page in the real program on an X server of its own, driven by X input: the demonstration school's
// principal opens the class results section, picks a class and reads its mark sheet; a teacher who leads no class
// and heads no department has the subjects tab only.
#include "real_session.h"

#include "core/widgets/interface_texts.h"
#include "core/widgets/one_line_label.h"
#include "features/broadsheets/presentation/academia_page_model.h"
#include "features/broadsheets/presentation/master_academia_page.h"
#include "features/home/presentation/side_nav_tile.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

class TestRealResultsOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        m_principal = m_session.account(u"principal"_s);
        m_teacher = m_session.account(u"teacher"_s,
            {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s, u"hod"_s, u"class_master"_s});
        QVERIFY(!m_principal.email.isEmpty() && !m_teacher.email.isEmpty());
    }

    void thePrincipalPicksAClassAndReadsItsSheet()
    {
        QVERIFY(m_session.signInAs(m_principal));
        openSection(home::AppSection::academiaClass, u"00-principal-home"_s);
        broadsheets::MasterAcademiaPage* page = nullptr;
        QVERIFY(RealSession::within(
            30s, [&] { return (page = m_session.visible<broadsheets::MasterAcademiaPage>(u"ac-classes"_s)); }));
        // The whole school first: every class's cards are built, one class after the other.
        QVERIFY(RealSession::within(300s, [&] { return page->model().hasRows() && !page->model().loading(); }));
        QCOMPARE(page->model().inScope().size(), page->model().tabClasses().size());
        QVERIFY(page->sideLayout());
        expectSameScreen(u"01-whole-school"_s);

        QWidget* picker = m_session.visible<QWidget>(u"ac-class"_s);
        QVERIFY(picker);
        const broadsheets::ScopeClass chosen = page->model().tabClasses().first();
        m_session.click(picker);
        QWidget* entry = nullptr;
        QVERIFY2(RealSession::within(10s, [&] { return (entry = dropdownEntry(chosen.name)) != nullptr; }),
            qPrintable(chosen.name));
        clickOutside(entry);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        QVERIFY(RealSession::within(120s, [&] {
            return page->model().selection(broadsheets::AcademiaFilter::klass) == chosen.id && page->model().hasRows()
                && !page->model().loading();
        }));

        // The mark sheet view, its first page.
        auto* views = m_session.visible<QTabBar>(u"ac-views"_s);
        QVERIFY(views);
        const QPoint sheetTab = views->tabRect(1).center();
        m_session.display().click(m_session.onScreen(views, sheetTab));
        views->setCurrentIndex(1);
        QVERIFY(RealSession::within(20s, [&] { return m_session.visible<QWidget>(u"ac-page-0"_s); }));
        expectSameScreen(u"02-class-sheet"_s);
        QVERIFY(m_session.signOut());
    }

    void aTeacherHasTheSubjectsTabOnly()
    {
        const QString login = m_teacher.code.isEmpty() ? m_teacher.email : m_teacher.code;
        bool signedIn = m_session.signIn(login, m_teacher.password);
        // The program sometimes ends while the last sign-out takes its home shell down; the next sign-in
        // starts it again.
        if (!signedIn && !m_session.app().isRunning())
            signedIn = m_session.signIn(login, m_teacher.password);
        QVERIFY(signedIn);
        QVERIFY(m_session.waitForSync(90s));
        // The results group's "Subjects", not school setup's entry of the same label.
        openSection(home::AppSection::academiaSubjects, u"00-teacher-home"_s);
        broadsheets::MasterAcademiaPage* page = nullptr;
        QVERIFY(RealSession::within(
            30s, [&] { return (page = m_session.visible<broadsheets::MasterAcademiaPage>(u"ac-subjects"_s)); }));
        // A teacher who leads no class and heads no department has no other results entry.
        for (const auto section :
            {home::AppSection::academiaClass, home::AppSection::academiaDepartment, home::AppSection::academiaSubclass})
            QVERIFY2(!entryShown(section), qPrintable(home::identifier(section)));
        QVERIFY(entryShown(home::AppSection::subjects));
        QVERIFY(RealSession::within(120s, [&] { return page->model().scope() && !page->model().loading(); }));
        const broadsheets::AcademiaScope& scope = *page->model().scope();
        QCOMPARE(scope.tabs(), QList<broadsheets::AcademiaTab> {broadsheets::AcademiaTab::subjects});
        QVERIFY(!scope.subjectsFor(broadsheets::AcademiaTab::subjects).isEmpty());
        QVERIFY(scope.subjectsFor(broadsheets::AcademiaTab::subjects).size() < scope.subjects.size());
        QVERIFY(!m_session.visible<QLabel>(u"ac-no-access"_s));
        // The filters are drawn again once the sheet has loaded.
        QVERIFY(RealSession::within(20s, [&] { return m_session.visible<QWidget>(u"ac-subject"_s) != nullptr; }));
        expectSameScreen(u"04-teacher-subjects"_s);
        QVERIFY(m_session.signOut());
    }

private:
    // Once both show the same home screen, `section` opened from the side navigation in both.
    void openSection(home::AppSection section, const QString& home)
    {
        if (auto* accept = m_session.visible<QPushButton>(u"consent_accept"_s))
            m_session.click(accept);
        QVERIFY(RealSession::within(20s, [this] { return m_session.visible<QWidget>(u"sidebar_tile"_s); }));
        expectSameScreen(home);
        // The results group stands low in the side navigation: in sight first, so that opening it clicks it.
        if (auto* fold = m_session.visible<QWidget>(u"sidebar_fold"_s))
            m_session.scrollIntoSight(fold);
        QVERIFY(RealSession::within(30s, [&] { return m_session.tile(section) != nullptr; }));
        const bool opened = m_session.open(section);
        if (!opened) {
            testing::keepScreenshot(m_session.windowPicture(), m_session.area(), u"not-opened"_s);
            testing::keepScreenshot(m_session.referencePicture(), m_session.area(), u"not-opened-offscreen"_s);
        }
        QVERIFY(opened);
    }

    // Whether the reference's side navigation shows the entry of `section` (told by its label and its icon).
    bool entryShown(home::AppSection section)
    {
        const QString label = home::localizedLabel(section, widgets::uiTexts());
        const QString icon = home::sectionIcon(section);
        for (auto* tile : m_session.reference()->findChildren<home::SideNavTile*>(u"sidebar_tile"_s))
            if (tile->isVisible() && tile->item().label == label && tile->item().icon == icon)
                return true;
        return false;
    }

    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 30s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    // Clicks in the real window alone where the reference shows `widget`, also in a pop-up of its own.
    void clickOutside(QWidget* widget)
    {
        testing::XDisplay& display = m_session.display();
        const QPoint origin = display.windowRect(display.findWindow(u"Quillora"_s)).topLeft();
        const QPoint inReference
            = widget->mapToGlobal(widget->rect().center()) - m_session.reference()->mapToGlobal(QPoint(0, 0));
        display.click(origin + inReference);
    }

    static QWidget* dropdownEntry(const QString& label)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != u"pickerDropdown"_s || !top->isVisible())
                continue;
            for (auto* text : top->findChildren<widgets::OneLineLabel*>(u"dropdownLabel"_s)) {
                if (text->text() == label)
                    return text->parentWidget();
            }
        }
        return nullptr;
    }

    RealSession m_session {u"real-results-overview"_s};
    testing::DemoAccount m_principal;
    testing::DemoAccount m_teacher;
};

QTEST_MAIN(TestRealResultsOverview)
#include "test_real_results_overview.moc"
