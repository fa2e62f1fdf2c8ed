// The scholarships section and an organisation's programmes against the in-process server: what each kind of
// account is offered, the requests the forms send, the pupil search, the organisation's review, the top results,
// and the screens' legibility in English and French, wide and narrow, light and dark.
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/form_sheet.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/scholarships/data/scholarship_repository.h"
#include "features/scholarships/presentation/org_programs_page.h"
#include "features/scholarships/presentation/org_scholarships_view.h"
#include "features/scholarships/presentation/scholarship_actions.h"
#include "features/scholarships/presentation/scholarship_card.h"
#include "features/scholarships/presentation/scholarships_page.h"
#include "server.h"
#include "support/backend_fixture.h"
#include "support/fake_auth_repository.h"
#include "support/fake_backend.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using backend::testing::BackendFixture;

namespace {

// Each client has its own session in memory, so several accounts can be signed in side by side
// without overwriting one another. Token refresh is off, so no refresh request is sent in the
// middle of a test. The client is initialized before it is returned.
std::shared_ptr<session::BackendClient> clientOf(const QUrl& url, const QString& key)
{
    auto client = std::make_shared<session::BackendClient>(session::BackendConfig {url, key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    async::runTask(client->initialize());
    return client;
}

// A page as the shell opens it: the scope with the sign-in state of `kind` and `roles` in school A, then the
// page, then the sign-in.
template <typename Page> struct Shown {
    // Held here as well as in the scope, because the constructor fills in memberships and metadata
    // before signing in.
    std::shared_ptr<auth::testing::FakeAuthRepository> auth = std::make_shared<auth::testing::FakeAuthRepository>();
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<QWidget> window;
    // Owned by the window, so it is valid only as long as the window exists.
    Page* page = nullptr;

    Shown(const QString& kind, const QStringList& roles, std::shared_ptr<session::BackendClient> client,
        QSize size = {1100, 820})
    {
        // Pupils, parents and organisations come without roles and so without a membership; the
        // account kind alone then decides what they see.
        if (!roles.isEmpty())
            auth->memberships = {{u"A"_s, u"Alpha"_s, u"ALPHAQ"_s, roles}};
        auth->metadata = {{u"account_kind"_s, kind}, {u"full_name"_s, u"Tia Ngo"_s}};
        // The two overrides are independent. The fake repository decides which kind of account the
        // screens believe in, while the client decides who the server sees. A test can therefore
        // show the parent's view with the pupil's session.
        scope = std::make_unique<state::ProviderScope>(
            std::vector<state::Override> {auth::authRepositoryProvider.overrideWithValue(auth),
                session::backendClientProvider.overrideWithValue(std::move(client))});
        window = std::make_unique<QWidget>();
        // The page is given nothing but its parent, so the scope is attached to the window before
        // the page is made.
        scope->attach(window.get());
        window->resize(size);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new Page(window.get());
        column->addWidget(page);
        window->show();
        // Signing in comes last, so the page is first built signed out and has to follow the
        // change to the account.
        auto signingIn = auth::authControllerProvider.notifier(*scope).signIn(u"tia@school.test"_s, u"pw"_s);
        async::runTask(std::move(signingIn));
    }
    ~Shown()
    {
        // The window goes first because its widgets use the scope; the other order would leave
        // them with a scope that is already gone.
        window.reset();
        scope.reset();
    }
    // Lists only what is not hidden within the window, so widgets on a tab that is not open are
    // left out. A sheet is a window of its own and is looked up with openSheet instead.
    template <typename W = QWidget> QList<W*> all(const QString& name) const
    {
        QList<W*> shown;
        for (W* found : window->findChildren<W*>(name))
            if (found->isVisibleTo(window.get()))
                shown << found;
        return shown;
    }
    template <typename W = QWidget> W* find(const QString& name) const
    {
        // Null when nothing is shown yet, which lets a test poll with QTRY_VERIFY until the widget
        // appears.
        const QList<W*> found = all<W>(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A page without the tab widget gives an empty list, which is what the organisation's view is
    // expected to have.
    QStringList tabs() const
    {
        QStringList titles;
        if (auto* tabs = window->findChild<QTabWidget*>(u"scholarshipTabs"_s))
            for (int i = 0; i < tabs->count(); ++i)
                titles << tabs->tabText(i);
        return titles;
    }
};

// The sheet open over `window` (a dialog of the application), or none.
widgets::AppSheet* openSheet()
{
    // The sheet is not a child of the page's window, so all top-level windows are searched. Hidden
    // ones are skipped, so a sheet that has been closed but not yet deleted does not count as
    // open.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (auto* sheet = top->findChild<widgets::AppSheet*>())
                return sheet;
    return nullptr;
}

// Buttons are found by their label, so this works only while the screens are shown in the language
// of that label.
QPushButton* sheetButton(widgets::AppSheet* sheet, const QString& text)
{
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

} // namespace

// One server with one set of rows serves the whole class, and QTest runs the functions in the
// order they are declared. Applications and report cards added by one test are still there for
// those after it, so a new test must not assume empty tables.
class TestScholarships : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        theme::applyTheme(theme::ThemeMode::light);
        // Nearly every test signs in again through connect, all from one machine, so the limits
        // are raised to keep the server from turning the tests away.
        m_server = std::make_unique<BackendFixture>([](backend::Settings& settings) {
            settings.openRatePerAddress = 1000;
            settings.openRatePerIdentifier = 100;
        });
        // The ids are assigned at sign-up, so they are kept by name and spliced into the rows
        // below. Without them the server could not connect a session with its person, pupil or
        // organisation.
        for (const char* who : {"teacher", "pupil", "org", "rival"})
            m_uids[who] = BackendFixture::uid(m_server->signUp(std::string(who) + "@scholar.test"));
        // Some rows exist to be left out. The Ada of school B must not appear in a search from
        // school A, and "ab(c)" differs from "a,b(c)" only by the comma, so it shows whether the
        // search text is taken literally. The two offers differ in basis, reward and creation
        // date, which the filter and order checks rely on.
        std::string sql = "INSERT INTO school (id, name, school_code, accepts_org_programs) VALUES"
                          " ('A', 'Alpha', 'ALPHAQ', 1), ('B', 'Beta', 'BETAQZ', 1);"
                          "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-teacher', '"
            + m_uids["teacher"]
            + "', 'Tia');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'A', 'p-teacher', 'teacher', 1);"
              "INSERT INTO level (id, school_id, name) VALUES ('la', 'A', 'Form 1');"
              "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('ca', 'A', 'la', 'F1 A');"
              "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, auth_user_id) VALUES"
              " ('sp', 'A', 'Pia', 'Pupil', 'ca', '"
            + m_uids["pupil"]
            + "'), ('odd', 'A', 'a,b(c)', 'Literal', 'ca', NULL), ('near', 'A', 'ab(c)', 'Near', 'ca', NULL),"
              " ('beta', 'B', 'Ada', 'Other', NULL, NULL);"
              "INSERT INTO organization (id, auth_user_id, name, type, org_code, status) VALUES ('ox', '"
            + m_uids["org"] + "', 'X Fund', 'ngo', 'ORG-X', 'approved'), ('oy', '" + m_uids["rival"]
            + "', 'Y Corp', 'company', 'ORG-Y', 'approved');"
              "INSERT INTO scholarship (id, organization_id, title, description, basis, reward_type, amount, status,"
              " min_average, slots, deadline, created_at) VALUES"
              " ('s1', 'ox', 'Reading prize', 'Books for keen readers', 'merit', 'books', NULL, 'open', 12, 3,"
              " '2031-06-30', '2026-01-01T00:00:00Z'),"
              " ('s2', 'ox', 'Future engineers', 'Tuition for science', 'application', 'cash', 150000, 'open', NULL,"
              " NULL, NULL, '2026-02-01T00:00:00Z');";
        // 30 pupils called Ada in school A are five more than the search may list, so the limit of
        // 25 becomes visible.
        for (int i = 0; i < 30; ++i)
            sql += "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('many" + std::to_string(i)
                + "', 'A', 'Ada', 'Many" + std::to_string(i) + "');";
        m_server->sql(sql);
        m_url = QUrl(QString::fromStdString(m_server->backend().baseUrl()));
    }
    void cleanupTestCase() { m_server.reset(); }

    // Each kind of account gets its own view: an organisation its scholarships, a pupil Available and My
    // applications, staff Available and School applications, a principal also New scholarship; the card's action
    // follows the viewer.
    void eachAccountGetsItsView_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("tabs");
        // The name of the control expected on each card; an empty string means that the viewer
        // gets neither of them.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("publishes");
        QTest::newRow("pupil") << u"student"_s << QStringList() << QStringList {u"Available"_s, u"My applications"_s}
                               << u"studentApply"_s << false;
        QTest::newRow("teacher") << u"staff"_s << QStringList {u"teacher"_s}
                                 << QStringList {u"Available"_s, u"School applications"_s} << u"staffRecommend"_s
                                 << false;
        QTest::newRow("principal") << u"staff"_s << QStringList {u"principal"_s}
                                   << QStringList {u"Available"_s, u"School applications"_s} << u"staffRecommend"_s
                                   << true;
        QTest::newRow("parent") << u"parent"_s << QStringList() << QStringList {u"Available"_s} << QString() << false;
        QTest::newRow("organisation") << u"organization"_s << QStringList() << QStringList() << QString() << false;
    }
    void eachAccountGetsItsView()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, roles);
        QFETCH(QStringList, tabs);
        QFETCH(QString, action);
        QFETCH(bool, publishes);
        // Every row uses the teacher's session at the server. Only the kind and the roles change,
        // so any difference in the view comes from the sign-in state.
        Shown<scholarships::ScholarshipsPage> shown(kind, roles, connect("teacher@scholar.test"));
        // The organisation's view has no tabs and no browse cards, so the checks below do not
        // apply to it.
        if (kind == u"organization") {
            QTRY_VERIFY(shown.find(u"orgScholarshipsView"_s));
            QVERIFY(shown.tabs().isEmpty());
            return;
        }
        QTRY_COMPARE(shown.tabs(), tabs);
        QTRY_COMPARE(shown.all(u"scholarshipCard"_s).size(), 2);
        // The control is on both cards, the merit offer included; there it holds a chip and no
        // Apply button.
        QCOMPARE(shown.all(u"studentApply"_s).size(), action == u"studentApply" ? 2 : 0);
        QCOMPARE(shown.all(u"staffRecommend"_s).size(), action == u"staffRecommend" ? 2 : 0);
        QCOMPARE(bool(shown.find(u"scholarshipNewScholarship"_s)), publishes);
    }

