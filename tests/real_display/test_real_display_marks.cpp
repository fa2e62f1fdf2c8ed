// A teacher of the demonstration school marks a class in the real program (platform "xcb" on an X server of its
// own), driven by X input alone: they sign in, open the mark sheet of one of their classes from the side
// navigation, see the banner of a sequence whose entry has closed, type two marks with the keyboard (Enter drops
// to the next pupil), and the marks are saved by themselves. A second device, this process's own copy of the
// program signed in as the same teacher, receives them through the sync; after the real program is stopped and
// started again its local database still holds them and its mark sheet shows them. Every screen is compared
// with the second device's drawing of it, whose widgets give the places to click and pass the legibility check.
#include "programs.h"
#include "screen_match.h"
#include "x_display.h"

#include "app/root/quillora_app.h"
#include "app/root/startup.h"
#include "core/async/run_task.h"
#include "core/async/timeout.h"
#include "core/router/router_view.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "data/local/power_sync_db.h"
#include "features/assessment/presentation/mark_sheet_page.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/assessment/presentation/wide/mark_grid.h"
#include "features/assessment/presentation/wide/mark_grid_model.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/domain/app_section.h"
#include "features/home/presentation/side_nav_tile.h"
#include "features/sign_in/presentation/sign_in_screen.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QUuid>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::sameness;
using quillora::testing::within;
using quillora::testing::XDisplay;

namespace {

constexpr QSize windowSize(1280, 720);
const QString area = u"real-display-marks"_s;

QCoro::Task<std::shared_ptr<session::BackendClient>> clientFor(QString url, QString key)
{
    auto client = std::make_shared<session::BackendClient>(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    co_await client->initialize();
    co_return client;
}

// One request to the server as a person of the school would make it; the answer's body.
QByteArray request(
    const QString& method, const QUrl& url, const QString& key, const QString& token, const QByteArray& body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest call(url);
    call.setRawHeader("apikey", key.toUtf8());
    call.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? key : token).toUtf8());
    call.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply* reply = network.sendCustomRequest(call, method.toUtf8(), body);
    within(10s, [&] { return reply->isFinished(); });
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

// The scores of one pupil's mark of one column in a local database file, read with plain SQLite.
QString storedScore(const QString& file, const QString& assessmentId, const QString& studentId)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {};
    sqlite3_stmt* statement = nullptr;
    QString score;
    const QByteArray assessment = assessmentId.toUtf8();
    const QByteArray student = studentId.toUtf8();
    if (sqlite3_prepare_v2(
            db, "SELECT score FROM mark WHERE assessment_id = ?1 AND student_id = ?2", -1, &statement, nullptr)
        == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, assessment.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, student.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            score = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return score;
}

} // namespace

