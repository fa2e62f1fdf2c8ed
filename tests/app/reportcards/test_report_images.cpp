/*
 * Checks how ReportDocumentBuilder puts photos, the school badge and signatures on a class's
 * report cards. A fresh local database is seeded before each test, rows are changed with plain
 * SQL, and the builder reads pictures and signer profiles through FakeImages, which it is given by
 * pointer. Photo loads wait on the process clock, so the photo test installs a fake clock before
 * the build starts and moves it along with runWithClock; the other tests use plain runTask. The
 * checks look at the finished cards and at what FakeImages recorded.
 */
#include "core/async/run_task.h"
#include "core/async/timeout.h"
#include "features/reportcards/data/report_document_builder.h"
#include "features/reportcards/data/report_image_source.h"
#include "report_class_fixture.h"
#include "support/fake_clock.h"
#include "support/local_database_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using namespace quillora::reportcards;
using quillora::reportcards::testing::ReportClassFixture;

namespace {

// Pictures answered after a delay on the process clock, with a record of what was asked and how many photo
// loads ran at once.
class FakeImages : public ReportImageSource {
public:
    QCoro::Task<std::optional<QByteArray>> schoolBadge(QString) const override { co_return QByteArray("badge"); }
    QCoro::Task<std::optional<QByteArray>> studentPhoto(
        std::optional<QString> photoPath, std::optional<QString> thumbPath, QString) const override
    {
        // The thumbnail wins over the full photo: with "thumb/p00" and "full/p00" both set, the
        // answer is "thumb/p00".
        const std::optional<QString> path = thumbPath ? thumbPath : photoPath;
        if (!path)
            co_return std::nullopt;
        // Counted after the check for a path, so a student without a picture adds nothing to the
        // peak.
        ++running;
        maxRunning = std::max(maxRunning, running);
        // The photo test expects 1 s loads to arrive and the 7 s load to be given up, so the
        // builder's time limit has to lie between the two.
        auto wait = async::sleepFor(*path == u"slow" ? 7s : 1s);
        co_await wait;
        --running;
        co_return path->toUtf8();
    }
    QCoro::Task<std::optional<SignerProfile>> signatureProfile(QString personId, QString) const override
    {
        // Recorded before the answer is chosen, so a lookup that finds nobody counts as a read
        // too.
        profileReads.append(personId);
        if (personId == u"gone")
            co_return std::nullopt;
        co_return SignerProfile {personId + u" Name"_s, u"Principal"_s, QByteArray("sig"), std::nullopt};
    }

    // Mutable because the overrides are const and the tests hold the fake as const.
    mutable int running = 0;
    mutable int maxRunning = 0;
    mutable QStringList profileReads;
};

// Runs the task, moving the fake clock on one second at a time while it waits.
template <typename T> T runWithClock(async::FakeClock& clock, QCoro::Task<T>&& task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    // Turns the end of the task into a filled result or a caught exception, which the loop below
    // can poll without blocking.
    auto settle = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    // QCoro tasks start at once, so a task that has nothing to wait for is finished here and the
    // loop is not entered.
    auto running = settle();
    for (int step = 0; step < 600 && !result && !failure; ++step) {
        // Pending events run before the clock moves, so work queued by the previous step can begin
        // its next wait before another second passes.
        QCoreApplication::processEvents();
        clock.advance(1s);
    }
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace

class TestReportImages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        // Twenty is more than two batches of eight, so one round of photo loads cannot cover the
        // class.
        ReportClassFixture::seed(*m_db, 20);
    }
    void cleanup() { m_db.reset(); }

    void photosLoadInBatchesOfEightAndSlowOnesAreLeftOff()
    {
        m_db->execute(u"UPDATE student SET photo_path = 'full/' || id, photo_thumb_path = 'thumb/' || id"_s);
        // Three exceptions follow: p03 has a full photo but no thumbnail, p04 has neither, and the
        // thumbnail of p05 takes 7 s.
        m_db->execute(u"UPDATE student SET photo_thumb_path = NULL WHERE id = 'p03'"_s);
        m_db->execute(u"UPDATE student SET photo_path = NULL, photo_thumb_path = NULL WHERE id = 'p04'"_s);
        m_db->execute(u"UPDATE student SET photo_thumb_path = 'slow' WHERE id = 'p05'"_s);
        async::FakeClock clock;
        // Has to be in place before buildClass, since the task starts at once and its waits use
        // the process clock.
        const async::ClockOverride override(clock);
        const FakeImages images;
        const ReportDocumentBuilder builder(&images);
        auto task = builder.buildClass(u"s1"_s, u"c1"_s, u"t1"_s, {.withPhotos = true});
        const auto cards = runWithClock(clock, std::move(task));
        QCOMPARE(cards.size(), 20);
        // Exactly 8 shows both that loads overlap and that the limit holds.
        QCOMPARE(images.maxRunning, 8);
        QHash<QString, std::optional<QByteArray>> photos;
        for (const ReportCardDocument& card : cards)
            photos.insert(card.student.id, card.student.photo);
        QCOMPARE(photos.value(u"p00"_s), std::optional(QByteArray("thumb/p00")));
        QCOMPARE(photos.value(u"p03"_s), std::optional(QByteArray("full/p03")));
        QCOMPARE(photos.value(u"p04"_s), std::nullopt);
        // The full photo of p05 is still set, but a timed-out thumbnail does not fall back to it.
        QCOMPARE(photos.value(u"p05"_s), std::nullopt);
        QCOMPARE(cards.first().images.badge, std::optional(QByteArray("badge")));
    }

