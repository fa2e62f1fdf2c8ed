// The dashboard page as each kind of account sees it, over a local database of two schools and against the
// in-process server (or none, offline): the counts per role, the handover and children cards, the cards that
// count the server's rows, and the page's legibility in English and French, wide and narrow, light and dark.
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/dashboard/presentation/count_row.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/identity_cards.h"
#include "features/dashboard/presentation/summary_cards.h"
#include "features/school/data/school_repository.h"
#include "features/sync_status/data/sync_status_source.h"
#include "server.h"
#include "support/backend_fixture.h"
#include "support/fake_auth_repository.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;
using namespace quillora;
using dashboard::DashboardCard;

namespace {

// Two schools: s1 with 3 pupils, 2 classes, 2 subjects and 2 staff (one teaching 1 class of 2 pupils and 1
// subject), s2 with rows of its own that no count of s1 may show; a guardian of two s1 pupils with fees.
const char* kLocalRows[] = {
    "INSERT INTO school (id, name, school_code, verification_status, school_number) VALUES ('s1', 'Lycée Un', "
    "'LUN', 'verified', 'N-17'), ('s2', 'Other', 'OTH', 'pending', NULL)",
    "INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 's1', 'Form 1'), ('c2', 's1', 'Form 2'), "
    "('x1', 's2', 'X1'), ('x2', 's2', 'X2'), ('x3', 's2', 'X3')",
    "INSERT INTO subject (id, school_id, name) VALUES ('m', 's1', 'Maths'), ('e', 's1', 'English'), "
    "('xm', 's2', 'Maths')",
    "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, status) VALUES "
    "('a', 's1', 'Ada', 'Bell', 'c1', 'enrolled'), ('b', 's1', 'Ben', 'Abu', 'c1', NULL), "
    "('c', 's1', 'Cy', 'Cole', NULL, 'enrolled'), ('y1', 's2', 'Yo', 'Y', 'x1', NULL), ('y2', 's2', 'Ya', 'Y', NULL, "
    "NULL)",
    "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-teach', 'u1', 'Tia'), ('p-head', NULL, 'Hal'), "
    "('p-x', NULL, 'Xavier')",
    "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
    "('r1', 's1', 'p-teach', 'teacher', 1), ('r2', 's1', 'p-head', 'principal', 1), "
    "('r3', 's1', 'p-head', 'teacher', 1), ('r4', 's2', 'p-x', 'teacher', 1), ('r5', 's1', 'p-x', 'teacher', 0)",
    "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 's1', 'p-teach', 'm')",
    "INSERT INTO subject_offering (id, school_id, sub_class_id, subject_id, teacher_person_id) VALUES "
    "('o1', 's1', 'c1', 'm', 'p-teach'), ('o2', 's1', 'c2', 'e', NULL)",
    "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES "
    "('g1', 's1', 'p-teach', 'a'), ('g2', 's1', 'p-teach', 'b')",
    "INSERT INTO student_fee_charge (id, school_id, student_id, amount, waived_amount) VALUES "
    "('f1', 's1', 'a', 3000, 0), ('f2', 's1', 'a', 500.5, 0), ('f3', 's1', 'b', 1000, 200)",
    "INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES "
    "('pa1', 's1', 'p1', 'f1', 1000), ('pa2', 's1', 'p2', 'f3', 900)",
};

// One signed-in page with its own provider scope, fake account and hand-driven sync status, so
// that several can follow one another in a test without sharing state. Construction does
// everything up to the sign-in. Tests then poll find(), text() and tiles(), which give null or
// empty results until the content has arrived.
struct Dashboard {
    std::shared_ptr<auth::testing::FakeAuthRepository> auth = std::make_shared<auth::testing::FakeAuthRepository>();
    std::shared_ptr<sync_status::ManualSyncStatusSource> sync = std::make_shared<sync_status::ManualSyncStatusSource>();
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, so it dangles once the window is reset.
    dashboard::DashboardPage* page = nullptr;

