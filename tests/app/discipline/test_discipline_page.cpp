// The discipline page in a window, opened before the sign-in has resolved: what each role may do with a case,
// the status filter's counts, reporting and sanctioning through the sheets, the pupil search, a write that fails,
// and the page in both languages, wide and narrow, light and dark.
#include "pastoral_window.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/snack_bar.h"
#include "features/discipline/presentation/discipline_page.h"
#include "features/discipline/presentation/discipline_providers.h"
#include "features/discipline/presentation/report_sheet.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace pastoral_test;

namespace {

// Two open heavy cases, an open minor one, a sanctioned and a dismissed one; the signed-in user is Mo Etoa.
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language) VALUES ('S', 'Lycée de Bonabéri', 'en')"_s,
    u"INSERT INTO person (id, auth_user_id, full_name) VALUES ('P-me', 'user-1', 'Mo Etoa'), "
    "('P-dm', NULL, ' Dee Master ')"_s,
    u"INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', 'Form 1'), ('c2', 'S', 'Form 2')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, student_code, current_sub_class_id) VALUES "
    "('s1', 'S', 'Ada', 'Obi', 'LYB-001', 'c1'), ('s2', 'S', 'Ben', 'Eze', 'LYB-002', 'c2'), "
    "('s3', 'T', 'Ada', 'Other', 'OTH-001', NULL)"_s,
    u"INSERT INTO disciplinary_action (id, school_id, student_id, category, description, severity, status, "
    "reported_by, occurred_on, sanction, sanctioned_by) VALUES "
    "('a-major', 'S', 's1', 'Fighting', 'Fought at break', 'major', 'reported', 'P-dm', '2026-03-03', NULL, NULL), "
    "('a-severe', 'S', 's2', 'Dishonesty', 'Copied a test', 'severe', 'reported', NULL, '2026-03-02', NULL, NULL), "
    "('a-minor', 'S', 's1', 'Lateness', 'Late twice', 'minor', 'reported', NULL, '2026-03-01', NULL, NULL), "
    "('a-sanc', 'S', 's2', 'Fighting', 'Fought', 'major', 'sanctioned', NULL, '2026-02-01', 'Detention', 'P-me'), "
    "('a-dism', 'S', 's1', 'Uniform', 'No tie', NULL, 'dismissed', NULL, '2026-01-01', NULL, NULL)"_s,
};

using Window = PastoralWindow<discipline::DisciplinePage>;

// Hidden buttons are left out, so a count tells what the user can press at that moment. It does
// not wait; the callers repeat it through QTRY_COMPARE where the page is still loading.
QList<QPushButton*> shownButtons(QWidget* parent, const QString& name)
{
    QList<QPushButton*> shown;
    for (auto* button : parent->findChildren<QPushButton*>(name)) {
        if (button->isVisible())
            shown << button;
    }
    return shown;
}

QStringList shownLabels(QWidget* parent, const QString& name)
{
    QStringList texts;
    for (auto* label : parent->findChildren<QLabel*>(name)) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

// The case card of `id`.
QWidget* caseCard(QWidget* page, const QString& id)
{
    // Cards are told apart by their caseId property, as they share one object name. Null means
    // that no such card exists now. Look a card up again after a write, since the list may have
    // been rebuilt.
    for (auto* card : page->findChildren<QFrame*>(u"disciplineCase"_s)) {
        if (card->property("caseId").toString() == id)
            return card;
    }
    return nullptr;
}

widgets::AppSheet* sheetIn(QWidget* window)
{
    widgets::AppSheet* sheet = nullptr;
    // QTRY_VERIFY returns without a value on a timeout, which this function cannot do, hence the
    // lambda. The sheet is then null and the failure already recorded.
    [&] { QTRY_VERIFY((sheet = window->findChild<widgets::AppSheet*>()) != nullptr); }();
    return sheet;
}

} // namespace