class TestRealDisplayMarks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_display = std::make_unique<XDisplay>(1280, 800);
        QVERIFY2(m_display->isRunning(), "Xvfb did not start");
        m_backend = std::make_unique<testing::BackendProcess>();
        testing::DemoAccount principal;
        for (const auto& account : m_backend->initDemo()) {
            const QStringList roles = account.roles.split(u',');
            if (roles.contains(u"principal"_s))
                principal = account;
            if (m_teacher.code.isEmpty() && roles.contains(u"teacher"_s) && !account.code.isEmpty())
                m_teacher = account;
        }
        QVERIFY2(!m_teacher.code.isEmpty(), "the demonstration school printed no teacher with a code");
        QVERIFY(m_backend->start());
        closeSecondSequence(principal);
        startReference();
        m_app = std::make_unique<testing::ApplicationProcess>(m_display->name(), *m_backend);
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_reference.reset();
        m_backend.reset();
        m_display.reset();
    }

    void theTeacherSignsInAndOpensTheMarkSheet()
    {
        QVERIFY(m_app->start());
        placeWindow();
        signInBoth();
        QVERIFY2(m_app->waitForLog(u"[sync] the device holds the server's rows"_s, 60s),
            qPrintable(m_app->log().join(u'\n')));
        openMarkSheet();
        assessment::MarkSheetPage* page = referenceSheet();
        QVERIFY(page);
        // The second sequence closed before the sheet was opened: its column is locked and the banner says so.
        QLabel* banner = nullptr;
        QVERIFY(within(20s, [&] {
            banner = page->findChild<QLabel*>(u"gradesLockedBanner"_s);
            return banner && banner->isVisible();
        }));
        QCOMPARE(banner->text(), u"Marks for Sequence 2 are locked: the entry window has closed."_s);
        expectSameScreen(u"01-mark-sheet"_s, 20000);
    }

    void marksTypedInTheGridSaveThemselvesAndReachTheSecondDevice()
    {
        assessment::MarkSheetPage* page = referenceSheet();
        QVERIFY(page);
        assessment::MarkGrid* grid = page->findChild<assessment::MarkGrid*>();
        QVERIFY(grid);
        const assessment::MarkSheetState& sheet = page->sheet();
        QVERIFY(sheet.students().size() >= 3);
        QString columnId;
        for (const assessment::MarkColumn& column : sheet.columns()) {
            if (columnId.isEmpty() && sheet.cellWritable(column.id))
                columnId = column.id;
        }
        QVERIFY2(!columnId.isEmpty(), "no column may be typed in");
        m_column = columnId;
        m_first = sheet.students()[0].id;
        m_second = sheet.students()[1].id;
        // Click into the first pupil's cell where the second device draws it, and type.
        const QModelIndex cell = grid->model()->indexOfKey(assessment::cellKey(m_first, columnId));
        QTableView* table = grid->table();
        const QPoint centre = table->viewport()->mapTo(m_reference.get(), table->visualRect(cell).center());
        m_display->click(onScreen(centre));
        QTest::qWait(400);
        m_display->key(u"ctrl+a"_s);
        m_display->key(u"BackSpace"_s);
        m_display->type(u"15"_s);
        m_display->key(u"Return"_s);
        QTest::qWait(400);
        m_display->key(u"ctrl+a"_s);
        m_display->key(u"BackSpace"_s);
        m_display->type(u"=8+1"_s);
        m_display->key(u"Return"_s);
        // The second device receives both through the server.
        const bool arrived = within(45s, [&] {
            const auto first = async::runTask(local::powerSyncDb->getOptional(
                u"SELECT score FROM mark WHERE assessment_id = ? AND student_id = ?"_s, {m_column, m_first}));
            const auto second = async::runTask(local::powerSyncDb->getOptional(
                u"SELECT score FROM mark WHERE assessment_id = ? AND student_id = ?"_s, {m_column, m_second}));
            return first && second && first->value(0).toDouble() == 15 && second->value(0).toDouble() == 9;
        });
        QVERIFY2(arrived, qPrintable(m_app->log().join(u'\n')));
        // Its sheet, loaded again with the same last focused cell, looks as the real window does.
        async::runTask(page->sheet().loadGrid(*page->sheet().offeringId()));
        page->sheet().focusIn(assessment::cellKey(sheet.students()[2].id, m_column));
        expectSameScreen(u"02-marks-typed"_s, 20000);
    }

    void afterARestartTheMarksAreStillThere()
    {
        m_app->stop();
        QString file;
        QDirIterator files(m_app->homePath(), {u"quillora.db"_s}, QDir::Files, QDirIterator::Subdirectories);
        if (files.hasNext())
            file = files.next();
        QVERIFY2(!file.isEmpty(), "the program kept no local database");
        QCOMPARE(storedScore(file, m_column, m_first).toDouble(), 15.0);
        QCOMPARE(storedScore(file, m_column, m_second).toDouble(), 9.0);

        QVERIFY(m_app->start());
        placeWindow();
        // Without a keyring the session lasted for the run only: both sign in again.
        async::runTask(auth::authControllerProvider.notifier(state::scopeFor(m_reference.get())).signOut());
        QTRY_VERIFY_WITH_TIMEOUT(referencePage<sign_in::SignInScreen>(), 10000);
        QTest::qWait(1500);
        signInBoth();
        openMarkSheet();
        assessment::MarkSheetPage* page = referenceSheet();
        QVERIFY(page);
        QVERIFY(within(20s, [&] { return page->sheet().text(assessment::cellKey(m_first, m_column)) == u"15.0"_s; }));
        expectSameScreen(u"03-after-restart"_s, 20000);
    }