    // Signs in with `roles` in s1 (none: no membership) and shows the page.
    Dashboard(const QStringList& roles, const QString& kind, std::shared_ptr<session::BackendClient> client,
        QSize size = {1200, 900}, std::optional<QJsonObject> handover = std::nullopt)
    {
        // Without roles the fake keeps the memberships it was built with, which is how a test gets
        // an account that belongs to no school.
        if (!roles.isEmpty())
            auth->memberships = {{u"s1"_s, u"Lycée Un"_s, u"LUN"_s, roles}};
        auth->metadata = {{u"account_kind"_s, kind}, {u"full_name"_s, u"Tia Ngo"_s}};
        // The memberships for after the registration are copied from those set above, so a
        // handover does not by itself put the account in a school. The handover test relies on
        // this when it expects the no-school card to remain.
        if (handover) {
            auth->registrationAnswer = handover;
            auth->membershipsAfterRegistration = auth->memberships;
        }
        std::vector<state::Override> overrides;
        overrides.push_back(auth::authRepositoryProvider.overrideWithValue(auth));
        overrides.push_back(session::backendClientProvider.overrideWithValue(std::move(client)));
        // The cast hands the scope a pointer to the base class, while `sync` keeps the derived
        // type whose set() a test calls to push a status.
        overrides.push_back(sync_status::syncStatusSourceProvider.overrideWithValue(
            std::shared_ptr<sync_status::SyncStatusSource>(sync)));
        scope = std::make_unique<state::ProviderScope>(std::move(overrides));
        window = std::make_unique<QWidget>();
        // The page receives no scope as an argument, only the window as its parent, so the scope
        // is attached to the window before the page is built.
        scope->attach(window.get());
        // Sized before it is shown, so the page starts at the width under test and not at a
        // default one.
        window->resize(size);
        auto* column = new QVBoxLayout(window.get());
        // Without margins the page is as wide as the window, and the 400 or 1200 pixels a test
        // asks for are what the page has to lay itself out in.
        column->setContentsMargins(0, 0, 0, 0);
        page = new dashboard::DashboardPage([](home::AppSection) {}, {}, window.get());
        column->addWidget(page);
        window->show();
        // The page is already showing when the sign-in runs, so it has to react to the session's
        // arrival. The memberships and metadata must be in the fake by now.
        auto signingIn = auth::authControllerProvider.notifier(*scope).signIn(u"tia@school.test"_s, u"pw"_s);
        async::runTask(std::move(signingIn));
    }
    ~Dashboard()
    {
        // The window goes first and deletes the page with it while the scope is still alive. In
        // the other order the page's widgets would outlive the scope they are attached to.
        window.reset();
        scope.reset();
    }
    // Returns the first widget of that name not hidden within the page, or null. Hidden widgets of
    // the same name are passed over. isVisibleTo() asks about the page and not the screen, so the
    // answer does not depend on the window being exposed yet.
    template <typename W = QWidget> W* find(const QString& name) const
    {
        for (W* found : page->findChildren<W*>(name))
            if (found->isVisibleTo(page))
                return found;
        return nullptr;
    }
    // A card that is missing or hidden reads as an empty string, so a QTRY_COMPARE on the text
    // also waits for the card to appear.
    QString text(const QString& card) const
    {
        auto* shown = find<dashboard::CountCard>(card);
        return shown ? shown->text() : QString();
    }
    // Gives each tile as "section=value", such as "students=3", in the row's own order, so one
    // comparison checks which tiles exist, their order and their numbers. No count row gives an
    // empty list.
    QStringList tiles() const
    {
        QStringList values;
        if (page->countRow())
            for (const dashboard::StatTile* tile : page->countRow()->tiles())
                values << home::identifier(tile->section()) + u'=' + tile->valueText();
        return values;
    }
};

// A client with nothing to talk to: its requests are meant to fail, while the sign-in still works
// because it goes through the fake repository. The session lives in memory, and automatic token
// refresh is off so that no background request starts during a test.
std::shared_ptr<session::BackendClient> offline()
{
    return std::make_shared<session::BackendClient>(session::BackendConfig {QUrl(u"http://127.0.0.1:9"_s), u"k"_s},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
}

} // namespace

// The local database reaches the page through process-wide holders, which init() fills and
// cleanup() empties around each test. The Dashboard objects are locals of the test functions, so
// they are gone before cleanup() takes the database away.
class TestDashboardPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once. The light theme set here is the state the other tests start from, which is why
    // legible() has to put it back.
    void initTestCase()
    {
        theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        theme::applyTheme(theme::ThemeMode::light);
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_shared<local::Database>(m_dir->filePath(u"quillora.db"_s));
        // The database must be open before the first row is inserted.
        async::runTask(m_db->waitForReady());
        for (const char* statement : kLocalRows)
            async::runTask(m_db->execute(QString::fromLatin1(statement)));
        // The database is put in place before the ready signal is set, so whatever waits for the
        // signal finds a database that already holds its rows.
        local::powerSyncDb.assign(m_db);
        local::powerSyncReady.set();
    }
    // Undoes init() from the outside in: first the holders, then this class's own reference, and
    // last the directory, because the database file lies in it.
    void cleanup()
    {
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
        m_db.reset();
        m_dir.reset();
    }

