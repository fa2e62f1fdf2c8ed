// The report cards page and a pupil's sheet over a seeded class: the first class is chosen by itself and its
// results listed by position; the placeholders without a term, without the store and without a school; the
// sheet's workflow buttons by role and status, each step written to the pupil's record; a release that cannot
// store the card; pupils held for fees left out of the class's print and kept from release and export; the page
// and the sheet legible in both languages, wide and narrow, light and dark.
#include "report_class_fixture.h"

#include "support/event_loop.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"

#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "engine/engine_messenger.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/presentation/held_results_providers.h"
#include "features/reportcards/data/report_card_files.h"
#include "features/reportcards/data/report_image_source.h"
#include "features/reportcards/presentation/canvas/canvas_page.h"
#include "features/reportcards/presentation/report_cards_page.h"
#include "features/reportcards/presentation/report_providers.h"
#include "features/reportcards/presentation/student_report_sheet.h"
#include "features/reportcards/presentation/template_card_preview.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogues.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;

namespace {

// Pupils seeded with marks. init() adds one without marks, so the class list has kPupils + 1 = 6
// rows.
constexpr int kPupils = 5;

using PersonSlot = state::ValueProvider<state::AsyncValue<std::optional<QString>>>;

// Makes every release on this page fail at the upload, which is the only outcome the tests here
// need from storage.
class UnreachableStorage : public CardFileStorage {
public:
    QCoro::Task<> upload(QString, QByteArray) const override
    {
        throw std::runtime_error("storage unreachable");
        // Never reached, but its presence makes the function a coroutine. The exception is then
        // delivered when the task is awaited, not thrown at the call.
        co_return;
    }
    QCoro::Task<QByteArray> download(QString) const override
    {
        throw std::runtime_error("storage unreachable");
        co_return {};
    }
};

// A pupil's line with the figures of the summary.
ReportRow rowWith(const QString& id, int position, double average, int passed, int subjects)
{
    // Builds a result without the database. Only the number of subjects matters, so blank entries
    // are appended: 9 of them give the "9" in "7/9 passed".
    ReportRow row;
    row.studentId = id;
    row.fullName = u"Pupil "_s + id;
    row.position = position;
    row.classSize = 2;
    row.result.generalAverage = average;
    row.result.subjectsPassed = passed;
    row.result.passed = average >= 10;
    for (int s = 0; s < subjects; ++s)
        row.result.subjects.append(grading::SubjectResult {});
    return row;
}

QStringList buttonNames(const QWidget* root)
{
    // Lists the workflow buttons in the order they are found, with the 12 characters of
    // "sheetAction_" cut off: "sheetAction_issue" becomes "issue". A button marked retired is
    // still a child of the sheet but no longer counts as offered.
    QStringList names;
    for (const QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->objectName().startsWith(u"sheetAction_"_s) && !button->property("retired").toBool())
            names << button->objectName().mid(12);
    }
    return names;
}

} // namespace

