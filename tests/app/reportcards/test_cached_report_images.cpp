/*
 * Checks that report card pictures are read through a MediaCache on top of an in-memory store,
 * with no backend given. The database is seeded afresh for each case, and the store gets three
 * files whose contents differ, so the bytes returned tell which file was asked for. A store key is
 * a folder name followed by the path held in the school row or passed by the caller, such as
 * student-photos/ and then s1/p.jpg. The store notes the keys it is asked for, which lets a case
 * prove that nothing was fetched at all.
 */
#include "core/async/run_task.h"
#include "data/media/media_cache.h"
#include "data/media/media_store.h"
#include "features/reportcards/data/cached_report_images.h"
#include "report_class_fixture.h"
#include "support/local_database_fixture.h"

#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;
using quillora::reportcards::testing::ReportClassFixture;

namespace {

// Files kept in memory, with a record of the keys read.
class MemoryStore final : public media::MediaStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        // Noted before the lookup, so a miss counts as a read too.
        reads.append(key);
        if (!files.contains(key))
            co_return std::nullopt;
        co_return files.value(key);
    }
    QCoro::Task<qint64> write(QString key, QByteArray bytes) override
    {
        files.insert(key, bytes);
        co_return bytes.size();
    }
    QCoro::Task<> deleteAll() override
    {
        files.clear();
        co_return;
    }

    QHash<QString, QByteArray> files;
    QStringList reads;
};

} // namespace

class TestCachedReportImages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_db, 1);
        m_store = std::make_shared<MemoryStore>();
        m_store->files = {{u"school-documents/s1/badge.png"_s, "badge"}, {u"student-photos/s1/p-thumb.jpg"_s, "thumb"},
            {u"student-photos/s1/p.jpg"_s, "full"}};
        m_cache = std::make_shared<media::MediaCache>(m_store, nullptr);
    }
    void cleanup()
    {
        // The store is left in place here; the next init replaces it with one whose list of reads
        // is empty.
        m_cache.reset();
        m_db.reset();
    }

    void picturesComeFromTheMediaCache()
    {
        m_db->execute(u"UPDATE school SET badge_path = 's1/badge.png' WHERE id = 's1'"_s);
        const CachedReportImages images(m_cache, nullptr);
        QCOMPARE(async::runTask(images.schoolBadge(u"s1"_s)), std::optional<QByteArray>("badge"));
        QCOMPARE(async::runTask(images.studentPhoto(u"s1/p.jpg"_s, u"s1/p-thumb.jpg"_s, u"s1"_s)),
            std::optional<QByteArray>("thumb"));
        // Without a thumbnail the full photo is asked for.
        QCOMPARE(async::runTask(images.studentPhoto(u"s1/p.jpg"_s, std::nullopt, u"s1"_s)),
            std::optional<QByteArray>("full"));
    }

    void nothingToFetchGivesNone()
    {
        m_db->execute(u"UPDATE school SET badge_path = '' WHERE id = 's1'"_s);
        const CachedReportImages images(m_cache, nullptr);
        QCOMPARE(async::runTask(images.schoolBadge(u"s1"_s)), std::nullopt);
        QCOMPARE(async::runTask(images.schoolBadge(u"unknown"_s)), std::nullopt);
        QCOMPARE(async::runTask(images.studentPhoto(std::nullopt, u""_s, u"s1"_s)), std::nullopt);
        // A lookup that missed would also give none but would leave a key here. The list stays
        // empty only if the empty path, the unknown school and the empty thumbnail were all turned
        // away before the store.
        QVERIFY(m_store->reads.isEmpty());
        // Without a backend there is no signer profile.
        QVERIFY(!async::runTask(images.signatureProfile(u"pr1"_s, u"s1"_s)));
    }

private:
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_db;
    std::shared_ptr<MemoryStore> m_store;
    std::shared_ptr<media::MediaCache> m_cache;
};

QTEST_GUILESS_MAIN(TestCachedReportImages)
#include "test_cached_report_images.moc"