    // A principal counts the whole school, a teacher their own students, classes and subjects and the school's
    // whole staff; no count holds the other school's rows.
    void countsPerRole()
    {
        {
            // Of s1's rows, the pupils a, b and c give 3 and c1 and c2 give 2 classes. Staff is 2
            // because Hal's two roles count as one person and Xavier's role in s1 is inactive. The
            // inner block closes this page before the teacher's opens.
            Dashboard principal({u"principal"_s}, u"staff"_s, offline());
            QTRY_VERIFY(principal.page->countRow() && principal.page->countRow()->settled());
            QTRY_COMPARE(
                principal.tiles(), (QStringList {u"students=3"_s, u"staff=2"_s, u"classes=2"_s, u"subjects=2"_s}));
            QVERIFY(principal.find(u"manageGrid"_s));
        }
        Dashboard teacher({u"teacher"_s}, u"staff"_s, offline());
        // The offering o1 ties the teacher to c1, where Ada and Ben sit, hence 2 students and 1
        // class. Maths is named by both ts1 and o1 and still counts once. The expected list has no
        // staff tile.
        QTRY_VERIFY(teacher.page->countRow() && teacher.page->countRow()->settled());
        QTRY_COMPARE(teacher.tiles(), (QStringList {u"students=2"_s, u"classes=1"_s, u"subjects=1"_s}));
    }

    void withTheDatabaseClosedEveryTileShowsZero()
    {
        // Only the ready signal is withdrawn. The rows from init() are still in the file, so a
        // zero shows that the page did not read them, and the count row must settle without
        // waiting for the database.
        local::powerSyncReady.resetForTesting();
        Dashboard principal({u"principal"_s, u"parent"_s}, u"staff"_s, offline());
        QTRY_VERIFY(principal.page->countRow() && principal.page->countRow()->settled());
        // The equals sign matters: "=0" refuses "students=10", which a bare "0" would accept.
        for (const QString& tile : principal.tiles())
            QVERIFY2(tile.endsWith(u"=0"_s), qPrintable(tile));
    }

    // A guardian's children with what each owes; offline, the server's cards show their texts for none.
    void aGuardianSeesChildrenAndBalances()
    {
        Dashboard parent({u"parent"_s}, u"parent"_s, offline());
        QTRY_VERIFY(parent.find(u"childrenCard"_s));
        QTRY_COMPARE(parent.page->findChildren<QWidget*>(u"childRow"_s).size(), 2);
        QStringList balances;
        // The labels come in the order of the widget tree, so the comparison also checks how the
        // children are sorted.
        for (const QLabel* balance : parent.page->findChildren<QLabel*>(u"childBalance"_s))
            balances << balance->text();
        // Ben owes 1000 - 200 - 900 = -100, and an overpaid balance reads as cleared. Ada owes
        // 3000 + 500.5 - 1000 = 2500.5, shown as the whole number 2501.
        QCOMPARE(balances, (QStringList {u"Fees cleared"_s, u"Owes 2501"_s})); // Ben Abu, then Ada Bell
        QVERIFY(!parent.page->countRow());
        QTRY_COMPARE(parent.text(u"scholarshipsCard"_s), u"No open scholarships right now."_s);
    }

    void theHandoverCardShowsTheCodesUntilDismissed()
    {
        // The answer holds two codes, one for the principal and one for the school, beside a name
        // and an empty address. The card is expected to report two code lines.
        const QJsonObject handover {{u"principal_staff_code"_s, u"LUN-STF-001"_s}, {u"principal_name"_s, u"Hal"_s},
            {u"school_code"_s, u"LUN"_s}, {u"principal_email"_s, u""_s}};
        Dashboard school({}, u"school"_s, offline(), {1200, 900}, handover);
        QTRY_VERIFY(school.page->cards().contains(DashboardCard::principalHandover));
        auto* card = school.page->findChild<dashboard::HandoverCard*>(u"principalHandoverCard"_s);
        QVERIFY2(card, qPrintable(QString::number(school.page->findChildren<QWidget*>().size())));
        QCOMPARE(card->codeLines(), 2);
        auto* dismiss = card->findChild<QPushButton*>(u"principalHandoverDismiss"_s);
        QVERIFY(dismiss);
        dismiss->click();
        // Dismissing removes only the handover card. The account still has no membership, so the
        // card saying so must stay.
        QTRY_VERIFY(!school.page->cards().contains(DashboardCard::principalHandover));
        QVERIFY(school.page->cards().contains(DashboardCard::noSchool));
    }

