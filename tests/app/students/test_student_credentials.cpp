// A pupil's sign-up details: the printed sheet in its three guardian cases as a reader sees it (pdftotext), in one
// language and in both, and the "Student enrolled" sheet in a window with its block, its Print and Done.
#include "sign_up_sheet_fixture.h"

#include "core/async/run.h"
#include "core/localization/document_language.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/snack_bar.h"
#include "features/students/data/student_credentials_pdf.h"
#include "features/students/presentation/student_credentials.h"
#include "support/event_loop.h"
#include "support/screenshots/screenshot.h"

#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::students;
using namespace students_test;
using l10n::DocumentLanguage;
using testing::pdfShows;

namespace {

// The details of the cases: "linked" (a parent account with a parent code), "linkedByPhone" (linked at
// enrolment with a phone only), "waiting" (a phone only, no link), "noContact" (nothing, no code yet).
StudentSignUpDetails detailsFor(const QString& kind)
{
    // The code and birth date are set first and a branch changes them only where its case differs.
    // A kind that matches none of the three names lands in the last branch, so a new case needs
    // its own branch here.
    StudentSignUpDetails details;
    details.studentCode = u"LYB001S00042"_s;
    details.dateOfBirth = u"2013-04-09"_s;
    if (kind == u"linked") {
        details.guardianName = u"Grace Ekane"_s;
        details.guardianEmail = u"grace@example.cm"_s;
        // A connection holds name, email and parent code in that order. Having one in the list is
        // what makes a pupil connected; a guardian name and email alone do not.
        details.connections = {{u"Grace Ekane"_s, u"grace@example.cm"_s, u"PAR7731"_s}};
    } else if (kind == u"linkedByPhone") {
        // This case takes its details from enrolledStudent, so the assignment below replaces the
        // code and date set above. No student code comes out of an enrolment, which is why the
        // tests expect "-" for it. The padded names and the blank email check the trimming on the
        // way: the email ends up absent and is shown as "-".
        EnrolmentForm form {u" Ada "_s, u" Ngono "_s, u"2013-04-09"_s, u"Grace Ekane"_s, u"677 000 111"_s, u"  "_s};
        details = enrolledStudent(form, std::nullopt, 1).details;
    } else if (kind == u"waiting") {
        details.guardianName = u"Grace Ekane"_s;
        // These values are padded and blank on purpose and bypass enrolledStudent, so nothing has
        // trimmed them before the sheet and the block get them. The tests expect "677 000 111"
        // without the outer spaces, and "-" for the email made of three spaces.
        details.guardianPhone = u" 677 000 111 "_s;
        details.guardianEmail = u"   "_s;
    } else {
        // A code of spaces, not an absent one: it has to be treated as no code, giving "-" on
        // paper and the closing line about syncing in the window. No guardian field is set, so
        // nothing is left to contact.
        details.studentCode = u"  "_s;
    }
    return details;
}

} // namespace

// QObject has to stay the first base class for moc. The fixture comes second and supplies what the
// tests use without declaring it here: m_scope, m_window, m_prints and the seed and label helpers.
class TestStudentCredentials : public QObject, protected SignUpSheetFixture {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase once, but init and cleanup around each data row, so a row works on
    // a school opened for it alone.
    void initTestCase() { setUpPrinting(); }
    void init() { openSchool(); }
    void cleanup() { closeSchool(); }

