// Whether the device is online and in step: the connection status and its stream, the sync panel, the banners
// of queued and refused writes with the failure sheet, and pull-to-sync on a fake clock.
#include "core/adaptive/motion.h"
#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/current_person.h"
#include "features/sync_status/data/sync_status_source.h"
#include "features/sync_status/presentation/connection_banner.h"
#include "features/sync_status/presentation/connection_status.h"
#include "features/sync_status/presentation/sync_failure_banner.h"
#include "features/sync_status/presentation/sync_refresh.h"
#include "features/sync_status/presentation/sync_status_panel.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::sync_status;
using sync::SyncStatus;

// Both declarations stay at global scope, outside the anonymous namespace below, because the macro
// specialises a Qt template there.
Q_DECLARE_METATYPE(quillora::sync::SyncStatus)
Q_DECLARE_METATYPE(quillora::sync_status::SyncState)

namespace {

// Builds a client status from a string of letters, so that a table row can hold it as plain text.
// Case matters: "Cd" gives connected true, connecting false, downloading true, uploading false. A
// string with none of the four letters gives a status with every flag off. Without a second
// argument the status has no last sync time.
SyncStatus status(QStringView flags, std::optional<QDateTime> lastSynced = std::nullopt)
{
    // The flags are filled by position, so their order here has to stay that of the members of
    // SyncStatus.
    return {flags.contains(u'C'), flags.contains(u'c'), flags.contains(u'd'), flags.contains(u'u'), lastSynced};
}

// The 250 ms take part when mapping() and statusStream() compare whole values, while the panel's
// text stops at the minute and reads 10:15.
const QDateTime syncedAt(QDate(2024, 9, 2), QTime(10, 15, 30, 250), QTimeZone::utc());

// The texts of the visible labels below `root` with that object name, in layout order.
QStringList textsOf(const QWidget* root, const QString& name)
{
    // findChildren walks the object tree in the order in which the children were added, and the
    // result follows that order. isHidden() asks about the label itself: a label in a window that
    // was never shown still counts, which lets panel() read a panel it does not show.
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>(name))
        if (!label->isHidden())
            texts << label->text();
    return texts;
}

// The app sheet open in any window, or none.
widgets::AppSheet* openSheet()
{
    // findChild looks below each top-level widget, not at that widget itself, and the first
    // visible window with a sheet wins. Tests therefore wait for a sheet to go before they look
    // for the next one.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* sheet = top->findChild<widgets::AppSheet*>(); sheet && top->isVisible())
            return sheet;
    return nullptr;
}

// Uses a catalogue as the interface language while it lives.
struct Language {
    // Created before the widgets under test, so that the texts are in place when those are built.
    // Any code other than "fr" selects the default catalogue. The destructor puts back that
    // default and not the language set before, so two of these must not be nested.
    explicit Language(const QString& code)
    {
        // Both branches are spelled out as the same pointer type, because the conditional operator
        // needs a common type for the two catalogues.
        widgets::setUiTexts(code == u"fr"
                ? std::shared_ptr<const widgets::UiTexts>(l10n::lookupAppLocalizations(QLocale(QLocale::French)))
                : std::shared_ptr<const widgets::UiTexts>(l10n::l10nFor()));
    }
    ~Language() { widgets::setUiTexts(std::shared_ptr<const widgets::UiTexts>(l10n::l10nFor())); }
};

// The account signed in on the device, changed by the tests.
const auto signedInAccount = state::value<std::optional<QString>>(std::optional(u"account-a"_s));

// The database marked not ready while it lives.
struct NotReady {
    // The ready mark is shared by the whole process, so the destructor sets it again for the tests
    // that follow. The database itself stays open meanwhile. Tables with a "ready" column keep
    // this object in an optional and create it for the rows that need it.
    NotReady() { local::powerSyncReady.resetForTesting(); }
    ~NotReady() { local::powerSyncReady.set(); }
};

} // namespace

// One database serves the whole run and is emptied before each test. A test writes its rows, calls
// newScope(), builds the widget or reads the provider, and then drives the connection by calling
// set() on m_source. What comes from the database arrives later and is awaited with the QTRY
// macros, while a changed client status can be checked straight after set().
class TestSyncStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void mapping_data();
    void mapping();
    void statusStream();
    void statusWithoutDatabase();

    void panel_data();
    void panel();
    void lastSyncReadsAsWords_data();
    void lastSyncReadsAsWords();
    void lastSyncTextMovesOnWithTheMinutes();

    void connectionBanner_data();
    void connectionBanner();
    void connectionBannerGrowsAndFolds();
    void failureBanner_data();
    void failureBanner();
    void failureSheetListsTwentyAndClearsAll();
    void failureSheetShowsNoServerText_data();
    void failureSheetShowsNoServerText();
    void eachAccountSeesItsOwnFailures();
    void closedBannerStaysClosed();

    void pull_data();
    void pull();
    void pullFailsWhenTheStreamEnds();
    void pullGestureShowsTheMessage();

private:
    state::ProviderScope& newScope();
    void execute(const QString& sql);
    void addFailures(int count, const QString& prefix = u"f"_s, const QString& account = u"account-a"_s);

    // Holds the database file for the run; the folder is removed together with this object.
    QTemporaryDir m_dir;
    // The same object that the current scope uses as its status source, kept here so that a test
    // can push statuses into it. newScope() replaces it, so a status set before that call is lost
    // to the new scope.
    std::shared_ptr<ManualSyncStatusSource> m_source;
    // Declared after the source, so it is destroyed first.
    std::unique_ptr<state::ProviderScope> m_scope;
};

