// The recycle bin's requests and the answers it reads, against a stand-in server: the load's filters and order,
// one names request for the distinct deleters (none without any), the procedure's object or list answer, and the
// page's messages with their display times (4 s restored, 10 s partial, the fixed text on a failure), each
// followed by a reload.
#include "../widgets/kit_fixture.h"

#include "core/async/clock.h"
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/snack_bar.h"
#include "features/recycle_bin/presentation/bin_layout.h"
#include "features/recycle_bin/presentation/recycle_bin_page.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace std::chrono_literals;

namespace {

// Both rows share batch 3 and deleter u1 and lie 150 ms apart (.250 and .100), so the page folds
// them into one entry. The newest comes first, as the load's order asks.
constexpr char kRows[] = R"([{"id":"k1","batch_id":3,"table_name":"student","row_data":{"first_name":"Ada"},)"
                         R"("deleted_at":"2026-03-02T10:00:00.250+00:00","deleted_by":"u1"},)"
                         R"({"id":"k2","batch_id":3,"table_name":"mark","row_data":{"score":3},)"
                         R"("deleted_at":"2026-03-02T10:00:00.100+00:00","deleted_by":"u1"}])";

// Walks the descendants of each top-level window and returns the first visible sheet, or null when
// none is open. Callers poll it, because the sheet appears some time after the click. The sheet
// stays owned by its widget tree.
widgets::AppSheet* openSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* sheet : top->findChildren<widgets::AppSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
    }
    return nullptr;
}

} // namespace

class TestRecycleBinAnswers : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    // Shared by the repositories of the direct tests and by the page through the provider
    // override, so the requests of both are recorded in m_backend.
    std::shared_ptr<session::BackendClient> m_client;
    // Body of the next restore answer. The handler reads it and m_restoreStatus when a request
    // arrives, and init() resets neither, so a test that restores sets both first.
    QByteArray m_restoreAnswer;
    int m_restoreStatus = 200;

    std::shared_ptr<const recycle_bin::RecycleBinRepository> repository() const
    {
        return std::make_shared<const recycle_bin::RecycleBinRepository>(m_client);
    }

