/*
 * Exercises widgets built from the shared kit inside a real Qt application: the not-found and
 * crash screens, texts bound to messages, the loading and entrance animations, and the language
 * and theme controls. Two pieces of shared state run through the tests, the interface texts
 * swapped by useFrench and the animation switch in Motion, and cleanup puts both back after each
 * test. Most tests build a widget in English, change that state while the widget is alive, and
 * then read the same widget again. The table-driven tests take their rows from the function of the
 * same name ending in _data.
 */
#include "core/adaptive/motion.h"
#include "core/widgets/app_error_view.h"
#include "core/widgets/app_loading.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_controls.h"
#include "core/widgets/language_follow.h"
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

// QTest::addColumn and QFETCH carry their values in a QVariant, which needs the type declared as a
// metatype. Without this line the Message column of the redraw table would not compile.
Q_DECLARE_METATYPE(quillora::widgets::Message)

Q_DECLARE_METATYPE(LanguageChoice)

namespace {
// Swaps the texts for the whole interface rather than for one widget, since setUiTexts is given no
// target. A test may therefore call it before or after building its widgets, and widgets already
// built are expected to follow.
void useFrench(bool french)
{
    setUiTexts(quillora::l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order they are
// declared. A test with a _data slot runs once per row, and its QFETCH names must match the column
// names there.
class TestKitScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }
    // Runs after each test and each table row, also when a failed check has returned early from
    // the test body. A test that stops while French is on, or while animations are off, thus does
    // not change what the next one sees.
    void cleanup()
    {
        useFrench(false);
        Motion::instance().setAnimationsEnabled(true);
    }

    void notFoundScreenShowsTheWholeAddress()
    {
        int wentHome = 0;
        // The address holds a query and something that looks like a tag. A label guessing its
        // format could take <b> as markup and drop it from view, so the test checks the plain text
        // format as well as the text.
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

        // The screen is already open here, so this checks that its existing title label is
        // rewritten, not that a new screen starts in French.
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

    // The crash screen is built in English and the language changes afterwards. With englishOnly
    // false the title must follow to French; with true it must stay "Something went wrong". The
    // error text itself is no message and reads the same in both rows.
    void crashScreenSpeaksTheInterfaceLanguageUnlessAboveIt()
    {
        QFETCH(bool, englishOnly);
        QFETCH(QString, title);
        QWidget window;
        auto* crash = new AppCrashScreen(u"std::runtime_error: no such column"_s, englishOnly, &window);
        // A child counts as visible only when its window is shown. Without this call the details
        // would be hidden for the wrong reason, and the check after the toggle click could not
        // pass.
        window.show();
        useFrench(true);
        QCOMPARE(crash->findChild<QLabel*>(u"appErrorTitle"_s)->text(), title);
        auto* details = crash->findChild<QLabel*>(u"technicalDetails"_s);
        QCOMPARE(details->text(), u"std::runtime_error: no such column"_s);
        QVERIFY(!details->isVisible());
        crash->findChild<QToolButton*>(u"technicalDetailsToggle"_s)->click();
        QVERIFY(details->isVisible());
    }

    // A window open while the language changes shows its texts in the new one, in place: each text set from a
    // message is set again from that message, whichever widget shows it; what a person typed and texts that are no
    // message (a name) stay as they are.
    void aNewLanguageRedrawsShownTextsInPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Message>("message"); // none: the text is `english`, set as it is
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("label") << u"label"_s << Message(&UiTexts::commonSave) << u"Save"_s << u"Enregistrer"_s;
        QTest::newRow("button") << u"button"_s << Message(&UiTexts::commonDelete) << u"Delete"_s << u"Supprimer"_s;
        QTest::newRow("placeholder") << u"placeholder"_s << Message(&UiTexts::commonSearch) << u"Search"_s
                                     << u"Rechercher"_s;
        // The typed text is the same word as the translated placeholder above, but it was entered
        // with setText and has no message, so both columns expect "Search".
        QTest::newRow("typed text") << u"typed"_s << Message() << u"Search"_s << u"Search"_s;
        QTest::newRow("tooltip") << u"tooltip"_s << Message(&UiTexts::commonClose) << u"Close"_s << u"Fermer"_s;
        QTest::newRow("action") << u"action"_s << Message(&UiTexts::commonCancel) << u"Cancel"_s << u"Annuler"_s;
        QTest::newRow("one-line label") << u"one-line"_s << Message(&UiTexts::commonEdit) << u"Edit"_s << u"Modifier"_s;
        QTest::newRow("picker label") << u"picker"_s << Message(&UiTexts::commonSave) << u"Save"_s << u"Enregistrer"_s;
        // Messages that read alike in English keep their own French: the message decides, not its wording.
        QTest::newRow("a results tab") << u"label"_s << Message(&UiTexts::acTabReport) << u"Report"_s << u"Rapport"_s;
        QTest::newRow("an incident's report")
            << u"button"_s << Message(&UiTexts::disciplineReportButton) << u"Report"_s << u"Signaler"_s;
        QTest::newRow("a name") << u"label"_s << Message() << u"Abena Mensah"_s << u"Abena Mensah"_s;
    }

    // Each row builds one kind of widget, leaves a function in shown that reads its text back, and
    // then shares the same three comparisons. A new kind in the table needs its own branch here:
    // with none, shown stays empty and calling it throws std::bad_function_call.
    void aNewLanguageRedrawsShownTextsInPlace()
    {
        QFETCH(QString, kind);
        QFETCH(Message, message);
        QFETCH(QString, english);
        QFETCH(QString, french);
        auto window = kit_test::shownWindow(400, 300);
        auto* column = new QVBoxLayout(window.get());
        // An empty Message counts as false, so the name row wraps its fixed English string, which
        // has nothing to be looked up again in another language.
        const ShownText text = message ? ShownText(message) : ShownText(english);
        std::function<QString()> shown;
        if (kind == u"label") {
            auto* label = makeLabel(text, quillora::theme::TextStyle::bodyMedium);
            column->addWidget(label);
            shown = [label] { return label->text(); };
        } else if (kind == u"button") {
            auto* button = makeButton(text);
            column->addWidget(button);
            shown = [button] { return button->text(); };
        } else if (kind == u"placeholder" || kind == u"typed") {
            // Both rows use a line edit but look at different properties: the typed row fills the
            // text, the placeholder row binds the message to the hint, and shown reads back
            // whichever was set.
            auto* field = new QLineEdit;
            (kind == u"typed" ? field->setText(english) : bindPlaceholder(field, message));
            column->addWidget(field);
            shown = [field, kind] { return kind == u"typed" ? field->text() : field->placeholderText(); };
        } else if (kind == u"tooltip") {
            auto* button = new QToolButton;
            bindToolTip(button, message);
            column->addWidget(button);
            shown = [button] { return button->toolTip(); };
        } else if (kind == u"action") {
            // An action is no widget and cannot go into the layout, so the window owns it and
            // lists it instead.
            auto* action = new QAction(window.get());
            bindText(action, message);
            window->addAction(action);
            shown = [action] { return action->text(); };
        } else if (kind == u"one-line") {
            auto* line = new OneLineLabel(OneLineLabel::Overflow::elide);
            showText(line, text);
            column->addWidget(line);
            shown = [line] { return line->text(); };
        } else if (kind == u"picker") {
            auto* field = new PickerField<int>(text, {}, {{1, u"Form 1"_s, {}, {}}}, std::nullopt);
            column->addWidget(field);
            shown = [field] { return field->label(); };
        }
        // The text must change in both directions on the same widget. The button row, for example,
        // reads "Delete", then "Supprimer", then "Delete" again; going back shows that the message
        // is still bound after the first change.
        QCOMPARE(shown(), english);
        useFrench(true);
        QCOMPARE(shown(), french);
        useFrench(false);
        QCOMPARE(shown(), english);
    }

    // A text given another text since it was set from a message (a count, a name) keeps that one in a new language.
    void aTextSetOtherwiseSinceKeepsIt()
    {
        auto window = kit_test::shownWindow(400, 300);
        auto* label = makeLabel(&UiTexts::commonSave, quillora::theme::TextStyle::bodyMedium, window.get());
        // This plain setText goes past the message the label was made from. The later language
        // change must notice that and not bring back "Enregistrer" over the count.
        label->setText(u"12 pupils"_s);
        useFrench(true);
        QCOMPARE(label->text(), u"12 pupils"_s);
        useFrench(false);
    }

    // Covers both orders: a loading indicator already pulsing when animations are switched off,
    // and widgets created while they are off. Each has to end in its resting look, not freeze
    // halfway.
    void animationsRestWhenThePlatformAsks()
    {
        AppLoading loading(48);
        loading.show();
        QVERIFY(loading.pulsing());
        Motion::instance().setAnimationsEnabled(false);
        QVERIFY(!loading.pulsing());
        // Full scale and full opacity are the resting values, so stopping at any point of a pulse
        // must also reset what is painted.
        QCOMPARE(loading.mark()->paintScale(), 1.0);
        QCOMPARE(loading.mark()->paintOpacity(), 1.0);

        auto* mark = new LogoMark(96);
        BreathingScale breathing(mark);
        QCOMPARE(mark->paintScale(), 1.0);
        // A delay of 140 ms is given, yet the entrance must be at rest at once: with animations
        // off the delay is skipped along with the movement.
        Entrance entrance(new QLabel(u"Quillora"_s), {std::chrono::milliseconds(140)});
        QVERIFY(entrance.atRest());

        // The indicator made at the start takes up its pulse again by itself, without being shown
        // or built a second time.
        Motion::instance().setAnimationsEnabled(true);
        QVERIFY(loading.pulsing());
    }

    void entranceRemovedBeforeItsDelayNeverStarts()
    {
        // Deletes an entrance while its 50 ms delay is still running. No check looks at the
        // deleted object; the test relies on the event loop running past that moment, when a
        // leftover timer calling into it would do its harm.
        QPointer<Entrance> entrance = new Entrance(new QLabel(u"Hello"_s), {std::chrono::milliseconds(50)});
        QVERIFY(!entrance->atRest());
        delete entrance;
        // This one starts after the removed one's timer would have fired: waiting for its start outlasts it.
        auto* kept
            = new Entrance(new QLabel(u"Hello"_s), {std::chrono::milliseconds(80), std::chrono::milliseconds(30)});
        // The delay here is 80 ms against 50 ms for the deleted entrance, so once this one has
        // started the earlier moment has passed. QTRY_VERIFY keeps the event loop running while it
        // waits, which the timers need.
        QTRY_VERIFY(kept->started());
        QTRY_VERIFY(kept->atRest());
        delete kept;
    }

    void languageMenuMarksTheChoiceAndReportsIt()
    {
        LanguageMenuButton button(true);
        // The language in force and the user's choice are separate. French in force changes the
        // button to "FR", while the tick stays on "Automatic" because nobody has chosen a language
        // explicitly.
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
        // The listener is already connected, so the exact list compared at the end also shows that
        // setting the choice from code reports nothing. Only the two triggers add entries: "en",
        // then no value, which stands for "Automatic".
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
        // Starts as a value no segment offers. An empty choice would equal what the automatic
        // segment reports, and the last check would pass even if the callback never ran.
        LanguageChoice picked = u"none"_s;
        auto* selector = new AppLanguageSelector(
            u"fr"_s, [&picked](LanguageChoice c) { picked = c; }, u"Automatic"_s);
        column->addWidget(selector);
        column->addStretch();
        selector->show();
        QCOMPARE(selector->current(), LanguageChoice(u"fr"_s));
        // Compares a yes or no with the row, not an exact width. With side margins of 10, a 500
        // wide window asks for at least 480, while at 800 the selector must stay under 780. It
        // retries because the layout settles only once events are processed.
        QTRY_COMPARE(selector->width() >= width - 2 * column->contentsMargins().left(), fills);
        selector->findChild<QPushButton*>(u"languageSegment_auto"_s)->click();
        QCOMPARE(picked, std::nullopt);
    }

    void themeButtonOffersTheOtherTheme()
    {
        ThemeToggleButton button;
        QCOMPARE(button.toolTip(), u"Switch to the dark theme"_s);
        bool dark = false;
        // The button only asks for a change; the listener decides and tells it the new state
        // through setDark. The tooltip names the theme a click would lead to, so dark being true
        // gives "Switch to the light theme".
        connect(&button, &ThemeToggleButton::toggleRequested, this, [&] { button.setDark(dark = !dark); });
        button.click();
        QCOMPARE(button.toolTip(), u"Switch to the light theme"_s);
        button.click();
        QCOMPARE(button.toolTip(), u"Switch to the dark theme"_s);
    }
};

// Supplies main with a QApplication, so this file builds as a program of its own. The moc include
// after it is needed because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestKitScreens)
#include "test_kit_screens.moc"