// Opens the database once for all tests. The path is global: the code under test finds the
// database through local::powerSyncDb and not through an argument.
void TestSyncStatus::initTestCase()
{
    // Set before any time is turned into local time, so that 10:15 UTC also reads 10:15 on the
    // panel wherever the tests run.
    qputenv("TZ", "UTC");
    auto database = std::make_shared<local::Database>(m_dir.filePath(u"quillora.db"_s));
    // Waits for the opening to finish, because init() deletes from the tables right afterwards.
    async::runTask(database->waitForReady());
    // The pointer is set before the ready mark, so whoever waits for that mark finds a database
    // behind it.
    local::powerSyncDb = database;
    local::powerSyncReady.set();
}

// Runs before each test function and again before each row of a table, so rows cannot see each
// other's records.
void TestSyncStatus::init()
{
    // The old scope goes first, so that nothing in it still follows the tables while they are
    // being emptied.
    m_scope.reset();
    execute(u"DELETE FROM sync_failure"_s);
    execute(u"DELETE FROM school"_s);
    // ps_crud is PowerSync's queue of local writes waiting for upload. It is emptied last, because
    // the deletion from school just above is itself a local write and would otherwise count as
    // waiting to send.
    execute(u"DELETE FROM ps_crud"_s);
}

// Replaces the scope and the status source. The widgets in these tests take no scope in their
// constructors, so this is called before they are built. The returned reference is valid until the
// next call or the next init().
state::ProviderScope& TestSyncStatus::newScope()
{
    // Drops the old scope before its source is replaced and before another scope exists beside it.
    m_scope.reset();
    m_source = std::make_shared<ManualSyncStatusSource>();
    // Two providers are replaced: the status source by the one the test drives, and the user id by
    // one that watches signedInAccount. Setting that value on the scope during a test is thus the
    // same as signing out or changing accounts.
    m_scope = std::make_unique<state::ProviderScope>(
        std::vector {syncStatusSourceProvider.overrideWithValue(std::shared_ptr<SyncStatusSource>(m_source)),
            auth::signedInUserIdProvider.overrideWith([](state::Ref& ref) { return ref.watch(signedInAccount); })});
    return *m_scope;
}

// Returns once the statement has finished, so the next line of a test can rely on the rows.
void TestSyncStatus::execute(const QString& sql)
{
    async::runTask(local::powerSyncDb->execute(sql));
}

// Writes `count` refusals for one account, with the prefix and a running number as ids: prefix "b"
// and count 2 give b1 and b2. Calls within one test need different prefixes to keep the ids apart.
// Zero returns early because the recursive query starts with the row 1 whatever the limit is, and
// would insert one refusal.
void TestSyncStatus::addFailures(int count, const QString& prefix, const QString& account)
{
    // One refusal a second from 08:00:01, the newest last.
    if (count == 0)
        return;
    // Bound by number in the query: ?1 the count, ?2 the id prefix, ?3 the account.
    const local::Params values {count, prefix, account};
    // One statement writes all the rows. Each time is the base second plus the row number, so of
    // 70 rows the last one is at 08:01:10 on 2 September 2024. All are refused inserts with code
    // 23505, which the sheet words as a new record that already exists.
    async::runTask(local::powerSyncDb->execute(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO sync_failure (id, table_name, op, row_id, code, message, detail, payload, at, account_id) "
        "SELECT ?2 || i, 'mark', 'UpdateType.put', 'm' || i, '23505', 'duplicate ' || i, 'detail ' || i, '{}', "
        "strftime('%Y-%m-%dT%H:%M:%S.000Z', 1725264000 + i, 'unixepoch'), ?3 FROM n"_s,
        values));
}

// The rows fix the order of the decisions. While connected, a download or an upload means syncing
// and anything else means synced, even if the client also reports connecting. While not connected,
// connecting comes next and leftover transfer flags change nothing; what remains is offline.
void TestSyncStatus::mapping_data()
{
    QTest::addColumn<QString>("flags"); // C connected, c connecting, d downloading, u uploading
    QTest::addColumn<SyncState>("state");

    QTest::newRow("connected and uploading") << u"Cu"_s << SyncState::syncing;
    QTest::newRow("connected and downloading") << u"Cd"_s << SyncState::syncing;
    QTest::newRow("connected, nothing to do") << u"C"_s << SyncState::synced;
    QTest::newRow("connected while connecting again") << u"Cc"_s << SyncState::synced;
    QTest::newRow("network lost, still trying") << u"c"_s << SyncState::connecting;
    QTest::newRow("trying while a download is left over") << u"cd"_s << SyncState::connecting;
    QTest::newRow("disconnected after sign-out") << u""_s << SyncState::offline;
    QTest::newRow("not connected, flags left over") << u"du"_s << SyncState::offline;
}

void TestSyncStatus::mapping()
{
    QFETCH(QString, flags);
    QFETCH(SyncState, state);
    // Compares state and time in one go, so the last sync time has to pass through unchanged
    // whatever the state is.
    QCOMPARE(ConnectionStatus::_from(status(flags, syncedAt)), (ConnectionStatus {state, syncedAt}));
    // A client that has never synced must give no time at all, not a default one.
    QCOMPARE(ConnectionStatus::_from(status(flags)).lastSyncedAt, std::nullopt);
}