// Each test opens the page with show() and, for a pupil's card, goes on through openSheetOf(),
// which clicks the pupil's line as a user would. Effects are read back from the database, the fake
// printer, the message on the window and m_pushed, the count of screens the page asked to open.
class TestReportCardsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The printer and the messenger serve the whole run, and cleanup() only empties the kept
    // prints between tests.
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        m_prints = quillora::testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        platform::setMessengerForTesting(&m_messenger);
    }

    void init()
    {
        // Every test gets its own database, so statuses written by one cannot be seen by the next.
        m_database = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        reportcards::testing::ReportClassFixture::seed(*m_database, kPupils);
        m_database->execute(u"UPDATE term SET is_current = 1 WHERE id = 't1'"_s);
        // A later class by name, and a pupil of c1 without marks (no rank).
        m_database->execute(
            u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c2','s1','L1','Form 2B')"_s);
        // With no marks this pupil has no rank and is listed with position 0, ahead of the ranked
        // ones.
        m_database->execute(u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES "
                            "('nomarks','s1','Nina','Nomark','c1')"_s);
        m_held.clear();
        m_pushed = 0;
    }
    void cleanup()
    {
        // The window owns the page, so the pointer is cleared first. The scope outlives the
        // widgets attached to it, and the database outlives both.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_prints->prints.clear();
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English)));
    }

    void theFirstClassByNameLoadsItsResultsByPosition()
    {
        show({u"principal"_s});
        QTRY_COMPARE(m_page->chosenClassId(), std::optional(u"c1"_s));
        QTRY_COMPARE(m_page->shownRows().size(), kPupils + 1);
        const QList<ReportRow> rows = m_page->shownRows();
        QCOMPARE(rows.first().studentId, u"nomarks"_s);
        QCOMPARE(rows.first().position, 0);
        // Row 0 is the pupil without a rank, so the comparison starts with rows 1 and 2. Equal
        // positions are allowed.
        for (qsizetype i = 2; i < rows.size(); ++i)
            QVERIFY(rows[i - 1].position <= rows[i].position);
        // The row widgets may be drawn after the data has arrived, so they are polled separately.
        QTRY_COMPARE(m_page->findChildren<QWidget*>(u"reportCardsRow"_s).size(), kPupils + 1);
        // Changing the card type leaves the list as it is.
        m_page->chooseCardType(ReportPeriod::annual, std::nullopt);
        // Checked at once and without polling, so a list that was emptied even briefly for a
        // reload would be noticed.
        QCOMPARE(m_page->shownRows().size(), kPupils + 1);
    }

    void theSummaryLineAndPill_data()
    {
        QTest::addColumn<double>("average");
        QTest::addColumn<int>("passed");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("pill");
        QTest::newRow("exactly the pass mark") << 10.0 << 7 << u"Average 10.00 / 20  ·  7/9 passed"_s << u"Pass"_s;
        // 9.996 is printed with two decimals as 10.00 but lies below the pass mark of 10. The pill
        // must therefore not be worked out from the figure shown.
        QTest::newRow("just under") << 9.996 << 3 << u"Average 10.00 / 20  ·  3/9 passed"_s << u"Fail"_s;
        QTest::newRow("low") << 4.25 << 0 << u"Average 4.25 / 20  ·  0/9 passed"_s << u"Fail"_s;
    }
    void theSummaryLineAndPill()
    {
        QFETCH(double, average);
        QFETCH(int, passed);
        QFETCH(QString, summary);
        QFETCH(QString, pill);
        ReportRow row = rowWith(u"x"_s, 1, average, passed, 9);
        // Keeps the pass flag in step with the pill the row expects, whatever rowWith() derived
        // from the average.
        row.result.passed = pill == u"Pass";
        // Replaces the results provider, so the page shows this one row and the marks in the
        // database play no part.
        show({u"principal"_s}, 1200, {classResultsProvider.overrideWith([row](state::Ref&, const ClassResultsKey&) {
            return state::AsyncValue<QList<ReportRow>>::data({row});
        })});
        QLabel* line = nullptr;
        QTRY_VERIFY((line = m_page->findChild<QLabel*>(u"reportCardsRowSummary"_s)) != nullptr);
        QCOMPARE(line->text(), summary);
        QCOMPARE(m_page->findChild<QLabel*>(u"reportCardsPassPill"_s)->text(), pill);
    }

    void thePlaceholders_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("academics");
        QTest::addColumn<QString>("title");
        QTest::newRow("no term, cards") << u"noTerm"_s << false << u"No current term"_s;
        QTest::newRow("no term, academics") << u"noTerm"_s << true << u"No current term"_s;
        QTest::newRow("store not ready") << u"notReady"_s << false << u"Waiting for sync..."_s;
        QTest::newRow("no class") << u"noClass"_s << false << u"No classes yet"_s;
        QTest::newRow("no school") << u"noSchool"_s << false << u"No active school"_s;
    }
    void thePlaceholders()
    {
        QFETCH(QString, setup);
        QFETCH(bool, academics);
        QFETCH(QString, title);
        // Each setup is applied before show(), so the page meets the condition when it first
        // loads.
        if (setup == u"noTerm")
            m_database->execute(u"UPDATE term SET is_current = 0"_s);
        if (setup == u"noClass")
            m_database->execute(u"DELETE FROM sub_class"_s);
        // Takes back the flag that says the local store is ready. The page must then report that
        // it is waiting, not that there are no classes.
        if (setup == u"notReady")
            local::powerSyncReady.resetForTesting();
        show({u"principal"_s}, 1200, {}, setup == u"noSchool" ? std::nullopt : std::optional(u"s1"_s));
        if (academics)
            m_page->chooseView(ReportCardsPage::View::academics);
        QTRY_COMPARE(placeholderTitle(), title);
        // Both views have to explain the missing term, and neither may offer a card type for it.
        if (setup == u"noTerm") // the card type picker is not offered without a term
            QVERIFY(!m_page->findChild<QWidget*>(u"reportCardsCardTypePicker"_s));
    }

    void theClassesOfferedFollowTheRoles_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("person");
        QTest::addColumn<QStringList>("classes");
        QTest::newRow("principal: every class")
            << QStringList {u"principal"_s} << u"P9"_s << QStringList {u"c1"_s, u"c2"_s};
        QTest::newRow("secretary: every class")
            << QStringList {u"secretary"_s} << u"P9"_s << QStringList {u"c1"_s, u"c2"_s};
        // m1 is the class master of c1 in the seeded class, so c2 must not be offered.
        QTest::newRow("class master: their class")
            << QStringList {u"class_master"_s} << u"m1"_s << QStringList {u"c1"_s};
        // P9 is attached to no class, so the role of teacher alone gives nothing to choose from.
        QTest::newRow("teacher of nothing: none") << QStringList {u"teacher"_s} << u"P9"_s << QStringList {};
    }
    void theClassesOfferedFollowTheRoles()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, person);
        QFETCH(QStringList, classes);
        show(roles, 1200, {}, u"s1"_s, person);
        // With no class there is no choice to wait for, so the placeholder is checked instead and
        // the test ends there.
        if (classes.isEmpty()) {
            QTRY_COMPARE(placeholderTitle(), u"No classes yet"_s);
            return;
        }
        QTRY_COMPARE(m_page->chosenClassId(), std::optional(classes.first()));
        QCOMPARE(m_page->offeredClassIds(), classes);
    }

    // Opened at sign-in, before the signed-in person has loaded: a class master's page waits for the person, then
    // offers their class (never "No classes yet" for want of the person), and a principal's signature asked for
    // meanwhile records the principal once the person has loaded.
    void opensBeforeThePersonHasLoaded()
    {
        // Makes show() follow a person who is still loading. The m1 delivered below goes into the
        // scope of the page already on screen.
        m_latePerson.emplace(state::value(state::AsyncValue<std::optional<QString>>::loading(), state::keepAlive));
        show({u"class_master"_s});
        // Pending work is allowed to finish before the check, so a wrong "No classes yet" would
        // have had time to appear.
        quillora::testing::settle();
        QVERIFY(placeholderTitle() != u"No classes yet"_s);
        m_latePerson->set(*m_scope, state::AsyncValue<std::optional<QString>>::data(u"m1"_s));
        QTRY_COMPARE(m_page->chosenClassId(), std::optional(u"c1"_s));
        QCOMPARE(m_page->offeredClassIds(), QStringList {u"c1"_s});

        // Unlike a first call, the next show() finds an old page in place. It assigns the new
        // scope before the new window, so the old window has to go first or it would outlive the
        // scope it is attached to.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        storeStatus(u"p01"_s, u"issued"_s);
        m_latePerson.emplace(state::value(state::AsyncValue<std::optional<QString>>::loading(), state::keepAlive));
        show({u"principal"_s});
        StudentReportSheet* sheet = openSheetOf(u"p01"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->findChild<QPushButton*>(u"sheetAction_sign_principal"_s));
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"sheetAction_sign_principal"_s), Qt::LeftButton);
        // The click came while the person was unknown. After settling, the card must still be
        // issued: the step waits, and does not record a signature without a signer.
        quillora::testing::settle();
        QCOMPARE(storedStatus(u"p01"_s), u"issued"_s);
        // No second click is made. The arrival of the person alone has to complete the step asked
        // for earlier.
        m_latePerson->set(*m_scope, state::AsyncValue<std::optional<QString>>::data(u"P9"_s));
        QTRY_COMPARE(storedStatus(u"p01"_s), u"signed"_s);
        QCOMPARE(storedColumn(u"p01"_s, u"principal_signed_by"_s), u"P9"_s);
        QVERIFY(!storedColumn(u"p01"_s, u"principal_signed_at"_s).isEmpty());
        m_latePerson.reset();
    }

    // The pupil's sheet shows their card on the read-only card page, drawn with the class's template straight on
    // the screen (no PDF is made for it), under the position line and above the status.
    void theSheetShowsThePupilsCardOnTheCardPage()
    {
        show({u"principal"_s});
        StudentReportSheet* sheet = openSheetOf(u"p01"_s);
        QVERIFY(sheet);
        auto* preview = sheet->findChild<TemplateCardPreview*>();
        QVERIFY(preview);
        // The preview has no page until the card has been built, which can take longer than the
        // usual wait.
        QTRY_VERIFY_WITH_TIMEOUT(preview->page(), 15000);
        const CanvasPage* page = preview->page();
        QCOMPARE(page->setup().document.student.id, u"p01"_s);
        QVERIFY(!page->setup().editing);
        QVERIFY(!page->setup().layout.blocks.empty());
        QTRY_VERIFY(page->isVisible() && page->width() > 200);
        // The page must get the full height its width calls for and not be cut off. One pixel of
        // difference is allowed for rounding.
        QTRY_VERIFY(std::abs(page->height() - page->heightForWidth(page->width())) <= 1); // its whole height
        const QWidget* position = sheet->findChild<QWidget*>(u"studentSheetPosition"_s);
        const QWidget* status = sheet->findChild<QWidget*>(u"studentSheetStatus"_s);
        // The three widgets may have different parents, so their places are converted to the
        // sheet's coordinates before comparing. The top of the page lies below the top of the
        // position line, and its bottom edge at or above the status.
        QVERIFY(position->mapTo(sheet, QPoint()).y() < page->mapTo(sheet, QPoint()).y());
        QVERIFY(page->mapTo(sheet, QPoint(0, page->height())).y() <= status->mapTo(sheet, QPoint()).y());
        widgets::AppSheet::of(sheet)->dismiss();
    }

    void theSheetOffersTheStepsOfTheRoleAndStatus_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QStringList>("buttons");
        const QStringList none;
        // The class master and teacher rows sign in as c1's class master, whose class the page offers them.
        QTest::newRow("draft, class master")
            << QStringList {u"class_master"_s} << u"draft"_s << false << QStringList {u"issue"_s};
        QTest::newRow("draft, teacher") << QStringList {u"teacher"_s} << u"draft"_s << false << none;
        QTest::newRow("issued, vice-principal")
            << QStringList {u"vice_principal"_s} << u"issued"_s << false << QStringList {u"sign_vp"_s};
        // The vice principal's own step is done, and the next one belongs to other roles, so no
        // button is left.
        QTest::newRow("vp signed, vice-principal")
            << QStringList {u"vice_principal"_s} << u"vp_signed"_s << false << none;
        // Both steps are open on an issued card, so the principal can sign without waiting for the
        // vice principal.
        QTest::newRow("issued, vp and principal") << QStringList {u"vice_principal"_s, u"principal"_s} << u"issued"_s
                                                  << false << QStringList {u"sign_vp"_s, u"sign_principal"_s};
        QTest::newRow("vp signed, proprietor")
            << QStringList {u"proprietor"_s} << u"vp_signed"_s << false << QStringList {u"sign_principal"_s};
        QTest::newRow("signed, principal")
            << QStringList {u"principal"_s} << u"signed"_s << false << QStringList {u"release"_s};
        // Same role and status as the row before. The hold alone takes the release away.
        QTest::newRow("signed, principal, held") << QStringList {u"principal"_s} << u"signed"_s << true << none;
        QTest::newRow("released, principal") << QStringList {u"principal"_s} << u"released"_s << false << none;
    }
    void theSheetOffersTheStepsOfTheRoleAndStatus()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, status);
        QFETCH(bool, held);
        QFETCH(QStringList, buttons);
        // A draft is not stored: a pupil without a record in report_card already reads as a draft.
        if (status != u"draft")
            storeStatus(u"p01"_s, status);
        if (held)
            m_held.insert(u"p01"_s);
        // Class masters and teachers see only their own classes. Signed in as P9 they would be
        // offered none, and there would be no line to click.
        const bool teaching = !roles.contains(u"principal"_s) && !roles.contains(u"proprietor"_s)
            && !roles.contains(u"vice_principal"_s);
        show(roles, 1200, {}, u"s1"_s, teaching ? u"m1"_s : u"P9"_s);
        StudentReportSheet* sheet = openSheetOf(u"p01"_s);
        QVERIFY(sheet);
        // The status is awaited before the buttons. An expected empty list of buttons could
        // otherwise match before the sheet had loaded.
        QTRY_COMPARE(sheet->status(), status);
        QTRY_COMPARE(buttonNames(sheet), buttons);
        // Closing and exporting do not depend on the step reached, so both are present in every
        // row of the table.
        QVERIFY(sheet->findChild<QPushButton*>(u"sheetClose"_s));
        QVERIFY(sheet->findChild<QPushButton*>(u"sheetExportPdf"_s));
    }

    void eachStepWritesTheRecordAndTheChip()
    {
        show({u"vice_principal"_s, u"principal"_s});
        StudentReportSheet* sheet = openSheetOf(u"p02"_s);
        QVERIFY(sheet);
        // The order matters: each step leaves the card in the status that the next one starts
        // from, and the pupil begins as a draft.
        const QList<std::pair<QString, QString>> steps {
            {u"issue"_s, u"issued"_s}, {u"sign_vp"_s, u"vp_signed"_s}, {u"sign_principal"_s, u"signed"_s}};
        for (const auto& [action, status] : steps) {
            // The buttons change after each step, so the next one is looked up afresh and waited
            // for.
            QTRY_VERIFY(sheet->findChild<QPushButton*>(u"sheetAction_"_s + action));
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"sheetAction_"_s + action), Qt::LeftButton);
            QTRY_COMPARE(sheet->status(), status);
            // Not polled: once the sheet shows the new status, the record must already have been
            // written.
            QCOMPARE(storedStatus(u"p02"_s), status);
        }
        QCOMPARE(sheet->findChild<QLabel*>(u"studentSheetStatus"_s)->text(), u"signed"_s);
        // Read after the principal has signed too, so it also shows that the later signature left
        // the earlier one in place.
        QCOMPARE(storedColumn(u"p02"_s, u"vp_signed_by"_s), u"P9"_s);
    }

    void aReleaseThatCannotStoreLeavesTheCardSigned()
    {
        storeStatus(u"p01"_s, u"signed"_s);
        // A fixed time is stored so that a signature rewritten during the failed release would be
        // noticed below.
        m_database->execute(u"UPDATE report_card SET principal_signed_by = 'P9', principal_signed_at = "
                            "'2024-12-01T10:00:00Z' WHERE student_id = 'p01'"_s);
        show({u"principal"_s});
        StudentReportSheet* sheet = openSheetOf(u"p01"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->findChild<QPushButton*>(u"sheetAction_release"_s));
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"sheetAction_release"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
            u"1 card(s) could not be stored for families (are you online?). They stay signed; release them again "
            "when connected."_s);
        // The sheet is checked only when it is no longer busy, since the message can appear before
        // the step has quite ended.
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(sheet->status(), u"signed"_s);
        QCOMPARE(storedStatus(u"p01"_s), u"signed"_s);
        QCOMPARE(storedColumn(u"p01"_s, u"principal_signed_at"_s), u"2024-12-01T10:00:00Z"_s);
        // An empty path shows that the record was not touched before the upload had succeeded.
        QCOMPARE(storedColumn(u"p01"_s, u"pdf_path"_s), QString());
    }

    void aHeldPupilsCardIsNotExported()
    {
        m_held.insert(u"p03"_s);
        show({u"principal"_s});
        StudentReportSheet* sheet = openSheetOf(u"p03"_s);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"sheetExportPdf"_s), Qt::LeftButton);
        // The message begins with the pupil's name, so only the part after the name is compared.
        QTRY_VERIFY(widgets::transientMessageIn(m_window.get())
                        .endsWith(u"'s card cannot be printed while their fees are on hold. Take the payment, or lift "
                                  "the hold in Finance."_s));
        QVERIFY(m_prints->prints.isEmpty());
    }

    void theClassPrintLeavesHeldPupilsOut_data()
    {
        // held is how many rows are put on hold, and printed counts print jobs, not cards: the
        // class goes out as one PDF, so it is 1 however many pupils are left.
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("view");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("message");
        QTest::newRow("none held") << 0 << false << 1 << QString();
        QTest::newRow("two held") << 2 << false << 1 << u"2 pupils were left out because their fees are on hold: "_s;
        // All six rows, including the pupil without marks. Holding kPupils alone would leave one
        // card to print.
        QTest::newRow("all held") << kPupils + 1 << false << 0
                                  << u"No cards were printed. Every pupil in this class has fees on hold."_s;
        QTest::newRow("all held, view") << kPupils + 1 << true << 0
                                        << u"No cards were printed. Every pupil in this class has fees on hold."_s;
        QTest::newRow("two held, view") << 2 << true << 0
                                        << u"2 pupils were left out because their fees are on hold: "_s;
    }
    void theClassPrintLeavesHeldPupilsOut()
    {
        QFETCH(int, held);
        QFETCH(bool, view);
        QFETCH(int, printed);
        QFETCH(QString, message);
        show({u"principal"_s});
        QTRY_COMPARE(m_page->shownRows().size(), kPupils + 1);
        QStringList heldNames;
        // Takes the first rows in the order of the list, and keeps their names in that order for
        // the message.
        for (const ReportRow& row : m_page->shownRows()) {
            if (heldNames.size() < held) {
                m_held.insert(row.studentId);
                heldNames << row.fullName;
            }
        }
        // The page may already have asked who is held. Without this it could go on with the
        // earlier, empty answer.
        m_scope->invalidate(finance::heldStudentIdsProvider(u"s1"_s));
        QTest::mouseClick(
            m_page->findChild<QPushButton*>(view ? u"reportCardsViewAll"_s : u"reportCardsPrintAll"_s), Qt::LeftButton);
        if (!message.isEmpty()) {
            QTRY_VERIFY(widgets::transientMessageIn(m_window.get()).startsWith(message));
            // For two pupils the names close the message, joined as "A, B" in the order of the
            // list.
            if (held == 2)
                QVERIFY(widgets::transientMessageIn(m_window.get()).endsWith(heldNames.join(u", "_s)));
        }
        if (printed > 0) {
            QTRY_COMPARE(m_prints->prints.size(), printed);
            QCOMPARE(m_prints->prints.first().name, u"Form 1A Term 1"_s);
        }
        // A view opens as long as one of the six pupils is free of a hold: with 2 held it does,
        // with 6 it does not.
        const bool opened = view && held <= kPupils;
        QTRY_COMPARE(m_pushed, opened ? 1 : 0);
        if (!printed)
            QVERIFY(m_prints->prints.isEmpty());
    }

    void legible_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Eight rows: two languages, two widths and two themes.
        for (const bool french : {false, true})
            for (const int width : {1200, 420})
                for (const bool dark : {false, true})
                    QTest::addRow("%s %d %s", french ? "fr" : "en", width, dark ? "dark" : "light")
                        << french << width << dark;
    }
    void legible()
    {
        QFETCH(bool, french);
        QFETCH(int, width);
        QFETCH(bool, dark);
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
        theme::applyTheme(dark ? theme::ThemeMode::dark : theme::ThemeMode::light);
        const quillora::testing::RowTheme rows;
        // The term is left without a start date, and the term information must be on the page
        // before it is examined, so it is covered by the check.
        m_database->execute(u"UPDATE term SET starts_on = NULL WHERE id = 't1'"_s);
        show({u"principal"_s}, width);
        QTRY_COMPARE(m_page->findChildren<QWidget*>(u"reportCardsRow"_s).size(), kPupils + 1);
        QVERIFY(m_page->findChild<QWidget*>(u"reportCardsTermInfo"_s));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"report cards page"_s);
        StudentReportSheet* sheet = openSheetOf(u"p01"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->findChild<QPushButton*>(u"sheetAction_issue"_s));
        // The sheet may have a window of its own, so that window is awaited and examined
        // separately from the page's.
        QVERIFY(QTest::qWaitForWindowExposed(sheet->window()));
        QUILLORA_VERIFY_LEGIBLE(sheet->window(), u"pupil report sheet"_s);
        widgets::AppSheet::of(sheet)->dismiss();
        theme::applyTheme(theme::ThemeMode::light);
    }

