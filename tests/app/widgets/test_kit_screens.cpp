#include "core/adaptive/motion.h"
#include "core/widgets/app_error_view.h"
#include "core/widgets/app_loading.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/language_controls.h"
#include "core/widgets/logo_mark.h"
#include "core/widgets/motion.h"
#include "core/widgets/route_not_found_screen.h"
#include "kit_fixture.h"
#include "l10n/catalogues.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora::widgets;
using quillora::adaptive::Motion;

Q_DECLARE_METATYPE(LanguageChoice)

namespace {
void useFrench(bool french)
{
    setUiTexts(quillora::l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
}
} // namespace

class TestKitScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }
    void cleanup()
    {
        useFrench(false);
        Motion::instance().setAnimationsEnabled(true);
    }

    void notFoundScreenShowsTheWholeAddress()
    {
        int wentHome = 0;
        const QString address = u"/classes/9?tab=marks&x=<b>"_s;
        RouteNotFoundScreen screen([&wentHome] { ++wentHome; }, address);
        screen.resize(800, 600);
        screen.show();
        auto* shown = screen.findChild<QLabel*>(u"routeNotFoundAddress"_s);
        QCOMPARE(shown->text(), address);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QVERIFY(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(screen.findChild<QLabel*>(u"routeNotFoundTitle"_s)->text(), u"That page does not exist"_s);
        auto* home = screen.findChild<QPushButton*>(u"routeNotFoundHome"_s);
        QCOMPARE(home->text(), u"Go to the home screen"_s);
        QTest::mouseClick(home, Qt::LeftButton);
        QCOMPARE(wentHome, 1);

        useFrench(true);
        QCOMPARE(screen.findChild<QLabel*>(u"routeNotFoundTitle"_s)->text(), u"Cette page n'existe pas"_s);
    }

    void crashScreenSpeaksTheInterfaceLanguageUnlessAboveIt_data()
    {
        QTest::addColumn<bool>("englishOnly");
        QTest::addColumn<QString>("title");
        QTest::newRow("inside a French screen") << false << u"Une erreur s'est produite"_s;
        QTest::newRow("above the language") << true << u"Something went wrong"_s;
    }

    void crashScreenSpeaksTheInterfaceLanguageUnlessAboveIt()
    {
        QFETCH(bool, englishOnly);
        QFETCH(QString, title);
        QWidget window;
        auto* crash = new AppCrashScreen(u"std::runtime_error: no such column"_s, englishOnly, &window);
        window.show();
        useFrench(true);
        QCOMPARE(crash->findChild<QLabel*>(u"appErrorTitle"_s)->text(), title);
        auto* details = crash->findChild<QLabel*>(u"technicalDetails"_s);
        QCOMPARE(details->text(), u"std::runtime_error: no such column"_s);
        QVERIFY(!details->isVisible());
        crash->findChild<QToolButton*>(u"technicalDetailsToggle"_s)->click();
        QVERIFY(details->isVisible());
    }

    void animationsRestWhenThePlatformAsks()
    {
        AppLoading loading(48);
        loading.show();
        QVERIFY(loading.pulsing());
        Motion::instance().setAnimationsEnabled(false);
        QVERIFY(!loading.pulsing());
        QCOMPARE(loading.mark()->paintScale(), 1.0);
        QCOMPARE(loading.mark()->paintOpacity(), 1.0);

        auto* mark = new LogoMark(96);
        BreathingScale breathing(mark);
        QCOMPARE(mark->paintScale(), 1.0);
        Entrance entrance(new QLabel(u"Quillora"_s), {std::chrono::milliseconds(140)});
        QVERIFY(entrance.atRest());

        Motion::instance().setAnimationsEnabled(true);
        QVERIFY(loading.pulsing());
    }

    void entranceRemovedBeforeItsDelayNeverStarts()
    {
        QPointer<Entrance> entrance = new Entrance(new QLabel(u"Hello"_s), {std::chrono::milliseconds(50)});
        QVERIFY(!entrance->atRest());
        delete entrance;
        // This one starts after the removed one's timer would have fired: waiting for its start outlasts it.
        auto* kept
            = new Entrance(new QLabel(u"Hello"_s), {std::chrono::milliseconds(80), std::chrono::milliseconds(30)});
        QTRY_VERIFY(kept->started());
        QTRY_VERIFY(kept->atRest());
        delete kept;
    }

    void languageMenuMarksTheChoiceAndReportsIt()
    {
        LanguageMenuButton button(true);
        button.setLanguageInForce(u"fr"_s);
        QCOMPARE(button.text(), u"FR"_s);
        QCOMPARE(button.toolTip(), u"App language"_s);
        const QList<QAction*> entries = button.languageMenu()->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), u"Automatic"_s);
        QCOMPARE(entries[2]->text(), u"Français"_s);
        QVERIFY(entries[0]->isChecked());

        QList<LanguageChoice> chosen;
        connect(&button, &LanguageMenuButton::languageChosen, this, [&chosen](LanguageChoice c) { chosen.append(c); });
        button.setExplicitLanguage(u"en"_s);
        QVERIFY(entries[1]->isChecked() && !entries[0]->isChecked());
        entries[1]->trigger(); // the same choice again is still reported
        entries[0]->trigger();
        QCOMPARE(chosen, (QList<LanguageChoice> {u"en"_s, std::nullopt}));
    }

    void languageSelectorFillsNarrowWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fills");
        QTest::newRow("500") << 500 << true;
        QTest::newRow("800") << 800 << false;
    }

    void languageSelectorFillsNarrowWindows()
    {
        QFETCH(int, width);
        QFETCH(bool, fills);
        auto window = kit_test::shownWindow(width, 300);
        auto* column = new QVBoxLayout(window.get());
        LanguageChoice picked = u"none"_s;
        auto* selector = new AppLanguageSelector(
            u"fr"_s, [&picked](LanguageChoice c) { picked = c; }, u"Automatic"_s);
        column->addWidget(selector);
        column->addStretch();
        selector->show();
        QCOMPARE(selector->current(), LanguageChoice(u"fr"_s));
        QTRY_COMPARE(selector->width() >= width - 2 * column->contentsMargins().left(), fills);
        selector->findChild<QPushButton*>(u"languageSegment_auto"_s)->click();
        QCOMPARE(picked, std::nullopt);
    }

    void themeButtonOffersTheOtherTheme()
    {
        ThemeToggleButton button;
        QCOMPARE(button.toolTip(), u"Switch to the dark theme"_s);
        bool dark = false;
        connect(&button, &ThemeToggleButton::toggleRequested, this, [&] { button.setDark(dark = !dark); });
        button.click();
        QCOMPARE(button.toolTip(), u"Switch to the light theme"_s);
        button.click();
        QCOMPARE(button.toolTip(), u"Switch to the dark theme"_s);
    }
};

QTEST_MAIN(TestKitScreens)
#include "test_kit_screens.moc"
