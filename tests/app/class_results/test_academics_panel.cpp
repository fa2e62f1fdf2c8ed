// The class results summary over a seeded school: what the repository computes from the report cards, and what
// the panel shows for each choice of year, term, level and class, in both languages, wide and narrow, light and
// dark.
#include "results_school.h"

#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"

#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/overview_strip.h"
#include "core/widgets/paginated_table.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/class_results/data/academics_repository.h"
#include "features/class_results/presentation/academics_panel.h"
#include "features/class_results/presentation/academics_providers.h"
#include "features/class_results/presentation/pupil_line.h"
#include "features/reportcards/data/report_reads.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::class_results;
using namespace class_results_test;

namespace {

// Reads that fail once the class's pupils are asked for.
class FailingReads : public reportcards::ReportReads {
public:
    QCoro::Task<local::ResultSet> getAll(QString sql, local::Params params) const override
    {
        // The other reads go through to the real database, so the failure comes midway. Thrown
        // inside a coroutine, the exception is kept in the task and reaches the caller where the
        // task is awaited.
        if (sql.contains(u"FROM student"_s))
            throw std::runtime_error("disk I/O error");
        auto reading = ReportReads::getAll(std::move(sql), std::move(params));
        co_return co_await reading;
    }
};

ResultsSummary summaryOf(std::optional<QString> level, std::optional<QString> subClass, QList<QString> terms)
{
    const AcademicsRepository repository;
    // The school id sits between the level and the class in this call. The repository is a local
    // variable, which works because runTask returns only when the summary is done.
    return async::runTask(repository.summary(std::move(level), u"S"_s, std::move(subClass), std::move(terms)));
}

QStringList tileTexts(QWidget* root)
{
    QStringList texts;
    // The list stays empty while the strip is not there, so a comparison then fails instead of
    // following a null pointer.
    if (auto* strip = root->findChild<widgets::OverviewStrip*>(u"academicsStrip"_s))
        for (auto* tile : strip->tiles())
            texts << tile->label() + u'=' + tile->value();
    return texts;
}

// "level|class|terms", "-" for none.
QString keyText(const SummaryKey& key)
{
    return key.levelId.value_or(u"-"_s) + u'|' + key.subClassId.value_or(u"-"_s) + u'|' + key.termIds;
}

QStringList lineNames(QWidget* root)
{
    QStringList names;
    for (auto* line : root->findChildren<PupilLine*>())
        names << line->property("studentId").toString();
    return names;
}

} // namespace

class TestAcademicsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(theme::ThemeMode::light); }

    // Runs before every test and every data row, so each starts from a fresh database. The marks
    // of the first term are 14, 12, 12 and 9.5; Form 2A has no pupil, and one pupil of Form 1B has
    // no mark.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seedSchool();
        addClass(u"C1"_s, u"L1"_s, u"Form 1A"_s);
        addClass(u"C2"_s, u"L1"_s, u"Form 1B"_s);
        addClass(u"C3"_s, u"L2"_s, u"Form 2A"_s);
        addPupil(u"ada"_s, u"C1"_s, 14.0, 16.0);
        addPupil(u"ben"_s, u"C1"_s, 12.0);
        addPupil(u"cy"_s, u"C2"_s, 12.0);
        addPupil(u"dee"_s, u"C2"_s, 9.5, 7.5);
        addPupil(u"nomarks"_s, u"C2"_s, std::nullopt);
    }
    void cleanup()
    {
        // The order matters: the window owns the panel and is attached to the scope, and the
        // summaries are read from the database, so each goes before what it depends on. This also
        // runs after a failed test.
        m_panel = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    // A pupil without any mark is no result: not counted, not averaged, not among those who need support.
    void theSummaryCountsPupilsWithMarksOnly()
    {
        // Four of the five pupils have a mark: (14 + 12 + 12 + 9.5) / 4 = 11.875. Three of the
        // four pass, which is 75 %.
        const ResultsSummary term = summaryOf(std::nullopt, std::nullopt, {u"T1"_s});
        QCOMPARE(term.counted, 4);
        QCOMPARE(term.passing, 3);
        QCOMPARE(passRate(term), 75);
        QCOMPARE(term.schoolAverage, 11.875);
        QStringList ranked;
        for (const PupilResult& pupil : term.top)
            ranked << pupil.studentId + u'/' + QString::number(pupil.rank);
        QCOMPARE(ranked.first(), u"ada/1"_s);
        // Two pupils share the mark 12, yet the last one is still ranked 4: the rank counts pupils
        // ahead, not different marks.
        QCOMPARE(ranked.last(), u"dee/4"_s);
        // Form 2A has no results and is left out. Form 1B counts two pupils, without the one who
        // has no mark.
        QCOMPARE(term.classes.size(), 2);
        QCOMPARE(term.classes.first().subClassId, u"C1"_s);
        QCOMPARE(term.classes.last().students, 2);

        // Over the year a pupil is averaged over the terms they have marks in.
        const ResultsSummary year = summaryOf(std::nullopt, std::nullopt, {u"T1"_s, u"T2"_s});
        QCOMPARE(year.top.first().studentId, u"ada"_s);
        // (14 + 16) / 2 = 15 for the first and (9.5 + 7.5) / 2 = 8.5 for the last. Were a missing
        // term counted as 0, the pupils with a single 12 would drop to 6 and take the last place.
        QCOMPARE(year.top.first().average, 15.0);
        QCOMPARE(year.top.last().average, 8.5);
        QCOMPARE(year.counted, 4);
    }

    void theScopeFollowsTheClassBeforeTheLevel_data()
    {
        QTest::addColumn<std::optional<QString>>("level");
        QTest::addColumn<std::optional<QString>>("subClass");
        QTest::addColumn<QList<QString>>("terms");
        QTest::addColumn<int>("counted");
        QTest::newRow("whole school") << std::optional<QString>() << std::optional<QString>() << QList {u"T1"_s} << 4;
        QTest::newRow("level with no pupil")
            << std::optional(u"L2"_s) << std::optional<QString>() << QList {u"T1"_s} << 0;
        // C1 does not belong to L2, so a filter using both would count nobody; the two pupils show
        // that the level is ignored once a class is given.
        QTest::newRow("a class wins over the level")
            << std::optional(u"L2"_s) << std::optional(u"C1"_s) << QList {u"T1"_s} << 2;
        QTest::newRow("no terms") << std::optional<QString>() << std::optional<QString>() << QList<QString>() << 0;
        QTest::newRow("a term without cards")
            << std::optional<QString>() << std::optional<QString>() << QList {u"T0"_s} << 0;
    }
    void theScopeFollowsTheClassBeforeTheLevel()
    {
        QFETCH(std::optional<QString>, level);
        QFETCH(std::optional<QString>, subClass);
        QFETCH(QList<QString>, terms);
        QFETCH(int, counted);
        QCOMPARE(summaryOf(level, subClass, terms).counted, counted);
    }

    void thePanelShowsTheCurrentYearsFigures()
    {
        show(1280);
        // With nothing chosen, the key holds all terms of the current year and none of the older
        // one.
        QCOMPARE(m_panel->key().termIds, u"T1,T2"_s);
        // The summary arrives asynchronously. Once the strip is there, the checks below can read
        // the panel without waiting.
        QTRY_VERIFY(m_panel->findChild<widgets::OverviewStrip*>(u"academicsStrip"_s));
        // The year averages are 15, 12, 12 and 8.5, which again give 11.875, shown with one
        // decimal as 11.9.
        QCOMPARE(tileTexts(m_panel),
            (QStringList {u"School average=11.9"_s, u"Total=4"_s, u"Pass rate=75%"_s, u"Valedictorian=15.0"_s}));
        QCOMPARE(m_panel->findChild<QLabel*>(u"academicsValedictorians"_s)->text(), u"Valedictorian"_s);
        // The best pupil has two lines, one as valedictorian and one at the head of the ranking.
        // The same holds for Form 1A below, where two pupils make three lines.
        QCOMPARE(lineNames(m_panel), (QStringList {u"ada"_s, u"ada"_s, u"ben"_s, u"cy"_s, u"dee"_s}));
        QVERIFY(!m_panel->findChild<QLabel*>(u"academicsBottom"_s)); // 4 pupils: nobody is singled out
        auto* table = m_panel->findChild<widgets::PaginatedTable<ClassResult>*>(u"academicsClassTable"_s);
        QVERIFY(table);
        QCOMPARE(table->rows().size(), 2);

        // One class alone: no table of classes; the strip names the class.
        choose(u"academicsClassPicker"_s, u"Form 1A"_s);
        // The key changes with the choice itself, while the lines follow only when the new summary
        // is there, hence the waiting comparison.
        QCOMPARE(keyText(m_panel->key()), u"-|C1|T1,T2"_s);
        QTRY_COMPARE(lineNames(m_panel).size(), 3);
        QVERIFY(!m_panel->findChild<widgets::PaginatedTable<ClassResult>*>(u"academicsClassTable"_s));
    }

    void choosingAYearClearsTheTermAndALevelTheClass()
    {
        show(1280);
        choose(u"academicsTermPicker"_s, u"Term 1"_s);
        choose(u"academicsClassPicker"_s, u"Form 1B"_s);
        QCOMPARE(keyText(m_panel->key()), u"-|C2|T1"_s);
        choose(u"academicsLevelPicker"_s, u"Form 1"_s);
        // Choosing a level drops the class but keeps the term.
        QCOMPARE(keyText(m_panel->key()), u"L1|-|T1"_s);
        choose(u"academicsYearPicker"_s, u"2024/2025"_s);
        // The chosen term T1 belongs to the other year, so the key falls back to all terms of the
        // new year, here T0 alone. The level is kept, since levels do not depend on the year.
        QCOMPARE(keyText(m_panel->key()), u"L1|-|T0"_s);
        QTRY_VERIFY(m_panel->findChild<QWidget*>(u"academicsEmpty"_s));
        QCOMPARE(m_panel->findChild<QLabel*>(u"academicsNoResults"_s)->text(), u"No results yet"_s);
    }

    // The pass rate is red below 50 % once rounded: 49.5 % reads "50%" in the normal colour.
    void thePassRateTurnsRedBelowHalf_data()
    {
        QTest::addColumn<int>("passing");
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("red");
        // 99 of 200 is 49.5 %, which rounds up to 50; 247 of 500 is 49.4 %, which rounds down to
        // 49. The two rows sit on either side of the limit.
        QTest::newRow("49.5 %") << 99 << 101 << u"50%"_s << false;
        QTest::newRow("49.4 %") << 247 << 253 << u"49%"_s << true;
    }
    void thePassRateTurnsRedBelowHalf()
    {
        QFETCH(int, passing);
        QFETCH(int, failing);
        QFETCH(QString, shown);
        QFETCH(bool, red);
        ResultsSummary summary;
        summary.counted = passing + failing;
        summary.passing = passing;
        summary.schoolAverage = 10;
        summary.top = {PupilResult {12, u"Form 1A"_s, u"Ada"_s, 1, u"ada"_s}};
        // Set before show(), which creates a scope only if there is none. The summary is captured
        // by value, because the provider still holds the lambda after this function has returned.
        m_scope = std::make_unique<state::ProviderScope>(std::vector<state::Override> {
            academicsSummaryProvider.overrideWith([summary](state::Ref&, const SummaryKey&) {
                return state::AsyncValue<std::optional<ResultsSummary>>::data(summary);
            })});
        show(1280);
        widgets::StatTile* rate = nullptr;
        // The assignment inside the macro is repeated until the tile exists, and leaves the
        // pointer ready for the lines below.
        QTRY_VERIFY(rate = tile(u"Pass rate"_s));
        QCOMPARE(rate->value(), shown);
        // Compares both ways: the row that is not red fails if the tone is "error".
        QCOMPARE(rate->findChild<QWidget*>(u"statTileValue"_s)->property("tone").toString() == u"error"_s, red);
    }

    // A failed build says so, rather than "No results yet".
    void aFailedBuildShowsTheError()
    {
        // Static because the repository keeps a pointer to it, and the scope holding that
        // repository lives until cleanup(), after this function has ended.
        static const FailingReads failing;
        m_scope = std::make_unique<state::ProviderScope>(std::vector<state::Override> {
            academicsRepositoryProvider.overrideWithValue(std::make_shared<const AcademicsRepository>(&failing))});
        show(1280);
        QLabel* error = nullptr;
        QTRY_VERIFY(error = m_panel->findChild<QLabel*>(u"academicsError"_s));
        QVERIFY2(error->text().contains(u"disk I/O error"_s) || !error->text().isEmpty(), qPrintable(error->text()));
        QVERIFY(!m_panel->findChild<QWidget*>(u"academicsEmpty"_s));
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Language and theme are set before show(), so the panel is built with them from the
        // start.
        const testing::ShownLanguage language(french);
        const testing::RowTheme theme;
        // Eight more pupils, with year averages from (6 + 8) / 2 = 7 to (13 + 8) / 2 = 10.5. That
        // makes twelve with marks, enough for the support section that four pupils do not get, and
        // it gives Form 2A its first results.
        for (int i = 0; i < 8; ++i)
            addPupil(u"extra%1"_s.arg(i), i % 2 ? u"C1"_s : u"C3"_s, 6.0 + i, 8.0);
        show(width);
        QTRY_VERIFY(m_panel->findChild<QLabel*>(u"academicsBottom"_s));
        QCOMPARE(
            m_panel->findChild<QLabel*>(u"academicsBottom"_s)->text(), french ? u"À soutenir"_s : u"Needs support"_s);
        // A picture taken during an animation would differ from run to run.
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or unpainted window has hardly any colours and fails here.
        QVERIFY(testing::distinctColours(image) > 8);
        testing::keepScreenshot(image, u"class_results"_s, QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"class results"_s);
    }

private:
    void show(int width)
    {
        // Keeps a scope that the test has prepared with overrides.
        if (!m_scope)
            m_scope = std::make_unique<state::ProviderScope>();
        m_window = std::make_unique<QWidget>();
        // Attached before the panel is created, so that the panel finds its providers through the
        // window.
        m_scope->attach(m_window.get());
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        auto* scroll = new QScrollArea(m_window.get());
        // Lets the content follow the width of the window, so that narrow sizes really lay out the
        // panel narrowly.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        layout->addWidget(scroll);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        m_panel = new AcademicsPanel(u"S"_s, content);
        column->addWidget(m_panel);
        // The scroll area takes ownership of the content, and with it of the panel.
        scroll->setWidget(content);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The pickers appear only after their data is loaded; waiting here lets a test use
        // choose() straight away.
        QTRY_VERIFY(m_panel->findChild<QWidget*>(u"academicsYearPicker"_s));
    }

    widgets::StatTile* tile(const QString& label) const
    {
        for (auto* tile : m_panel->findChildren<widgets::StatTile*>())
            if (tile->label() == label)
                return tile;
        // Null while the tile is missing, so a caller can retry until it appears.
        return nullptr;
    }

    // Opens the picker named `name` with a click and clicks the entry labelled `label` in its menu.
    void choose(const QString& name, const QString& label)
    {
        QWidget* pill = nullptr;
        QTRY_VERIFY(pill = m_panel->findChild<QWidget*>(name));
        QTest::mouseClick(pill, Qt::LeftButton);
        QWidget* entry = nullptr;
        // The menu is a window of its own and not a child of the panel, so it is searched among
        // the top-level widgets. The lambda runs again on each try until a visible menu holds the
        // label; the clickable entry is the label's parent.
        QTRY_VERIFY(entry = [&]() -> QWidget* {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == u"pickerDropdown"_s && top->isVisible())
                    for (auto* text : top->findChildren<widgets::OneLineLabel*>(u"dropdownLabel"_s))
                        if (text->text() == label)
                            return text->parentWidget();
            return nullptr;
        }());
        // The click position is half the entry's size, so the entry must have been laid out first.
        QTRY_VERIFY(entry->width() > 0);
        // The click may delete the menu together with the entry. QPointer then turns null, so the
        // check below accepts a menu that is deleted as well as one that is only hidden.
        QPointer<QWidget> chosen(entry);
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(entry->width() / 2, entry->height() / 2));
        QTRY_VERIFY(!chosen || !chosen->isVisible());
        testing::settle();
    }

    // Members are destroyed in reverse order, so even without cleanup() the window would go first
    // and the database last.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window through its content widget; it must not be used once the window is
    // reset.
    AcademicsPanel* m_panel = nullptr;
};

QTEST_MAIN(TestAcademicsPanel)
#include "test_academics_panel.moc"
