// The legal documents, the consent records as sent to the backend, the consent gate and the document views.
#include "legal_fixture.h"

#include "support/fake_backend.h"

#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "features/legal/presentation/consent_checkbox.h"
#include "features/legal/presentation/consent_gate.h"
#include "features/legal/presentation/legal_document_body.h"
#include "features/legal/presentation/legal_document_screen.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"

#include <QCheckBox>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <optional>

using namespace legal_test;
using namespace quillora::legal;
namespace state = quillora::state;

namespace {

// JSON Web Tokens use the URL-safe alphabet without padding: a single byte gives two characters
// here, not two followed by "==".
QByteArray base64Url(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Builds the answer to a password sign-in. The access token has the three dot-separated parts of a
// JSON Web Token, of which the last is a fixed text and not a computed signature.
QByteArray sessionBody()
{
    // The expiry lies 3600 seconds ahead, in step with expires_in below, so the session stays
    // valid during a test. The subject is the user id that later turns up in the consent requests.
    const QJsonObject claims {{u"sub"_s, u"u1"_s}, {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 3600}};
    const QString access = QString::fromLatin1(base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.'
        + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".c2ln");
    const QJsonObject user {{u"id"_s, u"u1"_s}, {u"email"_s, u"ada@school.cm"_s}};
    return QJsonDocument(QJsonObject {{u"access_token"_s, access}, {u"token_type"_s, u"bearer"_s},
                             {u"expires_in"_s, 3600}, {u"refresh_token"_s, u"r1"_s}, {u"user"_s, user}})
        .toJson(QJsonDocument::Compact);
}

// Turns pairs of document and version into the JSON array a consent read returns. Order and
// duplicates are kept, which the "last wins" row relies on.
QByteArray rowsOf(const QList<std::pair<QString, QString>>& rows)
{
    QJsonArray array;
    for (const auto& [document, version] : rows)
        array.append(QJsonObject {{u"document"_s, document}, {u"version"_s, version}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test starts from a new backend and a client without a session. It calls signIn() when it
// needs a user and makeScope() before it builds widgets, then hands its page to show(). The
// members hold what these helpers share, and cleanup() takes it down again from the window
// inwards.
class TestLegal : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    std::shared_ptr<quillora::session::BackendClient> m_client;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Read when a request is answered, not when the route is set up, so a test can change the rows
    // after signing in or between two requests. The same goes for the status below.
    QByteArray m_rows = "[]";
    int m_acceptStatus = 201;

    // A signed-in client against the fake backend, which answers consent reads with m_rows.
    void signIn()
    {
        // The routes are set before the sign-in at the end, which already needs the token route.
        m_backend->on("POST", "/auth/v1/token",
            [](const FakeBackend::Request&) { return FakeBackend::json(200, sessionBody()); });
        m_backend->on("GET", "/rest/v1/legal_consent",
            [this](const FakeBackend::Request&) { return FakeBackend::json(200, m_rows); });
        m_backend->on("POST", "/rest/v1/legal_consent",
            [this](const FakeBackend::Request&) { return FakeBackend::json(m_acceptStatus, {}); });
        // Runs the sign-in to its end, so the client has its user when this helper returns.
        quillora::async::runTask(m_client->auth().signInWithPassword(u"ada@school.cm"_s, u"secret"_s));
    }
    // The device language is fixed, so that the texts do not depend on the machine running the
    // tests. The repository is bound to the client of the current test.
    void makeScope(QLocale::Language language = QLocale::English)
    {
        std::vector<state::Override> overrides;
        overrides.push_back(legalRepositoryProvider.overrideWithValue(repositoryOf(m_client)));
        overrides.push_back(
            quillora::l10n::deviceLocaleReaderProvider.overrideWithValue([language] { return QLocale(language); }));
        m_scope = std::make_unique<state::ProviderScope>(std::move(overrides));
    }
    // Puts the page into a new window, which becomes its owner and deletes it. A second call
    // destroys the earlier window with its page, unless the test has moved m_window away first.
    QWidget* show(QWidget* page, int width = 1280)
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        m_window->resize(width, 800);
        m_window->show();
        return page;
    }
    QList<FakeBackend::Request> upserts() const
    {
        QList<FakeBackend::Request> found;
        // Reads and writes go to the same path, so the method has to tell them apart.
        for (const auto& request : m_backend->requestsTo("/rest/v1/legal_consent"))
            if (request.method == "POST")
                found.append(request);
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so a run leaves the user's own settings and
        // data alone.
        QStandardPaths::setTestModeEnabled(true);
        quillora::theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        quillora::theme::applyTheme(quillora::theme::ThemeMode::light);
    }
    // Qt Test calls this before each test function and again before each of its data rows, so rows
    // or a status set by one case do not reach the next.
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        m_client = clientOf({m_backend->url(), u"public-key"_s});
        m_rows = "[]";
        m_acceptStatus = 201;
    }
    void cleanup()
    {
        // The order matters: widgets go while their scope still exists, the scope goes before the
        // client its repository uses, and the client goes while the backend is still up. The
        // backend itself is replaced in the next init().
        m_window.reset();
        m_scope.reset();
        m_client.reset();
    }

    void documentsInBothLanguages()
    {
        for (const auto language : {quillora::l10n::AppLanguage::en, quillora::l10n::AppLanguage::fr}) {
            const auto& documents = legalDocuments(language);
            // This order is the one in which outstanding documents are listed and offered. The
            // comparison also fixes the length at three, which keeps the index into the section
            // counts below in range.
            QCOMPARE(codesOf(documents), QStringList({u"privacy"_s, u"terms"_s, u"data_collection"_s}));
            // One list serves both languages, so a section added to only one of them fails here.
            const QList<qsizetype> sections {9, 9, 4};
            for (qsizetype i = 0; i < documents.size(); ++i) {
                QCOMPARE(documents[i].version, u"1.0"_s);
                QCOMPARE(documents[i].sections.size(), sections[i]);
                for (const auto& section : documents[i].sections)
                    QVERIFY(!section.heading.isEmpty() && !section.paragraphs.isEmpty());
            }
        }
        QCOMPARE(
            legalDocument(LegalDocumentKind::terms, quillora::l10n::AppLanguage::fr).title, u"Conditions générales"_s);
        // The French line must carry the French month name and form of date, not just a translated
        // prefix around an English date.
        QCOMPARE(LegalDocumentBody::dateLine(legalDocument(LegalDocumentKind::privacy, quillora::l10n::AppLanguage::fr),
                     quillora::l10n::AppLanguage::fr),
            u"Mise à jour du 5 août 2026  ·  Version 1.0"_s);
    }

    void routeCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("terms") << u"terms"_s << int(LegalDocumentKind::terms);
        QTest::newRow("collection") << u"data_collection"_s << int(LegalDocumentKind::dataCollection);
        // A code that names no document leads to the privacy policy instead of an error, and so
        // does an empty one.
        QTest::newRow("unknown") << u"cookies"_s << int(LegalDocumentKind::privacy);
        QTest::newRow("empty") << QString() << int(LegalDocumentKind::privacy);
    }
    void routeCodes()
    {
        QFETCH(QString, code);
        QFETCH(int, kind);
        QCOMPARE(int(legalDocumentKindForRoute(code)), kind);
    }

    // What the backend holds decides what is still to accept, always in the order of the documents, each with
    // the version accepted before (none when never).
    void outstanding_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QStringList>("outstanding");
        QTest::addColumn<QStringList>("before");
        // Two of the three are held at the current version 1.0, leaving data_collection, whose
        // earlier version is empty because it was never accepted.
        QTest::newRow("privacy and terms accepted") << rowsOf({{u"privacy"_s, u"1.0"_s}, {u"terms"_s, u"1.0"_s}})
                                                    << QStringList {u"data_collection"_s} << QStringList {QString()};
        // 0.9 is not the current 1.0, so privacy is asked for again and carries 0.9 as the version
        // accepted before.
        QTest::newRow("older privacy") << rowsOf(
            {{u"privacy"_s, u"0.9"_s}, {u"terms"_s, u"1.0"_s}, {u"data_collection"_s, u"1.0"_s}})
                                       << QStringList {u"privacy"_s} << QStringList {u"0.9"_s};
        // Terms occurs twice, first as 1.0 and then as 0.1. The later row replaces the earlier
        // one, so terms counts as accepted at 0.1 and is outstanding although 1.0 is among the
        // rows.
        QTest::newRow("rows in any order, last wins") << rowsOf({{u"data_collection"_s, u"1.0"_s},
            {u"terms"_s, u"1.0"_s}, {u"privacy"_s, u"1.0"_s}, {u"terms"_s, u"0.1"_s}})
                                                      << QStringList {u"terms"_s} << QStringList {u"0.1"_s};
        QTest::newRow("nothing accepted")
            << QByteArray("[]") << QStringList {u"privacy"_s, u"terms"_s, u"data_collection"_s}
            << QStringList {QString(), QString(), QString()};
    }
    void outstanding()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, outstanding);
        QFETCH(QStringList, before);
        signIn();
        m_rows = rows;
        const auto found = quillora::async::runTask(repositoryOf(m_client)->outstanding());
        QCOMPARE(codesOf(found), outstanding);
        QStringList accepted;
        for (const LegalDocument& document : found)
            accepted << document.acceptedVersion;
        QCOMPARE(accepted, before);
        // The latest request to this path is the read just made. It must be narrowed to the
        // signed-in user, whose id u1 comes from the session.
        const auto read = m_backend->requestsTo("/rest/v1/legal_consent").constLast();
        const QUrlQuery query(QUrl(QString::fromLatin1(read.target)));
        QCOMPARE(query.queryItemValue(u"auth_user_id"_s), u"eq.u1"_s);
    }

    void acceptIsOneUpsertOnTheConflictTarget()
    {
        signIn();
        // Leaves out the first document, privacy, so the body compared below shows that only the
        // documents passed in are recorded.
        const QList<LegalDocument> documents = englishLegalDocuments().mid(1);
        quillora::async::runTask(repositoryOf(m_client)->accept(documents));
        // Both documents travel in one request, so there is no state in which one was sent and the
        // other was not.
        QCOMPARE(upserts().size(), 1);
        const auto request = upserts().first();
        const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
        // These columns decide when two rows are the same. Together with merge-duplicates in the
        // Prefer header, accepting a version a second time updates its row instead of failing on a
        // duplicate.
        QCOMPARE(query.queryItemValue(u"on_conflict"_s), u"auth_user_id,document,version"_s);
        QVERIFY(request.header("Prefer").contains("resolution=merge-duplicates"));
        // The body is compared as parsed JSON: the order of the fields within an object does not
        // count, the order of the documents does.
        QCOMPARE(QJsonDocument::fromJson(request.body).array(),
            QJsonArray({QJsonObject {{u"auth_user_id"_s, u"u1"_s}, {u"document"_s, u"terms"_s},
                            {u"version"_s, u"1.0"_s}, {u"platform"_s, u"Desktop"_s}},
                QJsonObject {{u"auth_user_id"_s, u"u1"_s}, {u"document"_s, u"data_collection"_s},
                    {u"version"_s, u"1.0"_s}, {u"platform"_s, u"Desktop"_s}}}));
    }

    void withoutAUserNothingIsAskedOrSent()
    {
        // No sign-in comes before this. The list is not empty, so it is the missing user that
        // keeps the request from being sent, and neither call may throw.
        quillora::async::runTask(repositoryOf(m_client)->accept(englishLegalDocuments()));
        QVERIFY(quillora::async::runTask(repositoryOf(m_client)->outstanding()).isEmpty());
        QVERIFY(m_backend->requests.isEmpty());
    }

    // The gate lets the user through when nothing is outstanding and when the backend cannot say.
    void gateOpens_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("all accepted") << true;
        QTest::newRow("server unreachable") << false;
    }
    void gateOpens()
    {
        QFETCH(bool, reachable);
        signIn();
        m_rows = rowsOf({{u"privacy"_s, u"1.0"_s}, {u"terms"_s, u"1.0"_s}, {u"data_collection"_s, u"1.0"_s}});
        // Stopped only after signIn(), which needs the backend. The session exists, but the
        // consent read cannot be answered.
        if (!reachable)
            m_backend->stop();
        makeScope();
        auto* gate = new ConsentGate([] {
            auto home = std::make_unique<QLabel>(u"home"_s);
            home->setObjectName(u"home_page"_s);
            return home;
        });
        show(gate);
        QTRY_VERIFY(gate->home() && gate->home()->isVisible());
        // Lets pending events run first, so that a consent screen appearing late would still be
        // caught.
        quillora::testing::settle();
        QVERIFY(!gate->consentScreen());
    }

    void gateAsksThenOpens()
    {
        signIn();
        // Only data_collection is behind, at 0.9 against 1.0. Because an earlier version was
        // accepted, the body text speaks of a change and does not greet a new account.
        m_rows = rowsOf({{u"privacy"_s, u"1.0"_s}, {u"terms"_s, u"1.0"_s}, {u"data_collection"_s, u"0.9"_s}});
        makeScope();
        int homesBuilt = 0;
        // Counts the calls, to show that the home page is built once however many attempts the
        // acceptance takes.
        auto* gate = new ConsentGate([&homesBuilt] {
            ++homesBuilt;
            return std::make_unique<QLabel>(u"home"_s);
        });
        show(gate);
        QTRY_VERIFY(gate->consentScreen() && gate->consentScreen()->isVisible());
        ConsentScreen* consent = gate->consentScreen();
        QCOMPARE(codesOf(consent->documents()), QStringList {u"data_collection"_s});
        QCOMPARE(consent->findChild<QLabel*>(u"consent_body"_s)->text(),
            u"This has changed since you last accepted it. Please read it and accept to carry on using Quillora."_s);

        // A refusal leaves the screen with its message and the button usable again.
        m_acceptStatus = 500;
        auto* accept = consent->findChild<QPushButton*>(u"consent_accept"_s);
        QTest::mouseClick(accept, Qt::LeftButton);
        // The answer arrives through the event loop, so the message is waited for. Only then can
        // the button be expected to be enabled again.
        QTRY_COMPARE(consent->errorText(), u"Could not record your acceptance. Check your connection and try again."_s);
        QVERIFY(accept->isEnabled());

        m_acceptStatus = 201;
        // The rows change along with the status, so that a read after the acceptance would agree
        // with what was just recorded.
        m_rows = rowsOf({{u"privacy"_s, u"1.0"_s}, {u"terms"_s, u"1.0"_s}, {u"data_collection"_s, u"1.0"_s}});
        QTest::mouseClick(accept, Qt::LeftButton);
        QTest::mouseClick(accept, Qt::LeftButton); // busy: a second press sends nothing more
        QTRY_VERIFY(gate->home() && gate->home()->isVisible());
        // One upsert was refused with 500 and one accepted. Had the second press of the double
        // click been sent as well, there would be three.
        QCOMPARE(upserts().size(), 2);
        QCOMPARE(homesBuilt, 1);
    }

    // An account that never accepted anything is asked to accept, not told that the documents changed.
    void firstSignInBodyAndFrenchCards()
    {
        const quillora::testing::ShownLanguage language(true);
        // m_rows is still the empty array from init(), so all three documents are outstanding and
        // none has an earlier version.
        signIn();
        makeScope(QLocale::French);
        // The gate gets no home page to build, since this test ends while the consent screen is
        // showing.
        auto* gate = show(new ConsentGate({}));
        QTRY_VERIFY(static_cast<ConsentGate*>(gate)->consentScreen());
        ConsentScreen* consent = static_cast<ConsentGate*>(gate)->consentScreen();
        QCOMPARE(consent->documents().size(), 3);
        QCOMPARE(consent->findChild<QLabel*>(u"consent_body"_s)->text(),
            u"Veuillez lire ces documents et les accepter pour commencer à utiliser Quillora."_s);
        // The texts of all labels are gathered, so the titles and versions are found wherever on
        // the screen the cards place them.
        QStringList titles;
        for (const QLabel* label : consent->findChildren<QLabel*>())
            titles.append(label->text());
        QVERIFY(titles.contains(u"Politique de confidentialité"_s));
        QVERIFY(titles.contains(u"Version 1.0"_s));
    }

    // The consent screen, the sign-up's consent box and a document's page, opened in the other language and
    // switched to the row's while they show, read as when opened in the row's language, and stay legible.
    void theLegalScreensFollowALanguageSwitch_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("accept");
        // The button text is checked by itself because comparing two windows alone would also pass
        // if both were in the wrong language.
        QTest::newRow("en") << false << u"Accept and continue"_s;
        QTest::newRow("fr") << true << u"Accepter et continuer"_s;
    }
    void theLegalScreensFollowALanguageSwitch()
    {
        QFETCH(bool, french);
        QFETCH(QString, accept);
        signIn();
        makeScope();
        // Builds the three legal widgets in one window, so that a single comparison covers them
        // all. It is called twice, before and after the switch.
        const auto open = [this] {
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            auto* gate = new ConsentGate({});
            column->addWidget(gate, 3);
            column->addWidget(new ConsentCheckbox(
                false, [](bool) {}, true));
            column->addWidget(
                new LegalDocumentScreen(LegalDocumentKind::terms, LegalDocumentScreen::Arrow::goHome, [] {}), 2);
            show(page, 1280);
            // show() gives the window a height of 800, which is raised here to make room for all
            // three.
            m_window->resize(1280, 1100);
            // On failure QVERIFY returns without a value, which does not compile in a lambda that
            // returns a gate, hence the inner lambda. A failure there marks the test as failed but
            // does not stop it.
            [&] { QVERIFY(QTest::qWaitForWindowExposed(m_window.get())); }();
            return gate;
        };
        // Starts in the language the row does not want. The optional allows this setting to end in
        // the middle of the test and another to take its place.
        std::optional<quillora::testing::ShownLanguage> language(std::in_place, !french);
        ConsentGate* first = open();
        QTRY_VERIFY(first->consentScreen());
        // Taken out of m_window because the next open() would otherwise destroy it. Both windows
        // are needed for the comparison at the end.
        const std::unique_ptr<QWidget> switched = std::move(m_window);
        language.reset();
        language.emplace(french);
        // Gives the widgets already on screen the chance to take over the new language before
        // their texts are read.
        quillora::testing::settle();
        QCOMPARE(first->consentScreen()->findChild<QPushButton*>(u"consent_accept"_s)->text(), accept);

        // The second set is built in the row's language from the start and serves as the reference
        // for the switched one.
        ConsentGate* built = open();
        QTRY_VERIFY(built->consentScreen());
        quillora::testing::settle();
        QUILLORA_VERIFY_SAME_TEXTS(switched.get(), m_window.get(), u"legal screens"_s);
        QUILLORA_VERIFY_LEGIBLE(switched.get(), u"legal screens after a language switch"_s);
    }

    // Wide windows open a document as a dialog, narrower ones as a page over the window.
    void openingADocument_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dialog");
        // The two widths lie on either side of the limit: 840 is the first that gets a dialog.
        QTest::newRow("839") << 839 << false;
        QTest::newRow("840") << 840 << true;
    }
    void openingADocument()
    {
        QFETCH(int, width);
        QFETCH(bool, dialog);
        makeScope();
        QWidget* page = show(new QWidget, width);
        bool closed = false;
        // The lambda captures nothing and takes its values as parameters. The lambda object is
        // gone at the end of this statement while its coroutine still waits for the document to
        // close; parameters live on in the coroutine, captures would not.
        quillora::async::run([](QWidget* context, bool* done) -> QCoro::Task<> {
            co_await showLegalDocument(context, LegalDocumentKind::terms);
            *done = true;
        }(page, &closed));
        // Looked up without waiting: the document has to be open by the time run() returns.
        QDialog* shownDialog = m_window->findChild<QDialog*>(u"legal_document_dialog"_s);
        auto* shownPage = m_window->findChild<LegalDocumentScreen*>(u"legal_document_page"_s);
        // Together these two ask for exactly one of the two forms, never both or neither.
        QCOMPARE(shownDialog != nullptr, dialog);
        QCOMPARE(shownPage != nullptr, !dialog);
        QWidget* opened = dialog ? static_cast<QWidget*>(shownDialog) : shownPage;
        QCOMPARE(opened->findChild<QLabel*>(u"legal_document_title"_s)->text(), u"Terms and Conditions"_s);
        if (dialog)
            QTest::mouseClick(shownDialog->findChild<QPushButton*>(u"legal_document_close"_s), Qt::LeftButton);
        else
            shownPage->arrowButton()->click();
        // The flag is set after the co_await, so it shows that closing by either control completes
        // the task its caller waits on.
        QTRY_VERIFY(closed);
    }

    void routePageOffersTheWayHome()
    {
        makeScope();
        int home = 0;
        // As the page of a route there is nothing beneath it to go back to, so the arrow gets a
        // callback that leads home, counted here.
        auto* page = new LegalDocumentScreen(
            LegalDocumentKind::dataCollection, LegalDocumentScreen::Arrow::goHome, [&home] { ++home; });
        show(page);
        QCOMPARE(page->arrowButton()->toolTip(), u"Go to the home screen"_s);
        QCOMPARE(page->findChild<QLabel*>(u"legal_document_screen_title"_s)->text(),
            u"What we collect, in plain language"_s);
        page->arrowButton()->click();
        QCOMPARE(home, 1);
    }

    void consentCheckboxErrorLine()
    {
        makeScope();
        QList<bool> changes;
        auto* box = new ConsentCheckbox(
            false, [&changes](bool value) { changes.append(value); }, false);
        show(box);
        auto* error = box->findChild<QLabel*>(u"consent_checkbox_error"_s);
        // isHidden() tells whether the line itself was hidden, whereas isVisible() would also
        // depend on the window around it.
        QVERIFY(error->isHidden());
        box->setShowError(true);
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), u"Please accept the privacy policy and terms to continue."_s);
        box->checkBox()->click();
        // The click reports the new value once through the callback.
        QCOMPARE(changes, QList<bool> {true});
        // The error was never switched off with setShowError(false); setting the value to true is
        // enough to hide the line.
        box->setValue(true);
        QVERIFY(error->isHidden());
        QCOMPARE(box->findChild<QLabel*>(u"consent_link_terms"_s)->text().contains(u"Terms and Conditions"_s), true);
    }

    // A document opened from a page (a dialog of its own over a wide window, a page over a narrow one) and a
    // document as the page of its route, in both languages and both themes.
    void screenshots_data() { quillora::testing::addPageScreenshotRows({{u"opened"_s, 0}, {u"route"_s, 1}}); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(int, view);
        const quillora::testing::RowTheme theme;
        const quillora::testing::ShownLanguage language(french);
        makeScope(french ? QLocale::French : QLocale::English);
        QWidget* shown = nullptr;
        // View 0 opens the terms over an empty page of the given width, view 1 shows data
        // collection as a page of its own.
        if (view == 0) {
            QWidget* page = show(new QWidget, width);
            // Started without waiting, because the task would only finish when the document is
            // closed and it has to stay open for the picture.
            quillora::async::run(showLegalDocument(page, LegalDocumentKind::terms));
            auto* dialog = m_window->findChild<QDialog*>(u"legal_document_dialog"_s);
            QCOMPARE(dialog == nullptr, width < legalDialogMinWindowWidth);
            // A dialog is a window of its own and is grabbed alone. The narrow form lies within
            // the test window, so that window is grabbed.
            shown = dialog ? static_cast<QWidget*>(dialog) : m_window.get();
        } else {
            show(new LegalDocumentScreen(LegalDocumentKind::dataCollection, LegalDocumentScreen::Arrow::goHome, [] {}),
                width);
            shown = m_window.get();
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown->window()));
        // Movement must have ended before the grab, or the picture would catch a state in between.
        QVERIFY(quillora::testing::cameToRest(shown));
        const QImage image = quillora::testing::grabWidget(shown);
        // A blank or barely painted image has only a few colours, so more than four are asked for
        // as a sign that the page was drawn.
        QVERIFY(quillora::testing::distinctColours(image) > 4);
        // The row's tag is part of the name, which keeps the pictures of different widths,
        // languages and views apart. An empty result fails the test.
        QVERIFY(!quillora::testing::keepScreenshot(image, u"legal"_s, QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QUILLORA_VERIFY_LEGIBLE(shown, u"legal document"_s);
    }
};

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestLegal)
#include "test_legal.moc"