// Checks that each client change reaches a listener as exactly one value, in order and without a
// turn of the event loop.
void TestSyncStatus::statusStream()
{
    state::ProviderScope& scope = newScope();
    // Declared before the subscription, so the list outlives the listener that appends to it.
    QList<state::AsyncValue<ConnectionStatus>> seen;
    const auto subscription
        = scope.listen(connectionStatusProvider, [&](const auto& value) { seen << value; }, {.fireImmediately = true});
    // Changes only: nothing until the client's status changes.
    QCOMPARE(seen.size(), 1);
    // The one entry so far comes from fireImmediately and carries no value: the provider is still
    // waiting for a first change.
    QVERIFY(!seen.last().hasValue());
    m_source->set(status(u"c"));
    m_source->set(status(u"Cd"));
    m_source->set(status(u"C", syncedAt));
    // The immediate call plus three changes make four.
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[1].value().state, SyncState::connecting);
    QCOMPARE(seen[2].value().state, SyncState::syncing);
    QCOMPARE(seen[3].value(), (ConnectionStatus {SyncState::synced, syncedAt}));
}

// With the database not ready the provider answers offline and does not follow the client.
void TestSyncStatus::statusWithoutDatabase()
{
    // Comes before newScope(), so that the provider already finds the database not ready when it
    // is first read.
    const NotReady notReady;
    state::ProviderScope& scope = newScope();
    int values = 0;
    const auto subscription
        = scope.listen(connectionStatusProvider, [&](const auto&) { ++values; }, {.fireImmediately = true});
    // The value is there at once, unlike in statusStream(), where it waits for a change.
    QCOMPARE(scope.read(connectionStatusProvider).value(), ConnectionStatus::offline());
    m_source->set(status(u"C"));
    // Still the one immediate call: the connected status set above reached no listener.
    QCOMPARE(values, 1);
    QCOMPARE(scope.read(connectionStatusProvider).value(), ConnectionStatus::offline());
}

// Each row lists all the texts the panel may show, in order. The panel has no wording of its own
// for offline, so that row expects the connecting text. The row not ready in English has a
// connected client with a sync time and still expects a single line.
void TestSyncStatus::panel_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("synced");
    QTest::addColumn<QStringList>("texts"); // connection, last synced (when shown), the three counts

    const QStringList englishCounts {
        u"· Schools synced locally: 2"_s, u"· Role assignments synced locally: 0"_s, u"· Subjects synced locally: 0"_s};
    const QStringList frenchCounts {u"· Établissements synchronisés localement : 2"_s,
        u"· Attributions de rôles synchronisés localement : 0"_s, u"· Matières synchronisés localement : 0"_s};
    // The last sync reads as a date here because panel() runs on the real clock, for which
    // September 2024 is more than a day ago.
    QTest::newRow("en connected") << u"en"_s << true << u"C"_s << true
                                  << QStringList {u"PowerSync connected"_s, u"Last synced: 2024-09-02 10:15"_s}
            + englishCounts;
    QTest::newRow("en fresh install, connecting")
        << u"en"_s << true << u"c"_s << false << QStringList {u"PowerSync connecting…"_s} + englishCounts;
    QTest::newRow("en offline") << u"en"_s << true << u""_s << false
                                << QStringList {u"PowerSync connecting…"_s} + englishCounts;
    QTest::newRow("en not ready") << u"en"_s << false << u"C"_s << true
                                  << QStringList {u"PowerSync: initialising (or unavailable on this platform)…"_s};
    QTest::newRow("fr connected") << u"fr"_s << true << u"C"_s << true
                                  << QStringList {u"PowerSync : connecté"_s,
                                         u"Dernière synchronisation : 2024-09-02 10:15"_s}
            + frenchCounts;
    QTest::newRow("fr connecting") << u"fr"_s << true << u"c"_s << false
                                   << QStringList {u"PowerSync : connexion…"_s} + frenchCounts;
    QTest::newRow("fr not ready") << u"fr"_s << false << u""_s << false
                                  << QStringList {
                                         u"PowerSync : initialisation (ou indisponible sur cette plateforme)…"_s};
}

// Checks the whole panel against the row, then that counts and connection keep following their
// sources.
void TestSyncStatus::panel()
{
    QFETCH(QString, language);
    QFETCH(bool, ready);
    QFETCH(QString, flags);
    QFETCH(bool, synced);
    QFETCH(QStringList, texts);

    const Language useLanguage(language);
    // Two schools, which the first of the three counts has to report.
    execute(u"INSERT INTO school (id, name) VALUES ('s1', 'A'), ('s2', 'B')"_s);
    std::optional<NotReady> notReady;
    // Held until the end of the function, so the panel is both built and read while the mark is
    // off.
    if (!ready)
        notReady.emplace();
    newScope();
    m_source->set(status(flags, synced ? std::optional(syncedAt) : std::nullopt));
    SyncStatusPanel panel;
    // Collects every label with a text instead of looking up names, so that an unexpected extra
    // line fails the comparison too.
    const auto shown = [&] {
        QStringList all;
        for (const QLabel* label : panel.findChildren<QLabel*>())
            if (!label->isHidden() && !label->text().isEmpty())
                all << label->text();
        return all;
    };
    // Waits, because the counts are queried from the database.
    QTRY_COMPARE(shown(), texts);
    if (!ready)
        return;
    // The counts follow the table, the status follows the client.
    execute(u"INSERT INTO school (id, name) VALUES ('s3', 'C')"_s);
    // Compares the last character of the count's line, which is the digit in both languages.
    // value(0) gives an empty string while there is no such label, so the wait goes on instead of
    // reading past the list.
    QTRY_COMPARE(textsOf(&panel, u"sync_panel_count_school"_s).value(0).right(1), u"3"_s);
    m_source->set(status(u""));
    // Checked without waiting. The space before the colon occurs in the French texts alone and
    // tells which language the row uses.
    QCOMPARE(textsOf(&panel, u"sync_panel_connection"_s),
        QStringList {
            texts.first().contains(u"PowerSync :") ? u"PowerSync : connexion…"_s : u"PowerSync connecting…"_s});
}

