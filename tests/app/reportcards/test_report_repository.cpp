/*
 * Checks how ReportRepository ranks a class and moves report cards through draft, issued,
 * vp_signed, signed and released. Each test works on a freshly seeded class of six; the repository
 * makes the change and plain SQL on the same database reads back what was stored. Steps have to be
 * taken in order: a card is issued before it is signed, and release needs a signed card plus the
 * path of its file. A refused step throws ReportWorkflowError and leaves the row as it was.
 */
#include "core/async/run_task.h"
#include "features/reportcards/data/report_repository.h"
#include "report_class_fixture.h"
#include "support/local_database_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;
using quillora::reportcards::testing::ReportClassFixture;

class TestReportRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_db, 6);
    }
    void cleanup() { m_db.reset(); }

    void classResultsComeByPositionAndIssuingWritesAverageAndPosition()
    {
        const QList<ReportRow> rows = async::runTask(m_repository.computeClass(u"s1"_s, u"c1"_s, u"t1"_s));
        QCOMPARE(rows.size(), 6);
        // Equal neighbours are allowed, because students with the same result may share a
        // position.
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows[i - 1].position <= rows[i].position);
        const ReportRow& first = rows.first();
        QCOMPARE(first.classSize, 6);
        QCOMPARE(first.result.subjects.size(), 15);
        // The seed creates no report_card rows, so "draft" is what a student without a row reads
        // as.
        QCOMPARE(async::runTask(m_repository.reportCardStatus(first.studentId, u"t1"_s)), u"draft"_s);

        // The row from computeClass is passed on as it is; its average and position are what gets
        // stored.
        async::runTask(m_repository.advanceReportCard(u"issue"_s, first, u"s1"_s, u"t1"_s));
        QCOMPARE(async::runTask(m_repository.reportCardStatus(first.studentId, u"t1"_s)), u"issued"_s);
        QCOMPARE(m_db->value(u"SELECT general_average FROM report_card"_s).toDouble(), first.result.generalAverage);
        QCOMPARE(m_db->value(u"SELECT position FROM report_card"_s), u"1"_s);
        // The id is derived from school, student and term, so it can be worked out without reading
        // the database.
        QCOMPARE(
            m_db->value(u"SELECT id FROM report_card"_s), ReportRepository::cardId(u"s1"_s, first.studentId, u"t1"_s));
    }

    void twoDevicesOrTwoPressesLeaveOneRow()
    {
        const ReportRow row {u"p01"_s, u"First Last"_s, {}, 2, 6};
        // The other device's row, with the same derived id, has already arrived.
        m_db->execute(u"INSERT INTO report_card (id, school_id, student_id, term_id, status, version) VALUES "
                      "('%1','s1','p01','t1','issued',0)"_s.arg(ReportRepository::cardId(u"s1"_s, u"p01"_s, u"t1"_s)));
        // Both tasks are created before either is waited for, so the two presses can overlap.
        // Issuing a card that is already issued has to pass without an error.
        auto first = m_repository.advanceReportCard(u"issue"_s, row, u"s1"_s, u"t1"_s);
        auto second = m_repository.advanceReportCard(u"issue"_s, row, u"s1"_s, u"t1"_s);
        async::runTask(std::move(first));
        async::runTask(std::move(second));
        QCOMPARE(m_db->value(u"SELECT COUNT(*) FROM report_card"_s), u"1"_s);

        // The same race again with no row to find, so both presses may try to create it.
        m_db->execute(u"DELETE FROM report_card"_s);
        auto third = m_repository.advanceReportCard(u"issue"_s, row, u"s1"_s, u"t1"_s);
        auto fourth = m_repository.advanceReportCard(u"issue"_s, row, u"s1"_s, u"t1"_s);
        async::runTask(std::move(third));
        async::runTask(std::move(fourth));
        QCOMPARE(m_db->value(u"SELECT COUNT(*) FROM report_card"_s), u"1"_s);
    }

    void signingRecordsTheSignerOnlyWhenGiven()
    {
        const ReportRow row {u"p01"_s, u"First Last"_s, {}, 2, 6};
        async::runTask(m_repository.advanceReportCard(u"issue"_s, row, u"s1"_s, u"t1"_s));
        // No signer is passed here: the status still advances, but vp_signed_by stays NULL, and
        // COUNT of a column skips NULLs, which gives 0.
        async::runTask(m_repository.advanceReportCard(u"sign_vp"_s, row, u"s1"_s, u"t1"_s));
        QCOMPARE(m_db->value(u"SELECT status FROM report_card"_s), u"vp_signed"_s);
        QCOMPARE(m_db->value(u"SELECT COUNT(vp_signed_by) FROM report_card"_s), u"0"_s);
        async::runTask(m_repository.advanceReportCard(u"sign_principal"_s, row, u"s1"_s, u"t1"_s, u"pr1"_s));
        QCOMPARE(m_db->value(u"SELECT principal_signed_by FROM report_card"_s), u"pr1"_s);
        // The stored time has to be ISO text with milliseconds, the form in which it is parsed
        // here.
        QVERIFY(QDateTime::fromString(m_db->value(u"SELECT principal_signed_at FROM report_card"_s), Qt::ISODateWithMs)
                    .isValid());
        QCOMPARE(m_db->value(u"SELECT status FROM report_card"_s), u"signed"_s);
    }

    void statusesOnlyMoveForward_data()
    {
        // The rows cover steps backwards, an action the workflow does not know, and a release
        // through advanceReportCard, which has no file path to store.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("action");
        QTest::newRow("signed, issue") << u"signed"_s << u"issue"_s;
        QTest::newRow("signed, sign_vp") << u"signed"_s << u"sign_vp"_s;
        QTest::newRow("released, sign_principal") << u"released"_s << u"sign_principal"_s;
        QTest::newRow("vp_signed, unknown action") << u"vp_signed"_s << u"reset"_s;
        QTest::newRow("signed, release without file") << u"signed"_s << u"release"_s;
    }
    void statusesOnlyMoveForward()
    {
        QFETCH(QString, from);
        QFETCH(QString, action);
        // The stored position is 3 while the row passed in below says 1, so a write made before
        // the refusal would show up as a changed position.
        m_db->execute(u"INSERT INTO report_card (id, school_id, student_id, term_id, status, position, version) "
                      "VALUES ('r1','s1','p01','t1','%1',3,0)"_s.arg(from));
        const ReportRow row {u"p01"_s, u"First Last"_s, {}, 1, 6};
        QVERIFY_THROWS_EXCEPTION(
            ReportWorkflowError, async::runTask(m_repository.advanceReportCard(action, row, u"s1"_s, u"t1"_s, u"x"_s)));
        QCOMPARE(m_db->value(u"SELECT status FROM report_card"_s), from);
        QCOMPARE(m_db->value(u"SELECT position FROM report_card"_s), u"3"_s);
    }

    void releaseWritesStatusAndFileTogetherOnASignedCardOnly()
    {
        // A vice-principal's signature alone is not enough for release.
        m_db->execute(u"INSERT INTO report_card (id, school_id, student_id, term_id, status, version) VALUES "
                      "('r1','s1','p01','t1','vp_signed',0)"_s);
        QVERIFY_THROWS_EXCEPTION(
            ReportWorkflowError, async::runTask(m_repository.release(u"p01"_s, u"t1"_s, u"s1/p01/t1-term.pdf"_s)));
        // COUNT skips NULL, so 0 means that the refused release stored no path.
        QCOMPARE(m_db->value(u"SELECT COUNT(pdf_path) FROM report_card"_s), u"0"_s);
        m_db->execute(u"UPDATE report_card SET status = 'signed'"_s);
        async::runTask(m_repository.release(u"p01"_s, u"t1"_s, u"s1/p01/t1-term.pdf"_s));
        // Joining with || gives NULL if either part is NULL, so one comparison proves that status
        // and path were both written.
        QCOMPARE(m_db->value(u"SELECT status || ' ' || pdf_path FROM report_card"_s), u"released s1/p01/t1-term.pdf"_s);
    }

private:
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_db;
    // Created once, before the first database exists, and kept while init replaces the database,
    // so it has to reach the current one at the time of a call.
    const ReportRepository m_repository {};
};

QTEST_GUILESS_MAIN(TestReportRepository)
#include "test_report_repository.moc"
