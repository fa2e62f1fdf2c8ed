// The school settings cards in a window over a real local database: subjects added through the sheet (a coefficient
// that is not a number above 0 refused, a decimal comma read as a point), the exam classes' minimum of passes, the
// external results, and the school language written on the server in-process, refused there for a teacher.
#include "support/sync_devices.h"

#include "core/localization/language_preference_store.h"
#include "core/localization/language_providers.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/document_language_selector.h"
#include "core/widgets/snack_bar.h"
#include "features/settings/presentation/school_exam_classes_card.h"
#include "features/settings/presentation/school_external_results_card.h"
#include "features/settings/presentation/school_language_card.h"
#include "features/settings/presentation/school_subjects_card.h"
#include "support/event_loop.h"
#include "support/local_database_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// Looks below every top-level window, so a test need not know which one carries the sheet. A sheet
// that is closed but not yet deleted is skipped because it is hidden. Returns null when none is
// showing, which the tests use to check that a sheet has gone.
widgets::AppSheet* openSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* sheet : top->findChildren<widgets::AppSheet*>())
            if (sheet->isVisible())
                return sheet;
    }
    return nullptr;
}

// A card in a window of its own, in `scope`.
struct Shown {
    // The scope is attached before a card joins the window, so the card finds its providers from
    // the start. Tests declare the scope ahead of the Shown, which means the window and its cards
    // are destroyed while the scope still exists.
    explicit Shown(state::ProviderScope& scope)
    {
        scope.attach(&window);
        layout = new QVBoxLayout(&window);
    }
    // Adding the card to the layout makes the window its parent, so callers pass a bare `new` and
    // never delete it. The same pointer comes back with its own type, for calls such as
    // addButton() or chips(). A window that is not exposed in time gives a warning and the test
    // goes on to its own checks.
    template <class Card> Card* show(Card* card)
    {
        layout->addWidget(card);
        window.resize(800, 700);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
        return card;
    }
    QWidget window;
    QVBoxLayout* layout;
};

// Texts of the labels called `name` below `parent`, in the order findChildren meets them. A null
// name matches labels of any name, which is how a test searches all the text of a card.
QStringList texts(const QWidget* parent, const QString& name)
{
    QStringList found;
    for (const auto* label : parent->findChildren<QLabel*>(name))
        found << label->text();
    return found;
}

} // namespace

class TestSchoolCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        // Keeps number formats and texts the same whatever the locale of the machine running the
        // tests.
        QLocale::setDefault(QLocale(QLocale::English));
    }

    void addSubject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("coefficient");
        QTest::addColumn<QString>("stored"); // the row's coefficient, empty when nothing was stored
        QTest::addColumn<QStringList>("chips");
        // The chip rounds while the database keeps the exact value: 2.5 is stored as 2.5 and shown
        // as 3, and the next row stores 1.5 and shows 2.
        QTest::newRow("2.5 is kept and shown rounded")
            << u"Maths"_s << u"2.5"_s << u"2.5"_s << QStringList {u"Maths  \u00B7  coef 3"_s};
        // Checks two things at once: the spaces around the number are dropped and the comma
        // becomes a point, so " 1,5 " is stored as 1.5.
        QTest::newRow("a decimal comma") << u"Physics"_s << u" 1,5 "_s << u"1.5"_s
                                         << QStringList {u"Physics  \u00B7  coef 2"_s};
        QTest::newRow("abc is refused") << u"Maths"_s << u"abc"_s << QString() << QStringList {};
        QTest::newRow("zero is refused") << u"Maths"_s << u"0"_s << QString() << QStringList {};
        QTest::newRow("below zero is refused") << u"Maths"_s << u"-2"_s << QString() << QStringList {};
        // The coefficient is valid here, so no error is expected: the sheet closes and no row is
        // written. The three refused rows above have a real name and a bad coefficient instead.
        QTest::newRow("a name of spaces adds nothing") << u"   "_s << u"2"_s << QString() << QStringList {};
    }
    void addSubject()
    {
        QFETCH(QString, name);
        QFETCH(QString, coefficient);
        QFETCH(QString, stored);
        QFETCH(QStringList, chips);
        testing::LocalDatabaseFixture database;
        state::ProviderScope scope;
        Shown shown(scope);
        auto* card = shown.show(new settings::SchoolSubjectsCard(u"S"_s));
        // The label for an empty list shows that the card has finished loading, so the checks
        // below do not run against a card still waiting for its data.
        QTRY_VERIFY(card->findChild<QLabel*>(u"schoolSubjectsEmpty"_s));
        QCOMPARE(card->findChild<QLabel*>(u"schoolSubjectsEmpty"_s)->text(), u"No subjects yet."_s);
        QVERIFY(card->addButton()->isEnabled());
        QTest::mouseClick(card->addButton(), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        // The assignment sits inside the condition, so each retry searches again until a sheet is
        // visible, and `sheet` then holds it.
        QTRY_VERIFY((sheet = openSheet()));
        auto* coefficientField = sheet->findChild<QLineEdit*>(u"subjectCoefficient"_s);
        QCOMPARE(coefficientField->text(), u"1"_s);
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"subjectName"_s), name);
        // The field opens with "1" in it. Without clearing it, typing 2.5 would add to that text
        // instead of replacing it.
        coefficientField->clear();
        QTest::keyClicks(coefficientField, coefficient);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"sheetConfirm"_s), Qt::LeftButton);
        // An empty `stored` covers two outcomes, and the name tells them apart. "Maths" with "abc"
        // is refused with a message; a name of three spaces trims to nothing, so that row expects
        // no error and goes straight to the closed sheet.
        const bool refused = stored.isEmpty() && !name.trimmed().isEmpty();
        if (refused) {
            auto* error = sheet->findChild<QLabel*>(u"subjectCoefficientError"_s);
            QTRY_VERIFY(error->isVisible());
            QCOMPARE(error->text(), u"Enter a number above 0"_s);
            // A refusal leaves the sheet open for correction, so it has to be cancelled here for
            // the wait below to end.
            QVERIFY(openSheet());
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"sheetCancel"_s), Qt::LeftButton);
        }
        QTRY_VERIFY(!openSheet());
        if (stored.isEmpty()) {
            // Nothing visible changes when no subject is stored, so there is no condition to wait
            // for. Pending work gets its turn first; otherwise a late insert could be missed by
            // the count.
            quillora::testing::settle();
            QCOMPARE(database.value(u"SELECT COUNT(*) FROM subject"_s), u"0"_s);
            QCOMPARE(card->chips(), QStringList {});
            return;
        }
        QTRY_COMPARE(card->chips(), chips);
        // One string checks the whole row, for example "2.5/Maths/en". The subject gets the
        // language en although the test never chose one.
        QCOMPARE(database.value(u"SELECT coefficient || '/' || name || '/' || language FROM subject"_s),
            stored + u'/' + name.trimmed() + u"/en"_s);
    }

    void examClasses()
    {
        testing::LocalDatabaseFixture database;
        // Two exam levels and two others: is_exam_class is NULL for l3 and 0 for l4, and both must
        // stay off the card.
        database.execute(
            u"INSERT INTO level (id, school_id, name, is_exam_class, order_index) VALUES "
            "('l1', 'S', 'Form 5', 1, 5), ('l2', 'S', 'Upper Sixth', 1, 7), ('l3', 'S', 'Form 1', NULL, 1), "
            "('l4', 'S', 'Form 2', 0, 2)"_s);
        // Only l2 has a stored configuration. l1 has none, so its row on the card has to show the
        // default.
        database.execute(u"INSERT INTO exam_class_config (id, school_id, level_id, schema_kind, min_passes, pass_mark) "
                         "VALUES ('e2', 'S', 'l2', 'paper_count_pass', 1, 10)"_s);
        state::ProviderScope scope;
        Shown shown(scope);
        auto* card = shown.show(new settings::SchoolExamClassesCard(u"S"_s));
        QTRY_COMPARE(texts(card, u"examClassName"_s), (QStringList {u"Form 5"_s, u"Upper Sixth"_s}));
        const auto rows = card->findChildren<QWidget*>(u"examClassRow"_s);
        // Reads the number shown in a given row, so the same check works on rows fetched before
        // and after a change.
        const auto valueOf = [](QWidget* row) { return row->findChild<QLabel*>(u"minPassesValue"_s)->text(); };
        // Form 5 has no configuration and shows the default of 4; Upper Sixth shows its stored 1.
        QCOMPARE(valueOf(rows[0]), u"4"_s);
        QCOMPARE(valueOf(rows[1]), u"1"_s);
        // 1 is the lowest minimum: the minus button is disabled there and enabled at 4.
        QVERIFY(!rows[1]->findChild<QPushButton*>(u"minPassesMinus"_s)->isEnabled());
        QVERIFY(rows[0]->findChild<QPushButton*>(u"minPassesMinus"_s)->isEnabled());
        // The empty braces give a null name, so labels of any name are searched.
        QVERIFY(texts(card, {}).contains(u"Min passes "_s));
        QTest::mouseClick(rows[0]->findChild<QPushButton*>(u"minPassesPlus"_s), Qt::LeftButton);
        // The first change to l1 creates its row: the default 4 plus one makes 5, and the kind and
        // the pass mark of 10 are filled in with it. The cast makes the mark read as 10 whether it
        // is held as an integer or a real.
        QTRY_COMPARE(
            database.value(u"SELECT min_passes || '/' || schema_kind || '/' || CAST(pass_mark AS INTEGER) FROM "
                           "exam_class_config WHERE level_id = 'l1'"_s),
            u"5/paper_count_pass/10"_s);
        // The rows are looked up again after the write instead of using `rows`, since a card that
        // rebuilds its list would leave those pointers dangling.
        QTRY_COMPARE(valueOf(card->findChildren<QWidget*>(u"examClassRow"_s)[0]), u"5"_s);
        QTest::mouseClick(
            card->findChildren<QWidget*>(u"examClassRow"_s)[1]->findChild<QPushButton*>(u"minPassesPlus"_s),
            Qt::LeftButton);
        QTRY_COMPARE(database.value(u"SELECT min_passes FROM exam_class_config WHERE level_id = 'l2'"_s), u"2"_s);
        // l1 was inserted and l2 updated in place from 1 to 2. A third row would mean that a
        // change had added a duplicate.
        QCOMPARE(database.value(u"SELECT COUNT(*) FROM exam_class_config"_s), u"2"_s);
    }

    void externalResults()
    {
        testing::LocalDatabaseFixture database;
        state::ProviderScope scope;
        Shown shown(scope);
        auto* card = shown.show(new settings::SchoolExternalResultsCard(u"S"_s));
        QTRY_VERIFY(card->findChild<QLabel*>(u"schoolExternalResultsEmpty"_s));
        // A school without pupils: nothing opens.
        QTest::mouseClick(card->addButton(), Qt::LeftButton);
        // A sheet that must not open gives nothing to wait for, so pending work is run before
        // looking.
        quillora::testing::settle();
        QVERIFY(!openSheet());
        // The pupils arrive while the card is already on screen, and the next click must take them
        // into account. Neither the first one inserted nor the enrolled one is the one expected
        // below.
        database.execute(u"INSERT INTO student (id, school_id, first_name, last_name, status) VALUES "
                         "('s1', 'S', 'Ada', 'Zeh', 'enrolled'), ('s2', 'S', 'Ben', 'Abe', 'withdrawn')"_s);
        QTest::mouseClick(card->addButton(), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = openSheet()));
        QCOMPARE(sheet->findChild<QLineEdit*>(u"externalResultExamField"_s)->text(), u"GCE O-Level"_s);
        // Confirmed without touching a field, so what is stored comes from the values the sheet
        // starts with.
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"sheetConfirm"_s), Qt::LeftButton);
        // The preselected pupil is Ben Abe, although Ada Zeh has the lower id and Ben is
        // withdrawn.
        QTRY_COMPARE(texts(card, u"externalResultStudent"_s), QStringList {u"Ben Abe"_s});
        // With no subject entered, the separator stays at the end with nothing after it.
        QCOMPARE(texts(card, u"externalResultExam"_s), QStringList {u"GCE O-Level  \u00B7  "_s});
        // A list holding one empty string, not an empty list: the grade label exists even when
        // there is no grade.
        QCOMPARE(texts(card, u"externalResultGrade"_s), QStringList {QString()});
        // In SQLite, joining a NULL makes the whole result NULL, so the optional columns go
        // through IFNULL. With both left out the text ends in two slashes.
        QCOMPARE(database.value(u"SELECT student_id || '/' || exam_name || '/' || IFNULL(subject_name, '') || '/' || "
                                u"IFNULL(grade, '') FROM "
                                "external_result"_s),
            u"s2/GCE O-Level//"_s);
    }

    void readOnlyLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        const QString single = u"Set by the school. Report cards and official documents are issued in this language."_s;
        QTest::newRow("english") << u"en"_s << u"English"_s << single;
        QTest::newRow("french") << u"fr"_s << u"Français"_s << single;
        QTest::newRow("bilingual") << u"bilingual"_s << u"Bilingual (English and French)"_s
                                   << u"Bilingual: whoever prints a document chooses English, French or both."_s;
    }
    void readOnlyLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, hint);
        testing::LocalDatabaseFixture database;
        database.execute(
            u"INSERT INTO school (id, name, default_language) VALUES ('S', 'School', '"_s + stored + u"')"_s);
        // The preference store is kept in memory and starts empty, so a language saved on the
        // machine cannot affect the card and the test leaves nothing behind.
        state::ProviderScope scope {{l10n::languagePreferenceStoreProvider.overrideWithValue(
            std::make_shared<l10n::InMemoryLanguagePreferenceStore>())}};
        Shown shown(scope);
        // `false` makes the card read-only: it shows the name and the hint as labels and has no
        // selector at all.
        auto* card = shown.show(new settings::SchoolLanguageCard(u"S"_s, false));
        QTRY_COMPARE(card->findChild<QLabel*>(u"schoolLanguageName"_s)->text(), name);
        QCOMPARE(card->findChild<QLabel*>(u"schoolLanguageHint"_s)->text(), hint);
        QVERIFY(!card->selector());
    }

    // The server's record changes for the principal; a teacher is refused there; the current language sends nothing.
    void languageOnTheServer()
    {
        sync::testing::Server server;
        std::string people;
        for (const char* role : {"principal", "teacher"}) {
            // The accounts come first because the server hands out the uid, and each person row
            // needs it as auth_user_id to be linked to its sign-in.
            const auto [token, uid] = server.signUp(std::string(role) + "@school.local");
            people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(role) + "', '" + uid
                + "', '" + role + "');";
        }
        // Both people are active in the same school and differ in role, so the role alone explains
        // why one change passes and the other is refused.
        server.sql(people
            + "INSERT INTO school (id, name, default_language) VALUES ('S', 'School', 'en');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'S', 'p-principal', 'principal', 1), ('r2', 'S', 'p-teacher', 'teacher', 1);");
        testing::LocalDatabaseFixture database;
        // The device has its own copy of the school. No sync runs in this test, so this copy stays
        // at en even after the server changes.
        database.execute(u"INSERT INTO school (id, name, default_language) VALUES ('S', 'School', 'en')"_s);
        // The teacher goes first, while the server still has en, so a refusal can be seen as en
        // left unchanged. After the principal's turn it holds fr, and that check would no longer
        // hold.
        for (const char* role : {"teacher", "principal"}) {
            const bool principal = std::string(role) == "principal";
            const auto client = sync::testing::signedInClient(server, QString::fromLatin1(role) + u"@school.local"_s);
            // A new scope for each role, so the card acts through the client signed in for that
            // role and keeps nothing from the round before.
            state::ProviderScope scope {{session::backendClientProvider.overrideWithValue(client),
                l10n::languagePreferenceStoreProvider.overrideWithValue(
                    std::make_shared<l10n::InMemoryLanguagePreferenceStore>())}};
            Shown shown(scope);
            auto* card = shown.show(new settings::SchoolLanguageCard(u"S"_s, true));
            auto buttons = card->selector()->findChildren<QAbstractButton*>();
            QCOMPARE(buttons.size(), 3);
            // The first button becomes checked once the school's row has been read; clicking
            // earlier would not test the case of an unchanged language.
            QTRY_VERIFY(buttons[0]->isChecked());
            // The language the school has: nothing is sent.
            QTest::mouseClick(buttons[0], Qt::LeftButton);
            QVERIFY(!card->busy());
            QTest::mouseClick(buttons[1], Qt::LeftButton);
            // Checked with no wait in between: the card is busy as soon as the click returns, and
            // the disabled selector prevents a second change while the first is under way.
            QVERIFY(card->busy());
            QVERIFY(!card->selector()->isEnabled());
            const QString expected = principal
                ? u"School language updated"_s
                : u"Could not update the school language: You do not have permission to do that. If you think you "
                  "should, ask your school administrator."_s;
            // The card stops being busy after a refusal as well as after a success, so one wait
            // serves both roles.
            QTRY_VERIFY(!card->busy());
            QCOMPARE(widgets::transientMessageIn(card), expected);
            QCOMPARE(server.scalar("SELECT default_language FROM school WHERE id = 'S'"), principal ? "fr" : "en");
            // Until the sync brings the row back, the card shows the language the device has.
            QVERIFY(buttons[0]->isChecked());
            // The choice can be made again after either outcome.
            QVERIFY(card->selector()->isEnabled());
        }
    }
};

QTEST_MAIN(TestSchoolCards)
#include "test_school_cards.moc"
