// The sign-in pages as the application's router shows them, with the auth controller over a fake backend.
#include "support/sign_in_fixture.h"

#include "app/routes/app_routes.h"
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/legal/presentation/legal_document_screen.h"
#include "features/sign_in/presentation/reset_password_screen.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPushButton>
#include <QToolButton>

using namespace sign_in_test;
namespace legal = quillora::legal;

// Qt Test runs init and cleanup around each data row, so every row starts with its own backend,
// scope and router. The secure storage is a plain member and lives as long as the test object, so
// what one row writes there can still be present in the next.
class TestSignInRoutes : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    FakeSecureStorage m_storage;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::shared_ptr<quillora::router::Router> m_router;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        setUpTheme();
        // The address of a member is handed over, so the storage has to outlive whatever reads it.
        // This is done once, before init builds the first scope.
        quillora::platform::setMessengerForTesting(&m_storage);
    }
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // The scope is built over a reference to the backend, so the backend has to exist first.
        m_scope = backendScope(*m_backend);
        m_router = m_scope->read(quillora::routes::routerProvider);
    }
    void cleanup()
    {
        // The router goes before the scope it was read from. The backend stays until the next init
        // replaces it.
        m_router.reset();
        m_scope.reset();
    }

    void resetSignsInAndGoesHome()
    {
        m_backend->on("POST", "/auth/reset-complete",
            [](const FakeBackend::Request&) { return FakeBackend::json(200, R"({"email":"stf001@school.cm"})"); });
        m_backend->on("POST", "/auth/v1/token",
            [](const FakeBackend::Request&) { return FakeBackend::json(200, sessionBody(u"stf001@school.cm"_s)); });
        // The second argument travels with the location, and the page is expected to show it as
        // the login already filled in.
        m_router->go(u"/reset-password"_s, u"STF-001"_s);
        QTRY_COMPARE(m_router->location(), u"/reset-password"_s);
        std::unique_ptr<QWidget> built = m_router->buildPage(m_router->current());
        auto* page = qobject_cast<quillora::sign_in::ResetPasswordScreen*>(built.get());
        QVERIFY(page);
        // release gives up ownership without deleting anything, so page stays usable while the
        // window holds the widget.
        const auto window = windowWith(built.release(), 1280, 800);
        QCOMPARE(fieldOf(page->currentLayout(), u"reset_login_field"_s)->text(), u"STF-001"_s);
        QTest::keyClicks(fieldOf(page->currentLayout(), u"reset_code_field"_s), u"k7qd mx4p"_s);
        QTest::keyClicks(fieldOf(page->currentLayout(), u"reset_password_field"_s), u"new pass 8"_s);
        QTest::keyClicks(fieldOf(page->currentLayout(), u"reset_confirm_field"_s), u"new pass 8"_s);
        QTest::mouseClick(page->currentLayout()->findChild<QPushButton*>(u"reset_submit"_s), Qt::LeftButton);
        QTRY_COMPARE(m_router->location(), u"/home"_s);
        // The login typed was STF-001, yet the token request has to carry the address from the
        // reset answer together with the new password, inner spaces included.
        const auto token = m_backend->requestsTo("/auth/v1/token").first().json();
        QCOMPARE(token.value(u"email"_s).toString(), u"stf001@school.cm"_s);
        QCOMPARE(token.value(u"password"_s).toString(), u"new pass 8"_s);
    }

    void legalPages_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("kind");
        QTest::newRow("terms") << u"/legal/terms"_s << int(legal::LegalDocumentKind::terms);
        QTest::newRow("collection") << u"/legal/data_collection"_s << int(legal::LegalDocumentKind::dataCollection);
        // A code that names no document still opens a page, the privacy one, and the location
        // keeps the code as it was asked for.
        QTest::newRow("unknown code") << u"/legal/cookies"_s << int(legal::LegalDocumentKind::privacy);
    }
    void legalPages()
    {
        QFETCH(QString, location);
        QFETCH(int, kind);
        m_router->go(location);
        QTRY_COMPARE(m_router->location(), location);
        std::unique_ptr<QWidget> built = m_router->buildPage(m_router->current());
        auto* page = qobject_cast<legal::LegalDocumentScreen*>(built.get());
        QVERIFY(page);
        QCOMPARE(int(page->kind()), kind);
        QCOMPARE(page->arrow(), legal::LegalDocumentScreen::Arrow::goHome);
        page->arrowButton()->click();
        QTRY_COMPARE(m_router->location(), u"/sign-in"_s); // "/" sends a signed-out user on to sign in
    }
};

QTEST_MAIN(TestSignInRoutes)
#include "test_sign_in_routes.moc"
