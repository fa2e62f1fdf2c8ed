// `quillora-backend --copy-to`: the server's SQLite store copied into an empty PostgreSQL database, both compared
// table by table; a database that is not empty refused, a row that does not fit or a connection lost half way
// leaving it empty, a big school copied whole, and every kind of difference between the two stores found.
#include "support/demo_rows.h"
#include "support/scratch_postgres.h"

#include "data/demo/demo_school.h"

#include "admin/store_copy.h"
#include "auth/auth_service.h"
#include "db/database.h"
#include "db/open_database.h"
#include "db/pg_database.h"
#include "db/sqlite_database.h"
#include "keys.h"
#include "server.h"
#include "settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <cstdlib>
#include <tuple>

using namespace quillora::backend;

namespace {

const std::string password = "copy-pass";

struct Run {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The server program with `arguments`, to its end.
Run runProgram(const QStringList& arguments)
{
    QProcess process;
    const char* program = std::getenv("QUILLORA_BACKEND");
    process.start(QString::fromLocal8Bit(program ? program : ""), arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

class TestBackendStoreCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void copiesTheStoreAndServesIt();
    void refusesADatabaseThatHoldsTables();
    void aRowThatDoesNotFitLeavesTheDatabaseEmpty();
    void aCopyStoppedHalfWayLeavesTheDatabaseEmpty();
    void findsEveryDifference_data();
    void findsEveryDifference();
    void shownAddressesHideThePassword_data();
    void shownAddressesHideThePassword();

private:
    // A server's data folder with a SQLite store: a school, a teacher who signs in, and values of every kind.
    void seed(const std::function<void(Connection&)>& more = {});
    // The same with the demonstration school of 2,000 pupils and its year of marks and registers besides.
    void seedBigSchool();
    Run copy(const std::string& url) const
    {
        return runProgram(
            {QStringLiteral("--data"), m_folder->path(), QStringLiteral("--copy-to"), QString::fromStdString(url)});
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<quillora::test::ScratchPostgres> m_database;
};

void TestBackendStoreCopy::initTestCase()
{
    if (!quillora::test::postgresqlEntry())
        QSKIP("runs in the PostgreSQL entry");
    QVERIFY2(quillora::test::ScratchPostgres().available(), "needs the PostgreSQL cluster of scripts/with-postgres");
    QVERIFY2(std::getenv("QUILLORA_BACKEND"), "QUILLORA_BACKEND names the server program");
}

void TestBackendStoreCopy::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_database = std::make_unique<quillora::test::ScratchPostgres>();
}

void TestBackendStoreCopy::cleanup()
{
    m_database.reset();
    m_folder.reset();
}

void TestBackendStoreCopy::seed(const std::function<void(Connection&)>& more)
{
    Settings settings;
    settings.dataDir = m_folder->path().toStdString();
    settings.port = 0;
    settings.passwordCost = {1, 8192};
    Backend server(settings);
    const std::string uid = server.auth().createConfirmedUser("teacher@copy.test", password);
    server.database().write([&](Connection& connection) {
        connection.exec("INSERT INTO school (id, name) VALUES ('S', 'L''École \"Étoile\" – 学校')");
        connection.prepare("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p1', ?1, 'Ada')")
            .bind(1, uid)
            .run();
        connection.exec("INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r1', 'S', "
                        "'p1', 'teacher', 1)");
        connection.exec("INSERT INTO student (id, school_id, first_name, last_name, status) VALUES ('st1', 'S', "
                        "'Line\nbreak', '', 'enrolled'), ('st2', 'S', 'Nul', NULL, 'enrolled')");
        connection.exec("INSERT INTO mark (id, school_id, student_id, score, remark, version) VALUES ('m1', 'S', "
                        "'st1', 12.5, 'half', 0), ('m2', 'S', 'st2', 10, NULL, 3), ('m3', 'S', 'st1', "
                        "0.30000000000000004, 'tiny', 0)");
        if (more)
            more(connection);
    });
}

void TestBackendStoreCopy::seedBigSchool()
{
    const quillora::demo::DemoSchool school = quillora::demo::generateSchool({}, 2026);
    seed([&school](Connection& connection) { quillora::test::insertDemoRows(connection, school); });
}

// After the copy the table of both stores agrees and exits 0; a server on the database (and the same folder)
// signs the teacher in and reads the rows as they were, and new rows are numbered after the copied ones.
void TestBackendStoreCopy::copiesTheStoreAndServesIt()
{
    seed();
    // The cluster trusts its local users, so a password in the address is taken and ignored; it is never shown.
    std::string withPassword = m_database->url();
    withPassword.insert(withPassword.find('@'), ":hunter2");
    const Run run = copy(withPassword);
    QVERIFY2(run.exitCode == 0, (run.out + run.err).c_str());
    QVERIFY2(!contains(run.out + run.err, "hunter2"), run.out.c_str());
    QVERIFY2(contains(run.out, "Both stores hold the same rows"), run.out.c_str());
    QVERIFY2(contains(run.out, "mark ") && contains(run.out, "auth_user "), run.out.c_str());

    Settings settings;
    settings.dataDir = m_folder->path().toStdString();
    settings.database = m_database->url();
    settings.port = 0;
    Backend server(settings);
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    const std::string key = server.keys().publicKey();
    const auto signedIn = client.Post("/auth/v1/token?grant_type=password", {{"apikey", key}},
        R"({"email":"teacher@copy.test","password":")" + password + R"("})", "application/json");
    QVERIFY2(signedIn && signedIn->status == 200, signedIn ? signedIn->body.c_str() : "no answer");
    QVERIFY(signedIn->body.find("\"access_token\"") != std::string::npos);
    // The rows as the server reads them, whatever their kind.
    const auto [name, scores, remark] = server.database().read([](Connection& connection) {
        const auto school = connection.scalar("SELECT name FROM school WHERE id = 'S'");
        std::vector<double> found;
        auto marks = connection.prepare("SELECT score FROM mark ORDER BY id");
        while (marks.step())
            found.push_back(marks.real(0));
        const auto empty = connection.scalar("SELECT remark FROM mark WHERE id = 'm2'");
        return std::tuple(sqlText(school.value_or(std::monostate {})), found,
            empty && std::holds_alternative<std::monostate>(*empty));
    });
    QCOMPARE(name, std::optional<std::string>("L'École \"Étoile\" – 学校"));
    QCOMPARE(scores, (std::vector<double> {12.5, 10, 0.30000000000000004}));
    QVERIFY(remark);
    // New rows are numbered after the copied ones (the copied numbers are taken).
    PgConnection(m_database->url())
        .run("INSERT INTO mark (id, school_id, student_id, score, version) VALUES ('m4', 'S', 'st2', 9, 0)");
    QCOMPARE(PgConnection(m_database->url()).rows("SELECT count(DISTINCT rowid) FROM mark"),
        std::vector<std::vector<std::string>> {{"4"}});
}

// A database with a table of its own is left as it was; so is one a copy has filled already.
void TestBackendStoreCopy::refusesADatabaseThatHoldsTables()
{
    seed();
    PgConnection(m_database->url()).run("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me')");
    const Run refused = copy(m_database->url());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(contains(refused.err, "already holds tables") && contains(refused.err, "nothing was written"),
        refused.err.c_str());
    PgConnection after(m_database->url());
    QCOMPARE(after.rows("SELECT body FROM notes"), std::vector<std::vector<std::string>> {{"keep me"}});
    QCOMPARE(after.rows("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
        std::vector<std::vector<std::string>> {{"1"}});

    PgConnection(m_database->url()).run("DROP TABLE notes");
    QCOMPARE(copy(m_database->url()).exitCode, 0);
    const Run again = copy(m_database->url());
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(contains(again.err, "already holds tables"), again.err.c_str());
}

// SQLite keeps a text in a column of integers; PostgreSQL does not. The copy stops naming the table and leaves
// the database as empty as it found it, and the SQLite store as it was.
void TestBackendStoreCopy::aRowThatDoesNotFitLeavesTheDatabaseEmpty()
{
    seed([](Connection& connection) { connection.exec("UPDATE mark SET version = 'three' WHERE id = 'm2'"); });
    const Run failed = copy(m_database->url());
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(contains(failed.err, "copying mark") && contains(failed.err, "the database is empty again"),
        failed.err.c_str());
    QCOMPARE(PgConnection(m_database->url()).rows("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
        std::vector<std::vector<std::string>> {{"0"}});
    SqliteConnection source(sqliteStoreIn(m_folder->path().toStdString()));
    QCOMPARE(sqlText(*source.scalar("SELECT version FROM mark WHERE id = 'm2'")), std::optional<std::string>("three"));
}

// A school of 2,000 pupils with a year of marks and registers. The copy's connection is cut while it writes rows
// (the database restarted, the network went): the copy stops saying so, and the database is as empty as it was. A
// copy killed half way leaves only its own unfinished tables, which the next copy clears before it copies the
// school whole, both stores agreeing.
void TestBackendStoreCopy::aCopyStoppedHalfWayLeavesTheDatabaseEmpty()
{
    seedBigSchool();
    const QString program = QString::fromLocal8Bit(std::getenv("QUILLORA_BACKEND"));
    const QStringList arguments {QStringLiteral("--data"), m_folder->path(), QStringLiteral("--copy-to"),
        QString::fromStdString(m_database->url())};
    PgConnection watcher(m_database->url());
    const std::string copying = "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                                "pg_backend_pid() AND query LIKE 'INSERT INTO%' AND state = 'active'";
    const auto publicTables = [&watcher] {
        return watcher.rows("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'").front().front();
    };
    for (const bool killed : {false, true}) {
        QProcess process;
        process.start(program, arguments);
        std::vector<std::vector<std::string>> busy;
        QVERIFY(QTest::qWaitFor([&] { return !(busy = watcher.rows(copying)).empty(); }, 60000));
        if (killed)
            process.kill();
        else
            watcher.run("SELECT pg_terminate_backend(" + busy.front().front() + ")");
        QVERIFY(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        if (!killed) {
            QCOMPARE(process.exitCode(), 1);
            QVERIFY2(contains(err, "the database is empty again"), err.c_str());
            QCOMPARE(publicTables(), std::string("0"));
        }
    }
    const Run again = copy(m_database->url());
    QVERIFY2(again.exitCode == 0, (again.out + again.err).c_str());
    QVERIFY2(contains(again.out, "Both stores hold the same rows"), again.out.c_str());
    SqliteConnection source(sqliteStoreIn(m_folder->path().toStdString()));
    const std::string pupils = *sqlText(*source.scalar("SELECT count(*) FROM student"));
    QVERIFY(std::stoi(pupils) >= 2000);
    QCOMPARE(watcher.rows("SELECT count(*) FROM student"), std::vector<std::vector<std::string>> {{pupils}});
}

// Each change made to the database after a good copy shows as its table's difference, and only there.
void TestBackendStoreCopy::findsEveryDifference_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("table");
    QTest::newRow("a text changed") << "UPDATE school SET name = 'Other' WHERE id = 'S'"
                                    << "school";
    QTest::newRow("a real's last digit") << "UPDATE mark SET score = 0.3 WHERE id = 'm3'"
                                         << "mark";
    QTest::newRow("an empty text made NULL") << "UPDATE student SET last_name = NULL WHERE id = 'st1'"
                                             << "student";
    QTest::newRow("a NULL made empty") << "UPDATE mark SET remark = '' WHERE id = 'm2'"
                                       << "mark";
    QTest::newRow("a row gone") << "DELETE FROM role_assignment"
                                << "role_assignment";
    QTest::newRow("a row more") << "INSERT INTO person (id, full_name) VALUES ('p2', 'Extra')"
                                << "person";
    QTest::newRow("two rows swapping their values")
        << "UPDATE mark SET remark = CASE id WHEN 'm1' THEN 'tiny' WHEN 'm3' THEN 'half' ELSE remark END"
        << "mark";
    QTest::newRow("a table gone") << "DROP TABLE student"
                                  << "student";
}

void TestBackendStoreCopy::findsEveryDifference()
{
    QFETCH(QString, change);
    QFETCH(QString, table);
    seed();
    QCOMPARE(copy(m_database->url()).exitCode, 0);
    const std::filesystem::path file = sqliteStoreIn(m_folder->path().toStdString());
    QVERIFY(compareStores(file, m_database->url()).agrees());
    PgConnection(m_database->url()).run(change.toStdString());
    const StoreComparison comparison = compareStores(file, m_database->url());
    QVERIFY(!comparison.agrees());
    for (const auto& compared : comparison.tables)
        QVERIFY2(compared.agrees() == (compared.table != table.toStdString()), comparison.report().c_str());
    QVERIFY2(contains(comparison.report(), "1 of "), comparison.report().c_str());
}

void TestBackendStoreCopy::shownAddressesHideThePassword_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in the address") << "postgresql://school:s3cr%40t@db.example:5432/quillora"
                                    << "postgresql://school:***@db.example:5432/quillora";
    QTest::newRow("as a parameter") << "postgres://db.example/quillora?sslmode=require&password=s3cr%40t&x=1"
                                    << "postgres://db.example/quillora?sslmode=require&password=***&x=1";
    QTest::newRow("none to hide") << "postgresql://school@db.example/quillora"
                                  << "postgresql://school@db.example/quillora";
}

void TestBackendStoreCopy::shownAddressesHideThePassword()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(shownAddress(url.toStdString())), shown);
}

QTEST_GUILESS_MAIN(TestBackendStoreCopy)
#include "test_backend_store_copy.moc"