// The rows sit on the limits: 59 s is still "just now" and 60 s is a minute. Minutes and hours are
// cut, not rounded: 150 s read as 2 minutes, and 23 h 59 min as 23 hours. From 24 hours on the
// text is a date.
void TestSyncStatus::lastSyncReadsAsWords_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<QString>("text");

    QTest::newRow("now") << u"en"_s << 0 << u"Last synced: just now"_s;
    QTest::newRow("59 s") << u"en"_s << 59 << u"Last synced: just now"_s;
    QTest::newRow("1 min") << u"en"_s << 60 << u"Last synced: 1 minute ago"_s;
    QTest::newRow("2 min") << u"en"_s << 125 << u"Last synced: 2 minutes ago"_s;
    QTest::newRow("1 h") << u"en"_s << 3600 << u"Last synced: 1 hour ago"_s;
    QTest::newRow("23 h") << u"en"_s << 23 * 3600 + 59 * 60 << u"Last synced: 23 hours ago"_s;
    QTest::newRow("a day") << u"en"_s << 24 * 3600 << u"Last synced: 2024-09-02 10:15"_s;
    QTest::newRow("fr now") << u"fr"_s << 5 << u"Dernière synchronisation : à l'instant"_s;
    QTest::newRow("fr 1 min") << u"fr"_s << 90 << u"Dernière synchronisation : il y a 1 minute"_s;
    QTest::newRow("fr 2 min") << u"fr"_s << 150 << u"Dernière synchronisation : il y a 2 minutes"_s;
    QTest::newRow("fr 5 h") << u"fr"_s << 5 * 3600 << u"Dernière synchronisation : il y a 5 heures"_s;
    QTest::newRow("fr two days") << u"fr"_s << 2 * 24 * 3600 << u"Dernière synchronisation : 2024-09-01 10:15"_s;
}

// Moves the sync time instead of the clock, so that each row gets an exact age.
void TestSyncStatus::lastSyncReadsAsWords()
{
    QFETCH(QString, language);
    QFETCH(int, secondsAgo);
    QFETCH(QString, text);

    const Language useLanguage(language);
    // The fake present is 2024-09-03 10:15:30. An age of one day leads back to 2 September, and an
    // age of two days to 1 September, as the two date rows expect.
    async::FakeClock clock(syncedAt.addSecs(24 * 3600));
    // Installed before the panel is built and removed after the panel is gone, so the panel never
    // meets the real clock.
    const async::ClockOverride useClock(clock);
    newScope();
    // The present less the age: for 125 s this is 10:13:25 on 3 September, which reads as 2
    // minutes ago.
    m_source->set(status(u"C", syncedAt.addSecs(24 * 3600 - secondsAgo)));
    SyncStatusPanel panel;
    panel.show();
    QTRY_COMPARE(textsOf(&panel, u"sync_panel_last_synced"_s), QStringList {text});
}

// The status is set once and never again, so a text that changes must have been renewed by the
// panel's own timer.
void TestSyncStatus::lastSyncTextMovesOnWithTheMinutes()
{
    // Starts 50 s after the sync. The steps below lead to 61 s and then 121 s, each just past a
    // full minute.
    async::FakeClock clock(syncedAt.addSecs(50));
    const async::ClockOverride useClock(clock);
    newScope();
    m_source->set(status(u"C", syncedAt));
    SyncStatusPanel panel;
    panel.show();
    QTRY_COMPARE(textsOf(&panel, u"sync_panel_last_synced"_s), QStringList {u"Last synced: just now"_s});
    clock.advance(std::chrono::seconds(11));
    // Compared directly, since a timer that falls due runs within advance().
    QCOMPARE(textsOf(&panel, u"sync_panel_last_synced"_s), QStringList {u"Last synced: 1 minute ago"_s});
    clock.advance(std::chrono::seconds(60));
    QCOMPARE(textsOf(&panel, u"sync_panel_last_synced"_s), QStringList {u"Last synced: 2 minutes ago"_s});
    panel.hide();
    // A hidden panel must stop its timer; one left over would go on waking a panel nobody sees.
    QCOMPARE(clock.pendingTimers(), 0);
}

// A strip appears for connecting and offline alone. The row "-" is kept apart from a status
// without flags, because the latter already means offline while no status at all must stay silent.
void TestSyncStatus::connectionBanner_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("flags"); // "-": no status yet
    QTest::addColumn<QString>("text"); // empty: no strip

    QTest::newRow("no status yet") << u"en"_s << u"-"_s << QString();
    QTest::newRow("synced") << u"en"_s << u"C"_s << QString();
    QTest::newRow("syncing") << u"en"_s << u"Cd"_s << QString();
    QTest::newRow("connecting") << u"en"_s << u"c"_s << u"Reconnecting"_s;
    QTest::newRow("offline") << u"en"_s << u""_s
                             << u"Offline. You can keep working; changes sync when the connection returns."_s;
    QTest::newRow("fr connecting") << u"fr"_s << u"c"_s << u"Reconnexion"_s;
}