    // The enrolment form as the sheet takes it: trimmed values, none for blanks, one connection when linked.
    void theEnrolmentGivesTheDetails()
    {
        // The fields are first name, last name, date of birth, guardian name, phone and email. The
        // last name and the guardian name are blank, so the full name must be "Ada" with no
        // trailing space and the guardian's name must be absent rather than empty.
        const EnrolmentForm form {u" Ada "_s, u"  "_s, u" 2013-04-09 "_s, u" "_s, u" 677 "_s, u" a@b.cm "_s};
        // With no second argument and a last argument of 0 there is no connection. The phone and
        // email are still there, so the case is notConnectedYet and not noContact.
        const EnrolledStudent unlinked = enrolledStudent(form, std::nullopt, 0);
        QCOMPARE(unlinked.fullName, u"Ada"_s);
        QCOMPARE(unlinked.details.dateOfBirth, std::optional(u"2013-04-09"_s));
        QCOMPARE(unlinked.details.guardianName, std::nullopt);
        QCOMPARE(unlinked.details.guardianPhone, std::optional(u"677"_s));
        QVERIFY(unlinked.details.connections.isEmpty());
        QCOMPARE(guardianCaseOf(unlinked.details), GuardianCase::notConnectedYet);
        // Linked, the same form gives exactly one connection even though the last argument is 2.
        // It carries the trimmed email, an empty name because the form's was blank, and no parent
        // code, since an enrolment does not know one.
        const EnrolledStudent linked = enrolledStudent(form, u"C-1"_s, 2);
        QCOMPARE(linked.details.connections, (QList<GuardianConnection> {{QString(), u"a@b.cm"_s, std::nullopt}}));
        QCOMPARE(guardianCaseOf(linked.details), GuardianCase::connected);
        // Without phone, email or link the case is noContact, whatever the pupil's own names are.
        QCOMPARE(guardianCaseOf(enrolledStudent({u"Ada"_s, u"Fon"_s, {}, {}, {}, {}}, {}, 0).details),
            GuardianCase::noContact);
    }