    // The card shows every term: the amount rounded with its currency, the provider, the pills in order.
    void cardsShowTheirTerms()
    {
        Shown<scholarships::ScholarshipsPage> shown(u"student"_s, {}, connect("pupil@scholar.test"));
        QTRY_COMPARE(shown.all(u"scholarshipCard"_s).size(), 2);
        const auto cards = shown.all<scholarships::ScholarshipCard>(u"scholarshipCard"_s);
        QCOMPARE(cards.at(0)->scholarship().title, u"Future engineers"_s); // newest first
        // The amount is a whole number without decimals or separators, followed by the currency.
        QCOMPARE(cards.at(0)->findChild<QLabel*>(u"scholarshipAmount"_s)->text(), u"150000 XAF"_s);
        QCOMPARE(cards.at(0)->findChild<QLabel*>(u"scholarshipProvider"_s)->text(), u"by X Fund"_s);
        // The order is basis, audience, reward, minimum average and number of awards. The minimum
        // is stored as 12 and shown with one decimal; the offer for s2 has neither of the last
        // two.
        QCOMPARE(cards.at(1)->pillTexts(),
            (QStringList {u"Merit (by results)"_s, u"All schools"_s, u"Books"_s, u"Min avg 12.0"_s, u"3 award(s)"_s}));
        QCOMPARE(cards.at(1)->findChild<QLabel*>(u"scholarshipDeadline"_s)->text(), u"Deadline 2031-06-30"_s);
        // A merit offer has no Apply for a pupil, only its chip.
        QVERIFY(!cards.at(1)->findChild<QPushButton*>(u"scholarshipApply"_s));
    }

