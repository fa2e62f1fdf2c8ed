#include "core/adaptive/motion.h"
#include "core/widgets/app_error_view.h"
#include "core/widgets/app_loading.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/language_controls.h"
#include "core/widgets/logo_mark.h"
#include "core/widgets/motion.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/route_not_found_screen.h"
#include "kit_fixture.h"
#include "l10n/catalogues.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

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

    // A window open while the language changes shows its texts in the new one, in place, whichever widget shows
    // them; what a person typed and texts that are not the program's stay as they are.
    void aNewLanguageRedrawsShownTextsInPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("label") << u"label"_s << u"Save"_s << u"Enregistrer"_s;
        QTest::newRow("button") << u"button"_s << u"Delete"_s << u"Supprimer"_s;
        QTest::newRow("placeholder") << u"placeholder"_s << u"Search"_s << u"Rechercher"_s;
        QTest::newRow("typed text") << u"typed"_s << u"Search"_s << u"Search"_s;
        QTest::newRow("drop-down choice") << u"choice"_s << u"Cancel"_s << u"Annuler"_s;
        QTest::newRow("tab") << u"tab"_s << u"Edit"_s << u"Modifier"_s;
        QTest::newRow("tooltip") << u"tooltip"_s << u"Close"_s << u"Fermer"_s;
        QTest::newRow("action") << u"action"_s << u"Cancel"_s << u"Annuler"_s;
        QTest::newRow("one-line label") << u"one-line"_s << u"Edit"_s << u"Modifier"_s;
        QTest::newRow("chosen option") << u"picker"_s << u"Save"_s << u"Enregistrer"_s;
        // Where messages share an English text, the screen kit's common one gives the French.
        QTest::newRow("shared text") << u"label"_s << u"All"_s << u"Tous"_s;
        QTest::newRow("a name") << u"label"_s << u"Abena Mensah"_s << u"Abena Mensah"_s;
    }

    void aNewLanguageRedrawsShownTextsInPlace()
    {
        QFETCH(QString, kind);
        QFETCH(QString, english);
        QFETCH(QString, french);
        auto window = kit_test::shownWindow(400, 300);
        auto* column = new QVBoxLayout(window.get());
        std::function<QString()> shown;
        if (kind == u"label") {
            auto* label = new QLabel(english);
            column->addWidget(label);
            shown = [label] { return label->text(); };
        } else if (kind == u"button") {
            auto* button = new QPushButton(english);
            column->addWidget(button);
            shown = [button] { return button->text(); };
        } else if (kind == u"placeholder" || kind == u"typed") {
            auto* field = new QLineEdit;
            (kind == u"typed" ? field->setText(english) : field->setPlaceholderText(english));
            column->addWidget(field);
            shown = [field, kind] { return kind == u"typed" ? field->text() : field->placeholderText(); };
        } else if (kind == u"choice") {
            auto* box = new QComboBox;
            box->addItems({u"Abena"_s, english});
            column->addWidget(box);
            shown = [box] { return box->itemText(1); };
        } else if (kind == u"tab") {
            auto* tabs = new QTabBar;
            tabs->addTab(english);
            column->addWidget(tabs);
            shown = [tabs] { return tabs->tabText(0); };
        } else if (kind == u"tooltip") {
            auto* button = new QToolButton;
            button->setToolTip(english);
            column->addWidget(button);
            shown = [button] { return button->toolTip(); };
        } else if (kind == u"action") {
            auto* action = new QAction(english, window.get());
            window->addAction(action);
            shown = [action] { return action->text(); };
        } else if (kind == u"one-line") {
            auto* line = new OneLineLabel(OneLineLabel::Overflow::elide);
            line->setText(english);
            column->addWidget(line);
            shown = [line] { return line->text(); };
        } else if (kind == u"picker") {
            auto* field = new PickerField<int>(u"Class"_s, {}, {{1, english, {}, {}}, {2, u"Form 1"_s, {}, {}}}, 1);
            column->addWidget(field);
            shown = [field] { return field->shownText() + u'|' + field->options().first().label; };
            english += u'|' + english;
            french += u'|' + french;
        }
        QCOMPARE(shown(), english);
        useFrench(true);
        QCOMPARE(shown(), french);
        useFrench(false);
        QCOMPARE(shown(), english);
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