// The banner is never shown by the test, so when it is not hidden it has shown itself.
void TestSyncStatus::connectionBanner()
{
    QFETCH(QString, language);
    QFETCH(QString, flags);
    QFETCH(QString, text);

    const Language useLanguage(language);
    newScope();
    ConnectionBanner banner;
    if (flags != u"-") {
        m_source->set(status(u"Cu")); // a change first, so that the status below is one too
        m_source->set(status(flags));
    }
    QCOMPARE(banner.text(), text);
    // Text and visibility must agree: an empty text means no strip.
    QCOMPARE(banner.isHidden(), text.isEmpty());
}

// Follows the strip through its opening and closing animation, then repeats both with animations
// off.
void TestSyncStatus::connectionBannerGrowsAndFolds()
{
    newScope();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* banner = new ConnectionBanner(&window);
    column->addWidget(banner);
    // The stretch takes the spare height, so that the strip gets no more than it asks for.
    column->addStretch();
    window.resize(600, 400);
    window.show();
    m_source->set(status(u"c"));
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->maximumHeight(), 0); // anchored at the top, growing from nothing
    // When the animation ends the limit on the height is lifted, so the layout can give the strip
    // whatever its text needs.
    QTRY_COMPARE(banner->maximumHeight(), QWIDGETSIZE_MAX);
    QVERIFY(banner->height() > 0);
    m_source->set(status(u"C"));
    // The text is gone as soon as the connection is back, although the strip itself is still
    // folding.
    QCOMPARE(banner->text(), QString());
    QVERIFY(banner->isVisible()); // folding away
    QTRY_VERIFY(banner->isHidden());

    // Without animations the strip comes and goes at once.
    adaptive::Motion::instance().setAnimationsEnabled(false);
    m_source->set(status(u""));
    // No waiting here: with animations off the full height is allowed within the call to set().
    QCOMPARE(banner->maximumHeight(), QWIDGETSIZE_MAX);
    QVERIFY(banner->isVisible());
    m_source->set(status(u"Cd"));
    QVERIFY(banner->isHidden());
    // The switch belongs to the whole process, so it is turned on again for the tests that follow.
    adaptive::Motion::instance().setAnimationsEnabled(true);
}

// Refusals come before queued writes: 2 refusals with 5 writes waiting mention the 2 alone. The
// number shown stops at 50, and a single refusal has a wording of its own in both languages.
void TestSyncStatus::failureBanner_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("queued");
    QTest::addColumn<QString>("text"); // empty: no strip

    QTest::newRow("nothing") << u"en"_s << 0 << 0 << QString();
    QTest::newRow("3 queued") << u"en"_s << 0 << 3 << u"3 waiting to send"_s;
    QTest::newRow("2 failures and 5 queued") << u"en"_s << 2 << 5 << u"2 things could not be saved to the server."_s;
    QTest::newRow("70 failures count 50") << u"en"_s << 70 << 0 << u"50 things could not be saved to the server."_s;
    QTest::newRow("fr 3 queued") << u"fr"_s << 0 << 3 << u"3 en attente d'envoi"_s;
    QTest::newRow("fr 2 failures") << u"fr"_s << 2 << 0
                                   << u"2 éléments n'ont pas pu être enregistrés sur le serveur."_s;
    QTest::newRow("1 failure") << u"en"_s << 1 << 0 << u"1 thing could not be saved to the server."_s;
    QTest::newRow("fr 1 failure") << u"fr"_s << 1 << 0 << u"1 élément n'a pas pu être enregistré sur le serveur."_s;
}

// Records are written before the banner exists, so it has to find what is already in the database.
void TestSyncStatus::failureBanner()
{
    QFETCH(QString, language);
    QFETCH(int, failures);
    QFETCH(int, queued);
    QFETCH(QString, text);

    const Language useLanguage(language);
    addFailures(failures);
    // An insert into school counts as one write waiting to send, so the number of inserts is the
    // number the strip should name.
    for (int i = 0; i < queued; ++i)
        execute(u"INSERT INTO school (id, name) VALUES ('q%1', 'Q')"_s.arg(i));
    newScope();
    SyncFailureBanner banner;
    QTRY_COMPARE(banner.text(), text);
    QCOMPARE(banner.isHidden(), text.isEmpty());
    // The two buttons belong to refusals; the strip for queued writes has neither. The banner is
    // tested first, since a button can count as not hidden inside a hidden strip.
    QCOMPARE(!banner.isHidden() && !banner.seeWhyButton()->isHidden(), failures > 0);
    QCOMPARE(!banner.isHidden() && !banner.closeButton()->isHidden(), failures > 0);
}