    // The basis and reward filters and the search hold together on the loaded list.
    void filtersHold_data()
    {
        QTest::addColumn<QString>("search");
        // This number and the next are positions in the filter's list of choices, with 0 for no
        // filter. In the rows below, basis 2 keeps the merit offer, reward 4 the books and reward
        // 1 the cash.
        QTest::addColumn<int>("basis");
        QTest::addColumn<int>("reward");
        QTest::addColumn<QStringList>("titles");
        const QStringList both {u"Future engineers"_s, u"Reading prize"_s};
        QTest::newRow("everything") << QString() << 0 << 0 << both;
        QTest::newRow("merit and books") << QString() << 2 << 4 << QStringList {u"Reading prize"_s};
        // Each filter alone would leave one offer, but no offer satisfies both, so the list must
        // be empty. Combining them with "or" would show two.
        QTest::newRow("merit and cash") << QString() << 2 << 1 << QStringList();
        QTest::newRow("a word of the description in capitals")
            << u"SCIENCE"_s << 0 << 0 << QStringList {u"Future engineers"_s};
        // Both offers come from X Fund, and neither title nor description names it, so the search
        // has to cover the provider and ignore case.
        QTest::newRow("the provider") << u"x fund"_s << 0 << 0 << both;
    }
    void filtersHold()
    {
        QFETCH(QString, search);
        QFETCH(int, basis);
        QFETCH(int, reward);
        QFETCH(QStringList, titles);
        Shown<scholarships::ScholarshipsPage> shown(u"parent"_s, {}, connect("pupil@scholar.test"));
        // The filters work on the list already loaded, so the test waits for both cards before it
        // types or chooses.
        QTRY_COMPARE(shown.all(u"scholarshipCard"_s).size(), 2);
        auto* browse = shown.template find<scholarships::BrowseTab>(u"browseTab"_s);
        QTest::keyClicks(shown.template find<QLineEdit>(u"scholarshipSearch"_s), search);
        // The first argument picks the filter, 0 for the basis and 1 for the reward; the second
        // picks the choice in it.
        browse->choose(0, basis);
        browse->choose(1, reward);
        // Reads the cards anew on each call, because QTRY_COMPARE repeats it while the list is
        // still changing.
        const auto shownTitles = [&] {
            QStringList listed;
            for (auto* card : shown.template all<scholarships::ScholarshipCard>(u"scholarshipCard"_s))
                listed << card->scholarship().title;
            return listed;
        };
        QTRY_COMPARE(shownTitles(), titles);
        // The notice stands in for an empty list: it must appear when nothing is left and stay
        // away when there are results.
        QTRY_COMPARE(bool(shown.find(u"scholarshipNotice"_s)), titles.isEmpty());
    }

