// The limits that keep codes from being guessed and callers from flooding are counted in the store: however many
// servers answer on one store, and across a restart, a key gets its allowance once. Before, each server (and each
// start of one) counted in its own memory, so two servers doubled every allowance and a restart renewed it.
#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"
#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

void tightLimits(Settings& settings)
{
    settings.openRatePerAddress = 6;
    settings.openRatePerIdentifier = 2;
    settings.claimRatePerIdentifier = 1;
    settings.linkRatePerCaller = 2;
    settings.linkRatePerSchool = 3;
}

QString resetBody(const char* identifier)
{
    return QStringLiteral(R"({"identifier":"%1","code":"AAAA-AAAA","password":"new secret"})")
        .arg(QLatin1String(identifier));
}

const QString linkBody = QStringLiteral(R"({"student_id":"x1","school_id":"S","guardian_email":"nobody@family.test"})");

} // namespace

class TestBackendSharedLimits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aKeyGetsItsAllowanceOnce_data();
    void aKeyGetsItsAllowanceOnce();

private:
    // The `n`th call: on PostgreSQL each call goes to the other of two servers on the store; on SQLite, whose store
    // one server holds, to that server started afresh.
    Reply call(int n, const std::string& path, const std::string& actor, const std::string& body);

    std::unique_ptr<BackendFixture> m_server;
    std::unique_ptr<BackendFixture> m_other;
    std::map<std::string, std::string> m_tokens;
    // Why the office roles could not be written, when they could not: the PostgreSQL store does not yet take
    // every synced row.
    std::string m_noOffice;
};

void TestBackendSharedLimits::init()
{
    m_server = std::make_unique<BackendFixture>(&tightLimits);
    if (m_server->storeIsShared())
        m_other = BackendFixture::secondServerOn(*m_server);
    // Two office roles of school S, which has no pupil yet: a link is counted before its pupil is looked up.
    std::string sql;
    for (const std::string actor : {"principal", "secretary"}) {
        const QJsonObject session = m_server->signUp(actor + "@school.test");
        m_tokens[actor] = BackendFixture::token(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');"
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-" + actor
            + "', 'S', 'p-" + actor + "', '" + actor + "', 1);";
    }
    try {
        m_server->sql(sql);
    } catch (const SqlError& error) {
        m_noOffice = error.what();
    }
}

void TestBackendSharedLimits::cleanup()
{
    m_other.reset();
    m_server.reset();
}

Reply TestBackendSharedLimits::call(int n, const std::string& path, const std::string& actor, const std::string& body)
{
    if (!m_other)
        m_server->restart();
    BackendFixture& server = m_other && n % 2 ? *m_other : *m_server;
    return server.send("POST", path, body, actor.empty() ? std::string() : m_tokens.at(actor));
}

// Each row's calls, by turns on each server: all but the last are answered (whatever the answer), the last is
// refused, and so is the same call asked of the other server.
void TestBackendSharedLimits::aKeyGetsItsAllowanceOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("actors"); // one per call, or one for all; empty for an open call
    QTest::addColumn<QStringList>("bodies"); // one per call, or one for all
    QTest::addColumn<int>("calls");
    QStringList differentIdentifiers;
    for (int i = 1; i <= 7; ++i)
        differentIdentifiers << QStringLiteral(R"({"identifier":"STF-%1"})").arg(i);
    QTest::newRow("open call, per address")
        << "/auth/resolve-login" << QStringList {QString()} << differentIdentifiers << 7;
    QTest::newRow("open call, per identifier in any spelling")
        << "/auth/resolve-login" << QStringList {QString()}
        << QStringList {uR"({"identifier":"STF-1"})"_s, uR"({"identifier":" stf-1"})"_s, uR"({"identifier":"STF-1"})"_s}
        << 3;
    QTest::newRow("reset, per identifier")
        << "/auth/reset-complete" << QStringList {QString()} << QStringList {resetBody("STF-9")} << 3;
    QTest::newRow("claim, per code")
        << "/student/signup" << QStringList {QString()}
        << QStringList {uR"({"student_code":"K7QDMX-STU-0099","date_of_birth":"2012-01-01","password":"secret-pass"})"_s}
        << 2;
    QTest::newRow("links, per caller") << "/students/link-parents" << QStringList {u"principal"_s}
                                       << QStringList {linkBody} << 3;
    QTest::newRow("links, per school") << "/students/link-parents"
                                       << QStringList {u"principal"_s, u"secretary"_s, u"secretary"_s, u"principal"_s}
                                       << QStringList {linkBody} << 4;
}

void TestBackendSharedLimits::aKeyGetsItsAllowanceOnce()
{
    QFETCH(QString, path);
    QFETCH(QStringList, actors);
    QFETCH(QStringList, bodies);
    QFETCH(int, calls);
    if (!actors.front().isEmpty() && !m_noOffice.empty())
        QSKIP(m_noOffice.c_str());
    const auto nth = [](const QStringList& list, int n) { return list.at(list.size() == 1 ? 0 : n).toStdString(); };
    for (int n = 0; n < calls - 1; ++n) {
        const Reply answered = call(n, path.toStdString(), nth(actors, n), nth(bodies, n));
        QVERIFY2(answered.status != 429, qPrintable(QStringLiteral("call %1 refused").arg(n + 1)));
    }
    for (const int n : {calls - 1, calls}) {
        const Reply refused = call(n, path.toStdString(), nth(actors, calls - 1), nth(bodies, calls - 1));
        QCOMPARE(refused.status, 429);
        QVERIFY(std::stoi(refused.header("Retry-After")) >= 1);
    }
}

QTEST_GUILESS_MAIN(TestBackendSharedLimits)
#include "test_backend_shared_limits.moc"