    void recordedSignersAreReadOncePerBuildViceprincipalFirst()
    {
        // One signed card per student. CASE without ELSE gives NULL, so p02 alone has a
        // vice-principal signature, and its date cannot be parsed.
        m_db->execute(u"INSERT INTO report_card (id, school_id, student_id, term_id, status, principal_signed_by, "
                      "principal_signed_at, vp_signed_by, vp_signed_at, version) "
                      "SELECT 'rc-' || id, 's1', id, 't1', 'signed', 'pr1', '2024-12-20T10:00:00.000Z', "
                      "CASE WHEN id = 'p02' THEN 'vp1' END, CASE WHEN id = 'p02' THEN 'garbled' END, 0 FROM student"_s);
        const FakeImages images;
        const ReportDocumentBuilder builder(&images);
        const SignedCards cards = async::runTask(builder.build(u"s1"_s, u"c1"_s, u"t1"_s, {}));
        // Twenty cards name pr1, yet the profile is read once.
        QCOMPARE(images.profileReads.count(u"pr1"_s), 1);
        QCOMPARE(images.profileReads.count(u"vp1"_s), 1);
        QVERIFY(cards.unreadSigners.isEmpty());
        for (const ReportCardDocument& card : cards.documents) {
            if (card.student.id != u"p02") {
                QCOMPARE(card.signatures.size(), 1);
                QCOMPARE(card.signatures[0].on,
                    std::optional(QDateTime(QDate(2024, 12, 20), QTime(10, 0), QTimeZone::utc())));
                continue;
            }
            // An unreadable date costs p02 the date but not the signature.
            QCOMPARE(card.signatures.size(), 2);
            QCOMPARE(card.signatures[0].role, SignerRole::vicePrincipal);
            QCOMPARE(card.signatures[0].on, std::nullopt);
            QCOMPARE(card.signatures[1].role, SignerRole::principal);
            QCOMPARE(card.signatures[1].fullName, u"pr1 Name"_s);
        }
    }

    void anUnreadableSignerIsLeftOffAndReported()
    {
        m_db->execute(u"INSERT INTO report_card (id, school_id, student_id, term_id, status, principal_signed_by, "
                      "version) VALUES ('r1','s1','p01','t1','signed','gone',0)"_s);
        const FakeImages images;
        const ReportDocumentBuilder builder(&images);
        const SignedCards cards = async::runTask(builder.build(u"s1"_s, u"c1"_s, u"t1"_s, {}));
        // The id is reported back while the build itself still succeeds.
        QCOMPARE(cards.unreadSigners, QStringList {u"gone"_s});
        for (const ReportCardDocument& card : cards.documents)
            QVERIFY(card.signatures.isEmpty());
    }

    void signingAsSomeoneSignsEverySequenceCard()
    {
        const FakeImages images;
        const ReportDocumentBuilder builder(&images);
        // This test adds no report_card rows: the signatures come from signAs, with one profile
        // read shared by the class.
        const auto cards = async::runTask(builder.buildClass(u"s1"_s, u"c1"_s, u"t1"_s,
            {.period = ReportPeriod::sequence,
                .sequenceId = u"q1"_s,
                .signAs = SignAs {u"vp1"_s, SignerRole::vicePrincipal}}));
        QCOMPARE(images.profileReads, QStringList {u"vp1"_s});
        for (const ReportCardDocument& card : cards) {
            QCOMPARE(card.signatures.size(), 1);
            QVERIFY(card.signatures[0].on.has_value());
        }
    }

    void withoutImagesCardsHaveNoPictures()
    {
        m_db->execute(u"INSERT INTO report_card (id, school_id, student_id, term_id, status, principal_signed_by, "
                      "version) VALUES ('r1','s1','p01','t1','signed','pr1',0)"_s);
        // With no image source the recorded signer pr1 cannot be looked up, so even a signed card
        // comes out without a signature.
        const ReportDocumentBuilder builder;
        const auto cards = async::runTask(builder.buildClass(u"s1"_s, u"c1"_s, u"t1"_s, {.withPhotos = true}));
        for (const ReportCardDocument& card : cards) {
            QVERIFY(card.signatures.isEmpty());
            QVERIFY(!card.images.badge);
        }
    }

private:
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_db;
};

QTEST_GUILESS_MAIN(TestReportImages)
#include "test_report_images.moc"
