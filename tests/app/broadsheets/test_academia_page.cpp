// The results page's choices and loads (with a source of its own, no database), and the on-screen class mark
// sheet: its pages, its highlight, its red marks and its width.
#include "core/async/completion.h"
#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/filter_pill.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/zoom_viewer.h"
#include "engine/engine_messenger.h"
#include "features/auth/presentation/current_person.h"
#include "features/broadsheets/presentation/academia_page_model.h"
#include "features/broadsheets/presentation/academia_printing.h"
#include "features/broadsheets/presentation/class_marksheet_pages.h"
#include "features/broadsheets/presentation/master_academia_page.h"
#include "features/home/data/shell_preferences.h"
#include "l10n/catalogues.h"
#include "support/fake_clock.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::broadsheets;
using namespace std::chrono_literals;

namespace {

// The calendar's current choice is the second sequence of y2's first term, so a test can tell "the
// current one" from "the first one". y1 has terms but no sequences, which lets the tests move to a
// year where no sequence can be selected.
AcademiaCalendar twoYears()
{
    AcademiaCalendar calendar;
    calendar.years = {{u"y2"_s, u"2025-2026"_s,
                          {{u"t21"_s, u"First term"_s, {{u"s1"_s, u"Sequence 1"_s}, {u"s2"_s, u"Sequence 2"_s}}},
                              {u"t22"_s, u"Second term"_s, {}}}},
        {u"y1"_s, u"2024-2025"_s, {{u"t11"_s, u"First term"_s, {}}, {u"t12"_s, u"Second term"_s, {}}}}};
    calendar.yearId = u"y2"_s;
    calendar.termId = u"t21"_s;
    calendar.sequenceId = u"s2"_s;
    return calendar;
}

// Classes c1 and c2 share level l1, and c3 stands alone on l2, so choosing a level narrows the
// list visibly. c2 has no class master; the heading tests rely on that gap.
AcademiaScope leaderScope()
{
    AcademiaScope scope;
    scope.leader = true;
    scope.classes = {{u"c1"_s, u"l1"_s, u"Form 1"_s, u"Mr Abena"_s, u"Form 1 A"_s},
        {u"c2"_s, u"l1"_s, u"Form 1"_s, std::nullopt, u"Form 1 B"_s},
        {u"c3"_s, u"l2"_s, u"Form 2"_s, u"Mrs Ndi"_s, u"Form 2 A"_s}};
    scope.departments = {{u"d1"_s, u"Sciences"_s}, {u"d2"_s, u"Languages"_s}};
    scope.subjects = {
        {u"d2"_s, u"Languages"_s, u"english"_s, u"English"_s}, {u"d1"_s, u"Sciences"_s, u"maths"_s, u"Mathematics"_s}};
    // Each class offers both subjects, 3 x 2 = 6 offerings, so narrowing by department or subject
    // leaves no class without a match.
    for (const ScopeClass& klass : scope.classes)
        for (const QString& subject : {u"english"_s, u"maths"_s})
            scope.offerings.append({klass.id, subject});
    return scope;
}

// One recorded broadsheet request: what the model asked for, and the two handles with which a test
// drives it. Calling progress reports an amount done, while resolving or rejecting answer ends the
// load. Tests may do this late, out of order or not at all.
struct LoadCall {
    QStringList classIds;
    AcademiaPeriod period;
    std::optional<QSet<QString>> filter;
    async::Completion<BroadsheetResult> answer;
    std::function<void(int)> progress;
};

// A source answering from memory; each broadsheet load waits until the test answers it.
class FakeSource final : public AcademiaSource {
public:
    // While false, viewer() has nobody to report, the situation in which the model keeps retrying
    // its start.
    bool ready = true;
    AcademiaScope scopeValue = leaderScope();
    AcademiaCalendar calendarValue = twoYears();
    // broadsheet() is const in the interface but has to record its call, hence mutable. Entries
    // are shared pointers, so a call stays usable by the waiting coroutine and by the test however
    // the list grows.
    mutable QList<std::shared_ptr<LoadCall>> loads;

