/*
 * Seeds a class in a local database, builds its report cards and checks the documents that come
 * back. Most tests take the twelve-pupil class that init() prepares, change a few rows with SQL,
 * build, and then look up a card by pupil and a line by offering. The scale test instead seeds
 * databases of its own through countedBuild(), which also counts statements. Rows have to be
 * changed before the build, since the checks read the finished cards and not the database.
 */
#include "core/async/run_task.h"
#include "features/reportcards/data/report_document_builder.h"
#include "report_class_fixture.h"
#include "support/local_database_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;
using quillora::reportcards::testing::CountingReads;
using quillora::reportcards::testing::ReportClassFixture;

namespace {

// Runs the asynchronous build to its result for the fixed school s1 and class c1. An exception
// from the build reaches the caller, which the malformed date test relies on.
QList<ReportCardDocument> build(const ReportDocumentBuilder& builder, const QString& termId, BuildOptions options = {})
{
    return async::runTask(builder.buildClass(u"s1"_s, u"c1"_s, termId, std::move(options)));
}

// The statements of one term build of a freshly seeded class of `pupils` pupils, and the cards.
std::pair<int, QList<ReportCardDocument>> countedBuild(int pupils)
{
    quillora::testing::LocalDatabaseFixture db;
    ReportClassFixture::seed(db, pupils);
    // Declared before the builder, which gets its address, so it is destroyed after it.
    CountingReads reads;
    const ReportDocumentBuilder builder(nullptr, &reads);
    QList<ReportCardDocument> cards = build(builder, u"t1"_s);
    return {reads.statements, cards};
}

// Returns a reference into the card, so the card must outlive it. An unknown offering gives an
// empty line without an average, so a check for a missing average also holds when the line itself
// is absent.
const ReportSubjectLine& line(const ReportCardDocument& card, const QString& offeringId)
{
    for (const ReportSubjectLine& l : card.lines) {
        if (l.offeringId == offeringId)
            return l;
    }
    static const ReportSubjectLine none;
    return none;
}

const ReportCardDocument& cardOf(const QList<ReportCardDocument>& cards, const QString& pupilId)
{
    for (const ReportCardDocument& card : cards) {
        if (card.student.id == pupilId)
            return card;
    }
    // Static, because the returned reference must stay valid after the function ends.
    static const ReportCardDocument none;
    return none;
}

} // namespace