// Three numbers meet here: 71 refusals are stored, the strip counts 50 and the sheet lists 20.
// Clearing has to remove all 71.
void TestSyncStatus::failureSheetListsTwentyAndClearsAll()
{
    addFailures(70);
    // The newest refusal, with no operation and no detail.
    execute(u"INSERT INTO sync_failure (id, table_name, op, code, message, detail, at, account_id) "
            "VALUES ('f0', 'student', NULL, '42501', 'refused', NULL, '2024-09-03T00:00:00.000Z', 'account-a')"_s);
    newScope();
    QWidget window;
    window.resize(900, 700);
    auto* banner = new SyncFailureBanner(&window);
    window.show();
    QTRY_COMPARE(banner->text(), u"50 things could not be saved to the server."_s);

    // The sheet opens later than the click. The assignment inside the wait is repeated until there
    // is a sheet to return.
    banner->seeWhyButton()->click();
    widgets::AppSheet* sheet = nullptr;
    QTRY_VERIFY((sheet = openSheet()) != nullptr);
    const QWidget* list = sheet->findChild<QWidget*>(u"sync_failure_list"_s);
    QVERIFY(list);
    QCOMPARE(list->findChildren<QWidget*>(u"sync_failure_block"_s).size(), 20);
    // The first block is f0, dated a day after the others. Without an operation it falls back to
    // the wording for a change, and 42501 reads as a missing permission. The second block is f70,
    // a refused insert.
    QCOMPARE(textsOf(list, u"sync_failure_heading"_s).first(), u"A change could not be saved."_s);
    QCOMPARE(textsOf(list, u"sync_failure_message"_s).first(), u"You do not have permission to do that."_s);
    QCOMPARE(textsOf(list, u"sync_failure_heading"_s).value(1), u"A new record could not be saved."_s);
    QCOMPARE(textsOf(list, u"sync_failure_message"_s).value(1), u"That already exists."_s);
    // Twenty visible details, although the first row's detail column is NULL.
    QCOMPARE(textsOf(list, u"sync_failure_detail"_s).size(), 20);
    // The expected text goes through the same local time and short English format, so it does not
    // depend on how the platform writes a short date.
    QCOMPARE(textsOf(list, u"sync_failure_time"_s).first(),
        QLocale(QLocale::English)
            .toString(QDateTime(QDate(2024, 9, 3), QTime(0, 0), QTimeZone::utc()).toLocalTime(), QLocale::ShortFormat));

    // Clears itself when the sheet is deleted, whereas the plain pointer would be left pointing at
    // freed memory.
    const QPointer<widgets::AppSheet> open(sheet);
    sheet->findChild<QPushButton*>(u"sync_failure_clear"_s)->click();
    QTRY_VERIFY(!open);
    // Counts the table and not the list, so that refusals beyond the twenty shown are checked as
    // well.
    QCOMPARE(async::runTask(local::powerSyncDb->get(u"SELECT count(*) AS n FROM sync_failure"_s))[u"n"].toInt(), 0);
    QTRY_VERIFY(banner->isHidden());
}

// Each refusal the server can answer reads as what happened and what to do, in both languages: neither its table,
// its operation, its code nor the server's own text (SQL, column names) reaches the screen.
void TestSyncStatus::failureSheetShowsNoServerText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("message");
    // Six cases in two languages make twelve rows. Code 23503 stands twice because its meaning
    // depends on the operation: for a removal the record is still in use, for a new record
    // something it refers to is gone. The last case has a code without a wording of its own and
    // gets the general sentence.
    const struct {
        const char* tag;
        const char* op;
        const char* code;
        QString heading[2]; // English, French
        QString message[2];
    } cases[] = {
        {"pay column refused", "UpdateType.put", "42501",
            {u"A new record could not be saved."_s, u"Une nouvelle fiche n'a pas pu être enregistrée."_s},
            {u"You do not have permission to do that."_s, u"Vous n'avez pas la permission de faire cela."_s}},
        {"a change refused", "UpdateType.patch", "42501",
            {u"A change could not be saved."_s, u"Une modification n'a pas pu être enregistrée."_s},
            {u"You do not have permission to do that."_s, u"Vous n'avez pas la permission de faire cela."_s}},
        {"a removal still in use", "UpdateType.delete", "23503",
            {u"A removal could not be saved."_s, u"Une suppression n'a pas pu être enregistrée."_s},
            {u"This is still being used somewhere else, so it cannot be removed."_s,
                u"Ceci est encore utilisé ailleurs et ne peut pas être supprimé."_s}},
        {"a record of another school", "UpdateType.put", "23503",
            {u"A new record could not be saved."_s, u"Une nouvelle fiche n'a pas pu être enregistrée."_s},
            {u"It refers to something that is no longer there."_s,
                u"Cela fait référence à un élément qui n'existe plus."_s}},
        {"a value out of range", "UpdateType.patch", "23514",
            {u"A change could not be saved."_s, u"Une modification n'a pas pu être enregistrée."_s},
            {u"One of its values was not accepted."_s, u"L'une de ses valeurs n'a pas été acceptée."_s}},
        {"a code of no kind", "UpdateType.patch", "XX000",
            {u"A change could not be saved."_s, u"Une modification n'a pas pu être enregistrée."_s},
            {u"The server would not accept that."_s, u"Le serveur a refusé cette opération."_s}},
    };
    for (const auto& row : cases) {
        // The number serves as index into the two texts of a case, 0 for English and 1 for French.
        for (const int french : {0, 1}) {
            QTest::addRow("%s, %s", row.tag, french ? "fr" : "en")
                << (french ? u"fr"_s : u"en"_s) << QString::fromLatin1(row.op) << QString::fromLatin1(row.code)
                << row.heading[french] << row.message[french];
        }
    }
}

