// The pupil's pages against the local server: an enrolment with only a guardian phone connects the parent who
// signed up with that phone, by a call that carries the user's token and both contacts; with the server stopped
// the pupil is saved and shown as not connected yet; a teacher may not connect parents; and a pupil another
// device gave a mark is not deleted: the page's delete is refused by the server, and a delete made on the device
// alone comes back; "Reset password" on a pupil's page asks the server for that pupil.
#include "students_fixture.h"
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/session/backend_client_provider.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/manage_record_card.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "data/sync/supabase_connector.h"
#include "features/students/data/student_repository.h"
#include "features/students/presentation/add_student_page.h"
#include "features/students/presentation/student_detail_page.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <httplib.h>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::students;
using sync::testing::Server;
using sync::testing::valueOf;

namespace {

// The product service of the server, keeping what each call sent.
class RecordingService final : public product::ProductServiceClient {
public:
    explicit RecordingService(QUrl url)
        : m_http(product::ProductServiceConfig {std::move(url)})
    {
    }
    struct Call {
        QString path;
        QJsonObject body;
        QString token;
    };
    QCoro::Task<QJsonValue> post(QString path, std::optional<QJsonObject> body, std::optional<QString> token) override
    {
        calls.append({path, body.value_or(QJsonObject {}), token.value_or(QString())});
        co_return co_await m_http.post(path, body, token);
    }
    QCoro::Task<QJsonValue> get(QString path, std::optional<QString> token) override
    {
        co_return co_await m_http.get(path, token);
    }
    QList<Call> calls;

private:
    product::HttpProductServiceClient m_http;
};

void type(QWidget* page, const QString& name, const QString& text)
{
    auto* field = page->findChild<widgets::AdaptiveTextField*>(name);
    QVERIFY2(field, qPrintable(name));
    QTest::keyClicks(field->lineEdit(), text);
}

} // namespace

class TestStudentPagesBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    QTemporaryDir m_dir;
    std::shared_ptr<local::Database> m_database;
    std::shared_ptr<session::BackendClient> m_client;
    std::unique_ptr<sync::SyncConnection> m_connection;
    std::shared_ptr<RecordingService> m_service;
    std::unique_ptr<state::ProviderScope> m_base;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    QStackedWidget* m_stack = nullptr;
    std::map<std::string, QString> m_tokens;

    void connectSync()
    {
        const auto connector = std::make_shared<sync::SupabaseConnector>(*m_client, m_server->url());
        async::runTask(m_connection->connect(connector, sync::testing::quickSyncOptions(m_dir.path())));
    }

    // A new window in the scope with a page stack; the page is made in it, then shown.
    template <class Page, class... Args> Page* showPage(Args&&... args)
    {
        m_window.reset();
        m_window = students_test::shownWindow(*m_scope, 1200);
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget(m_window.get());
        column->addWidget(m_stack);
        auto* page = new Page(std::forward<Args>(args)..., m_stack);
        m_stack->addWidget(page);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return page;
    }

    // Enrols Ada with the given guardian contact and answers the sheet's guardian line once it shows.
    QString enrol(const QString& phone, const QString& email, int waitMs)
    {
        auto* page = showPage<AddStudentPage>(AddStudentPage::Fields {u"S"_s, std::nullopt, std::nullopt});
        if (!page || !QTest::qWaitFor([page] { return page->loadsDone() == 2; }, 10000))
            return u"(not loaded)"_s;
        type(page, u"firstName"_s, u"Ada"_s);
        type(page, u"lastName"_s, u"Ngono"_s);
        type(page, u"dateOfBirth"_s, u"2012-03-04"_s);
        type(page, u"guardianPhone"_s, phone);
        type(page, u"guardianEmail"_s, email);
        QTest::mouseClick(page->findChild<QPushButton*>(u"addStudentSave"_s), Qt::LeftButton);
        QLabel* status = nullptr;
        (void)QTest::qWaitFor(
            [&] { return (status = m_window->findChild<QLabel*>(u"credentialsStatusText"_s)) != nullptr; }, waitMs);
        return status ? status->text() : u"(no sheet)"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        m_server = std::make_unique<Server>();
        std::string sql
            = "INSERT INTO school (id, name, school_code, country) VALUES ('S', 'School', 'K7QDMX', 'Cameroun');";
        for (const char* actor : {"principal", "teacher"}) {
            const auto [token, uid] = m_server->signUp(std::string(actor) + "@school.local");
            m_tokens[actor] = token;
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '" + uid
                + "', '" + actor + "');INSERT INTO role_assignment (id, school_id, person_id, role, is_active) "
                + "VALUES ('r-" + actor + "', 'S', 'p-" + actor + "', '" + actor + "', 1);";
        }
        // A parent who signed up with a phone, completed the registration and proved the phone by a texted code.
        httplib::Client http("127.0.0.1", m_server->port());
        const httplib::Headers key {{"apikey", m_server->publicKey()}};
        const auto signedUp = http.Post("/auth/v1/signup", key,
            R"({"email":"mum@family.test","password":"secret-pass","data":{"account_kind":"parent",)"
            R"("full_name":"Grace Ekane","parent_phone":"+237 677 000 111"}})",
            "application/json");
        QVERIFY(signedUp && signedUp->status == 200);
        const std::string token = QJsonDocument::fromJson(QByteArray::fromStdString(signedUp->body))
                                      .object()
                                      .value(u"access_token"_s)
                                      .toString()
                                      .toStdString();
        httplib::Headers bearer = key;
        bearer.emplace("Authorization", "Bearer " + token);
        const auto completed = http.Post("/registration/complete", bearer, "", "application/json");
        QVERIFY(completed && completed->status == 200);
        m_server->sql(sql
            + "UPDATE auth_user SET app_metadata = json_set(app_metadata, '$.proven_phone', '+237 677 000 111') "
              "WHERE email = 'mum@family.test';"
            + "INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1);"
              "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'L1', '1A');"
              "INSERT INTO subject (id, school_id, name) VALUES ('m', 'S', 'Maths');"
              "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES ('o', 'S', 'm', 'c1');"
              "INSERT INTO assessment (id, school_id, subject_offering_id, name, max_score) VALUES "
              "('a', 'S', 'o', 'Test', 20);"
              "INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) VALUES "
              "('x1', 'S', 'Ben', 'Eto', 'enrolled', 'c1');");

        m_database = std::make_shared<local::Database>(m_dir.filePath(u"local.db"_s));
        async::runTask(m_database->waitForReady());
        local::powerSyncDb = m_database;
        local::powerSyncReady.set();
        m_client = sync::testing::signedInClient(*m_server, u"principal@school.local"_s);
        m_connection = std::make_unique<sync::SyncConnection>(*m_database);
        connectSync();
        QTRY_COMPARE_WITH_TIMEOUT(
            valueOf(*m_database, u"SELECT count(*) FROM student WHERE id = 'x1'"_s), u"1"_s, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(*m_database, u"SELECT country FROM school"_s), u"Cameroun"_s, 15000);

        m_service = std::make_shared<RecordingService>(m_server->url());
        m_base = students_test::scopeFor({u"principal"_s});
        std::vector<state::Override> overrides;
        overrides.push_back(session::backendClientProvider.overrideWithValue(m_client));
        overrides.push_back(product::productServiceClientProvider.overrideWithValue(
            std::shared_ptr<product::ProductServiceClient>(m_service)));
        m_scope = std::make_unique<state::ProviderScope>(*m_base, std::move(overrides));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_scope.reset();
        m_base.reset();
        if (m_connection)
            async::runTask(m_connection->disconnect());
        m_connection.reset();
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }

    void aGuardianPhoneConnectsTheParentWhoProvedIt()
    {
        // The server's answer tells nothing of a parent new to the school, so the sheet says "Not connected yet";
        // the link is made all the same and reaches the device by sync.
        QCOMPARE(enrol(u"677 000 111"_s, QString(), 20000), u"Not connected yet"_s);
        QCOMPARE(m_service->calls.size(), 1);
        const RecordingService::Call call = m_service->calls.first();
        QCOMPARE(call.path, u"/students/link-parents"_s);
        QCOMPARE(call.token, m_client->auth().currentSession()->accessToken);
        const QString id = valueOf(*m_database, u"SELECT id FROM student WHERE first_name = 'Ada'"_s);
        QCOMPARE(QJsonDocument(call.body).toJson(QJsonDocument::Compact),
            u"{\"guardian_email\":\"\",\"guardian_phone\":\"677 000 111\",\"school_id\":\"S\",\"student_id\":\"%1\"}"_s
                .arg(id)
                .toUtf8());
        QCOMPARE(QString::fromStdString(m_server->scalar(
                     "SELECT p.full_name FROM guardian_link g JOIN person p ON p.id = g.guardian_person_id WHERE "
                     "g.student_id = '"
                     + id.toStdString() + "'")),
            u"Grace Ekane"_s);
        // The link reaches the device by sync.
        QTRY_COMPARE_WITH_TIMEOUT(
            valueOf(*m_database, u"SELECT count(*) FROM guardian_link WHERE student_id = '"_s + id + u"'"_s), u"1"_s,
            15000);
    }

    // A pupil enrolled through the form in a class, removed from the school and restored, is back in that class,
    // on the device and on the server, with one current enrolment there.
    void aPupilEnrolledInTheFormKeepsTheirClassThroughRemoveAndRestore()
    {
        auto* page = showPage<AddStudentPage>(AddStudentPage::Fields {u"S"_s, u"c1"_s, std::nullopt});
        QVERIFY(page);
        QVERIFY(QTest::qWaitFor([page] { return page->loadsDone() == 2; }, 10000));
        type(page, u"firstName"_s, u"Kofi"_s);
        type(page, u"lastName"_s, u"Mensah"_s);
        type(page, u"dateOfBirth"_s, u"2011-05-06"_s);
        QTest::mouseClick(page->findChild<QPushButton*>(u"addStudentSave"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            !valueOf(*m_database, u"SELECT id FROM student WHERE first_name = 'Kofi'"_s).isEmpty(), 10000);
        const QString id = valueOf(*m_database, u"SELECT id FROM student WHERE first_name = 'Kofi'"_s);
        const std::string pupil = id.toStdString();
        const auto onServer = [&](const std::string& query) {
            return QString::fromStdString(m_server->scalar(query + " WHERE student_id = '" + pupil + "'"));
        };
        const QString enrolments
            = u"SELECT group_concat(sub_class_id || ':' || status || ':' || is_current) FROM enrolment"_s;
        QTRY_COMPARE_WITH_TIMEOUT(onServer(enrolments.toStdString()), u"c1:active:1"_s, 15000);

        const StudentRepository repository;
        async::runTask(repository.removeFromSchool(id));
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromStdString(m_server->scalar("SELECT status FROM student WHERE id = '" + pupil + "'")),
            u"withdrawn"_s, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(onServer(enrolments.toStdString()), u"c1:withdrawn:1"_s, 15000);

        async::runTask(repository.restore(id));
        QCOMPARE(valueOf(*m_database,
                     u"SELECT status || ':' || current_sub_class_id FROM student WHERE id = '"_s + id + u"'"_s),
            u"enrolled:c1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromStdString(m_server->scalar(
                "SELECT status || ':' || current_sub_class_id FROM student WHERE id = '" + pupil + "'")),
            u"enrolled:c1"_s, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(onServer(enrolments.toStdString()), u"c1:active:1"_s, 15000);
        QCOMPARE(valueOf(*m_database, enrolments + u" WHERE student_id = '"_s + id + u"'"_s), u"c1:active:1"_s);
    }

    // A pupil the server had before every pupil got an enrolment (Ben, written straight into its store) gets one
    // from his class the first time the server starts with the migration, once, and the device receives it.
    void theServerGivesOlderPupilsAnEnrolmentOnce()
    {
        QCOMPARE(
            QString::fromStdString(m_server->scalar("SELECT count(*) FROM enrolment WHERE student_id = 'x1'")), u"0"_s);
        m_server->sql("DELETE FROM qs_data_migration");
        m_server->stop();
        m_server->start();
        QCOMPARE(QString::fromStdString(m_server->scalar(
                     "SELECT sub_class_id || ':' || level_id || ':' || status || ':' || is_current FROM enrolment "
                     "WHERE student_id = 'x1'")),
            u"c1:L1:active:1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            valueOf(*m_database, u"SELECT sub_class_id || ':' || is_current FROM enrolment WHERE student_id = 'x1'"_s),
            u"c1:1"_s, 20000);
        // Run once: a later start leaves a pupil without an enrolment as he is.
        m_server->sql("DELETE FROM enrolment WHERE student_id = 'x1'");
        m_server->stop();
        m_server->start();
        QCOMPARE(
            QString::fromStdString(m_server->scalar("SELECT count(*) FROM enrolment WHERE student_id = 'x1'")), u"0"_s);
    }

    void aTeachersTokenIsRefused()
    {
        product::HttpProductServiceClient service(product::ProductServiceConfig {m_server->url()});
        const QString id = u"x1"_s;
        int status = 0;
        try {
            async::runTask(service.post(u"/students/link-parents"_s,
                QJsonObject {{u"student_id"_s, id}, {u"school_id"_s, u"S"_s}, {u"guardian_email"_s, QString()},
                    {u"guardian_phone"_s, u"677 000 111"_s}},
                m_tokens.at("teacher")));
        } catch (const product::ProductServiceException& refusal) {
            status = refusal.status();
        }
        QCOMPARE(status, 403);
    }

    // "Reset password" on a pupil's page asks the server for the pupil's code with the user's token; Ben has no
    // account yet, which the page says.
    void resettingAPupilsPasswordAsksForThatPupil()
    {
        m_service->calls.clear();
        auto* page = showPage<StudentDetailPage>(u"x1"_s, u"Ben Eto"_s);
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        QPushButton* reset = nullptr;
        for (QPushButton* button : page->findChild<widgets::ManageRecordCard*>()->findChildren<QPushButton*>())
            if (button->text() == u"Reset password"_s)
                reset = button;
        QVERIFY(reset);
        QTest::mouseClick(reset, Qt::LeftButton);
        QPushButton* confirm = nullptr;
        QTRY_VERIFY((confirm = m_window->findChild<QPushButton*>(u"confirmAccept"_s)) != nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(widgets::transientMessageIn(m_window.get()),
            u"Ben Eto has not created an account yet, so there is no password to reset. They sign up with their "
            "code."_s,
            10000);
        QCOMPARE(m_service->calls.size(), 1);
        const RecordingService::Call call = m_service->calls.first();
        QCOMPARE(call.path, u"/auth/reset-request"_s);
        QCOMPARE(call.body, (QJsonObject {{u"school_id"_s, u"S"_s}, {u"student_id"_s, u"x1"_s}}));
        QCOMPARE(call.token, m_client->auth().currentSession()->accessToken);
        QVERIFY(m_window->findChild<StudentDetailPage*>());
    }

    // The server has a mark of Ben that this device has not seen (another device's): the page asks the server,
    // which refuses, and the pupil stays.
    void aDeleteTheServerRefusesIsNotDone()
    {
        async::runTask(m_connection->disconnect());
        m_server->sql("INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES "
                      "('k1', 'S', 'a', 'x1', 14)");
        QCOMPARE(valueOf(*m_database, u"SELECT count(*) FROM mark"_s), u"0"_s);
        auto* page = showPage<StudentDetailPage>(u"x1"_s, u"Ben Eto"_s);
        QVERIFY(page);
        QTRY_VERIFY(!page->isLoading());
        QPushButton* remove = nullptr;
        for (QPushButton* button : page->findChild<widgets::ManageRecordCard*>()->findChildren<QPushButton*>())
            if (button->text() == u"Delete"_s)
                remove = button;
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        QLineEdit* typed = nullptr;
        QTRY_VERIFY((typed = m_window->findChild<QLineEdit*>(u"typedDeleteField"_s)) != nullptr);
        QTest::keyClicks(typed, u"ben eto"_s);
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"typedDeleteConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(widgets::transientMessageIn(m_window.get()),
            u"This student has marks, report cards, payments or attendance on record, so the record cannot be "
            "deleted. Remove them from the school instead: their history is kept."_s,
            10000);
        QCOMPARE(valueOf(*m_database, u"SELECT count(*) FROM student WHERE id = 'x1'"_s), u"1"_s);
        QCOMPARE(QString::fromStdString(m_server->scalar("SELECT count(*) FROM student WHERE id = 'x1'")), u"1"_s);
        QVERIFY(m_window->findChild<StudentDetailPage*>());
    }

    // A delete made on the device while offline is refused when it goes up, and the pupil comes back.
    void aPupilDeletedOfflineComesBack()
    {
        async::runTask(m_connection->disconnect());
        m_server->sql("INSERT OR IGNORE INTO mark (id, school_id, assessment_id, student_id, score) VALUES "
                      "('k1', 'S', 'a', 'x1', 14)");
        async::runTask(StudentRepository().deletePermanently(u"x1"_s));
        QCOMPARE(valueOf(*m_database, u"SELECT count(*) FROM student WHERE id = 'x1'"_s), u"0"_s);
        connectSync();
        QTRY_COMPARE_WITH_TIMEOUT(
            valueOf(*m_database, u"SELECT first_name FROM student WHERE id = 'x1'"_s), u"Ben"_s, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(*m_database, u"SELECT count(*) FROM mark WHERE id = 'k1'"_s), u"1"_s, 15000);
        QCOMPARE(QString::fromStdString(m_server->scalar("SELECT count(*) FROM student WHERE id = 'x1'")), u"1"_s);
    }

    // Last: with the server gone the pupil is saved, and the sheet says the parent is not connected yet.
    void withTheServerStoppedThePupilIsSaved()
    {
        const int before = valueOf(*m_database, u"SELECT count(*) FROM student WHERE first_name = 'Ada'"_s).toInt();
        m_server->stop();
        const QString status = enrol(u"677 000 111"_s, u"mum@family.test"_s, 25000);
        QCOMPARE(status, u"Not connected yet"_s);
        QCOMPARE(valueOf(*m_database, u"SELECT count(*) FROM student WHERE first_name = 'Ada'"_s),
            QString::number(before + 1));
        m_server->start();
    }
};

QTEST_MAIN(TestStudentPagesBackend)
#include "test_student_pages_backend.moc"