    // Against the server: one open scholarship, the school's reported cases, a counsellor without a person row,
    // an organisation's review state.
    void cardsCountTheServersRows()
    {
        backend::testing::BackendFixture server;
        std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('s1', 'Lycée Un', 'LUN'), ('s2', "
                          "'Other', 'OTH');";
        // The accounts are created before the rows, because the person and organization rows need
        // the user ids the server gave them.
        const QJsonObject master = server.signUp("master@dash.test");
        const QJsonObject org = server.signUp("org@dash.test");
        // No row refers to this account, so its id is not kept. It stands for a counsellor the
        // server knows as a user but not as a person.
        server.signUp("lone@dash.test");
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('pm', '"
            + backend::testing::BackendFixture::uid(master)
            + "', 'Master');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r1', 's1', 'pm', "
              "'discipline_master', 1), ('r2', 's1', 'pm', 'guidance_counselor', 1);"
              "INSERT INTO student (id, school_id, first_name) VALUES ('a', 's1', 'Ada'), ('y', 's2', 'Yo');"
              "INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 's1', 'Form 1');"
              "INSERT INTO counselor_assignment (id, school_id, person_id, sub_class_id) VALUES ('ca1', 's1', 'pm', "
              "'c1');"
              "INSERT INTO disciplinary_action (id, school_id, student_id, status) VALUES ('d1', 's1', 'a', "
              "'reported'), ('d2', 's1', 'a', 'reported'), ('d3', 's1', 'a', 'closed'), ('d4', 's2', 'y', "
              "'reported');"
              "INSERT INTO scholarship (id, title, status) VALUES ('sc1', 'Open', 'open'), ('sc2', 'Shut', 'closed');"
              "INSERT INTO scholarship (id, school_id, target_school_id, title, status) VALUES ('sc3', 's2', 's2', "
              "'Theirs', 'open');"
              "INSERT INTO organization (id, auth_user_id, name, type, org_code, status, review_note) VALUES ('o1', '"
            + backend::testing::BackendFixture::uid(org) + "', 'Books', 'ngo', 'ORG-1', 'rejected', 'Unreadable');";
        server.sql(sql);
        const QUrl url(QString::fromStdString(server.backend().baseUrl()));
        // Gives a client with a real session on the server. The page's own sign-in still goes
        // through the fake, so the roles and account kind come from the Dashboard arguments while
        // the server sees the account named here. The client is initialised before it signs in.
        const auto connect = [&](const char* email) {
            auto client = std::make_shared<session::BackendClient>(
                session::BackendConfig {url, QString::fromStdString(server.publicKey())},
                std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
            async::runTask(client->initialize());
            async::runTask(client->auth().signInWithPassword(QString::fromLatin1(email), u"secret-pass"_s));
            return client;
        };
        {
            Dashboard staff({u"discipline_master"_s, u"guidance_counselor"_s}, u"staff"_s, connect("master@dash.test"));
            // Of the three scholarships, sc2 is closed and sc3 targets s2, which leaves sc1.
            // kLocalRows holds no scholarships, cases or counsellor assignments, so these numbers
            // can only come from the server.
            QTRY_COMPARE(
                staff.text(u"scholarshipsCard"_s), u"1 open scholarship available - apply or recommend one."_s);
            // d1 and d2 count. d3 is closed and d4 belongs to the other school.
            QTRY_COMPARE(staff.text(u"disciplineCard"_s), u"2 cases awaiting action."_s);
            QTRY_COMPARE(staff.text(u"guidanceCard"_s), u"You guide 1 class."_s);
        }
        {
            Dashboard lone({u"guidance_counselor"_s}, u"staff"_s, connect("lone@dash.test"));
            QTRY_COMPARE(lone.text(u"guidanceCard"_s), u"No classes assigned to you yet."_s);
        }
        Dashboard organisation({}, u"organization"_s, connect("org@dash.test"));
        QTRY_VERIFY(organisation.find<QLabel>(u"orgStatusText"_s));
        auto* status = organisation.find<QLabel>(u"orgStatusText"_s);
        QCOMPARE(status->text(), u"Not approved"_s);
        // Compared without regard to case, since orgStatusColor() spells the same colour in
        // capitals.
        QVERIFY(status->styleSheet().contains(u"#d32f2f"_s, Qt::CaseInsensitive));
        QCOMPARE(organisation.find<QLabel>(u"orgReviewNote"_s)->text(), u"Unreadable"_s);
        QVERIFY(organisation.find(u"orgApprovalBenefits"_s));
        // The whole list is compared, so an organisation seeing a scholarships or no-school card
        // would fail here.
        QCOMPARE(organisation.page->cards(), (QList {DashboardCard::organisationAccount, DashboardCard::offlineSync}));
    }

    // The active school's card names the roles in the interface's language, and the sync card tells the time of
    // the last sync in words.
    void rolesAndTheLastSyncReadAsWords_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("lastSync");
        QTest::newRow("en") << false << QStringList {u"Principal"_s, u"Vice-principal"_s}
                            << u"Last synced: 2 minutes ago"_s;
        QTest::newRow("fr") << true << QStringList {u"Principal"_s, u"Censeur"_s}
                            << u"Dernière synchronisation : il y a 2 minutes"_s;
    }
    void rolesAndTheLastSyncReadAsWords()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, roles);
        QFETCH(QString, lastSync);
        // Declared before the page, so the language is in force while the page is built and is
        // given up only after the page is destroyed.
        const testing::ShownLanguage language(french);
        Dashboard shown({u"principal"_s, u"vice_principal"_s}, u"staff"_s, offline());
        // 150 seconds is two and a half minutes. It must read as 2, and a slow run has another 30
        // seconds before the text could turn to 3.
        shown.sync->set({true, false, false, false, QDateTime::currentDateTimeUtc().addSecs(-150)});
        QTRY_VERIFY(shown.find(u"activeSchoolCard"_s));
        QStringList chips;
        // Chips with an object name are skipped, so only the nameless ones are compared with the
        // role names.
        for (const widgets::Chip* chip : shown.find(u"activeSchoolCard"_s)->findChildren<widgets::Chip*>())
            if (chip->objectName().isEmpty())
                chips << chip->label();
        QCOMPARE(chips, roles);
        QTRY_VERIFY(shown.find<QLabel>(u"sync_panel_last_synced"_s));
        QCOMPARE(shown.find<QLabel>(u"sync_panel_last_synced"_s)->text(), lastSync);
    }