class TestReportDocumentBuilder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_db, 12);
    }
    void cleanup() { m_db.reset(); }

    void eightyCardsInLastNameOrderWithTheExpectedAveragesAndAFixedNumberOfStatements()
    {
        // countedBuild() makes its own database each time, so the one from init() is released
        // first. The later reset in cleanup() then does nothing.
        m_db.reset();
        const auto [eightStatements, eight] = countedBuild(8);
        const auto [eightyStatements, cards] = countedBuild(80);
        QCOMPARE(eight.size(), 8);
        QCOMPARE(cards.size(), 80);
        // Ten times the pupils must cost the same number of statements, so a query issued per
        // pupil would fail here.
        QCOMPARE(eightyStatements, eightStatements);
        for (int i = 0; i < cards.size(); ++i) {
            const int pupil = 79 - i; // p79 has the first last name
            QCOMPARE(cards[i].student.id, ReportClassFixture::pupilId(pupil));
            // Compares whole tenths instead of doubles: an average of 12.34 becomes 123.
            QCOMPARE(qRound(cards[i].generalAverage * 10), ReportClassFixture::expectedTenths(pupil));
            QCOMPARE(cards[i].lines.size(), 15);
            QCOMPARE(cards[i].placement.classSize, 80);
        }
        QCOMPARE(cards.first().school.name, u"Lycée Bilingue"_s);
        QCOMPARE(cards.first().placement.master, std::optional(u"Grace Master"_s));
        QCOMPARE(cards.first().term.nextStartsOn, std::optional(QDate(2025, 1, 6)));
    }

    void missingTermSchoolOrClassGivesNoCards_data()
    {
        QTest::addColumn<QString>("schoolId");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("termId");
        // Each row makes exactly one of the three ids unknown, so an empty result can be traced to
        // that id.
        QTest::newRow("term") << u"s1"_s << u"c1"_s << u"nope"_s;
        QTest::newRow("school") << u"nope"_s << u"c1"_s << u"t1"_s;
        QTest::newRow("class") << u"s1"_s << u"nope"_s << u"t1"_s;
    }
    void missingTermSchoolOrClassGivesNoCards()
    {
        QFETCH(QString, schoolId);
        QFETCH(QString, classId);
        QFETCH(QString, termId);
        const ReportDocumentBuilder builder;
        // Calls buildClass directly, because build() fixes the school and the class.
        QVERIFY(async::runTask(builder.buildClass(schoolId, classId, termId)).isEmpty());
    }

    void sequenceCardWithoutSequenceHasNoMarks()
    {
        const ReportDocumentBuilder builder;
        // Without a sequence id the cards are still made and keep the term's name, but they carry
        // no sequences, and the general average is 0.0 rather than unset.
        const auto cards = build(builder, u"t1"_s, {.period = ReportPeriod::sequence});
        QCOMPARE(cards.size(), 12);
        QCOMPARE(cards.first().term.name, u"Term 1"_s);
        QVERIFY(cards.first().sequences.isEmpty());
        QCOMPARE(cards.first().generalAverage, 0.0);
        QVERIFY(!line(cards.first(), u"o00"_s).average);
    }

    void sequenceCardShowsOneSequenceUnderItsName()
    {
        const ReportDocumentBuilder builder;
        const auto cards = build(builder, u"t1"_s, {.period = ReportPeriod::sequence, .sequenceId = u"q2"_s});
        const ReportCardDocument& card = cardOf(cards, u"p03"_s);
        QCOMPARE(card.term.name, u"Sequence 2"_s);
        QCOMPARE(card.sequences.size(), 1);
        // The arguments of scoreQ2 are the pupil's and the offering's numbers, here p03 and o01.
        QCOMPARE(line(card, u"o01"_s).average, std::optional<double>(ReportClassFixture::scoreQ2(3, 1)));
    }

    void annualCardCoversTheYearUpToTheAnchor()
    {
        // The dates probe both ends of the year, 2024-09-02 to 2025-06-27. The first and last day
        // count (a1, a3), while the day before and the day after do not (a5, a4).
        m_db->execute(u"INSERT INTO attendance_record (id, school_id, student_id, on_date, status) VALUES "
                      "('a1','s1','p01','2024-09-02','present'),('a2','s1','p01','2025-02-03','late'),"
                      "('a3','s1','p01','2025-06-27','absent'),('a4','s1','p01','2025-06-28','absent'),"
                      "('a5','s1','p01','2024-09-01','absent'),('a6','s1','p01','2025-05-05','excused')"_s);
        // d3 falls after the year's end. d2 has no sanction, so it counts as an incident but adds
        // nothing to the list of sanctions.
        m_db->execute(u"INSERT INTO disciplinary_action (id, school_id, student_id, occurred_on, sanction) VALUES "
                      "('d1','s1','p01','2024-10-01',' Detention '),('d2','s1','p01','2025-06-01',NULL),"
                      "('d3','s1','p01','2025-07-01','Suspension')"_s);
        const ReportDocumentBuilder builder;
        // With t3 as the anchor the year covers all three terms, hence three term averages.
        const auto cards = build(builder, u"t3"_s, {.period = ReportPeriod::annual});
        const ReportCardDocument& card = cardOf(cards, u"p01"_s);
        QCOMPARE(card.term.name, u"2024-2025"_s);
        QCOMPARE(card.term.startsOn, std::optional(QDate(2024, 9, 2)));
        QCOMPARE(card.term.endsOn, std::optional(QDate(2025, 6, 27)));
        const QList<YearTerm> terms {{u"t1"_s, u"Term 1"_s}, {u"t2"_s, u"Term 2"_s}, {u"t3"_s, u"Term 3"_s}};
        QCOMPARE(card.terms, terms);
        QCOMPARE(card.termAverages.size(), 3);
        QVERIFY(card.termAverages[0].has_value());
        // The excused record a6 has no counter among those compared and shows only in the total: 1
        // present, 1 absent, 1 late and 1 excused make 4.
        QCOMPARE(card.attendance, (ReportAttendance {.present = 1, .absent = 1, .late = 1, .total = 4}));
        QCOMPARE(card.conduct.incidents, 2);
        // The stored text has spaces around it, and the card must show it trimmed.
        QCOMPARE(card.conduct.sanctions, QList<QString> {u"Detention"_s});
        QCOMPARE(cardOf(cards, u"p02"_s).attendance, ReportAttendance {});
    }

    void termWithoutDatesGivesZeroAttendance()
    {
        m_db->execute(u"INSERT INTO attendance_record (id, school_id, student_id, on_date, status) VALUES "
                      "('a1','s1','p01','2024-09-02','present')"_s);
        const ReportDocumentBuilder builder;
        const auto cards = build(builder, u"tx"_s);
        QCOMPARE(cards.size(), 12);
        // p01 does have a record, yet the card for this term must count none.
        QCOMPARE(cardOf(cards, u"p01"_s).attendance, ReportAttendance {});
        QCOMPARE(cardOf(cards, u"p01"_s).conduct, ReportConduct {});
    }

    void closedWindowCountsMissingMarksAsZeroUnlessReopened_data()
    {
        QTest::addColumn<QString>("grant");
        QTest::addColumn<bool>("closed");
        // The limits lie a day either side of now, in UTC, so the time the test takes cannot turn
        // a live grant into an expired one.
        const QString until = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODateWithMs);
        const QString past = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODateWithMs);
        QTest::newRow("no grant") << QString() << true;
        // The values follow the column order of the insert in the test: id, school, sequence,
        // class, subject, open_until, revoked_at. A NULL subject lets the grant cover the tested
        // subject.
        QTest::newRow("live grant") << u"('r1','s1','q1','c1',NULL,'%1',NULL)"_s.arg(until) << false;
        QTest::newRow("expired grant") << u"('r1','s1','q1','c1',NULL,'%1',NULL)"_s.arg(past) << true;
        // Still open by date, but revoked yesterday, so the revocation must win.
        QTest::newRow("revoked grant") << u"('r1','s1','q1','c1',NULL,'%1','%2')"_s.arg(until, past) << true;
        QTest::newRow("other subject") << u"('r1','s1','q1','c1','sub9','%1',NULL)"_s.arg(until) << true;
    }
    void closedWindowCountsMissingMarksAsZeroUnlessReopened()
    {
        QFETCH(QString, grant);
        QFETCH(bool, closed);
        const QDate today = QDate::currentDate();
        // Entry closed yesterday relative to today, so sequence q1 counts as closed whenever the
        // test runs.
        m_db->execute(u"INSERT INTO sequence_window (id, school_id, sequence_id, level_id, starts_on, ends_on, "
                      "entry_closes_on) VALUES ('w1','s1','q1','L1','%1','%2','%3')"_s.arg(
                          today.addDays(-30).toString(Qt::ISODate), today.addDays(-2).toString(Qt::ISODate),
                          today.addDays(-1).toString(Qt::ISODate)));
        // The row without a grant skips the insert, as VALUES needs at least one tuple.
        if (!grant.isEmpty()) {
            m_db->execute(u"INSERT INTO sequence_reopen (id, school_id, sequence_id, sub_class_id, subject_id, "
                          "open_until, revoked_at) VALUES "_s
                + grant);
        }
        // Removes only the q1 marks of one pupil in one offering. The q2 marks stay, so the
        // average still has something to rest on.
        m_db->execute(u"DELETE FROM mark WHERE student_id = 'p04' AND assessment_id LIKE 'o00-q1-%'"_s);
        const ReportDocumentBuilder builder;
        const auto cards = build(builder, u"t1"_s);
        const ReportSubjectLine& unscored = line(cardOf(cards, u"p04"_s), u"o00"_s);
        QCOMPARE(unscored.marks.size(), 2);
        QCOMPARE(unscored.marks[0].absent, closed);
        // A closed window turns the gap into an absent mark of zero, while a reopened one leaves
        // it empty.
        QCOMPARE(unscored.marks[0].mark, closed ? std::optional(0.0) : std::nullopt);
        const double q2 = ReportClassFixture::scoreQ2(4, 0);
        // The zero takes part in the average and the empty mark does not. With a q2 score of 12, a
        // closed window gives (0 + 12) / 2 = 6 and a reopened one gives 12.
        QCOMPARE(unscored.average, std::optional(closed ? q2 / 2 : q2));
    }

    void malformedWindowDateFailsTheBuild()
    {
        // Only entry_closes_on is unreadable. The build must fail as a whole instead of treating
        // the window as open or closed.
        m_db->execute(u"INSERT INTO sequence_window (id, school_id, sequence_id, level_id, starts_on, ends_on, "
                      "entry_closes_on) VALUES ('w1','s1','q1','L1','2024-09-01','2024-10-01','soon')"_s);
        const ReportDocumentBuilder builder;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, build(builder, u"t1"_s));
    }

    void subjectChoiceGivesElectivesOnlyToThoseWhoChoseThem()
    {
        m_db->execute(u"UPDATE level SET allows_subject_choice = 1"_s);
        m_db->execute(u"INSERT INTO subject_group (id, school_id, name) VALUES ('g1','s1','Sciences')"_s);
        // In this group sub0 is compulsory and sub1 is elective; no other subject belongs to it.
        m_db->execute(u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, "
                      "is_compulsory) VALUES ('gs1','s1','g1','sub0',1),('gs2','s1','g1','sub1',0)"_s);
        m_db->execute(u"UPDATE student SET subject_group_id = 'g1' WHERE id IN ('p01','p02')"_s);
        // Only p01 selects the elective. p02 is in the same group without a selection, and p03 has
        // no group at all.
        m_db->execute(u"INSERT INTO student_subject_selection (id, school_id, student_id, subject_id, term_id) "
                      "VALUES ('ss1','s1','p01','sub1','t1')"_s);
        const ReportDocumentBuilder builder;
        const auto cards = build(builder, u"t1"_s);
        QVERIFY(line(cardOf(cards, u"p01"_s), u"o01"_s).average.has_value());
        // p02 loses the elective o01 for want of a selection, keeps the compulsory o00, and gets
        // no average in o02, which lies outside the group.
        QVERIFY(!line(cardOf(cards, u"p02"_s), u"o01"_s).average.has_value());
        QVERIFY(line(cardOf(cards, u"p02"_s), u"o00"_s).average.has_value());
        QVERIFY(!line(cardOf(cards, u"p02"_s), u"o02"_s).average.has_value());
        // A pupil without a group is not narrowed by the choice and keeps the subject.
        QVERIFY(line(cardOf(cards, u"p03"_s), u"o01"_s).average.has_value());
    }

private:
    // Replaced before each test, so rows inserted or deleted by one test never reach the next.
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_db;
};

QTEST_GUILESS_MAIN(TestReportDocumentBuilder)
#include "test_report_document_builder.moc"