// Plants a recognisable raw text in the columns of a single refusal, then searches the open sheet
// for each of them.
void TestSyncStatus::failureSheetShowsNoServerText()
{
    QFETCH(QString, language);
    QFETCH(QString, op);
    QFETCH(QString, code);
    QFETCH(QString, heading);
    QFETCH(QString, message);
    const Language useLanguage(language);
    // In the order of the two question marks in the statement: operation, then code.
    const local::Params values {op, code};
    async::runTask(local::powerSyncDb->execute(
        u"INSERT INTO sync_failure (id, table_name, op, row_id, code, message, detail, payload, at, account_id) "
        "VALUES ('f', 'staff_employment', ?, '42', ?, 'permission denied for column base_salary', 'null', "
        "'{base_salary: 5000}', '2024-09-03T00:00:00.000Z', 'account-a')"_s,
        values));
    newScope();
    QWidget window;
    window.resize(900, 700);
    auto* banner = new SyncFailureBanner(&window);
    window.show();
    QTRY_VERIFY(!banner->isHidden());
    banner->seeWhyButton()->click();
    widgets::AppSheet* sheet = nullptr;
    QTRY_VERIFY((sheet = openSheet()) != nullptr);
    // Exactly one heading and one message, since the table holds one refusal.
    QCOMPARE(textsOf(sheet, u"sync_failure_heading"_s), QStringList {heading});
    QCOMPARE(textsOf(sheet, u"sync_failure_message"_s), QStringList {message});
    // Reads every label, hidden ones included, so a raw text that was filled in but not displayed
    // fails as well. The detail was stored as the word "null", which must not turn up either.
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        for (const QString& raw :
            {code, op, u"staff_employment"_s, u"permission denied"_s, u"base_salary"_s, u"null"_s, u"UpdateType"_s})
            QVERIFY2(!label->text().contains(raw), qPrintable(label->text()));
    }
    sheet->findChild<QPushButton*>(u"sync_failure_sheet_close"_s)->click();
    // Waits until the sheet is gone, because openSheet() searches all windows and the next row
    // expects its own.
    QTRY_VERIFY(!openSheet());
}

// The refusals belong to the account that wrote: after a sign-out nothing shows, the next account sees none of
// the last one's and clears only its own, and the first finds its own again.
void TestSyncStatus::eachAccountSeesItsOwnFailures()
{
    // Ids a1, and later b1 and b2, show at the end whose refusals were cleared.
    addFailures(1, u"a"_s, u"account-a"_s);
    state::ProviderScope& scope = newScope();
    SyncFailureBanner banner;
    QTRY_COMPARE(banner.text(), u"1 thing could not be saved to the server."_s);
    // Closes the strip for the first account, which must silence neither the second account nor a
    // later sign-in of the first.
    banner.closeButton()->click();
    QVERIFY(banner.isHidden());

    signedInAccount.set(scope, std::nullopt);
    // That nothing appears cannot be waited for with a condition. The pending events are run
    // first, so that a strip which wrongly comes back has the chance to do so.
    quillora::testing::settle();
    QVERIFY(banner.isHidden());
    signedInAccount.set(scope, std::optional(u"account-b"_s));
    quillora::testing::settle();
    QVERIFY(banner.isHidden());

    addFailures(2, u"b"_s, u"account-b"_s);
    QTRY_COMPARE(banner.text(), u"2 things could not be saved to the server."_s);
    banner.seeWhyButton()->click();
    widgets::AppSheet* sheet = nullptr;
    QTRY_VERIFY((sheet = openSheet()) != nullptr);
    // Two blocks for three stored refusals: the one of account-a is not listed.
    QCOMPARE(sheet->findChildren<QWidget*>(u"sync_failure_block"_s).size(), 2);
    const QPointer<widgets::AppSheet> open(sheet);
    sheet->findChild<QPushButton*>(u"sync_failure_clear"_s)->click();
    QTRY_VERIFY(!open);
    QTRY_VERIFY(banner.isHidden());
    // All remaining ids in one string. Exactly a1 must be left, so clearing removed both of the
    // second account's and nothing else.
    QCOMPARE(async::runTask(local::powerSyncDb->get(u"SELECT group_concat(id) AS ids FROM sync_failure"_s))[u"ids"]
                 .toString(),
        u"a1"_s);

    // The first account again: its refusal, and the strip it had closed shows again for this sign-in.
    signedInAccount.set(scope, std::optional(u"account-a"_s));
    QTRY_COMPARE(banner.text(), u"1 thing could not be saved to the server."_s);
    QVERIFY(!banner.isHidden());
}

// Closing holds for the banner on which it was done, against new refusals as well as new queued
// writes.
void TestSyncStatus::closedBannerStaysClosed()
{
    addFailures(1);
    newScope();
    SyncFailureBanner banner;
    QTRY_VERIFY(!banner.isHidden());
    banner.closeButton()->click();
    QVERIFY(banner.isHidden());
    // Another prefix, since f1 already exists.
    addFailures(5, u"g"_s);
    execute(u"INSERT INTO school (id, name) VALUES ('q', 'Q')"_s);
    quillora::testing::settle();
    QVERIFY(banner.isHidden());
    // A new banner knows nothing of the closing and counts 1 + 5 refusals.
    SyncFailureBanner another;
    QTRY_COMPARE(another.text(), u"6 things could not be saved to the server."_s);
}