    std::optional<AcademiaViewer> viewer() const override
    {
        return ready ? std::optional(AcademiaViewer {u"u1"_s, u"school"_s, {u"principal"_s}}) : std::nullopt;
    }
    // The reads of person, scope and calendar finish without waiting. That is why tests can call
    // start() and look at the selections and the recorded load on the very next line.
    QCoro::Task<std::optional<QString>> personId(QString) const override { co_return u"p1"_s; }
    QCoro::Task<AcademiaScope> scope(std::optional<QString>, QStringList, QString) const override
    {
        co_return scopeValue;
    }
    QCoro::Task<AcademiaCalendar> calendar(QString) const override { co_return calendarValue; }
    QCoro::Task<BroadsheetResult> broadsheet(QStringList classIds, std::function<void(int)> progress,
        AcademiaPeriod period, QString, AcademiaScope, std::optional<QSet<QString>> filter) const override
    {
        auto call = std::make_shared<LoadCall>(LoadCall {classIds, period, filter, {}, progress});
        loads.append(call);
        // The coroutine waits on a copy, while the test resolves the one in the recorded call.
        // Both must refer to the same pending answer for the load to wake up.
        const async::Completion<BroadsheetResult> answer = call->answer;
        co_return co_await answer;
    }
};

// Indexes start at 0: pupil(0) is "Pupil 00" with rank 1, and the padding to two digits keeps
// names in order. Without an average there is no rank. Passing nullopt for maths stores the key
// without a value, which is not the same as a subject the pupil does not take.
BroadsheetRow pupil(int i, std::optional<double> average, std::optional<double> maths = 12)
{
    BroadsheetRow row;
    row.studentId = u"s%1"_s.arg(i);
    row.name = u"Pupil %1"_s.arg(i, 2, 10, QChar(u'0'));
    row.classId = u"c1"_s;
    row.className = u"Form 1 A"_s;
    row.marks.insert(u"maths"_s, maths);
    row.average = average;
    row.rank = average ? std::optional(i + 1) : std::nullopt;
    return row;
}

Broadsheet sheetOf(int pupils, int subjects = 1)
{
    Broadsheet sheet;
    BroadsheetDepartment department {u"d1"_s, u"Sciences"_s, {}};
    for (int s = 0; s < subjects; ++s) {
        // Subject 0 must have the key maths, since that is the one mark pupil() fills in. Further
        // subjects add columns without marks, which is enough for the width tests.
        const QString key = s == 0 ? u"maths"_s : u"subject%1"_s.arg(s);
        sheet.subjects.append({key, s == 0 ? u"Mathematics"_s : u"Subject %1"_s.arg(s), 1, u"d1"_s, u"Sciences"_s});
        department.subjectKeys << key;
    }
    sheet.departments = {department};
    for (int i = 0; i < pupils; ++i)
        sheet.rows.append(pupil(i, 12.5));
    // The summary's numbers match the rows above: each pupil has the average 12.5, so the three
    // counts are equal and so are the two averages.
    sheet.classSummaries = {{u"Form 1 A"_s, pupils, pupils, pupils, 12.5, 12.5}};
    return sheet;
}

BroadsheetResult resultOf(int pupils)
{
    BroadsheetResult result;
    result.sheet = sheetOf(pupils);
    return result;
}

} // namespace