private:
    // Builds the scope, the window and the page, in that order. The extra overrides come after the
    // standard ones, and personId has no effect while m_latePerson is set. A test that calls this
    // twice must first take down the old page.
    void show(QStringList roles, int width = 1200, std::vector<state::Override> more = {},
        std::optional<QString> schoolId = u"s1"_s, QString personId = u"P9"_s)
    {
        std::vector<state::Override> overrides;
        overrides.push_back(auth::activeSchoolIdProvider.overrideWithValue(schoolId));
        overrides.push_back(auth::activeRolesProvider.overrideWithValue(roles));
        if (m_latePerson) {
            // Copied, so the override keeps working if the test resets m_latePerson while the
            // scope is still alive.
            const PersonSlot slot = *m_latePerson;
            overrides.push_back(
                auth::currentPersonIdProvider.overrideWith([slot](state::Ref& ref) { return ref.watch(slot); }));
        } else {
            overrides.push_back(auth::currentPersonIdProvider.overrideWithValue(
                state::AsyncValue<std::optional<QString>>::data(std::optional(personId))));
        }
        // Reads m_held when the provider is computed, so a later change needs the provider to be
        // invalidated.
        overrides.push_back(
            finance::heldStudentIdsProvider.overrideWith([this](state::Ref&, const QString&) { return m_held; }));
        overrides.push_back(reportImagesProvider.overrideWithValue(m_images));
        overrides.push_back(reportCardFilesProvider.overrideWithValue(m_files));
        for (state::Override& extra : more)
            overrides.push_back(std::move(extra));
        m_scope = std::make_unique<state::ProviderScope>(std::move(overrides));
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Counts the request to open a screen. The screen itself is deleted when the callback
        // returns, so it is never displayed.
        m_page = new ReportCardsPage([this](std::unique_ptr<QWidget>) { ++m_pushed; }, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Clicks the pupil's line and waits for the sheet. Returns null when either fails to appear,
    // so callers check the result before using it.
    StudentReportSheet* openSheetOf(const QString& studentId)
    {
        QWidget* line = nullptr;
        // Searched again on every poll, because the rows may be rebuilt while results load and a
        // widget found earlier could be gone.
        const auto shownLine = [&] {
            for (QWidget* candidate : m_page->findChildren<QWidget*>(u"reportCardsRow"_s)) {
                if (candidate->property("studentId").toString() == studentId && candidate->isVisible())
                    return candidate;
            }
            return static_cast<QWidget*>(nullptr);
        };
        // On failure the macro does a bare return, which would not compile in a function that
        // returns a pointer. Inside a lambda it only ends the lambda: the failure is recorded and
        // line stays null.
        [&] { QTRY_VERIFY((line = shownLine()) != nullptr); }();
        if (!line)
            return nullptr;
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(20, line->height() / 2));
        StudentReportSheet* sheet = nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((sheet = findSheetAnywhere()) != nullptr, 3000); }();
        return sheet;
    }

    // The sheet may not be a descendant of the page's window, so all top-level widgets are
    // searched.
    static StudentReportSheet* findSheetAnywhere()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* sheet = top->findChild<StudentReportSheet*>())
                return sheet;
        }
        return nullptr;
    }

    QString placeholderTitle() const
    {
        // No title gives an empty text, so a wait for a placeholder can go on polling, and a page
        // with none differs from every expected title.
        const auto* title = m_page->findChild<QLabel*>(u"reportCardsPlaceholderTitle"_s);
        return title ? title->text() : QString();
    }

    void storeStatus(const QString& studentId, const QString& status) const
    {
        reportcards::testing::ReportClassFixture::storeStatus(*m_database, studentId, status);
    }
    QString storedColumn(const QString& studentId, const QString& column) const
    {
        return reportcards::testing::ReportClassFixture::storedColumn(*m_database, studentId, column);
    }
    QString storedStatus(const QString& studentId) const { return storedColumn(studentId, u"status"_s); }

    engine::EngineMessenger m_messenger;
    std::shared_ptr<quillora::testing::KeptPrints> m_prints;
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    ReportCardsPage* m_page = nullptr;
    QSet<QString> m_held;
    std::optional<PersonSlot> m_latePerson; // the person, when a test has it load late
    int m_pushed = 0;
    // Declared before m_files, as is m_images, because m_files is constructed from both and
    // members are initialised in the order of declaration.
    UnreachableStorage m_storage;
    std::shared_ptr<const ReportImageSource> m_images = std::make_shared<reportcards::testing::NoImages>();
    std::shared_ptr<const ReportCardFiles> m_files = std::make_shared<ReportCardFiles>(m_storage, *m_images);
};

QTEST_MAIN(TestReportCardsPage)
#include "test_report_cards_page.moc"
