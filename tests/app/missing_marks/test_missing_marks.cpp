// The missing-marks report over a seeded term: which class subjects are listed, in which order and with which
// counts, what a teacher sees of it, the page and the dashboard's card, in both languages, wide and narrow, light
// and dark.
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/paginated_table.h"
#include "features/auth/presentation/current_person.h"
#include "features/missing_marks/data/missing_marks_repository.h"
#include "features/missing_marks/presentation/missing_marks_card.h"
#include "features/missing_marks/presentation/missing_marks_page.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::missing_marks;
using reportcards::EntryState;

namespace {

// Seeds one school term into a local database and checks the missing-marks report at three levels:
// the repository's rows, the page's table and the dashboard card. Dates are counted from today, so
// the closed, open and not yet open windows keep their states whenever the tests run. Each test
// gets a freshly seeded database, changes it with plain SQL where it needs another case, and only
// then reads rows or builds a window. Widget tests go through makeWindow, which puts fixed roles
// and a fixed person in a provider scope and attaches it before a page or card is added. Reads
// behind the widgets finish later, so the tests wait for results.
QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate);
}

// Blocks until the statement has run on the shared powerSyncDb, so a test can read straight
// afterwards. It needs the database fixture of init() to be alive.
void run(const QString& sql)
{
    async::runTask(local::powerSyncDb->execute(sql));
}

// School S, current term T1 with sequences Q1 (Form 1 closed, Form 2 open, Form 1B reopened), Q2 (no dates) and
// Q3 (Form 1 only, not open yet). Form 1A has two pupils and Biology (Ann's, two tests in Q1: one pupil scored
// in one of them, the other with a remark only; both scored in Q2) and algebra (no teacher, no test); Form 1B
// one pupil and Bob's Biology; Form 2A one pupil and Biology without a teacher; Form 3A Biology and no pupil.
void seedTerm()
{
    // T0 and its sequence Q0 are there to be left out: rowsFor() asks for T1, and none of the
    // expected rows comes from the old term.
    run(u"INSERT INTO term (id, school_id, name, sequence, is_current) VALUES ('T1', 'S', 'Term 1', 1, 1), "
        "('T0', 'S', 'Old', 0, 0)"_s);
    run(u"INSERT INTO level (id, school_id, name) VALUES ('L1', 'S', 'Form 1'), ('L2', 'S', 'Form 2')"_s);
    // Form 3A sits on level L1 despite its name, so the windows of Form 1 apply to it as well.
    run(u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('A1', 'S', 'L1', 'Form 1A'), "
        "('B1', 'S', 'L1', 'Form 1B'), ('A2', 'S', 'L2', 'Form 2A'), ('A3', 'S', 'L1', 'Form 3A')"_s);
    run(u"INSERT INTO sequence (id, school_id, term_id, name, sort_order) VALUES ('Q1', 'S', 'T1', 'Sequence 1', 1), "
        "('Q2', 'S', 'T1', 'Sequence 2', 2), ('Q3', 'S', 'T1', 'Sequence 3', 3), ('Q0', 'S', 'T0', 'Old', 1)"_s);
    // The windows name a level and leave the class NULL, so they hold for the whole level. With
    // today as day 0, W1 ran from -40 to -2 and is closed, W2 lasts until +10 and is open, and W3
    // starts at +5 and is not open yet. Q2 gets no window at all, and Q3 none for level L2.
    run(u"INSERT INTO sequence_window (id, school_id, sequence_id, level_id, sub_class_id, starts_on, ends_on, "
        "entry_closes_on) VALUES ('W1', 'S', 'Q1', 'L1', NULL, '%1', '%2', '%2'), "
        "('W2', 'S', 'Q1', 'L2', NULL, '%1', '%3', '%3'), ('W3', 'S', 'Q3', 'L1', NULL, '%4', '%5', '%5')"_s.arg(
            day(-40), day(-2), day(10), day(5), day(30)));
    // A NULL subject reopens the whole class. W1 has closed Q1 for Form 1B too, but this row lifts
    // that until three days from now, which gives the reopened state.
    run(u"INSERT INTO sequence_reopen (id, school_id, sequence_id, sub_class_id, subject_id, open_until) VALUES "
        "('R1', 'S', 'Q1', 'B1', NULL, '%1')"_s.arg(QDateTime::currentDateTimeUtc().addDays(3).toString(Qt::ISODate)));
    run(u"INSERT INTO person (id, full_name) VALUES ('ann', 'Ann Teacher'), ('bob', 'Bob Teacher')"_s);
    run(u"INSERT INTO subject (id, school_id, name) VALUES ('BIO', 'S', 'Biology'), ('ALG', 'S', 'algebra')"_s);
    // Both teachers may teach Biology and neither algebra. That is why Form 2A's Biology, which
    // has no teacher, shows up for both of them, while Form 1A's algebra shows up for neither.
    run(u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'S', 'ann', 'BIO'), "
        "('ts2', 'S', 'bob', 'BIO')"_s);
    run(u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
        "('A1-BIO', 'S', 'BIO', 'A1', 'ann'), ('A1-ALG', 'S', 'ALG', 'A1', NULL), ('B1-BIO', 'S', 'BIO', 'B1', 'bob'), "
        "('A2-BIO', 'S', 'BIO', 'A2', NULL), ('A3-BIO', 'S', 'BIO', 'A3', NULL)"_s);
    run(u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES "
        "('p1', 'S', 'Ada', 'One', 'A1'), ('p2', 'S', 'Ben', 'Two', 'A1'), ('p3', 'S', 'Cy', 'Three', 'B1'), "
        "('p4', 'S', 'Dee', 'Four', 'A2')"_s);
    run(u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, kind, name) VALUES "
        "('a1', 'S', 'A1-BIO', 'T1', 'Q1', 'test', 'Test 1'), ('a2', 'S', 'A1-BIO', 'T1', 'Q1', 'test', 'Test 2'), "
        "('a3', 'S', 'A1-BIO', 'T1', 'Q2', 'test', 'Test 3')"_s);
    // In Q1 p1 has a score in one of the two tests and counts as marked, while p2 has only a
    // remark and does not: 1 of 2. In Q2 both pupils have a score, so Form 1A's Biology drops out
    // of the report there.
    run(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score, remark) VALUES "
        "('m1', 'S', 'a1', 'p1', 12, NULL), ('m2', 'S', 'a2', 'p2', NULL, 'absent'), ('m3', 'S', 'a3', 'p1', 11, "
        "NULL), "
        "('m4', 'S', 'a3', 'p2', 9, NULL)"_s);
}