// Two layers are tested. AcademiaPageModel is driven alone with a FakeSource, which covers
// choices, loads and retries without a window; MasterAcademiaPage and ClassMarksheetPages are
// shown and operated through clicks, wheel and keys. Fake printing is installed once and shared by
// the whole class.
class TestAcademiaPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. It sets the texts, theme, asset folder and
    // printing on which the later tests rely; cleanup() restores the texts and the theme. The
    // messenger is a member, so the pointer handed out here stays valid throughout the run.
    void initTestCase()
    {
        widgets::setUiTexts(std::make_shared<const l10n::AppLocalizationsEn>());
        theme::applyTheme(theme::ThemeMode::light);
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        m_prints = testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        platform::setMessengerForTesting(&m_messenger);
    }

    void theFullWidthToggleFoldsTheSideNavigationUntilThePageGoes()
    {
        state::ProviderScope scope {{auth::activeSchoolIdProvider.overrideWithValue(std::optional<QString>())}};
        auto source = std::make_shared<FakeSource>();
        // The page is held by pointer because the test destroys it half way, while the scope must
        // still be there to read the fold request afterwards.
        auto page = std::make_unique<MasterAcademiaPage>(AcademiaTab::classes, source);
        scope.attach(page.get());
        page->resize(1400, 900);
        page->show();
        QTRY_COMPARE(source->loads.size(), 1);
        source->loads[0]->answer.resolve(resultOf(3));
        QVERIFY(page->sideLayout());
        auto* toggle = page->findChild<QPushButton*>(u"ac-full-width"_s);
        QVERIFY(toggle && toggle->isVisible());
        QCOMPARE(toggle->toolTip(), u"Sheet across the whole window"_s);
        // One click does two things: it asks the shell, through sidebarFoldRequest, to fold its
        // navigation, and it folds the page's own side columns. The tooltip then names the way
        // back.
        toggle->click();
        QCOMPARE(scope.read(home::sidebarFoldRequest), std::optional(true));
        QVERIFY(!page->sideLayout());
        QCOMPARE(toggle->toolTip(), u"Show the side columns again"_s);
        page.reset();
        // The request lives outside the page, so leaving the page has to withdraw it. Otherwise
        // the navigation would stay folded with no toggle in sight to undo it.
        QCOMPARE(scope.read(home::sidebarFoldRequest), std::optional(false));
    }

    void everyViewIsLegible_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Two languages, two widths and two themes give 8 rows, and the tag, such as "fr 640
        // dark", is reused in the failure report.
        for (const bool french : {false, true})
            for (const int width : {1400, 640})
                for (const bool dark : {false, true})
                    QTest::addRow("%s %d %s", french ? "fr" : "en", width, dark ? "dark" : "light")
                        << french << width << dark;
    }

    void everyViewIsLegible()
    {
        QFETCH(bool, french);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Texts and theme are set before the page is built, so it is created in the row's language
        // and colours. The first branch is converted to the base type explicitly because the two
        // branches have unrelated pointer types.
        widgets::setUiTexts(french
                ? std::shared_ptr<const l10n::AppLocalizations>(std::make_shared<const l10n::AppLocalizationsFr>())
                : std::make_shared<const l10n::AppLocalizationsEn>());
        theme::applyTheme(dark ? theme::ThemeMode::dark : theme::ThemeMode::light);
        state::ProviderScope scope {{auth::activeSchoolIdProvider.overrideWithValue(std::optional<QString>())}};
        auto source = std::make_shared<FakeSource>();
        MasterAcademiaPage page(AcademiaTab::classes, source);
        scope.attach(&page);
        page.resize(width, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(source->loads.size(), 1);
        source->loads[0]->answer.resolve(resultOf(12));
        auto* views = page.findChild<QTabBar*>(u"ac-views"_s);
        QVERIFY(views);
        for (int view = 0; view < 3; ++view) {
            views->setCurrentIndex(view);
            // Switching a tab leaves layout and paint events in the queue. They have to run first,
            // or the check would judge the previous geometry.
            QCoreApplication::processEvents();
            const QStringList faults = testing::legibilityFaults(&page);
            QVERIFY2(faults.isEmpty(),
                qPrintable(testing::legibilityReport(QString::fromLatin1(QTest::currentDataTag()), faults)));
        }
    }

    // Qt Test calls this after each test and after each data row, also when one failed. Without
    // it, a French or dark row would change the texts that later tests compare.
    void cleanup()
    {
        widgets::setUiTexts(std::make_shared<const l10n::AppLocalizationsEn>());
        theme::applyTheme(theme::ThemeMode::light);
    }

    void aLoadEndingAfterThePageWentChangesNothing()
    {
        state::ProviderScope scope {{auth::activeSchoolIdProvider.overrideWithValue(std::optional<QString>())}};
        auto source = std::make_shared<FakeSource>();
        auto page = std::make_unique<MasterAcademiaPage>(AcademiaTab::classes, source);
        scope.attach(page.get());
        page->resize(800, 600);
        page->show();
        QTRY_COMPARE(source->loads.size(), 1);
        // The page goes while its load is still waiting, and the test's own pointer keeps the
        // source and the recorded call alive. Progress and answer then arrive with no page to
        // receive them. There is nothing left to compare: the test passes when both calls return
        // without touching the destroyed page.
        page.reset();
        source->loads[0]->progress(1);
        source->loads[0]->answer.resolve(resultOf(3));
    }

    void theThreePrintActionsMakeTheThreeDocuments()
    {
        state::ProviderScope scope {{auth::activeSchoolIdProvider.overrideWithValue(std::optional<QString>())}};
        auto source = std::make_shared<FakeSource>();
        MasterAcademiaPage page(AcademiaTab::classes, source);
        scope.attach(&page);
        page.resize(1400, 900);
        page.show();
        QTRY_COMPARE(source->loads.size(), 1);
        auto* sheet = page.findChild<QPushButton*>(u"ac-print-sheet-side"_s);
        QVERIFY(sheet && !sheet->isEnabled()); // nothing to print during the first load
        source->loads[0]->answer.resolve(resultOf(3));
        QVERIFY(sheet->isEnabled());
        // The list of kept prints is shared by the whole class, so it is emptied to make the
        // indexes below start at 0.
        m_prints->prints.clear();
        for (const QString& name :
            {u"ac-print-analytics-side"_s, u"ac-print-sheet-side"_s, u"ac-print-report-side"_s}) {
            const qsizetype before = m_prints->prints.size();
            page.findChild<QPushButton*>(name)->click();
            // Each document is awaited before the next button is clicked, for up to 20 seconds, so
            // the order of the prints is the order of the clicks.
            QTRY_COMPARE_WITH_TIMEOUT(m_prints->prints.size(), before + 1, 20000);
        }
        // The analytics and the report have names that begin alike, so the names alone cannot tell
        // them apart. The text read back from each PDF does: the first must contain "ACADEMIC
        // ANALYTICS", and the mark sheet must list its first pupil.
        QVERIFY(m_prints->prints[0].name.startsWith(u"ACADEMIC REPORT "_s));
        QVERIFY(m_prints->prints[1].name.startsWith(u"CLASS MARKSHEET "_s));
        QVERIFY(m_prints->prints[2].name.startsWith(u"ACADEMIC REPORT "_s));
        QVERIFY(testing::pdfPages(m_prints->prints[0].pdf).join(u"\n"_s).contains(u"ACADEMIC ANALYTICS"_s));
        QVERIFY(testing::pdfPages(m_prints->prints[1].pdf).join(u"\n"_s).contains(u"Pupil 00"_s));
        QVERIFY(testing::pdfPages(m_prints->prints[2].pdf).join(u"\n"_s).contains(u"ACADEMIC REPORT"_s));
    }

    void startUpRetriesEvery500msAtMost31Times()
    {
        // The fake clock replaces real waiting: time moves only through advance(), and the
        // override must stay in scope as long as the model may set timers.
        async::FakeClock clock;
        async::ClockOverride using_(clock);
        auto source = std::make_shared<FakeSource>();
        source->ready = false;
        AcademiaPageModel model(AcademiaTab::classes, source);
        model.start();
        QCOMPARE(model.attempts(), 1);
        QCOMPARE(clock.pendingTimers(), 1);
        // The first try happens inside start(). At 499 ms nothing more may have run, and the one
        // remaining millisecond brings the second try, which pins the interval to exactly 500 ms.
        clock.advance(499ms);
        QCOMPARE(model.attempts(), 1);
        clock.advance(1ms);
        QCOMPARE(model.attempts(), 2);
        // Two tries are done, so 30 of these 40 steps bring another and the last ten must find no
        // timer. The total is 32, not 42.
        for (int i = 0; i < 40; ++i)
            clock.advance(500ms);
        // 31 retries after the first try, then the page stays on its spinner.
        QCOMPARE(model.attempts(), 32);
        QCOMPARE(clock.pendingTimers(), 0);
        QVERIFY(!model.scope());
    }

    void anEmptySchoolIsReadAgainWhileShowingWhatWasFound()
    {
        async::FakeClock clock;
        async::ClockOverride using_(clock);
        auto source = std::make_shared<FakeSource>();
        // An empty scope differs from having none: the read succeeded and is kept for display, but
        // the model plans another read in case the data arrives later. Once classes are found, the
        // retry timer is gone.
        source->scopeValue = AcademiaScope {};
        AcademiaPageModel model(AcademiaTab::classes, source);
        model.start();
        QVERIFY(model.scope());
        QCOMPARE(clock.pendingTimers(), 1);
        source->scopeValue = leaderScope();
        clock.advance(500ms);
        QCOMPARE(model.scope()->classes.size(), 3);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void startUpFillsTheSelectionsAndLoads()
    {
        auto source = std::make_shared<FakeSource>();
        // The subclass tab always works on one class, so start() picks the first one, and the load
        // asks for c1 alone. The calendar has a current sequence, which makes the period a
        // sequence instead of a term.
        AcademiaPageModel model(AcademiaTab::subclass, source);
        model.start();
        QCOMPARE(model.selection(AcademiaFilter::year), u"y2"_s);
        QCOMPARE(model.selection(AcademiaFilter::term), u"t21"_s);
        QCOMPARE(model.selection(AcademiaFilter::sequence), u"s2"_s);
        QCOMPARE(model.selection(AcademiaFilter::klass), u"c1"_s); // the subclass tab's first class
        QCOMPARE(source->loads.size(), 1);
        QCOMPARE(source->loads[0]->classIds, QStringList {u"c1"_s});
        QCOMPARE(source->loads[0]->period.period, tpl::ReportPeriod::sequence);
        QVERIFY(model.loading());
        // Progress reported by the source reaches the model while the load is open; resolving the
        // answer then ends the loading state at once.
        source->loads[0]->progress(1);
        QCOMPARE(model.done(), 1);
        source->loads[0]->answer.resolve(resultOf(3));
        QVERIFY(!model.loading());
        QVERIFY(model.hasRows());
    }

    void filterChoices()
    {
        auto source = std::make_shared<FakeSource>();
        AcademiaPageModel model(AcademiaTab::classes, source);
        model.start();
        QVERIFY(!model.selection(AcademiaFilter::klass)); // "All classes" on the class tab
        QCOMPARE(model.inScope().size(), 3);

        // Another year: its first term, no sequence.
        model.choose(AcademiaFilter::year, u"y1"_s);
        // A term id belongs to one year, so the old t21 cannot be kept. y1's list begins with t11
        // and has no sequences, so the sheet covers the whole term.
        QCOMPARE(model.selection(AcademiaFilter::term), u"t11"_s);
        QVERIFY(!model.selection(AcademiaFilter::sequence));
        QCOMPARE(source->loads.last()->period.period, tpl::ReportPeriod::term);

        // "Whole year": an annual sheet keyed by the year's first term.
        model.choose(AcademiaFilter::term, std::nullopt);
        // Clearing the term does not leave the load without one: the period turns annual and still
        // carries t11 as its term id.
        QCOMPARE(source->loads.last()->period.period, tpl::ReportPeriod::annual);
        QCOMPARE(source->loads.last()->period.termId, u"t11"_s);
        QVERIFY(!source->loads.last()->period.sequenceId);

        // A level clears the class and narrows the class choices.
        model.choose(AcademiaFilter::klass, u"c3"_s);
        QCOMPARE(source->loads.last()->classIds, QStringList {u"c3"_s});
        model.choose(AcademiaFilter::level, u"l1"_s);
        QVERIFY(!model.selection(AcademiaFilter::klass));
        QCOMPARE(model.classChoices().size(), 2);
        QCOMPARE(source->loads.last()->classIds, (QStringList {u"c1"_s, u"c2"_s}));
        // No filter means that all subjects count. It must stay distinct from an empty set, which
        // lets no subject through and is what the subjects tab sends when none is chosen.
        QVERIFY(!source->loads.last()->filter); // every subject counts on the class tab
        QCOMPARE(model.levels().size(), 2);
    }

    void departmentAndSubjectChoicesClearTheClass()
    {
        auto source = std::make_shared<FakeSource>();
        AcademiaPageModel department(AcademiaTab::department, source);
        department.start();
        department.choose(AcademiaFilter::klass, u"c2"_s);
        // The department is turned into the keys of its subjects: d2 holds only english, so that
        // is the filter sent. The class chosen before is dropped, and the sheet covers the whole
        // school again.
        department.choose(AcademiaFilter::department, u"d2"_s);
        QVERIFY(!department.selection(AcademiaFilter::klass));
        QCOMPARE(source->loads.last()->filter, (QSet<QString> {u"english"_s}));

        AcademiaPageModel subjects(AcademiaTab::subjects, source);
        subjects.start();
        subjects.choose(AcademiaFilter::klass, u"c2"_s);
        subjects.choose(AcademiaFilter::subject, u"maths"_s);
        QVERIFY(!subjects.selection(AcademiaFilter::klass));
        // Both models record into the same source, so last() is the newest load of either. Here it
        // belongs to the subjects model, whose filter is the chosen subject itself.
        QCOMPARE(source->loads.last()->filter, (QSet<QString> {u"maths"_s}));
    }

    void headings()
    {
        const l10n::AppLocalizationsEn english;
        auto source = std::make_shared<FakeSource>();
        AcademiaPageModel department(AcademiaTab::department, source);
        department.start();
        // Choosing the term clears the sequence s2 set at the start, although the term itself does
        // not change. The subtitle therefore ends with the term's name.
        department.choose(AcademiaFilter::term, u"t21"_s); // the term, no sequence
        department.choose(AcademiaFilter::department, u"d1"_s);
        const SheetHeading heading = department.heading(english);
        QCOMPARE(heading.title, u"DEPARTMENT MARKSHEET"_s);
        QCOMPARE(heading.subtitle, u"2025-2026 / Whole school / Sciences / First term"_s);
        QCOMPARE(heading.averageLabel, u"Department average"_s);
        QVERIFY(!heading.showDepartmentAverages);
        // The second argument asks for the report's heading, which replaces the tab's own title.
        QCOMPARE(department.heading(english, true).title, u"ACADEMIC REPORT"_s);

        AcademiaPageModel classes(AcademiaTab::classes, source);
        classes.start();
        QVERIFY(!classes.heading(english).classMaster); // all classes, no level
        classes.choose(AcademiaFilter::klass, u"c1"_s);
        QCOMPARE(classes.heading(english).classMaster, u"Class master: Mr Abena"_s);
        QCOMPARE(classes.heading(english).subtitle, u"2025-2026 / Form 1 A / Sequence 2"_s);
        classes.choose(AcademiaFilter::klass, u"c2"_s);
        // c2 has no class master, so the line is left out rather than printed with an empty name.
        QVERIFY(!classes.heading(english).classMaster);
        classes.choose(AcademiaFilter::level, u"l1"_s);
        // For a level the line lists the classes that have a master, each with its name. l1 holds
        // c1 and c2, and c2 is skipped, so one entry remains under the plural label.
        QCOMPARE(classes.heading(english).classMaster, u"Class masters: Form 1 A: Mr Abena"_s);
        // French sets each colon off its label.
        QCOMPARE(classes.heading(l10n::AppLocalizationsFr()).classMaster,
            u"Professeurs principaux\u00a0: Form 1 A\u00a0: Mr Abena"_s);
        QCOMPARE(classes.heading(english).subtitle, u"2025-2026 / Form 1 / Sequence 2"_s);
        QVERIFY(classes.heading(english).showDepartmentAverages);
    }

    void aSlowLoadNeverReplacesANewerOne()
    {
        auto source = std::make_shared<FakeSource>();
        AcademiaPageModel model(AcademiaTab::classes, source);
        model.start();
        // The second load starts while the first is still waiting. From here the model may accept
        // news from the second one alone, whichever ends first.
        model.choose(AcademiaFilter::klass, u"c1"_s);
        QCOMPARE(source->loads.size(), 2);
        source->loads[1]->answer.resolve(resultOf(2));
        QCOMPARE(model.result()->sheet.rows.size(), 2);
        // The first, slower load ends last: its progress, sheet and failure are dropped.
        source->loads[0]->progress(3);
        // The late call reported 3, but the count stays 0 because it belongs to a load that has
        // been replaced.
        QCOMPARE(model.done(), 0);
        source->loads[0]->answer.resolve(resultOf(30));
        QCOMPARE(model.result()->sheet.rows.size(), 2);
        QVERIFY(!model.loading());

        model.choose(AcademiaFilter::klass, u"c2"_s);
        // This time the newest load fails, so its error is shown. The message of the exception has
        // to appear in the text the user sees.
        source->loads.last()->answer.reject(std::make_exception_ptr(std::runtime_error("disk gone")));
        QVERIFY(model.error());
        QVERIFY(model.error()->contains(u"disk gone"_s));
        QCOMPARE(model.result()->sheet.rows.size(), 2); // the previous sheet stays
    }

    void noPeriodOrNoSubjectGivesAnEmptySheet()
    {
        auto source = std::make_shared<FakeSource>();
        // The current year has no terms, so there is no period to ask for. The model skips the
        // source and sets an empty result itself, which lets the page show an empty sheet instead
        // of loading for ever.
        source->calendarValue.years[0].terms.clear();
        AcademiaPageModel model(AcademiaTab::classes, source);
        model.start();
        QVERIFY(source->loads.isEmpty());
        QVERIFY(model.result() && !model.hasRows());

        auto noSubjects = std::make_shared<FakeSource>();
        AcademiaPageModel subjects(AcademiaTab::subjects, noSubjects);
        subjects.start();
        subjects.choose(AcademiaFilter::subject, std::nullopt);
        // With no subject chosen the filter is an empty set, not nullopt, since nullopt would
        // bring the marks of all subjects.
        QCOMPARE(noSubjects->loads.last()->filter, QSet<QString> {});
    }

    // The page's filter row: the subclass tab has no level filter and no "All classes", and starts on its first
    // class; the class tab has both.
    void theFilterRowOfEachTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("levels");
        QTest::addColumn<QString>("classShown");
        QTest::addColumn<bool>("allClasses");
        QTest::newRow("classes") << int(AcademiaTab::classes) << true << u"All classes"_s << true;
        QTest::newRow("subclass") << int(AcademiaTab::subclass) << false << u"Form 1 A"_s << false;
    }
    void theFilterRowOfEachTab()
    {
        QFETCH(int, tab);
        QFETCH(bool, levels);
        QFETCH(QString, classShown);
        QFETCH(bool, allClasses);
        state::ProviderScope scope {{auth::activeSchoolIdProvider.overrideWithValue(std::optional<QString>())}};
        auto source = std::make_shared<FakeSource>();
        MasterAcademiaPage page(AcademiaTab(tab), source);
        scope.attach(&page);
        page.resize(1400, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(source->loads.size(), 1);
        source->loads[0]->answer.resolve(resultOf(3));
        QTRY_VERIFY(page.findChild<widgets::FilterPill*>(u"ac-class"_s));
        QCOMPARE(page.findChild<widgets::FilterPill*>(u"ac-level"_s) != nullptr, levels);
        auto* klass = page.findChild<widgets::FilterPill*>(u"ac-class"_s);
        QCOMPARE(klass->shownValue(), classShown);
        QTest::mouseClick(klass, Qt::LeftButton);
        QWidget* dropdown = nullptr;
        // The dropdown is a window of its own, so it is looked up among the top-level widgets and
        // not inside the page. The extra parentheses hold an assignment that is repeated on each
        // poll until a visible dropdown is found.
        QTRY_VERIFY((dropdown = openDropdown()));
        QStringList entries;
        for (auto* label : dropdown->findChildren<widgets::OneLineLabel*>(u"dropdownLabel"_s))
            entries << label->text();
        QCOMPARE(entries.contains(u"All classes"_s), allClasses);
        QVERIFY(entries.contains(u"Form 2 A"_s));
        QTest::keyClick(dropdown, Qt::Key_Escape);
        // Waiting for the dropdown to go keeps the next row from finding this one and reading its
        // entries.
        QTRY_VERIFY(!openDropdown());
    }

    void aTeacherHasOnlyTheSubjectsTab()
    {
        auto source = std::make_shared<FakeSource>();
        source->scopeValue.leader = false;
        // Without the leader flag, a person is bound to the pairs of class and subject they teach.
        // The class tab is then refused, while the subjects tab stays open. The answer is asked
        // after start(), when the scope has been read.
        source->scopeValue.taughtPairs = {{u"c1"_s, u"maths"_s}};
        AcademiaPageModel classes(AcademiaTab::classes, source);
        classes.start();
        QVERIFY(!classes.tabAllowed());
        AcademiaPageModel subjects(AcademiaTab::subjects, source);
        subjects.start();
        QVERIFY(subjects.tabAllowed());
    }

    void aBilingualPrintShowsTheStateHeader()
    {
        auto block = std::make_shared<const tpl::LetterheadBlock>();
        QVERIFY(!block->settings().stateHeader);
        // The shared block is const, so the state header is switched on in the block returned for
        // printing. The original stays off, and other settings such as the motto carry over.
        QVERIFY(printedLetterhead(block, true)->settings().stateHeader);
        QVERIFY(!printedLetterhead(block, false)->settings().stateHeader);
        QCOMPARE(printedLetterhead(block, true)->settings().showMotto, block->settings().showMotto);
    }

    void marksheetPagesOfTwentyPupils()
    {
        ClassMarksheetPages pages;
        pages.resize(1200, 800);
        // 21 pupils are one more than a page holds. Rows 0 to 19 stand on the first page and row
        // 20 on the second; endRow is exclusive, hence 21. The summary belongs to the last page
        // alone.
        pages.setSheet(sheetOf(21), {u"CLASS MARKSHEET"_s, u"2025 / Form 1 A"_s, {}, u"General average"_s, true});
        QCOMPARE(pages.pages().size(), 2);
        const ClassMarksheetPage* second = pages.pages()[1];
        QCOMPARE(second->pageLayout().firstRow, 20);
        QCOMPARE(second->pageLayout().endRow, 21);
        QVERIFY(second->hasSummary());
        QVERIFY(!pages.pages()[0]->hasSummary());
        QCOMPARE(second->objectName(), u"ac-page-1"_s);

        // Exactly 20 pupils fill one page, and no empty second page may follow just to carry the
        // summary. The pages are fetched again, because setSheet() builds a new list.
        pages.setSheet(sheetOf(20), {});
        QCOMPARE(pages.pages().size(), 1);
        QVERIFY(pages.pages()[0]->hasSummary());
    }

    void tappingACellTwiceClearsTheHighlight()
    {
        ClassMarksheetPages pages;
        pages.resize(1200, 800);
        pages.show();
        pages.setSheet(sheetOf(25), {u"T"_s, u"S"_s, {}, u"Average"_s, true});
        ClassMarksheetPage* first = pages.pages()[0];
        // cellRect() takes the column first and then the row, the same order as
        // MarksheetSelection.
        const QRectF cell = first->cellRect(4, 3);
        QVERIFY(!cell.isEmpty());
        QTest::mouseClick(first, Qt::LeftButton, {}, cell.center().toPoint());
        QCOMPARE(pages.selection(), (MarksheetSelection {4, 3}));
        QTest::mouseClick(first, Qt::LeftButton, {}, first->cellRect(5, 4).center().toPoint());
        // A tap on another cell moves the highlight there; a tap on the highlighted cell itself
        // removes it.
        QCOMPARE(pages.selection(), (MarksheetSelection {5, 4}));
        QTest::mouseClick(first, Qt::LeftButton, {}, first->cellRect(5, 4).center().toPoint());
        QVERIFY(!pages.selection());
        // A row of page 2 is tapped on page 2.
        ClassMarksheetPage* second = pages.pages()[1];
        QTest::mouseClick(second, Qt::LeftButton, {}, second->cellRect(0, 22).center().toPoint());
        // Rows are counted through the whole sheet, not per page: row 22 is the third row of page
        // 2, which starts at row 20.
        QCOMPARE(pages.selection(), (MarksheetSelection {0, 22}));
    }

    // On a phone each page is fitted to the width inside a zoom viewer: Ctrl and the wheel, or a touch pad's pinch,
    // zoom it about the fingers while its box keeps its place in the list; a drag pans it and selects nothing; a tap
    // at that zoom still selects the cell under it. Wide, the pages stand in the list as they are.
    void aPhonePageZoomsAndPans_data() { quillora::testing::addPageScreenshotRows(); }
    void aPhonePageZoomsAndPans()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const quillora::testing::RowTheme theme;
        const quillora::testing::ShownLanguage language(french);
        QWidget window;
        window.resize(width, 800);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* pages = new ClassMarksheetPages(&window);
        column->addWidget(pages);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        pages->setSheet(sheetOf(25, 8), {u"T"_s, u"S"_s, {}, u"Average"_s, true});
        ClassMarksheetPage* first = pages->pages()[0];
        // From 700 pixels on there is no zoom viewer, and each page is a direct child of the
        // scrolled widget. The rest of the test covers narrow windows.
        if (width >= 700) {
            QVERIFY(!pages->findChild<widgets::ZoomViewer*>());
            QCOMPARE(first->parentWidget(), pages->widget());
            QUILLORA_VERIFY_LEGIBLE(&window, u"mark sheet pages"_s);
            return;
        }
        auto* viewer = pages->findChild<widgets::ZoomViewer*>(u"ac-page-zoom-0"_s);
        QVERIFY(viewer);
        // Fitting happens after the layout has run, so the test waits for a width that is positive
        // and no larger than the viewport before it remembers sizes.
        QTRY_VERIFY(viewer->width() <= pages->viewport()->width() && viewer->width() > 0);
        QUILLORA_VERIFY_LEGIBLE(&window, u"phone mark sheet"_s);
        const QSize fitted = viewer->size();
        QCOMPARE(first->size(), fitted);
        const QPoint boxAt = viewer->mapTo(&window, QPoint(0, 0));

        const QPointF middle(fitted.width() / 2.0, fitted.height() / 4.0);
        // A wheel delta of 240 is two ordinary steps of 120. The expected zoom is 1.44, or 1.2 x
        // 1.2, so each step multiplies the zoom by 1.2. The event goes to the page, which fills
        // the box, so its position is mapped into the page.
        QWheelEvent wheel(first->mapFrom(viewer, middle), viewer->mapToGlobal(middle), {}, QPoint(0, 240), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(first, &wheel);
        QCOMPARE(viewer->zoom(), 1.44);
        // A pinch value of 0.5 enlarges by the factor 1 + 0.5, so 1.44 becomes 2.16.
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, middle, middle,
            viewer->mapToGlobal(middle), 0.5, {});
        QApplication::sendEvent(viewer, &pinch);
        QCOMPARE(viewer->zoom(), 2.16);
        // Zooming enlarges the page inside the viewer, not the viewer itself. If the box grew or
        // moved, the other pages in the list would jump under the user's fingers.
        QCOMPARE(viewer->size(), fitted);
        QCOMPARE(viewer->mapTo(&window, QPoint(0, 0)), boxAt);
        QVERIFY(first->width() > 2 * fitted.width());

        const QPoint before = first->pos();
        // The pointer moves over the box, where the page under it moves with the drag.
        const QPoint grip(fitted.width() / 2, fitted.height() / 2);
        // Mapped afresh for each event: the page moves during the drag, so the same point of the
        // box is another point of the page after each step.
        const auto onPage = [&](QPoint inBox) { return first->mapFrom(viewer, inBox); };
        QTest::mousePress(first, Qt::LeftButton, {}, onPage(grip));
        QTest::mouseMove(first, onPage(grip - QPoint(30, 0)));
        QTest::mouseMove(first, onPage(grip - QPoint(60, 0)));
        QTest::mouseRelease(first, Qt::LeftButton, {}, onPage(grip - QPoint(60, 0)));
        // Two moves of 30 pixels to the left shift the page by 60 in all. The release ends the
        // drag and must not count as a tap, so no cell is selected.
        QCOMPARE(first->pos(), before - QPoint(60, 0));
        QVERIFY(!pages->selection());

        // The first pupil's cell in sight in the box, tapped.
        std::optional<MarksheetSelection> inSight;
        // At this zoom much of the page lies outside the box, and a fixed cell could be hidden.
        // The search takes the first cell whose centre is inside; testing inSight in both
        // conditions ends both loops at the first hit.
        for (int row = 0; row < 20 && !inSight; ++row)
            for (int col = 0; col < 10 && !inSight; ++col)
                if (viewer->rect().contains(first->mapTo(viewer, first->cellRect(col, row).center().toPoint())))
                    inSight = MarksheetSelection {col, row};
        QVERIFY(inSight);
        QTest::mouseClick(first, Qt::LeftButton, {}, first->cellRect(inSight->col, inSight->row).center().toPoint());
        QCOMPARE(pages->selection(), inSight);
    }

    void redFollowsTheUnroundedValue_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        // 9.96 is printed as 10.0 and still is red, because the colour is decided on the value
        // before rounding. Exactly 10 is not red.
        QTest::newRow("9.96") << std::optional(9.96) << u"10.0"_s << true;
        QTest::newRow("10") << std::optional(10.0) << u"10.0"_s << false;
        QTest::newRow("no mark") << std::optional<double>() << u"--"_s << false;
    }

    void redFollowsTheUnroundedValue()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, text);
        QFETCH(bool, red);
        Broadsheet sheet = sheetOf(1);
        sheet.rows[0].marks[u"maths"_s] = value;
        const l10n::AppLocalizationsEn english;
        const QList<MarksheetColumn> columns = marksheetColumns(sheet, {}, english);
        // The sheet has one subject, so a subject column is certain to be found and the iterator
        // can be dereferenced below.
        const auto subject = std::find_if(columns.begin(), columns.end(),
            [](const MarksheetColumn& column) { return column.kind == MarksheetColumn::Kind::subject; });
        const MarksheetCell cell = marksheetCell(sheet, *subject, 0, english);
        QCOMPARE(cell.text, text);
        QCOMPARE(cell.red, red);
        // A subject the pupil does not take is empty.
        sheet.rows[0].marks.remove(u"maths"_s);
        // A key without a value prints "--", a mark still missing; a key that is not there at all
        // prints nothing. Code that fills the marks has to keep the two apart.
        QCOMPARE(marksheetCell(sheet, *subject, 0, english).text, QString());
    }

    void fewSubjectsStretchManyScroll()
    {
        ClassMarksheetPages pages;
        pages.resize(1200, 800);
        pages.show();
        const SheetHeading heading {u"T"_s, u"S"_s, {}, u"Average"_s, true};
        pages.setSheet(sheetOf(3, 2), heading);
        QVERIFY(QTest::qWaitForWindowExposed(&pages));
        const double available = pages.viewport()->width() - 48;
        // The page takes the larger of two widths, the room in the viewport less 48 pixels and the
        // width its columns need, rounded up to whole pixels. With two subjects the room wins, so
        // the table stretches and no scroll bar is needed.
        QTRY_COMPARE(
            pages.pages()[0]->width(), int(std::ceil(std::max(available, naturalPageWidth(sheetOf(3, 2), heading)))));
        QVERIFY(pages.pages()[0]->tableWidth() > naturalPageWidth(sheetOf(3, 2), heading) - 56);
        QVERIFY(!pages.horizontalScrollBar()->isVisible());

        pages.setSheet(sheetOf(3, 30), heading);
        const double natural = naturalPageWidth(sheetOf(3, 30), heading);
        // With 30 subjects the natural width is 33 x 40 + 414 = 1734 pixels. That is more than the
        // 1200 of the window, so the page keeps its natural width and the list scrolls sideways.
        QCOMPARE(natural, (30 + 1 + 2) * 40.0 + 414);
        QTRY_COMPARE(pages.pages()[0]->width(), int(std::ceil(natural)));
        QTRY_VERIFY(pages.horizontalScrollBar()->isVisible());
    }

private:
    // Hidden dropdowns are passed over, so one that was closed but not yet deleted does not count.
    // Without a match the result is null, which the polling callers take as "not open".
    static QWidget* openDropdown()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == u"pickerDropdown"_s && top->isVisible())
                return top;
        return nullptr;
    }

    engine::EngineMessenger m_messenger;
    // Collects the printed documents of all tests in this class, so a test that counts or indexes
    // them has to empty the list first.
    std::shared_ptr<testing::KeptPrints> m_prints;
};

// Widgets need a full application object, which this macro creates before the tests run.
QTEST_MAIN(TestAcademiaPage)
#include "test_academia_page.moc"