    // A pupil's Apply sends the scholarship and the pupil alone, becomes Applied, and a second apply to the same
    // offer is refused: the control says so and Apply is usable again.
    void applyingAndItsFailure()
    {
        Shown<scholarships::ScholarshipsPage> shown(u"student"_s, {}, connect("pupil@scholar.test"));
        QTRY_VERIFY(shown.template find<QPushButton>(u"scholarshipApply"_s));
        // Cards are listed newest first, so the first control belongs to s2, the offer open to
        // applications. The stored scholarship id checked below confirms it.
        auto* apply = shown.template find<scholarships::StudentApply>(u"studentApply"_s);
        QTest::mouseClick(apply->button(), Qt::LeftButton);
        QTRY_VERIFY(apply->applied());
        // Read back from the server, so the test checks the stored row and not just the state of
        // the button.
        const QJsonArray rows = readAs("pupil@scholar.test", u"scholarship_application?select=*&student_id=eq.sp"_s);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"scholarship_id"_s].toString(), u"s2"_s);
        // A pupil applying alone leaves the note and the school empty; the school is filled in
        // when staff recommend.
        QVERIFY(rows.first()[u"note"_s].isNull() && rows.first()[u"school_id"_s].isNull());

        // A newly opened page still offers Apply although the first application is stored, so the
        // second click really reaches the server and is refused there.
        Shown<scholarships::ScholarshipsPage> again(u"student"_s, {}, connect("pupil@scholar.test"));
        QTRY_VERIFY(again.template find<QPushButton>(u"scholarshipApply"_s));
        auto* second = again.template find<scholarships::StudentApply>(u"studentApply"_s);
        QTest::mouseClick(second->button(), Qt::LeftButton);
        QTRY_VERIFY(widgets::transientMessageIsError(second));
        // The button is off while the request runs. A refusal has to switch it on again, or the
        // pupil could not retry without reopening the page.
        QTRY_VERIFY(second->button()->isEnabled());
        QVERIFY(!second->applied());
    }

    // Recommend waits for a pupil; the search is the school's alone, 25 at most, the user's text taken literally;
    // the insert names the recommender and the school.
    void recommendingAPupil()
    {
        Shown<scholarships::ScholarshipsPage> shown(u"staff"_s, {u"teacher"_s}, connect("teacher@scholar.test"));
        QTRY_VERIFY(shown.template find<QPushButton>(u"scholarshipRecommendStudent"_s));
        QTest::mouseClick(shown.template find<QPushButton>(u"scholarshipRecommendStudent"_s), Qt::LeftButton);
        QTRY_VERIFY(openSheet() && openSheet()->findChild<scholarships::RecommendForm*>());
        // Valid only while the sheet is open. After the recommendation is sent it closes, and the
        // checks go through openSheet again.
        widgets::AppSheet* sheet = openSheet();
        auto* form = sheet->findChild<scholarships::RecommendForm*>();
        QPushButton* recommend = sheetButton(sheet, u"Recommend"_s);
        QVERIFY(recommend);
        // No pupil has been chosen yet, so there is nothing to send.
        QTRY_VERIFY(!recommend->isEnabled());
        auto* search = sheet->findChild<QLineEdit*>(u"recommendSearch"_s);
        QTest::keyClicks(search, u"ada"_s);
        // 30 pupils match, typed in lower case, and 25 are listed.
        QTRY_COMPARE(form->results().size(), 25);
        // All results are the seeded pupils of school A. The Ada of school B has the id "beta" and
        // would fail here.
        for (const auto& [id, name] : form->results())
            QVERIFY2(id.startsWith(u"many"_s), qPrintable(id));
        search->clear();
        // The blanks around the text are dropped, while the comma and the brackets count as
        // ordinary characters. If they were read as query syntax, or skipped, the result would not
        // be the single pupil "odd".
        QTest::keyClicks(search, u" a,b(c) "_s);
        QTRY_COMPARE(form->results().size(), 1);
        QCOMPARE(form->results().first().first, u"odd"_s);
        // Having a single result is not a choice; the pupil must be clicked first.
        QVERIFY(!recommend->isEnabled());
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"recommendResult"_s), Qt::LeftButton);
        QTRY_VERIFY(recommend->isEnabled());
        QTest::keyClicks(sheet->findChild<QPlainTextEdit*>(u"recommendNote"_s), u"  Curious  "_s);
        QTest::mouseClick(recommend, Qt::LeftButton);
        // The sheet closes once the request has succeeded, so from here on the row can be read.
        QTRY_VERIFY(!openSheet());
        const QJsonArray rows = readAs("teacher@scholar.test", u"scholarship_application?select=*&student_id=eq.odd"_s);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        // The person's id in the school's records, not the id of the sign-in account.
        QCOMPARE(row[u"applied_by"_s].toString(), u"p-teacher"_s);
        QCOMPARE(row[u"recommended_by"_s].toString(), u"p-teacher"_s);
        QCOMPARE(row[u"school_id"_s].toString(), u"A"_s);
        // The note was typed with blanks on both sides and is stored without them.
        QCOMPARE(row[u"note"_s].toString(), u"Curious"_s);
    }

    // The request bodies: an empty note is no key; a school's offer for a class names the audience "class" and
    // both targets; for the whole school, "school" and the school alone.
    void requestShapes()
    {
        // Records each request as it was sent, so the bodies can be checked without a database
        // behind them.
        FakeBackend fake;
        fake.on("POST", "/rest/v1/scholarship_application",
            [](const FakeBackend::Request&) { return FakeBackend::json(201, ""); });
        fake.on("POST", "/rest/v1/scholarship", [](const FakeBackend::Request&) { return FakeBackend::json(201, ""); });
        scholarships::ScholarshipRepository repository(clientOf(fake.url(), u"k"_s));
        // The four values are the school, who applies, who recommends and an empty note.
        async::runTask(repository.apply(u"s"_s, u"p"_s, {u"A"_s, u"me"_s, u"me"_s, QString()}));
        scholarships::ScholarshipTerms terms;
        terms.title = u"T"_s;
        terms.amount = 1500;
        terms.slots = 3;
        async::runTask(repository.createForSchool(u"A"_s, terms, u"c1"_s));
        async::runTask(repository.createForSchool(u"A"_s, terms, std::nullopt));
        // Exactly one request for each call. Creating the client must not send any, or the indexes
        // below would shift.
        QCOMPARE(fake.requests.size(), 3);
        // The whole object is compared, so an extra key such as an empty note would fail the test.
        QCOMPARE(fake.requests.at(0).json(),
            (QJsonObject {{u"scholarship_id"_s, u"s"_s}, {u"student_id"_s, u"p"_s}, {u"school_id"_s, u"A"_s},
                {u"applied_by"_s, u"me"_s}, {u"recommended_by"_s, u"me"_s}}));
        const QJsonObject forClass = fake.requests.at(1).json();
        QCOMPARE(forClass[u"audience"_s].toString(), u"class"_s);
        QCOMPARE(forClass[u"target_school_id"_s].toString(), u"A"_s);
        QCOMPARE(forClass[u"target_sub_class_id"_s].toString(), u"c1"_s);
        // Checked in the raw text because a JSON parser reads 1500 and 1500.0 as the same number;
        // the body must carry plain integers.
        QVERIFY(
            fake.requests.at(1).body.contains("\"amount\":1500") && fake.requests.at(1).body.contains("\"slots\":3"));
        const QJsonObject whole = fake.requests.at(2).json();
        QCOMPARE(whole[u"audience"_s].toString(), u"school"_s);
        // The key must be left out altogether for a whole-school offer, not sent as null.
        QVERIFY(!whole.contains(u"target_sub_class_id"_s));
    }

    // The organisation awards an application and the list shows it; another organisation's award is refused by
    // the server and the repository says so.
    void reviewingApplications()
    {
        // Attached to s1, the older offer, so its button is the second one in the list.
        m_server->sql("INSERT INTO scholarship_application (id, scholarship_id, student_id, school_id, status) VALUES"
                      " ('rev', 's1', 'near', 'A', 'submitted');");
        Shown<scholarships::OrgScholarshipsView> shown(u"organization"_s, {}, connect("org@scholar.test"));
        QTRY_COMPARE(shown.all(u"orgScholarshipApplications"_s).size(), 2);
        // Index 1 is "Reading prize": the offers are sorted newest first and this one is a month
        // older.
        QTest::mouseClick(shown.template all<QPushButton>(u"orgScholarshipApplications"_s).at(1), Qt::LeftButton);
        QTRY_VERIFY(openSheet() && openSheet()->findChild<QToolButton*>(u"applicationAward"_s));
        // An organisation reads no pupil's record, its name included: the row names an applicant.
        QCOMPARE(openSheet()->findChild<QLabel*>(u"applicationName"_s)->text(), u"Applicant"_s);
        QTest::mouseClick(openSheet()->findChild<QToolButton*>(u"applicationAward"_s), Qt::LeftButton);
        // The status comes from the answer to the request, so the label is polled until it
        // changes.
        QTRY_COMPARE(openSheet()->findChild<QLabel*>(u"applicationStatus"_s)->text(), u"awarded"_s);
        openSheet()->dismiss();
        QTRY_VERIFY(!openSheet());

        // The rival is an approved organisation with a valid session of its own. The refusal can
        // therefore only rest on the scholarship belonging to someone else.
        scholarships::ScholarshipRepository rival(connect("rival@scholar.test"));
        QVERIFY_THROWS_EXCEPTION(session::RestException, async::runTask(rival.setStatus(u"rev"_s, u"rejected"_s)));
        // Read as the owner, to show that the refused change left the award in place.
        QCOMPARE(readAs("org@scholar.test", u"scholarship_application?select=status&id=eq.rev"_s)
                     .first()[u"status"_s]
                     .toString(),
            u"awarded"_s);
    }

    // The programmes page: approved shows the offers and the top results, ten at most, "Average 14.00 / 20".
    void programmesOfAnApprovedOrganisation()
    {
        std::string sql;
        // The averages run 14, 13, 12 and repeat, so four pupils have 14.00. With twelve cards,
        // two more than may be listed, the test shows both the limit of ten and that the best come
        // first.
        for (int i = 0; i < 12; ++i)
            sql += "INSERT INTO report_card (id, school_id, student_id, term_id, general_average, status, created_at)"
                   " VALUES ('card"
                + std::to_string(i) + "', 'A', 'many" + std::to_string(i) + "', 't', " + std::to_string(14 - i % 3)
                + ", 'released', '2026-03-01T00:00:00Z');";
        m_server->sql(sql);
        Shown<scholarships::OrgProgramsPage> shown(u"organization"_s, {}, connect("org@scholar.test"));
        QTRY_VERIFY(shown.find(u"orgProgramFindTopStudents"_s));
        QTRY_VERIFY(shown.find(u"scholarshipNotice"_s)); // no offers yet
        // Made directly in the shown window, so that it finds the scope there, and loaded for one
        // school without going through the button.
        auto* list = new scholarships::TopStudentsList(shown.window.get());
        list->show();
        list->load(u"A"_s);
        QTRY_COMPARE(list->findChildren<QLabel*>(u"topStudentAverage"_s).size(), 10);
        QCOMPARE(list->findChildren<QLabel*>(u"topStudentAverage"_s).first()->text(), u"Average 14.00 / 20"_s);
    }

    void legible_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("dark");
        // 3 accounts, 2 languages, 2 widths and 2 themes make 24 rows, each named after its
        // combination, for example "pupil en wide light".
        for (const char* who : {"pupil", "teacher", "organisation"})
            for (const bool french : {false, true})
                for (const bool narrow : {false, true})
                    for (const bool dark : {false, true})
                        QTest::addRow("%s %s %s %s", who, french ? "fr" : "en", narrow ? "narrow" : "wide",
                            dark ? "dark" : "light")
                            << QString::fromLatin1(who) << french << narrow << dark;
    }
    void legible()
    {
        QFETCH(QString, who);
        QFETCH(bool, french);
        QFETCH(bool, narrow);
        QFETCH(bool, dark);
        // Set before the page is made, so that its texts are created in that language, and kept
        // for the whole function.
        const testing::ShownLanguage language(french);
        theme::applyTheme(dark ? theme::ThemeMode::dark : theme::ThemeMode::light);
        // The theme applies to the whole application, and a failing check returns early. The guard
        // puts the light theme back on either path, so the next row does not start in the dark
        // one.
        const auto light = qScopeGuard([] { theme::applyTheme(theme::ThemeMode::light); });
        const bool organisation = who == u"organisation";
        const QString kind = organisation ? u"organization"_s : who == u"pupil" ? u"student"_s : u"staff"_s;
        // The teacher's row is shown with the principal's role, which adds the New scholarship
        // button and so covers more of the screen.
        Shown<scholarships::ScholarshipsPage> shown(kind,
            who == u"teacher" ? QStringList {u"principal"_s} : QStringList(),
            connect(organisation ? "org@scholar.test" : "pupil@scholar.test"),
            narrow ? QSize(400, 820) : QSize(1100, 820));
        QVERIFY(QTest::qWaitForWindowExposed(shown.window.get()));
        // Waits for the loaded cards, so that neither the picture nor the check is taken of a page
        // still loading.
        QTRY_COMPARE(shown.all(u"scholarshipCard"_s).size(), 2);
        // The row's name becomes the picture's name, with underscores for blanks:
        // "pupil_en_wide_light".
        testing::keepScreenshot(testing::grabWidget(shown.window.get()), u"scholarships"_s,
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QUILLORA_VERIFY_LEGIBLE(shown.window.get(), QString::fromLatin1(QTest::currentDataTag()));
    }

private:
    // Signs in anew on each call and returns a client with its own session. The password has to be
    // the one the fixture's signUp gives to every account.
    std::shared_ptr<session::BackendClient> connect(const char* email)
    {
        auto client = clientOf(m_url, QString::fromStdString(m_server->publicKey()));
        async::runTask(client->auth().signInWithPassword(QString::fromLatin1(email), u"secret-pass"_s));
        return client;
    }
    // Reads rows as the given account, so the result is limited to what that account may see. The
    // query is written as "table?select=columns&column=eq.value".
    QJsonArray readAs(const char* email, const QString& query)
    {
        auto client = connect(email);
        const auto path = query.section(u'?', 0, 0);
        const QUrlQuery params(query.section(u'?', 1));
        auto reading = client->from(path).select(params.queryItemValue(u"select"_s));
        // Only "eq." filters are understood: "student_id=eq.sp" becomes a comparison of student_id
        // with "sp". A filter with another operator is passed over without an error and would
        // return too many rows.
        for (const auto& [key, value] : params.queryItems())
            if (key != u"select" && value.startsWith(u"eq."))
                reading.eq(key, value.mid(3));
        return async::runTask(reading.rows());
    }

    std::unique_ptr<BackendFixture> m_server;
    // Account name to sign-in id, filled once in initTestCase before the rows that need the ids
    // are written.
    std::map<std::string, std::string> m_uids;
    QUrl m_url;
};

QTEST_MAIN(TestScholarships)
#include "test_scholarships.moc"