// Without a teacher the rows cover the whole school; with one they are narrowed to what that
// person may enter.
QList<MissingMarksRow> rowsFor(std::optional<QString> teacher = std::nullopt)
{
    const MissingMarksRepository repository;
    return async::runTask(repository.forTerm(u"S"_s, u"T1"_s, std::move(teacher)));
}

// Packs a row into one short line, so that a failed comparison can be read at once. "1 1A Biology
// 1/2/2" is Sequence 1, Form 1A, with 1 pupil marked out of 2 takers over 2 tests. Only the last
// characters of the sequence and class names are kept, so seeded names must differ there.
QString described(const MissingMarksRow& row)
{
    return u"%1 %2 %3 %4/%5/%6"_s.arg(row.sequenceName.right(1), row.className.right(2), row.subjectName)
        .arg(row.marked)
        .arg(row.takers)
        .arg(row.tests);
}

QStringList describedAll(const QList<MissingMarksRow>& rows)
{
    QStringList lines;
    for (const MissingMarksRow& row : rows)
        lines << described(row);
    return lines;
}

} // namespace

class TestMissingMarks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(theme::ThemeMode::light); }
    void init()
    {
        // The fixture comes first because seedTerm() writes through the database it opens. Making
        // both anew for each test, and for each data row, lets a test delete or update rows
        // freely.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seedTerm();
    }
    void cleanup()
    {
        // Taken down in the reverse order of their making: the widgets go before the scope
        // attached to their window, and both go before the database they read.
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    void rowsSortByStateThenSequenceThenNames()
    {
        // State outranks sequence here: reopened Form 1B comes after closed Form 1A although both
        // belong to Sequence 1. Within a class "Biology" comes before "algebra", so upper case
        // sorts ahead of lower case.
        const QList<MissingMarksRow> rows = rowsFor();
        // Form 3A has no pupil; Form 1A's Biology is fully marked in Q2; Form 2A has no window in Q3.
        QCOMPARE(describedAll(rows),
            (QStringList {u"1 1A Biology 1/2/2"_s, u"1 1A algebra 0/2/0"_s, u"1 1B Biology 0/1/0"_s,
                u"1 2A Biology 0/1/0"_s, u"2 1A algebra 0/2/0"_s, u"2 1B Biology 0/1/0"_s, u"2 2A Biology 0/1/0"_s,
                u"3 1A Biology 0/2/0"_s, u"3 1A algebra 0/2/0"_s, u"3 1B Biology 0/1/0"_s}));
        // Keeps a state only when it differs from the one before it. The ten rows shrink to five
        // entries, and a state split into two groups would appear twice and fail the comparison.
        QList<EntryState> states;
        for (const MissingMarksRow& row : rows)
            if (states.isEmpty() || states.last() != row.state)
                states << row.state;
        QCOMPARE(states,
            (QList {EntryState::closed, EntryState::reopened, EntryState::open, EntryState::unscheduled,
                EntryState::notYetOpen}));
        QCOMPARE(rows.first().teacherName, std::optional(u"Ann Teacher"_s));
        QCOMPARE(rows[1].teacherName, std::nullopt);
        // Two takers less one marked pupil leaves one missing.
        QCOMPARE(rows.first().missing(), 1);
    }

    void aMovedPupilCountsForTheirNewClassOnly()
    {
        // p2 leaves Form 1A with p1 alone, who has a score, so its Biology row for Sequence 1 goes
        // from 1 of 2 to complete and disappears. Form 3A gains its first pupil and is listed for
        // the first time.
        run(u"UPDATE student SET current_sub_class_id = 'A3' WHERE id = 'p2'"_s);
        const QList<MissingMarksRow> rows = rowsFor();
        QVERIFY(!describedAll(rows).contains(u"1 1A Biology 1/2/2"_s)); // p1 alone, and marked
        QVERIFY(describedAll(rows).contains(u"1 3A Biology 0/1/0"_s));
    }

    // A teacher sees the class subjects they teach: Ann's own and those without a teacher that she may teach.
    void aTeacherSeesOnlyTheirOwnClassSubjects()
    {
        // Ann's Form 1A Biology is missing marks in Q1 and Q3 but complete in Q2. Form 2A's
        // Biology appears in Q1 and Q2 only, since Form 2 has no window in Q3.
        QCOMPARE(describedAll(rowsFor(u"ann"_s)),
            (QStringList {
                u"1 1A Biology 1/2/2"_s, u"1 2A Biology 0/1/0"_s, u"2 2A Biology 0/1/0"_s, u"3 1A Biology 0/2/0"_s}));
        // Three rows for Form 1B, one in each sequence, and two for Form 2A in Q1 and Q2.
        QCOMPARE(describedAll(rowsFor(u"bob"_s)).size(), 5); // his 1B, and 2A's
        QVERIFY(rowsFor(u"nobody"_s).isEmpty());
        // A class master enters the marks of the whole class.
        run(u"UPDATE sub_class SET class_master_person_id = 'nobody' WHERE id = 'B1'"_s);
        // This person has no teacher_subject row, so the class master link alone brings in Bob's
        // Biology, in all three sequences.
        QCOMPARE(describedAll(rowsFor(u"nobody"_s)),
            (QStringList {u"1 1B Biology 0/1/0"_s, u"2 1B Biology 0/1/0"_s, u"3 1B Biology 0/1/0"_s}));
    }

    void theScopeFollowsTheRoles_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("card");
        // An empty teacher stands for the whole school. In the accountant's row it is only a
        // filler, because that row expects no scope and the comparison is skipped.
        QTest::addColumn<std::optional<QString>>("teacher");
        QTest::addColumn<bool>("scoped");
        QTest::newRow("principal") << QStringList {u"principal"_s} << true << std::optional<QString>() << true;
        // The teacher role is listed first on purpose: the principal's wider view must win
        // whatever the order of the roles.
        QTest::newRow("principal who teaches")
            << QStringList {u"teacher"_s, u"principal"_s} << true << std::optional<QString>() << true;
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << true << std::optional(u"P"_s) << true;
        QTest::newRow("class master") << QStringList {u"class_master"_s} << true << std::optional(u"P"_s) << true;
        QTest::newRow("accountant") << QStringList {u"accountant"_s} << false << std::optional<QString>() << false;
    }
    void theScopeFollowsTheRoles()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, card);
        QFETCH(std::optional<QString>, teacher);
        QFETCH(bool, scoped);
        QCOMPARE(showsMissingMarksCard(roles), card);
        const std::optional<MissingMarksScope> scope = missingMarksScopeFor(u"S"_s, roles, u"P"_s);
        QCOMPARE(scope.has_value(), scoped);
        if (scope)
            QCOMPARE(scope->teacherPersonId, teacher);
        // A teacher whose person is unknown gets no scope at all. A scope with an empty teacher
        // would mean the whole school.
        QVERIFY(!missingMarksScopeFor(u"S"_s, {u"teacher"_s}, std::nullopt));
    }

    void thePageListsTheRowsWithTheirFilters()
    {
        showPage(1280);
        widgets::PaginatedTable<MissingMarksRow>* table = nullptr;
        // The table appears only once the rows have been read, so the search is repeated,
        // assigning the pointer each time until it is found.
        QTRY_VERIFY(table = m_window->findChild<widgets::PaginatedTable<MissingMarksRow>*>(u"missingMarksTable"_s));
        QCOMPARE(table->rows().size(), 10);
        const QStringList cells = cellTexts(table);
        // These texts come from the seeded cases: class subjects with no test, and Form 1A's
        // Biology with 1 of 2 pupils marked. The joined cells are printed on failure to show what
        // the table held instead.
        QVERIFY2(cells.contains(u"No test yet"_s), qPrintable(cells.join(u'|')));
        QVERIFY(cells.contains(u"1 of 2"_s));
        QVERIFY(cells.contains(u"Locked"_s) && cells.contains(u"Not open yet"_s) && cells.contains(u"No dates"_s));
        QVERIFY(cells.contains(u"-"_s));
    }

    // Marks entered while the page is open read the rows again: the reader stays on their page, with their sort
    // and filter, and sees the new counts.
    void marksEnteredKeepThePageSortAndFilter()
    {
        // Thirty more subjects for Form 2A, without a teacher or a test, add 30 rows to Sequence 1
        // and make 34 with the four seeded ones, enough for a second page under the filter. The
        // numbers are padded to two digits so that "Subject 02" sorts before "Subject 10".
        QStringList subjects;
        QStringList offerings;
        for (int i = 1; i <= 30; ++i) {
            subjects << u"('X%1', 'S', 'Subject %1')"_s.arg(i, 2, 10, QLatin1Char('0'));
            offerings << u"('A2-X%1', 'S', 'X%1', 'A2', NULL)"_s.arg(i, 2, 10, QLatin1Char('0'));
        }
        run(u"INSERT INTO subject (id, school_id, name) VALUES "_s + subjects.join(u", "_s));
        run(u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "_s
            + offerings.join(u", "_s));
        showPage(1280);
        widgets::PaginatedTable<MissingMarksRow>* found = nullptr;
        QTRY_VERIFY(found = m_window->findChild<widgets::PaginatedTable<MissingMarksRow>*>(u"missingMarksTable"_s));
        // Turns null if the table is deleted. This is how the test notices a page that rebuilds
        // its table instead of updating it.
        const QPointer<widgets::PaginatedTable<MissingMarksRow>> table(found);
        // Only "Sequence 1", by subject from Z to A, the second page.
        QTest::mouseClick(table->findChild<widgets::Chip*>(u"filterAdd"_s), Qt::LeftButton);
        tapPickerRow(u"Sequence"_s);
        tapPickerRow(u"Sequence 1"_s);
        QTRY_COMPARE(table->chosen().value(1), 1);
        // The first tap sorts by this column and the second turns the order round, which the
        // checks below confirm as descending.
        tapHeader(table, 1);
        tapHeader(table, 1);
        QCOMPARE(table->sortColumn(), std::optional<int>(1));
        QVERIFY(!table->ascending());
        QTest::mouseClick(table->findChild<QToolButton*>(u"tableNext"_s), Qt::LeftButton);
        QCOMPARE(table->pageIndex(), 1);
        // A copy taken before the writes, for comparing with the rows read afterwards.
        const QList<MissingMarksRow> before = table->rows();

        // Form 2A's Biology gets its first test of Sequence 1, and Dee's mark in it.
        run(u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, kind, name) VALUES "
            "('a9', 'S', 'A2-BIO', 'T1', 'Q1', 'test', 'Test 9')"_s);
        // Dee is the only pupil of Form 2A, so this one score completes its Biology in Sequence 1
        // and the row leaves the report.
        run(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m9', 'S', 'a9', 'p4', 15)"_s);
        // A null table ends the wait too, so a replaced table fails at the next line at once
        // instead of being dereferenced.
        QTRY_VERIFY(!table || describedAll(table->rows()) != describedAll(before));
        QVERIFY(table);
        QCOMPARE(table->pageIndex(), 1);
        QCOMPARE(table->sortColumn(), std::optional<int>(1));
        QVERIFY(!table->ascending());
        QCOMPARE(table->chosen().value(1), 1);
        const QList<widgets::Chip*> chips = table->findChildren<widgets::Chip*>(u"filterChip"_s);
        QVERIFY(std::ranges::any_of(chips, [](const widgets::Chip* chip) { return chip->isVisible(); }));
    }

    void thePageTellsWhatIsNotThere_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("no current term") << u"UPDATE term SET is_current = 0"_s << u"missingMarksNoTerm"_s
                                         << u"Set the current term on the school calendar first."_s;
        QTest::newRow("a term without sequences")
            << u"DELETE FROM sequence WHERE term_id = 'T1'"_s << u"missingMarksNone"_s
            << u"No marks are missing for this term's sequences."_s;
    }
    void thePageTellsWhatIsNotThere()
    {
        QFETCH(QString, change);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        // The change is made before the page is built, so its first read already meets the missing
        // term or sequences.
        run(change);
        showPage(1280);
        QLabel* label = nullptr;
        QTRY_VERIFY(label = m_window->findChild<QLabel*>(shown));
        QCOMPARE(label->text(), text);
    }

    void theCardCountsAndOpensTheList()
    {
        // Filled by the card's callback. It is captured by reference, so it has to outlive the
        // click below.
        std::optional<MissingMarksScope> opened;
        auto* card = showCard({u"principal"_s}, [&](const MissingMarksScope& scope) { opened = scope; });
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(card->findChild<QLabel*>(u"missingMarksCardCount"_s)->text(),
            u"10 class subjects have missing marks this term"_s);
        // The two locked rows are Form 1A's Biology and algebra in Sequence 1. Form 1B's row has
        // the same closed window but was reopened, so it is not counted.
        QCOMPARE(card->findChild<QLabel*>(u"missingMarksCardLocked"_s)->text(), u"2 of them are already locked"_s);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(opened, std::optional(MissingMarksScope {u"S"_s, std::nullopt}));
    }

    void theCardStaysHiddenWithNothingToSay_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("change");
        QTest::newRow("accountant") << QStringList {u"accountant"_s} << QString();
        QTest::newRow("no current term") << QStringList {u"principal"_s} << u"UPDATE term SET is_current = 0"_s;
        // Without pupils no class has takers, so no row is left to count.
        QTest::newRow("nothing missing") << QStringList {u"principal"_s} << u"DELETE FROM student"_s;
    }
    void theCardStaysHiddenWithNothingToSay()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, change);
        if (!change.isEmpty())
            run(change);
        auto* card = showCard(roles, {});
        // The card has had its answer: the rows of its scope counted (roles without a scope have nothing to count).
        const std::optional<MissingMarksScope> scope
            = showsMissingMarksCard(roles) ? missingMarksScopeFor(u"S"_s, roles, u"ann"_s) : std::nullopt;
        // A card that is still loading is hidden as well, so checking at once would prove nothing.
        // The test waits until the provider of the same scope has its answer, then lets the
        // widgets settle.
        if (scope)
            QTRY_VERIFY_WITH_TIMEOUT(!m_scope->read(missingMarksProvider(*scope)).isLoading(), 10000);
        testing::settle();
        QVERIFY(!card->isVisible());
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Language and theme are set before the page is built, so its texts and colours start out
        // right for the row.
        const testing::ShownLanguage language(french);
        const testing::RowTheme theme;
        showPage(width);
        auto* card = new MissingMarksCard(u"S"_s, {}, m_window.get());
        m_window->layout()->addWidget(card);
        QTRY_VERIFY(m_window->findChild<widgets::PaginatedTable<MissingMarksRow>*>(u"missingMarksTable"_s));
        QTRY_VERIFY(card->isVisible());
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or barely drawn window would have only a few colours.
        QVERIFY(testing::distinctColours(image) > 8);
        testing::keepScreenshot(image, u"missing_marks"_s, QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"missing marks"_s);
    }

