// The consent records against the local server, in-process.
#include "legal_fixture.h"

#include "support/backend_fixture.h"

#include "server.h"

#include <QJsonArray>
#include <QTest>

using namespace legal_test;
using namespace quillora::legal;
using quillora::backend::testing::BackendFixture;

// Each test function starts with its own server, because init() builds a new BackendFixture and
// cleanup() destroys it, so consent rows from one test cannot reach another.
class TestLegalBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> m_server;

    // signUp() is given only the address, so the literal password below has to match the one the
    // fixture registers accounts with. The sign-up must come first, or the sign-in would find no
    // account.
    std::shared_ptr<quillora::session::BackendClient> signedIn(const QString& email)
    {
        m_server->signUp(email.toStdString());
        auto client = clientOf({QUrl(QString::fromStdString(m_server->backend().baseUrl())),
            QString::fromStdString(m_server->publicKey())});
        quillora::async::runTask(client->auth().signInWithPassword(email, u"secret-pass"_s));
        return client;
    }

private Q_SLOTS:
    void init() { m_server = std::make_unique<BackendFixture>(); }
    void cleanup() { m_server.reset(); }

    void acceptingTwiceKeepsOneRowPerDocument()
    {
        const auto ada = signedIn(u"ada@school.cm"_s);
        const auto repository = repositoryOf(ada);
        QCOMPARE(codesOf(quillora::async::runTask(repository->outstanding())),
            QStringList({u"privacy"_s, u"terms"_s, u"data_collection"_s}));

        // mid(0, 2) takes the first two documents, privacy and terms, which leaves data_collection
        // as the one still outstanding.
        quillora::async::runTask(repository->accept(englishLegalDocuments().mid(0, 2)));
        QCOMPARE(codesOf(quillora::async::runTask(repository->outstanding())), QStringList {u"data_collection"_s});

        // Two of the three documents are already accepted here, and the second call repeats all
        // three.
        quillora::async::runTask(repository->accept(englishLegalDocuments()));
        quillora::async::runTask(repository->accept(englishLegalDocuments()));
        QVERIFY(quillora::async::runTask(repository->outstanding()).isEmpty());
        const QHash<QString, QString> accepted = quillora::async::runTask(repository->acceptedVersions());
        QCOMPARE(accepted.size(), 3);

        // The map above is keyed by document, so it would hide a duplicate row. Reading the table
        // over REST with Ada's own token counts real rows: 3, not the 2 + 3 + 3 = 8 acceptances
        // sent.
        const std::string token = ada->auth().currentSession()->accessToken.toStdString();
        const auto rows = m_server->send("GET", "/rest/v1/legal_consent?select=document,version,platform", {}, token);
        QCOMPARE(rows.status, 200);
        QCOMPARE(rows.array().size(), 3);
        for (const QJsonValue& row : rows.array())
            QCOMPARE(row[u"platform"_s].toString(), u"Desktop"_s);

        // Another user's acceptances are their own.
        const auto grace = signedIn(u"grace@school.cm"_s);
        QCOMPARE(quillora::async::runTask(repositoryOf(grace)->outstanding()).size(), 3);
    }
};

QTEST_MAIN(TestLegalBackend)
#include "test_legal_backend.moc"