// Each row is a timeline in fake milliseconds: the status before the pull, one optional change,
// and an optional status just before the limit. A null afterLimit leaves the status alone.
// doneAtMs is when the result must be there, not earlier and not later; 0 means within the call
// itself.
void TestSyncStatus::pull_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("changeAtMs"); // -1: no change
    QTest::addColumn<QString>("changeTo");
    QTest::addColumn<QString>("afterLimit"); // the status when the 8 s have passed
    QTest::addColumn<int>("doneAtMs");
    QTest::addColumn<RefreshOutcome>("outcome");

    QTest::newRow("database not open") << false << u"C"_s << -1 << QString() << QString() << 0
                                       << RefreshOutcome::unavailable;
    QTest::newRow("offline at once") << true << u""_s << -1 << QString() << QString() << 0 << RefreshOutcome::offline;
    // A client that is already in step still waits the full time, because the pull looks for a
    // change that settles and none comes.
    QTest::newRow("idle, no change: synced after 8 s")
        << true << u"C"_s << -1 << QString() << u"C"_s << 8000 << RefreshOutcome::synced;
    QTest::newRow("download still running after 8 s")
        << true << u"Cd"_s << -1 << QString() << u"Cd"_s << 8000 << RefreshOutcome::stillWorking;
    QTest::newRow("settles after 2 s") << true << u"c"_s << 2000 << u"C"_s << QString() << 2000
                                       << RefreshOutcome::synced;
    // Uploading is not settled, so the change at 2 s is passed over and the status at the limit
    // decides.
    QTest::newRow("a busy change does not end the wait")
        << true << u"c"_s << 2000 << u"Cu"_s << u"Cu"_s << 8000 << RefreshOutcome::stillWorking;
    QTest::newRow("connection lost meanwhile")
        << true << u"Cd"_s << 3000 << u"c"_s << u""_s << 8000 << RefreshOutcome::offline;
}

// Plays the row's timeline in steps of 500 ms and checks before each step that the pull is still
// waiting.
void TestSyncStatus::pull()
{
    QFETCH(bool, ready);
    QFETCH(QString, before);
    QFETCH(int, changeAtMs);
    QFETCH(QString, changeTo);
    QFETCH(QString, afterLimit);
    QFETCH(int, doneAtMs);
    QFETCH(RefreshOutcome, outcome);

    async::FakeClock clock;
    std::optional<NotReady> notReady;
    if (!ready)
        notReady.emplace();
    state::ProviderScope& scope = newScope();
    m_source->set(status(before));
    int invalidated = 0;
    int drained = 0;
    // A scope below the test's own, in which the draining of media uploads is replaced by a
    // counter.
    state::ProviderScope child(
        scope, {mediaUploadDrainProvider.overrideWithValue(std::function<void()>([&drained] { ++drained; }))});
    std::optional<RefreshOutcome> result;
    // The coroutine runs up to its first wait before this call returns, so both counters can be
    // checked right below.
    async::run([&]() -> QCoro::Task<> {
        result = co_await refreshSync(
            child, [&invalidated](state::ProviderScope&) { ++invalidated; }, clock);
    });
    QCOMPARE(invalidated, 1);
    // Uploads are started even when the client is offline; a database that is not ready is what
    // prevents it.
    QCOMPARE(drained, ready ? 1 : 0);
    for (int elapsed = 0; elapsed < doneAtMs;) {
        QVERIFY2(!result, qPrintable(u"ended early, at %1 ms"_s.arg(elapsed)));
        // True in the one step that reaches the limit, for 8000 ms at 7500. The status has to be
        // in place before the clock moves, since the pull reads it when the limit passes.
        if (elapsed + 500 == refreshSettleLimit.count() && !afterLimit.isNull())
            m_source->set(status(afterLimit));
        clock.advance(std::chrono::milliseconds(500));
        elapsed += 500;
        // The change comes after the step: at 2000 ms four steps are done, the settled status ends
        // the wait, and the loop stops there.
        if (elapsed == changeAtMs)
            m_source->set(status(changeTo));
    }
    QVERIFY(result);
    QCOMPARE(*result, outcome);
    // A pull that settles early must also drop the timer of its limit.
    QCOMPARE(clock.pendingTimers(), 0);
}

// A status stream that ends during the wait has to end the pull with an exception instead of
// leaving it waiting.
void TestSyncStatus::pullFailsWhenTheStreamEnds()
{
    async::FakeClock clock;
    state::ProviderScope& scope = newScope();
    // Connecting is neither offline nor settled, so the pull is still waiting when the stream
    // ends.
    m_source->set(status(u"c"));
    std::exception_ptr failure;
    bool done = false;
    async::run([&]() -> QCoro::Task<> {
        try {
            co_await refreshSync(scope, {}, clock);
        } catch (...) {
            failure = std::current_exception();
        }
        // Reached on both ways out, which separates a pull that failed from one that never
        // returned.
        done = true;
    });
    m_source->end();
    QVERIFY(done);
    QVERIFY(failure);
}

// Goes through the widget from the wheel event to the message, where pull() calls the function
// directly.
void TestSyncStatus::pullGestureShowsTheMessage()
{
    newScope();
    QWidget window;
    window.resize(800, 600);
    int invalidated = 0;
    auto* refresh = new SyncRefresh(
        new QListWidget, [&invalidated](state::ProviderScope&) { ++invalidated; }, &window);
    refresh->resize(800, 600);
    window.show();
    // Connected before the gesture, so the signal cannot be missed.
    QSignalSpy outcomes(refresh, &SyncRefresh::refreshed);

    // A wheel notch upwards at the top of the list is a pull; the client is offline.
    QWidget* viewport = refresh->child()->viewport();
    // An angle of 120 is one notch of an ordinary wheel, and a positive value turns it upwards.
    // The list is empty, so it is at its top.
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QTRY_COMPARE(outcomes.size(), 1);
    // The outcome travels as the signal's argument and is taken back out of its QVariant.
    QCOMPARE(outcomes.first().first().value<RefreshOutcome>(), RefreshOutcome::offline);
    QCOMPARE(invalidated, 1);
    QCOMPARE(
        quillora::widgets::transientMessageIn(&window), u"You are offline. Changes will sync when you reconnect."_s);
}

// Provides main() with a QApplication, which the widgets need. The include below is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSyncStatus)
#include "test_sync_status.moc"