private:
    // Overrides the roles and the current person, so no sign-in is needed. The scope is attached
    // to the empty window first, and pages and cards are added to its layout afterwards.
    void makeWindow(const QStringList& roles, int width)
    {
        m_scope = std::make_unique<state::ProviderScope>(std::vector<state::Override> {
            auth::activeRolesProvider.overrideWithValue(roles),
            auth::currentPersonIdProvider.overrideWithValue(
                state::AsyncValue<std::optional<QString>>::data(std::optional(u"ann"_s))),
        });
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
    }

    void showPage(int width)
    {
        makeWindow({u"principal"_s}, width);
        m_window->layout()->addWidget(new MissingMarksPage({u"S"_s, std::nullopt}, m_window.get()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    MissingMarksCard* showCard(const QStringList& roles, MissingMarksCard::Open open)
    {
        makeWindow(roles, 800);
        auto* card = new MissingMarksCard(u"S"_s, std::move(open), m_window.get());
        m_window->layout()->addWidget(card);
        m_window->show();
        // QVERIFY expands to a bare return, which does not compile in a function that returns a
        // pointer. The lambda gives it a void function to return from.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_window.get())); }();
        return card;
    }

    // Taps the row titled `title` of the chooser open over the window.
    void tapPickerRow(const QString& title)
    {
        // The chooser may be a top-level widget of its own, so all of them are searched and not
        // just m_window. Hidden tiles are skipped, since one with the same title could exist out
        // of sight.
        const auto row = [&]() -> widgets::MobileListTile* {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (widgets::MobileListTile* tile : top->findChildren<widgets::MobileListTile*>())
                    if (tile->isVisible() && tile->title() == title)
                        return tile;
            return nullptr;
        };
        QTRY_VERIFY(row());
        QTest::mouseClick(row(), Qt::LeftButton);
    }

    // Finds the header by its "column" property and not by its text, so it works in either
    // language. Hidden cells are passed over, and reaching the end without a match fails the test.
    static void tapHeader(QWidget* table, int column)
    {
        for (QWidget* cell : table->findChildren<QWidget*>(u"tableHeaderCell"_s)) {
            if (cell->isVisible() && cell->property("column").toInt() == column) {
                QTest::mouseClick(cell, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no header cell");
    }

    static QStringList cellTexts(QWidget* table) { return testing::tableTexts(table); }

    // Members are destroyed from last to first, so this order repeats the one in cleanup():
    // window, scope, database.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(TestMissingMarks)
#include "test_missing_marks.moc"