    void legible_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("dark");
        using Account = std::tuple<const char*, QStringList, QString>;
        // Three accounts in two languages, two widths and two themes make 24 rows, tagged like
        // "principal fr narrow dark". The parent is also a discipline master, which brings the
        // discipline card and the count row onto the same page as the children. The values must be
        // streamed in the order of the columns above.
        for (const auto& [who, roles, kind] :
            std::initializer_list<Account> {{"principal", {u"principal"_s}, u"staff"_s},
                {"parent", {u"parent"_s, u"discipline_master"_s}, u"parent"_s},
                {"student", {u"student"_s}, u"student"_s}})
            for (const bool french : {false, true})
                for (const bool narrow : {false, true})
                    for (const bool dark : {false, true})
                        QTest::addRow("%s %s %s %s", who, french ? "fr" : "en", narrow ? "narrow" : "wide",
                            dark ? "dark" : "light")
                            << roles << kind << french << narrow << dark;
    }
    void legible()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        QFETCH(bool, narrow);
        QFETCH(bool, french);
        const testing::ShownLanguage language(french);
        theme::applyTheme(dark ? theme::ThemeMode::dark : theme::ThemeMode::light);
        // A failed check returns from the function early, so the light theme is restored by a
        // guard and not by a last line. The guard is declared before the page and therefore runs
        // after the page is gone.
        const auto light = qScopeGuard([] { theme::applyTheme(theme::ThemeMode::light); });
        Dashboard shown(roles, kind, offline(), narrow ? QSize(400, 820) : QSize(1200, 900));
        QVERIFY(QTest::qWaitForWindowExposed(shown.window.get()));
        // These waits let the page finish loading before it is judged, otherwise the picture and
        // the check could catch it half filled. Some accounts, such as the student, have no count
        // row, so its absence also passes.
        QTRY_VERIFY(shown.find(u"offlineSyncCard"_s));
        QTRY_COMPARE(shown.page->mobile(), narrow);
        QTRY_VERIFY(!shown.page->countRow() || shown.page->countRow()->settled());
        QTRY_VERIFY(!shown.text(u"scholarshipsCard"_s).isEmpty());
        // The picture is taken before the check, so a page that fails still leaves one behind. The
        // tag's spaces become underscores for the name, as in "parent_en_wide_dark".
        testing::keepScreenshot(testing::grabWidget(shown.window.get()), u"dashboard"_s,
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QUILLORA_VERIFY_LEGIBLE(shown.window.get(), QString::fromLatin1(QTest::currentDataTag()));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<local::Database> m_db;
};

// Starts a full widget application, which the windows and the polling event loop need.
QTEST_MAIN(TestDashboardPage)
#include "test_dashboard_page.moc"