    // Each guardian case prints its own part; the closing line is always there, also without a code.
    void theSheetFollowsTheGuardianCase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("inOrder");
        QTest::addColumn<QStringList>("absent");
        // The shared opening of the sheet, put in front of the parts of each row. Label and value
        // stand in one string, as in "School code LYB001", so a value printed beside the wrong
        // label does not match.
        const QStringList student {u"Sign-up details"_s, u"Ada Ngono"_s, u"Student Ada Ngono"_s, u"For the student"_s,
            u"School code LYB001"_s};
        // The absent texts belong to the other guardian cases, so a sheet that printed two cases
        // at once would fail even with its own parts in order.
        QTest::newRow("already connected")
            << u"linked"_s
            << (student
                   + QStringList {u"Student code LYB001S00042"_s, u"Date of birth 2013"_s,
                       u"Open the app, choose Student"_s, u"For the parent or guardian"_s, u"Already connected"_s,
                       u"Guardian Grace Ekane"_s, u"Signs in with grace@example.cm"_s, u"Parent code PAR7731"_s,
                       u"This parent already has an account"_s, u"No password is printed here."_s})
            << QStringList {u"Not connected yet"_s, u"Sign up with this email"_s};
        // Two missing values are handled differently: the sign-in email keeps its line with "-",
        // while the parent code loses its whole line, which is why "Parent code" is among the
        // absent texts.
        QTest::newRow("linked by phone alone")
            << u"linkedByPhone"_s
            << (student
                   + QStringList {u"Student code -"_s, u"For the parent or guardian"_s, u"Already connected"_s,
                       u"Guardian Grace Ekane"_s, u"Signs in with -"_s, u"This parent already has an account"_s,
                       u"No password is printed here."_s})
            << QStringList {u"Parent code"_s, u"Not connected yet"_s};
        // School code, student code and date of birth are expected again after the guardian's
        // lines, because the guardian's part repeats what a parent needs for signing up.
        QTest::newRow("not connected yet")
            << u"waiting"_s
            << (student
                   + QStringList {u"For the parent or guardian"_s, u"Not connected yet"_s, u"Guardian Grace Ekane"_s,
                       u"Sign up with this email -"_s, u"Guardian phone 677 000 111"_s, u"School code LYB001"_s,
                       u"Student code LYB001S00042"_s, u"Date of birth 2013"_s,
                       u"If they sign up as a Parent using the email above"_s, u"No password is printed here."_s})
            << QStringList {u"Already connected"_s, u"No guardian email or phone"_s};
        // The capital in the absent "Guardian" matters: the sheet does contain "guardian" in lower
        // case, in the heading and in the note, and what must be missing is a line labelled
        // "Guardian". The text about syncing belongs to the window's block and must not reach
        // paper, even when the code is blank.
        QTest::newRow("no contact, no code yet")
            << u"noContact"_s
            << (student
                   + QStringList {u"Student code -"_s, u"For the parent or guardian"_s, u"School code LYB001"_s,
                       u"Student code -"_s, u"No guardian email or phone was recorded for this child"_s,
                       u"No password is printed here. Each person sets their own when they sign up."_s})
            << QStringList {u"Already connected"_s, u"Not connected yet"_s, u"Guardian"_s,
                   u"appears once this record has synced"_s};
    }
    void theSheetFollowsTheGuardianCase()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, inOrder);
        QFETCH(QStringList, absent);
        // The document's language is passed in as its own set of texts, separate from the language
        // of the interface, so the sheet can be printed in a language the screen does not show.
        const QByteArray pdf = awaited(studentCredentialsPdf(detailsFor(kind), u"Ada Ngono"_s,
            l10n::l10nForDocument(DocumentLanguage::en), bonaberiLetterhead(), u"Mo Etoa"_s));
        const QString text = flowingText(pdf);
        // An empty result means that the parts were found in the listed order; otherwise it is the
        // first part that breaks it. The whole extracted text goes into the failure message, since
        // the part alone would not show what was printed instead.
        const QString late = testing::firstOutOfOrder(text, inOrder);
        QVERIFY2(late.isEmpty(), qPrintable(late + u"\n"_s + text));
        for (const QString& part : absent)
            QVERIFY2(!pdfShows(text, part), qPrintable(part + u"\n"_s + text));
        // The expected day is a constant, so the sheet must take its date from a clock the tests
        // hold still, not from the machine's.
        QVERIFY(pdfShows(text, u"Printed by Mo Etoa on 2026-09-07"_s));
        // The details of each case must fit one page. The size below is A4 in points: 210 mm /
        // 25.4 × 72 = 595.28 and 297 mm / 25.4 × 72 = 841.89.
        QCOMPARE(testing::pdfPageCount(pdf), 1);
        QVERIFY(testing::poppler(u"pdfinfo"_s, pdf).contains(u"595.28 x 841.89 pts (A4)"_s));
    }

    // A bilingual sheet gives each label and note in English and French.
    void aBilingualSheetJoinsTheLabels()
    {
        // The waiting case is used because it prints a phone label and the sign-up note, which the
        // list below looks for in both languages.
        const QByteArray pdf = awaited(studentCredentialsPdf(detailsFor(u"waiting"_s), u"Ada Ngono"_s,
            l10n::l10nForDocument(DocumentLanguage::bilingual), bonaberiLetterhead(), u"Mo Etoa"_s));
        const QString text = flowingText(pdf);
        // Labels are joined with " / " and checked as one string, while notes are looked for once
        // per language. The order is not checked here; the test above does that for one language.
        for (const QString& part : {u"Sign-up details / Informations d'inscription"_s,
                 u"For the student / Pour l'élève"_s, u"School code / Code de l'établissement"_s,
                 u"Date of birth / Date de naissance"_s, u"Not connected yet / Pas encore connecté"_s,
                 u"Guardian phone / Téléphone du tuteur"_s, u"No password is printed here."_s,
                 u"Aucun mot de passe n'est imprimé ici."_s, u"S'il s'inscrit comme Parent"_s})
            QVERIFY2(pdfShows(text, part), qPrintable(part + u"\n"_s + text));
    }

    // The sheet after an enrolment shows the block of the case and closes on Done.
    void theEnrolledSheetShowsTheBlock_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("status");
        QTest::addColumn<QString>("closing");
        // The values run in the order of the block: school code, student code, date of birth,
        // guardian name, email, then the parent code. The list is compared whole, so an extra or
        // missing line fails too.
        QTest::newRow("linked") << u"linked"_s
                                << QStringList {u"LYB001"_s, u"LYB001S00042"_s, u"2013-04-09"_s, u"Grace Ekane"_s,
                                       u"grace@example.cm"_s, u"PAR7731"_s}
                                << QStringList {u"Already connected"_s}
                                << u"No password is printed here. Each person sets their own when they sign up."_s;
        // Five values instead of six: the missing parent code has no line, while the missing
        // student code and email show "-". The closing line changes as well, because there is no
        // student code yet.
        QTest::newRow("linked by phone") << u"linkedByPhone"_s
                                         << QStringList {u"LYB001"_s, u"-"_s, u"2013-04-09"_s, u"Grace Ekane"_s, u"-"_s}
                                         << QStringList {u"Already connected"_s}
                                         << u"The student code appears once this record has synced."_s;
        // The sixth value is the trimmed phone here, in the place where a connected guardian has
        // the parent code.
        QTest::newRow("waiting") << u"waiting"_s
                                 << QStringList {u"LYB001"_s, u"LYB001S00042"_s, u"2013-04-09"_s, u"Grace Ekane"_s,
                                        u"-"_s, u"677 000 111"_s}
                                 << QStringList {u"Not connected yet"_s}
                                 << u"No password is printed here. Each person sets their own when they sign up."_s;
        // No status and no guardian values: the block stops after the pupil's own three, and a
        // note takes the guardian's place.
        QTest::newRow("no contact") << u"noContact"_s << QStringList {u"LYB001"_s, u"-"_s, u"2013-04-09"_s}
                                    << QStringList {} << u"The student code appears once this record has synced."_s;
    }
    void theEnrolledSheetShowsTheBlock()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, values);
        QFETCH(QStringList, status);
        QFETCH(QString, closing);
        widgets::AppSheet* sheet = openSheet(kind, 1280);
        QVERIFY(sheet);
        QCOMPARE(m_window->findChild<QLabel*>(u"appSheetTitle"_s)->text(), u"Student enrolled"_s);
        // The school code is not part of the student handed to the sheet, so it has to be fetched
        // and may arrive after the sheet is shown. This line waits for it; the plain comparisons
        // below rely on that wait.
        QTRY_COMPARE(labels(sheet, u"credentialsValue"_s), values);
        QCOMPARE(labels(sheet, u"credentialsStatusText"_s), status);
        QCOMPARE(labels(sheet, u"credentialsClosing"_s), QStringList {closing});
        // value(0) gives an empty string when there is no note, so a missing note fails the check
        // instead of reading past the end of the list.
        if (kind == u"noContact")
            QVERIFY(labels(sheet, u"credentialsGuardianNote"_s).value(0).startsWith(u"No guardian email or phone"_s));
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"credentialsDone"_s), Qt::LeftButton);
        // Done destroys the sheet, so the pointer held above must not be used from here on; the
        // window is searched afresh instead.
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
    }

    // Print: a one-language school prints at once under the dialog's default name; a bilingual one is asked.
    void printingFromTheSheet_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("English school") << u"en"_s << u"School code LYB001"_s;
        QTest::newRow("French school") << u"fr"_s << u"Code de l'établissement LYB001"_s;
        // Choosing both languages prints the two labels first and the value once after them.
        QTest::newRow("bilingual school, both chosen")
            << u"bilingual"_s << u"School code / Code de l'établissement LYB001"_s;
    }
    void printingFromTheSheet()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        // The language is set before the sheet opens, though the next test shows that a change
        // made while it is open counts too. The value comes from the rows above, so it needs no
        // quoting.
        seed({u"UPDATE school SET default_language = '"_s + language + u"'"_s});
        widgets::AppSheet* sheet = openSheet(u"waiting"_s, 1280);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"credentialsPrint"_s), Qt::LeftButton);
        // Only the bilingual school gets the question. The language is chosen first and confirmed
        // second, since the choice alone does not print.
        if (language == u"bilingual") {
            QTRY_VERIFY(m_window->findChild<QPushButton*>(u"documentLanguage_bilingual"_s));
            QTest::mouseClick(m_window->findChild<QPushButton*>(u"documentLanguage_bilingual"_s), Qt::LeftButton);
            QTest::mouseClick(m_window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        }
        // The PDF is made asynchronously, hence the long limit of 20 seconds. The first print may
        // be read only after this wait.
        QTRY_COMPARE_WITH_TIMEOUT(m_prints->prints.size(), 1, 20000);
        QCOMPARE(m_prints->prints.first().name, u"Document"_s);
        const QString text = flowingText(m_prints->prints.first().pdf);
        QVERIFY2(pdfShows(text, label), qPrintable(text));
        // The sheet stays open for Done.
        QVERIFY(m_window->findChild<widgets::AppSheet*>());
    }

    // Two ways to end without a print, in one window: the question is cancelled first, then the
    // printer fails. Only the second counts as an error and shows a message.
    void aCancelledLanguageOrAFailurePrintsNothing()
    {
        seed({u"UPDATE school SET default_language = 'bilingual'"_s});
        widgets::AppSheet* sheet = openSheet(u"linked"_s, 1280);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"credentialsPrint"_s), Qt::LeftButton);
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"printCancel"_s));
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"printCancel"_s), Qt::LeftButton);
        // Something that must not happen cannot be waited for, so the event loop is run until it
        // is quiet; a print started by mistake would have arrived by then.
        quillora::testing::settle();
        QCOMPARE(m_prints->prints.size(), 0);
        QVERIFY(widgets::transientMessageIn(sheet).isEmpty());

        // The sheet is still open. With one language the next Print asks nothing and goes straight
        // to the printer, which is set to fail.
        seed({u"UPDATE school SET default_language = 'en'"_s});
        m_prints->failure = u"no printer"_s;
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"credentialsPrint"_s), Qt::LeftButton);
        // The message shows at the bottom of the sheet, over the window.
        QTRY_COMPARE_WITH_TIMEOUT(widgets::transientMessageIn(sheet), u"Could not prepare that sheet."_s, 20000);
        QVERIFY(m_window->findChild<widgets::AppSheet*>());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("french");
        QTest::newRow("sheet-wide-en") << 1280 << false;
        QTest::newRow("sheet-wide-fr") << 1280 << true;
        QTest::newRow("sheet-narrow-en") << 420 << false;
        QTest::newRow("sheet-narrow-fr") << 420 << true;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // A named object, so that the language lasts until the end of the test; it comes before
        // openSheet so that the sheet is built in that language.
        const Language language(french);
        widgets::AppSheet* sheet = openSheet(u"waiting"_s, width);
        QVERIFY(sheet);
        // Waiting for the first value keeps the grab from catching the block before the school
        // code is there.
        QTRY_COMPARE(labels(sheet, u"credentialsValue"_s).value(0), u"LYB001"_s);
        quillora::testing::settle();
        // As a dialog the sheet is grabbed through its own window; in the other presentation it is
        // shown inside the test's window, so that one is grabbed.
        QWidget* shown
            = sheet->presentation() == widgets::AppSheet::Presentation::dialog ? sheet->window() : m_window.get();
        const QImage image = testing::grabWidget(shown);
        // An empty or single-coloured grab has very few colours, so this catches a picture of
        // nothing.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"students"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }

private:
    // Builds a principal's scope and a window, starts the sheet and returns it once it is found in
    // the window. Null means that the window was not exposed or no sheet appeared in time, so
    // callers check the result before using it.
    widgets::AppSheet* openSheet(const QString& kind, int width)
    {
        m_scope = scopeFor({u"principal"_s});
        m_window = shownWindow(*m_scope, width);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        EnrolledStudent student {u"Ada Ngono"_s, detailsFor(kind)};
        // Started and not awaited: the test has to go on while the sheet is open in order to click
        // in it.
        async::run(showStudentEnrolledSheet(m_window.get(), student), u"test"_s);
        widgets::AppSheet* sheet = nullptr;
        // The condition assigns the pointer as it tests it, so the sheet found by the last try is
        // the one returned.
        if (!QTest::qWaitFor([&] { return (sheet = m_window->findChild<widgets::AppSheet*>()) != nullptr; }))
            return nullptr;
        return sheet;
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the slots would not be found.
QTEST_MAIN(TestStudentCredentials)
#include "test_student_credentials.moc"