private Q_SLOTS:
    // The backend comes first because the client's configuration takes its URL. The client is
    // initialised to the end before a test runs.
    void initTestCase()
    {
        kit_test::setUpTheme();
        m_backend = std::make_unique<FakeBackend>();
        m_client = std::make_shared<session::BackendClient>(session::BackendConfig {m_backend->url(), u"anon"_s},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        async::runTask(m_client->initialize());
        m_backend->on("GET", "/rest/v1/deleted_record", [](const auto&) { return FakeBackend::json(200, kRows); });
        // The second person has no auth_user_id, so names() has nothing to file it under and must
        // leave it out of its map.
        m_backend->on("GET", "/rest/v1/person", [](const auto&) {
            return FakeBackend::json(200, R"([{"auth_user_id":"u1","full_name":"Mo Etoa"},{"full_name":"x"}])");
        });
        // Captures this and not the values, so each data row can change the answer after the
        // handler is registered.
        m_backend->on("POST", "/rest/v1/rpc/restore_deleted",
            [this](const auto&) { return FakeBackend::json(m_restoreStatus, m_restoreAnswer); });
    }
    // Runs before each test function and each of its data rows, so the request counts below start
    // from zero. The handlers stay registered.
    void init() { m_backend->requests.clear(); }

    void readsTheBin()
    {
        const auto rows = async::runTask(repository()->load(u"S1"_s));
        QCOMPARE(rows.size(), 2);
        // .250 minus .100 is 150 ms, or 150000 microseconds: the fraction of a second must survive
        // the reading of the time.
        QCOMPARE(rows[0].deletedAtMicros - rows[1].deletedAtMicros, 150000);
        // The parts are matched as literal text, so the commas of the select list have to arrive
        // unescaped.
        const QByteArray target = m_backend->requestsTo("/rest/v1/deleted_record").first().target;
        for (const char* part : {"select=id,batch_id,table_name,row_data,deleted_at,deleted_by", "school_id=eq.S1",
                 "restored_at=is.null", "order=deleted_at.desc.nullslast", "limit=1000"})
            QVERIFY2(target.contains(part), target.constData());

        // Must stand before the call with ids: requests are cleared only between tests, and the
        // check for no person request would fail after it.
        QCOMPARE(async::runTask(repository()->names({})), (QMap<QString, QString>()));
        QVERIFY(m_backend->requestsTo("/rest/v1/person").isEmpty());
        // u1 is given twice but asked for once. The server knows nobody for u2, so u2 is missing
        // from the map and has no empty name.
        const auto names = async::runTask(repository()->names({u"u1"_s, u"u1"_s, u"u2"_s}));
        QCOMPARE(names, (QMap<QString, QString> {{u"u1"_s, u"Mo Etoa"_s}}));
        const auto asked = m_backend->requestsTo("/rest/v1/person");
        QCOMPARE(asked.size(), 1);
        // The quotes around the ids may arrive percent-encoded or plain; both spellings are
        // accepted.
        QVERIFY2(asked.first().target.contains("auth_user_id=in.(%22u1%22,%22u2%22)")
                || asked.first().target.contains(R"(auth_user_id=in.("u1","u2"))"),
            asked.first().target.constData());
    }

    void readsTheProcedureAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("restored"); // -1: the call fails
        QTest::addColumn<int>("failed");
        QTest::newRow("object") << QByteArray(R"({"restored":31,"failed":0})") << 31 << 0;
        // A count with a fraction is cut, not rounded: 2.9 reads as 2.
        QTest::newRow("list of one object") << QByteArray(R"([{"restored":2.9,"failed":1}])") << 2 << 1;
        // An object without counts is still an answer and reads as 0 and 0, while the empty list
        // below holds no object and makes the call fail.
        QTest::newRow("missing counts") << QByteArray(R"({})") << 0 << 0;
        QTest::newRow("empty list") << QByteArray("[]") << -1 << 0;
        QTest::newRow("a number") << QByteArray("3") << -1 << 0;
    }
    void readsTheProcedureAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, restored);
        QFETCH(int, failed);
        m_restoreAnswer = answer;
        // tellsTheOutcome leaves its own status in this shared field, so the 200 is set here and
        // the result does not depend on which test ran before.
        m_restoreStatus = 200;
        // For the failing rows any std::exception will do, and the failed column is not looked at.
        if (restored < 0) {
            QVERIFY_THROWS_EXCEPTION(std::exception, async::runTask(repository()->restore({u"k1"_s})));
            return;
        }
        const auto outcome = async::runTask(repository()->restore({u"k1"_s, u"k2"_s}));
        QCOMPARE(outcome.restored, restored);
        QCOMPARE(outcome.failed, failed);
        // The whole body is compared, so a further key or another order of the ids would fail.
        // first() is this call's request because init() emptied the list.
        QCOMPARE(m_backend->requestsTo("/rest/v1/rpc/restore_deleted").first().json(),
            (QJsonObject {{u"p_ids"_s, QJsonArray {u"k1"_s, u"k2"_s}}}));
    }

    void tellsTheOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("seconds");
        QTest::newRow("all back") << 200 << QByteArray(R"({"restored":2,"failed":0})") << u"Restored 2."_s << 4;
        // Nothing restored and nothing failed counts as a success: it gets the plain message and
        // its 4 s.
        QTest::newRow("nothing to restore")
            << 200 << QByteArray(R"({"restored":0,"failed":0})") << u"Restored 0."_s << 4;
        QTest::newRow("partial") << 200 << QByteArray(R"([{"restored":1,"failed":1}])")
                                 << u"Restored 1. 1 could not come back: what they belonged to is gone, or a new "
                                    "record took their place."_s
                                 << 10;
        // The server's own "permission denied" does not reach the page; the user reads the fixed
        // text.
        QTest::newRow("refused") << 403 << QByteArray(R"({"code":"42501","message":"permission denied"})")
                                 << u"Could not restore. Check your connection and try again."_s << 4;
        // Status 200 is not enough: restore() throws on an empty list, so the page tells the same
        // as for a refusal.
        QTest::newRow("empty list") << 200 << QByteArray("[]")
                                    << u"Could not restore. Check your connection and try again."_s << 4;
    }
    // Goes the user's way for each answer: load, click restore, accept in the sheet, read the
    // message, see the list load again, then let the message run out on the fake clock.
    void tellsTheOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(int, seconds);
        m_restoreStatus = status;
        m_restoreAnswer = answer;
        // The clock and its override are declared before the page, so they are in place when the
        // page is built and go away only after it is destroyed.
        async::FakeClock clock;
        const async::ClockOverride clockOverride(clock);
        state::ProviderScope scope({session::backendClientProvider.overrideWithValue(m_client)});
        recycle_bin::RecycleBinPage page(u"S1"_s);
        scope.attach(&page);
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The two rows of kRows become one entry with one restore button.
        QTRY_COMPARE(page.entries().size(), 1);
        QTRY_VERIFY(page.shownLayout() && page.shownLayout()->restoreButtons().size() == 1);
        // The student row names the entry; the mark holds only a score and has no label.
        QCOMPARE(page.entries().first().title, u"Student: Ada"_s);
        // Pins the count at one load, so that the 2 awaited after the restore can only be the
        // reload.
        QCOMPARE(m_backend->requestsTo("/rest/v1/deleted_record").size(), 1);
        QTest::mouseClick(page.shownLayout()->restoreButtons().first(), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        // The inner parentheses hold an assignment, repeated at each poll until a sheet is
        // visible.
        QTRY_VERIFY((sheet = openSheet()));
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        // The polling takes real time while the fake clock stands still, so the message cannot run
        // out before it is compared.
        QTRY_COMPARE(widgets::transientMessageIn(&page), message);
        QTRY_COMPARE(m_backend->requestsTo("/rest/v1/deleted_record").size(), 2);
        // Checks both sides of the limit: for 4 s the message still stands at 3900 ms and is gone
        // at 4100 ms; for 10 s the points are 9900 and 10100 ms.
        clock.advance(std::chrono::milliseconds(seconds * 1000 - 100));
        QCOMPARE(widgets::transientMessageIn(&page), message);
        clock.advance(200ms);
        QTRY_COMPARE(widgets::transientMessageIn(&page), QString());
    }
};

// Builds a QApplication, which the page and its sheet need as widgets.
QTEST_MAIN(TestRecycleBinAnswers)
#include "test_recycle_bin_answers.moc"