// Each test makes its own window as a local variable over the database from init. Because the
// window opens before the sign-in has resolved, anything that depends on a role or on loaded cases
// is waited for rather than read once.
class TestDisciplinePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sets one theme for the run; the screenshot rows choose their own.
    void initTestCase() { theme::applyTheme(theme::ThemeMode::light); }
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        // seed also empties the queue of pending writes, so the tests start with nothing waiting
        // to be sent.
        seed(kSchool);
    }
    // The windows are locals of the tests and are already gone here, so no page is left reading
    // the database when it closes.
    void cleanup() { m_database.reset(); }

    // `sanctions` is 2 for leadership because two of the three open cases are heavy, a-major and
    // a-severe. The last row shows that roles add up: the teacher's part brings reporting, the
    // principal's part brings sanctioning.
    void eachRoleIsOfferedItsSteps_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<int>("sanctions");
        QTest::newRow("principal") << QStringList {u"principal"_s} << false << 2;
        QTest::newRow("vice-principal") << QStringList {u"vice_principal"_s} << false << 2;
        QTest::newRow("discipline master") << QStringList {u"discipline_master"_s} << true << 0;
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << true << 0;
        QTest::newRow("principal who teaches") << QStringList {u"principal"_s, u"teacher"_s} << true << 2;
    }
    void eachRoleIsOfferedItsSteps()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, reports);
        QFETCH(int, sanctions);
        Window window(roles);
        QVERIFY(window.signedIn());
        // The five cases of the school, closed ones included, as no filter is set at first.
        QTRY_COMPARE(window.page->findChildren<QFrame*>(u"disciplineCase"_s).size(), 5);
        QTRY_COMPARE(shownButtons(window.page, u"disciplineDismiss"_s).size(), 3);
        // Retried because the button depends on the membership, which is not known when the window
        // opens.
        QTRY_COMPARE(shownButtons(window.page, u"disciplineReportAction"_s).size(), reports ? 1 : 0);
        // Dismiss on every open case for everybody; Sanction only on the open heavy ones, for leadership.
        QTRY_COMPARE(shownButtons(window.page, u"disciplineSanction"_s).size(), sanctions);
        // Looked up without regard to visibility: the minor case has no Sanction button at all,
        // not a hidden one.
        QVERIFY(caseCard(window.page, u"a-minor"_s)->findChildren<QPushButton*>(u"disciplineSanction"_s).isEmpty());
        // A sanctioned or dismissed case is closed and carries no button of any kind, even for
        // leadership.
        for (const QString& closed : {u"a-sanc"_s, u"a-dism"_s})
            QVERIFY(caseCard(window.page, closed)->findChildren<QPushButton*>().isEmpty());
    }

    void casesReadAsTheyAreKept()
    {
        Window window({u"principal"_s});
        // The newest case comes first by the day it happened: 3 March Ada, 2 March Ben, 1 March
        // Ada, 1 February Ben, 1 January Ada.
        QTRY_COMPARE(shownLabels(window.page, u"disciplineCaseStudent"_s),
            (QStringList {u"Ada Obi"_s, u"Ben Eze"_s, u"Ada Obi"_s, u"Ben Eze"_s, u"Ada Obi"_s}));
        // The name is stored as ' Dee Master ' and shown without its outer spaces. The next case
        // has no reporter recorded and reads \"Staff\".
        QCOMPARE(shownLabels(window.page, u"disciplineCaseReporter"_s).first(), u"Reported by Dee Master"_s);
        QCOMPARE(shownLabels(window.page, u"disciplineCaseReporter"_s).at(1), u"Reported by Staff"_s);
        // One text for five cases: a-sanc alone has a sanction. The name after it comes from
        // sanctioned_by, P-me, who is Mo Etoa.
        QCOMPARE(
            shownLabels(window.page, u"disciplineSanctionText"_s), QStringList {u"Sanction: Detention  · Mo Etoa"_s});
        // The last card is a-dism, whose severity is NULL: a missing severity reads as Minor. The
        // card before it, a-sanc, is major, so the label cannot come from there.
        QCOMPARE(shownLabels(window.page, u"disciplineCaseSeverity"_s).last(), u"Minor"_s);
        window.page->setFilter(discipline::CaseFilter::sanctioned);
        QTRY_COMPARE(window.page->findChildren<QFrame*>(u"disciplineCase"_s).size(), 1);
        window.page->setFilter(discipline::CaseFilter::reported);
        QTRY_COMPARE(window.page->findChildren<QFrame*>(u"disciplineCase"_s).size(), 3);
        // Changed in the table, not through the page, while the filter is on open cases. The page
        // must notice by itself that all three have left the filter and show its empty text.
        m_database->execute(u"UPDATE disciplinary_action SET status = 'dismissed' WHERE status = 'reported'"_s);
        QTRY_VERIFY(shownLabels(window.page, u"disciplineEmpty"_s) == QStringList {u"Nothing here."_s});
    }

    // The query is trimmed and its case ignored. \"ada\" must find one pupil, not two: the other
    // Ada, s3, belongs to school T.
    void theSearchFindsPupilsByNameOrCode_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("first name, any case") << u"  ada "_s << QStringList {u"Ada Obi"_s};
        QTest::newRow("last name") << u"EZE"_s << QStringList {u"Ben Eze"_s};
        QTest::newRow("code") << u"lyb-002"_s << QStringList {u"Ben Eze"_s};
        QTest::newRow("nobody") << u"zzz"_s << QStringList {};
    }
    void theSearchFindsPupilsByNameOrCode()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        // No window is needed: the repository is called directly, and runTask waits for its
        // answer.
        const discipline::DisciplineRepository repository;
        QStringList names;
        for (const discipline::StudentPick& pick : async::runTask(repository.searchStudents(u"S"_s, query)))
            names << pick.name;
        QCOMPARE(names, found);
    }

    // 35 pupils match and 30 are returned. The first name also shows that the list is sorted
    // before it is cut.
    void theSearchStopsAtThirty()
    {
        QStringList rows;
        // The number in the name is padded to two digits, so that sorting by text gives the order
        // 00, 01, 02. Unpadded, 10 would come before 2.
        for (int i = 0; i < 35; ++i)
            rows << u"('m%1', 'S', 'Many', 'Pupil %2', 'MNY-%1', 'c1')"_s.arg(i).arg(i, 2, 10, QLatin1Char('0'));
        seed({u"INSERT INTO student (id, school_id, first_name, last_name, student_code, current_sub_class_id) "
              "VALUES "_s
            + rows.join(u", "_s)});
        const QList<discipline::StudentPick> picks
            = async::runTask(discipline::DisciplineRepository().searchStudents(u"S"_s, u"many"_s));
        QCOMPARE(picks.size(), 30);
        QCOMPARE(picks.first().name, u"Many Pupil 00"_s);
        // The class comes back with the pupil as an id. A report uses it to record the class, as
        // the next test checks.
        QCOMPARE(picks.first().subClassId, std::optional(u"c1"_s));
    }

    // Follows one school through two people's work: a discipline master reports, then a principal
    // sanctions one case and dismisses another. Both act as the same user, so P-me appears as
    // reporter and as sanctioner.
    void aReportAndItsSanctionAreWritten()
    {
        {
            // The inner block closes the first window before the principal's opens. The database
            // stays, so the new report is still there.
            Window window({u"discipline_master"_s});
            QVERIFY(window.signedIn());
            QTRY_COMPARE(shownButtons(window.page, u"disciplineReportAction"_s).size(), 1);
            QTest::mouseClick(shownButtons(window.page, u"disciplineReportAction"_s).first(), Qt::LeftButton);
            widgets::AppSheet* sheet = sheetIn(&window.window);
            auto* submit = sheet->findChild<QPushButton*>(u"formSheetSubmit"_s);
            // No pupil has been chosen yet, and a report cannot be sent without one.
            QTRY_VERIFY(!submit->isEnabled());
            auto* find = sheet->findChild<QLineEdit*>(u"disciplineFindStudent"_s);
            QTest::keyClicks(find, u"obi"_s);
            // \"obi\" matches Ada Obi alone. Results arrive after the typing, so the click has to
            // wait for them.
            QTRY_COMPARE(shownButtons(sheet, u"disciplineSearchResult"_s).size(), 1);
            QTest::mouseClick(shownButtons(sheet, u"disciplineSearchResult"_s).first(), Qt::LeftButton);
            QTRY_VERIFY(submit->isEnabled());
            // Major, so that this report also becomes a case open to a sanction: the count in the
            // principal's window depends on it.
            sheet->findChild<discipline::ReportForm*>()->setSeverity(u"major"_s);
            QTest::keyClicks(sheet->findChild<QPlainTextEdit*>(u"disciplineWhatHappened"_s), u"  Broke a window "_s);
            QTest::mouseClick(submit, Qt::LeftButton);
            // The sheet closes once the report is saved, so the row can be read straight after
            // without another wait.
            QTRY_VERIFY(!window.window.findChild<widgets::AppSheet*>());
            // Also checks what the user did not enter: the category left at Lateness, today's
            // local date, the pupil's class c1, and P-me, the person linked to the signed-in
            // user-1. The description is stored trimmed.
            QCOMPARE(value(u"SELECT COUNT(*) FROM disciplinary_action WHERE student_id = 's1' AND status = "
                           "'reported' AND version = 0 AND description = 'Broke a window' AND severity = 'major' "
                           "AND reported_by = 'P-me' AND sub_class_id = 'c1' AND category = 'Lateness' AND "
                           "occurred_on = date('now', 'localtime')"_s),
                u"1"_s);
        }
        Window window({u"principal"_s});
        // The two seeded heavy cases and the major one just reported.
        QTRY_COMPARE(shownButtons(window.page, u"disciplineSanction"_s).size(), 3);
        QWidget* card = caseCard(window.page, u"a-severe"_s);
        QTest::mouseClick(card->findChild<QPushButton*>(u"disciplineSanction"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = sheetIn(&window.window);
        QTest::keyClicks(sheet->findChild<QPlainTextEdit*>(u"disciplineSanctionField"_s), u" Two-day suspension "_s);
        // The confirm button is looked up from the whole window, not from the sheet's own
        // children.
        QTest::mouseClick(window.window.findChild<QPushButton*>(u"disciplineSanctionConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE(value(u"SELECT status || '|' || sanction || '|' || sanctioned_by FROM disciplinary_action "
                           "WHERE id = 'a-severe'"_s),
            u"sanctioned|Two-day suspension|P-me"_s);
        const QString stamp = value(u"SELECT sanctioned_at FROM disciplinary_action WHERE id = 'a-severe'"_s);
        // The time is stored like 2026-03-04T08:30:00.123: a T, exactly three digits of
        // milliseconds and no time zone at the end.
        QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"_s).match(stamp).hasMatch(),
            qPrintable(stamp));
        // The card may be missing for a moment while the list is rebuilt, so null is checked
        // before its buttons are counted.
        QTRY_VERIFY(caseCard(window.page, u"a-severe"_s)
            && caseCard(window.page, u"a-severe"_s)->findChildren<QPushButton*>().isEmpty());
        // Dismissing closes an open case at once.
        QTest::mouseClick(
            caseCard(window.page, u"a-minor"_s)->findChild<QPushButton*>(u"disciplineDismiss"_s), Qt::LeftButton);
        // No sheet and no confirmation in between: the one click is enough to write the new
        // status.
        QTRY_COMPARE(value(u"SELECT status FROM disciplinary_action WHERE id = 'a-minor'"_s), u"dismissed"_s);
    }

    void aFailedReportSaysSoAndCanBeSentAgain()
    {
        // The trigger makes SQLite refuse any new case, which imitates a failing disk. init has
        // already put the seeded cases in, so they are not affected.
        m_database->execute(u"CREATE TRIGGER refuse_cases BEFORE INSERT ON disciplinary_action "
                            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
        Window window({u"teacher"_s});
        QTRY_COMPARE(shownButtons(window.page, u"disciplineReportAction"_s).size(), 1);
        QTest::mouseClick(shownButtons(window.page, u"disciplineReportAction"_s).first(), Qt::LeftButton);
        widgets::AppSheet* sheet = sheetIn(&window.window);
        auto* form = sheet->findChild<discipline::ReportForm*>();
        // The form may be filled in after the sheet appears, so its search field is waited for
        // before the form is used.
        QTRY_VERIFY(form->findChild<QLineEdit*>(u"disciplineFindStudent"_s));
        // Uses the form's own methods in place of typing and clicking, which the test above
        // already covers.
        form->search(u"ben"_s);
        QTRY_COMPARE(form->results().size(), qsizetype(1));
        form->pick(form->results().first());
        QTest::keyClicks(sheet->findChild<QPlainTextEdit*>(u"disciplineWhatHappened"_s), u"Late"_s);
        auto* submit = sheet->findChild<QPushButton*>(u"formSheetSubmit"_s);
        QTest::mouseClick(submit, Qt::LeftButton);
        // The message must be marked as an error and have a text. It is looked up from the form,
        // which is still open.
        QTRY_VERIFY(widgets::transientMessageIsError(form));
        QVERIFY(!widgets::transientMessageIn(form).isEmpty());
        // After a failure the button works again and the sheet stays, with the pupil and the text
        // kept: the second click below enters nothing new.
        QTRY_VERIFY(submit->isEnabled());
        QVERIFY(window.window.findChild<widgets::AppSheet*>());
        m_database->execute(u"DROP TRIGGER refuse_cases"_s);
        QTest::mouseClick(submit, Qt::LeftButton);
        QTRY_VERIFY(!window.window.findChild<widgets::AppSheet*>());
        // Exactly one row: the refused attempt left nothing behind, and the second did not write
        // twice.
        QCOMPARE(value(u"SELECT COUNT(*) FROM disciplinary_action WHERE student_id = 's2' AND description = 'Late'"_s),
            u"1"_s);
    }

    // The page and the report sheet, wide and narrow, in both languages and both themes.
    void screenshots_data() { testing::addPageScreenshotRows({{u"page"_s, 0}, {u"report"_s, 1}}); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(int, view);
        const testing::RowTheme theme;
        const testing::ShownLanguage language(french);
        // Both roles are needed to show the page in full: the principal gets the Sanction buttons,
        // the discipline master the button that opens the report sheet.
        Window window({u"principal"_s, u"discipline_master"_s}, width);
        QTRY_COMPARE(window.page->findChildren<QFrame*>(u"disciplineCase"_s).size(), 5);
        QWidget* shown = &window.window;
        if (view == 1) {
            QTRY_COMPARE(shownButtons(window.page, u"disciplineReportAction"_s).size(), 1);
            QTest::mouseClick(shownButtons(window.page, u"disciplineReportAction"_s).first(), Qt::LeftButton);
            // From here on the picture and the legibility check cover the sheet alone, not the
            // page behind it.
            shown = sheetIn(&window.window);
            auto* form = shown->findChild<discipline::ReportForm*>();
            // A single letter that matches pupils, so that the sheet is shown with one chosen.
            // Which one does not matter.
            form->search(u"a"_s);
            QTRY_VERIFY(!form->results().isEmpty());
            form->pick(form->results().first());
        }
        testing::settle();
        const QImage image = testing::grabWidget(shown);
        // An unpainted widget would have very few colours, so a picture that shows nothing fails
        // here.
        QVERIFY(testing::distinctColours(image) > 8);
        // The row's tag goes into the name of the picture, which keeps the language, theme and
        // width variants apart.
        QVERIFY(
            !testing::keepScreenshot(image, u"discipline"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(shown, view == 1 ? u"discipline report sheet"_s : u"discipline"_s);
    }

private:
    // Made anew by init for each test, so changes such as the refusing trigger do not reach the
    // next one.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

QTEST_MAIN(TestDisciplinePage)
#include "test_discipline_page.moc"