private:
    // The principal closes mark entry of "Sequence 2" for every level through the server, before any device
    // signs in.
    void closeSecondSequence(const testing::DemoAccount& principal)
    {
        const QString key = m_backend->publicKey();
        const QString base = m_backend->url();
        const QJsonObject session = QJsonDocument::fromJson(
            request(u"POST"_s, QUrl(base + u"/auth/v1/token?grant_type=password"_s), key, {},
                QJsonDocument(QJsonObject {{u"email"_s, principal.email}, {u"password"_s, principal.password}})
                    .toJson()))
                                        .object();
        const QString token = session.value(u"access_token"_s).toString();
        QVERIFY2(!token.isEmpty(), "the principal could not sign in");
        const QJsonArray sequences = QJsonDocument::fromJson(
            request(u"GET"_s, QUrl(base + u"/rest/v1/sequence?select=id,school_id&name=eq.Sequence%202"_s), key, token))
                                         .array();
        QVERIFY(!sequences.isEmpty());
        const QJsonObject sequence = sequences.first().toObject();
        const QJsonArray levels
            = QJsonDocument::fromJson(request(u"GET"_s, QUrl(base + u"/rest/v1/level?select=id"_s), key, token))
                  .array();
        QVERIFY(!levels.isEmpty());
        QJsonArray windows;
        for (const QJsonValue& level : levels) {
            windows.append(QJsonObject {{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                {u"school_id"_s, sequence.value(u"school_id"_s)}, {u"sequence_id"_s, sequence.value(u"id"_s)},
                {u"level_id"_s, level.toObject().value(u"id"_s)}, {u"starts_on"_s, u"2020-01-01"_s},
                {u"ends_on"_s, u"2020-01-31"_s}, {u"entry_closes_on"_s, u"2020-02-07"_s}});
        }
        request(u"POST"_s, QUrl(base + u"/rest/v1/sequence_window"_s), key, token, QJsonDocument(windows).toJson());
        const QJsonArray written = QJsonDocument::fromJson(
            request(u"GET"_s, QUrl(base + u"/rest/v1/sequence_window?select=id"_s), key, token))
                                       .array();
        QVERIFY2(written.size() >= levels.size(), "the principal could not close the sequence");
    }

    void startReference()
    {
        m_reference = std::make_unique<QWidget>();
        m_reference->resize(windowSize);
        m_reference->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_reference.get()));
        qputenv("QUILLORA_BACKEND_URL", m_backend->url().toUtf8());
        app::StartupSteps steps = app::StartupSteps::standard();
        steps.backend = [url = m_backend->url(), key = m_backend->publicKey()] { return clientFor(url, key); };
        steps.registerPurges = {};
        steps.openPreferences = [] { return std::make_unique<QSettings>(u"Quillora"_s, u"RealDisplayMarks"_s); };
        steps.errorReporter = {};
        async::runTask(async::withTimeout(app::startApplication(m_reference.get(), std::move(steps)), 10s));
        QTRY_VERIFY(referencePage<sign_in::SignInScreen>());
        QTest::qWait(1500);
    }

    void placeWindow()
    {
        qulonglong shown = 0;
        QVERIFY(within(10s, [&] { return (shown = m_display->findWindow(u"Quillora"_s)) != 0; }));
        m_display->moveWindow(shown, QPoint(0, 0));
        m_display->resizeWindow(shown, windowSize.width(), windowSize.height());
        QVERIFY(within(5s, [&] { return m_display->windowRect(shown) == QRect(QPoint(0, 0), windowSize); }));
        QVERIFY(m_app->waitForLog(u"Showing /sign-in"_s, 15s));
        QTest::qWait(1500);
    }

    // Signs in as the teacher in the real window (X input) and in the reference, through the consent gate.
    void signInBoth()
    {
        auto* screen = referencePage<sign_in::SignInScreen>();
        QVERIFY(screen);
        for (const auto& [field, text] :
            {std::pair {u"email_field"_s, m_teacher.code}, std::pair {u"password_field"_s, m_teacher.password}}) {
            QWidget* box = screen->currentLayout()->findChild<QWidget*>(field);
            QLineEdit* input = box ? box->findChild<QLineEdit*>() : nullptr;
            QVERIFY2(input, qPrintable(field));
            m_display->click(onScreen(input->mapTo(m_reference.get(), input->rect().center())));
            m_display->key(u"ctrl+a"_s);
            m_display->key(u"BackSpace"_s);
            m_display->type(text);
            input->setFocus();
            input->selectAll();
            QTest::keyClick(input, Qt::Key_Backspace);
            QTest::keyClicks(input, text);
        }
        m_display->key(u"Return"_s);
        screen->submit();
        QVERIFY2(m_app->waitForLog(u"Showing /home"_s, 20s), qPrintable(m_app->log().join(u'\n')));
        QPushButton* accept = nullptr;
        const bool asked = within(8s, [&] {
            accept = m_reference->findChild<QPushButton*>(u"consent_accept"_s);
            return accept && accept->isVisible();
        });
        if (asked) {
            m_display->click(onScreen(accept->mapTo(m_reference.get(), accept->rect().center())));
            accept->click();
        }
        QVERIFY2(m_app->waitForLog(u"Home shell: wide frame"_s, 20s), qPrintable(m_app->log().join(u'\n')));
    }

    void openMarkSheet()
    {
        QVERIFY(within(60s, [] {
            return local::powerSyncDb.isAssigned()
                && async::runTask(local::powerSyncDb->get(u"SELECT COUNT(*) AS n FROM assessment"_s)).value(0).toInt()
                > 0;
        }));
        const QString label = home::localizedLabel(home::AppSection::grades, widgets::uiTexts());
        home::SideNavTile* tile = nullptr;
        QVERIFY(within(10s, [&] {
            for (auto* shown : m_reference->findChildren<home::SideNavTile*>(u"sidebar_tile"_s))
                if (shown->isVisible() && shown->item().label == label)
                    tile = shown;
            return tile != nullptr;
        }));
        const qsizetype before = m_app->log().filter(u"Home shell: section grades"_s).size();
        m_display->click(onScreen(tile->mapTo(m_reference.get(), tile->rect().center())));
        tile->click();
        QVERIFY2(within(10s, [&] { return m_app->log().filter(u"Home shell: section grades"_s).size() > before; }),
            qPrintable(m_app->log().join(u'\n')));
        QVERIFY(within(30s, [&] {
            assessment::MarkSheetPage* page = referenceSheet();
            return page && page->sheet().offeringId() && !page->sheet().students().isEmpty();
        }));
    }

    assessment::MarkSheetPage* referenceSheet() const
    {
        for (auto* page : m_reference->findChildren<assessment::MarkSheetPage*>())
            if (page->isVisible())
                return page;
        return nullptr;
    }

    template <typename Page> Page* referencePage() const
    {
        auto* root = m_reference->findChild<app::QuilloraApp*>();
        return root ? qobject_cast<Page*>(root->routerView()->currentPage()) : nullptr;
    }

    QRect window() const { return m_display->windowRect(m_display->findWindow(u"Quillora"_s)); }
    QImage windowPicture() const { return m_display->screenshot().copy(window()); }
    QPoint onScreen(QPoint inWindow) const { return window().topLeft() + inWindow; }

    void expectSameScreen(const QString& name, int timeout)
    {
        QImage wanted;
        QImage shown;
        double best = 0;
        QDeadlineTimer deadline(timeout);
        do {
            QTest::qWait(200);
            wanted = testing::grabWidget(m_reference.get());
            shown = windowPicture();
            best = sameness(shown, wanted);
        } while (best <= 0.97 && !deadline.hasExpired());
        testing::keepScreenshot(wanted, area, name + u"-offscreen"_s);
        testing::keepScreenshot(shown, area, name);
        QVERIFY2(best > 0.97, qPrintable(u"%1: only %2 of the window looks as expected"_s.arg(name).arg(best)));
        QUILLORA_VERIFY_LEGIBLE(m_reference.get(), name);
    }

    std::unique_ptr<XDisplay> m_display;
    std::unique_ptr<testing::BackendProcess> m_backend;
    std::unique_ptr<testing::ApplicationProcess> m_app;
    std::unique_ptr<QWidget> m_reference;
    testing::DemoAccount m_teacher;
    QString m_column;
    QString m_first;
    QString m_second;
};

QTEST_MAIN(TestRealDisplayMarks)
#include "test_real_display_marks.moc"
