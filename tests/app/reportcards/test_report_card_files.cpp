/*
 * Checks how a signed report card is turned into a stored PDF and marked as released, one at a
 * time and in a bulk run. Each test starts from a new database of four pupils in which p01 has a
 * signed card. Storage and images are in-memory fakes that the tests can make fail, and the
 * results are read back from both the fake storage and the report_card table. The global count of
 * class builds, taken before and after a release, shows whether cards were built anew or reused.
 */
#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "features/reportcards/data/bulk_card_steps.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/data/report_card_files.h"
#include "features/reportcards/data/report_image_source.h"
#include "features/reportcards/data/report_repository.h"
#include "report_class_fixture.h"
#include "support/local_database_fixture.h"

#include <QHash>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;
using quillora::reportcards::testing::ReportClassFixture;

namespace {

// Keeps uploads in a hash by path, so a second upload to the same path replaces the first. A path
// never stored downloads as an empty array.
class FakeStorage : public CardFileStorage {
public:
    QCoro::Task<> upload(QString path, QByteArray pdf) const override
    {
        if (!reachable)
            throw std::runtime_error("storage unreachable");
        objects.insert(path, pdf);
        co_return;
    }
    QCoro::Task<QByteArray> download(QString path) const override { co_return objects.value(path); }

    bool reachable = true;
    mutable QHash<QString, QByteArray> objects;
};

class FakeImages : public ReportImageSource {
public:
    QCoro::Task<std::optional<QByteArray>> schoolBadge(QString) const override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> studentPhoto(
        std::optional<QString>, std::optional<QString>, QString) const override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SignerProfile>> signatureProfile(QString personId, QString) const override
    {
        // The id "gone" stands for a signer whose profile cannot be read, and the failure test
        // uses it as such. Any other id gets a profile with a name only.
        if (personId == u"gone")
            co_return std::nullopt;
        co_return SignerProfile {u"Dr Principal"_s, std::nullopt, std::nullopt, std::nullopt};
    }
};

} // namespace

class TestReportCardFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS)); }
    void init()
    {
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_db, 4);
        m_storage.objects.clear();
        m_storage.reachable = true;
        // Without this record p01 would have nothing to release. The principal_signed_by value is
        // the id whose profile the fake images are asked for.
        m_db->execute(u"INSERT INTO report_card (id, school_id, student_id, term_id, status, principal_signed_by, "
                      "version) VALUES ('r1','s1','p01','t1','signed','pr1',0)"_s);
    }
    void cleanup() { m_db.reset(); }

    void releaseStoresTheFileThenRecordsStatusAndPath()
    {
        const ReportCardFiles files(m_storage, m_images);
        const QString path = async::runTask(files.store(l10n::DocumentLanguage::en, u"s1"_s, u"p01"_s, u"t1"_s));
        QCOMPARE(path, u"s1/p01/t1-term.pdf"_s);
        QVERIFY(m_storage.objects.value(path).startsWith("%PDF"));
        QCOMPARE(m_db->value(u"SELECT status || ' ' || pdf_path FROM report_card"_s), u"released s1/p01/t1-term.pdf"_s);
        // Storing again replaces the same object.
        async::runTask(files.store(l10n::DocumentLanguage::fr, u"s1"_s, u"p01"_s, u"t1"_s));
        // The path depends on school, pupil and term but not on language, so the French card takes
        // the place of the English one.
        QCOMPARE(m_storage.objects.size(), 1);
        QCOMPARE(async::runTask(files.download(path)), m_storage.objects.value(path));
    }

    // The stored card is built afresh, not taken from the documents the viewer drew a moment ago.
    void storingBuildsTheCardAfresh()
    {
        clearClassCardsCache();
        // Fills the cache on purpose. A store that reused these documents would leave the count
        // where it was.
        async::runTask(classCards({&m_images}, ReportPeriod::term, u"s1"_s, std::nullopt, u"c1"_s, u"t1"_s));
        const int before = classCardsBuilds();
        const ReportCardFiles files(m_storage, m_images);
        async::runTask(files.store(l10n::DocumentLanguage::en, u"s1"_s, u"p01"_s, u"t1"_s));
        QCOMPARE(classCardsBuilds(), before + 1);
    }

    // A release of several cards builds their class once for all of them, and afresh: not from the documents
    // drawn a moment ago.
    void aReleaseBuildsItsClassOnceAfresh()
    {
        // Together with r1 from init() this makes three signed cards. p03 has no record at all.
        m_db->execute(
            u"INSERT INTO report_card (id, school_id, student_id, term_id, status, principal_signed_by, "
            "version) VALUES ('r0','s1','p00','t1','signed','pr1',0), ('r2','s1','p02','t1','signed','pr1',0)"_s);
        clearClassCardsCache();
        async::runTask(classCards({&m_images}, ReportPeriod::term, u"s1"_s, std::nullopt, u"c1"_s, u"t1"_s));
        const int before = classCardsBuilds();
        BulkRun run;
        run.action = u"release"_s;
        run.statuses = {u"signed"_s};
        run.schoolId = u"s1"_s;
        run.termId = u"t1"_s;
        for (const QString& pupil : {u"p00"_s, u"p01"_s, u"p02"_s, u"p03"_s}) {
            // p03 takes part in the run as a draft, which is not among the statuses the step
            // accepts. It must be passed over: neither updated, nor failed, nor uploaded.
            run.rows.append({pupil, pupil, {}, 0, 0});
            run.known.insert(pupil, pupil == u"p03" ? u"draft"_s : u"signed"_s);
        }
        const ReportCardFiles files(m_storage, m_images);
        const ReportRepository repository;
        const BulkOutcome outcome = async::runTask(runBulkStep(repository, files, run));
        QCOMPARE(outcome.updated, 3);
        QCOMPARE(outcome.failed, 0);
        // One build for three cards: a build per card would give before + 3, and use of the cached
        // documents would give before.
        QCOMPARE(classCardsBuilds(), before + 1);
        QCOMPARE(m_storage.objects.keys().size(), 3);
        QVERIFY(!m_storage.objects.contains(ReportCardFiles::pathFor(u"s1"_s, u"p03"_s, u"t1"_s)));
        QCOMPARE(m_db->value(u"SELECT COUNT(*) FROM report_card WHERE status = 'released'"_s), u"3"_s);
    }

    void aFailedStepLeavesTheCardSignedWithItsPath_data()
    {
        QTest::addColumn<QString>("signer");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("status");
        QTest::newRow("storage unreachable") << u"pr1"_s << false << u"signed"_s;
        // Storage works here, so the failure has to come from the signer and must happen before
        // anything is uploaded.
        QTest::newRow("signer profile unreadable") << u"gone"_s << true << u"signed"_s;
        QTest::newRow("card not signed") << u"pr1"_s << true << u"vp_signed"_s;
    }
    void aFailedStepLeavesTheCardSignedWithItsPath()
    {
        QFETCH(QString, signer);
        QFETCH(bool, reachable);
        QFETCH(QString, status);
        // An older path is planted so the test can tell an untouched record from one that was
        // cleared or overwritten.
        m_db->execute(u"UPDATE report_card SET principal_signed_by = '%1', status = '%2', pdf_path = 'old.pdf'"_s.arg(
            signer, status));
        m_storage.reachable = reachable;
        const ReportCardFiles files(m_storage, m_images);
        QVERIFY_THROWS_EXCEPTION(
            std::exception, async::runTask(files.store(l10n::DocumentLanguage::en, u"s1"_s, u"p01"_s, u"t1"_s)));
        // Status and path are read as one string, so a change to either one fails the comparison.
        QCOMPARE(m_db->value(u"SELECT status || ' ' || pdf_path FROM report_card"_s), status + u" old.pdf"_s);
        QVERIFY(m_storage.objects.isEmpty());
    }

private:
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_db;
    // The tests flip reachable and read objects directly, while the ReportCardFiles made in each
    // test works on this same object.
    FakeStorage m_storage;
    const FakeImages m_images {};
};

QTEST_MAIN(TestReportCardFiles)
#include "test_report_card_files.moc"
