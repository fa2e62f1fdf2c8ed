// A teacher of the demonstration school marks a class in the real program (platform "xcb" on an X server of its
// own), driven by X input alone: they sign in, open the mark sheet of one of their classes from the side
// navigation, see the banner of a sequence whose entry has closed, type two marks with the keyboard (Enter drops
// to the next pupil), and the marks are saved by themselves; a comma mark is stored as its number, Tab skips the
// locked column and Backspace empties a cell. A second device, this process's own copy of the
// program signed in as the same teacher, receives them through the sync; after the real program is stopped and
// started again its local database still holds them and its mark sheet shows them. Every screen is compared
// with the second device's drawing of it, whose widgets give the places to click and pass the legibility check.
#include "real_session.h"
#include "screen_match.h"

#include "core/async/run_task.h"
#include "data/local/power_sync_db.h"
#include "features/assessment/presentation/mark_sheet_page.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/assessment/presentation/wide/mark_grid.h"
#include "features/assessment/presentation/wide/mark_grid_model.h"
#include "features/home/domain/app_section.h"
#include "l10n/catalogues.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTableView>
#include <QTest>
#include <QUuid>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;
using quillora::testing::within;

namespace {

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

// The cell after `from`, row after row, that takes typing (what Tab goes to).
QModelIndex nextTyped(const assessment::MarkGridModel& model, const QModelIndex& from)
{
    const int columns = model.columnCount();
    for (int at = from.row() * columns + from.column() + 1; at < model.rowCount() * columns; ++at) {
        const QModelIndex index = model.index(at / columns, at % columns);
        if (model.flags(index).testFlag(Qt::ItemIsEditable))
            return index;
    }
    return {};
}

// The score the second device holds for a pupil's mark of a column, as text; empty without one.
QString referenceScore(const QString& assessmentId, const QString& studentId)
{
    const auto row = async::runTask(local::powerSyncDb->getOptional(
        u"SELECT score FROM mark WHERE assessment_id = ? AND student_id = ?"_s, {assessmentId, studentId}));
    return row && !row->value(0).isNull() ? QString::number(row->value(0).toDouble()) : QString();
}

} // namespace

class TestRealDisplayMarks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.prepare(), "the X server, the server or the reference did not start");
        const testing::DemoAccount principal = m_session.account(u"principal"_s);
        for (const auto& account : m_session.accounts())
            if (m_teacher.code.isEmpty() && account.roles.split(u',').contains(u"teacher"_s) && !account.code.isEmpty())
                m_teacher = account;
        QVERIFY2(!m_teacher.code.isEmpty(), "the demonstration school printed no teacher with a code");
        closeSecondSequence(principal);
    }

    void theTeacherSignsInAndOpensTheMarkSheet()
    {
        QVERIFY(m_session.launch());
        QVERIFY(m_session.signIn(m_teacher.code, m_teacher.password));
        QVERIFY2(m_session.app().waitForLog(u"[sync] the device holds the server's rows"_s, 60s),
            qPrintable(m_session.app().log().join(u'\n')));
        openMarkSheet();
        assessment::MarkSheetPage* page = referenceSheet();
        QVERIFY(page);
        // The second sequence closed before the sheet was opened: its column is locked and the banner says so.
        QLabel* banner = nullptr;
        QVERIFY(within(20s, [&] {
            banner = page->findChild<QLabel*>(u"gradesLockedBanner"_s);
            return banner && banner->isVisible();
        }));
        const auto texts = l10n::lookupAppLocalizations(
            QLocale(RealSession::journeyLanguage() == u"fr" ? QLocale::French : QLocale::English));
        QCOMPARE(banner->text(), texts->gradesLockedBanner(u"Sequence 2"_s));
        m_session.expectSameScreen(u"01-mark-sheet"_s, 20s);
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
        testing::XDisplay& display = m_session.display();
        const QImage unopened = m_session.windowPicture();
        display.click(m_session.onScreen(table->viewport(), table->visualRect(cell).center()));
        QVERIFY2(m_session.answered(unopened, u"the first cell's editor opening"_s), "the cell's editor did not open");
        display.key(u"ctrl+a"_s);
        display.key(u"BackSpace"_s);
        display.type(u"15"_s);
        const QImage typed = m_session.windowPicture();
        display.key(u"Return"_s);
        QVERIFY2(m_session.answered(typed, u"the next cell's editor opening"_s), "the next cell's editor did not open");
        display.key(u"ctrl+a"_s);
        display.key(u"BackSpace"_s);
        display.type(u"=8+1"_s);
        display.key(u"Return"_s);
        // The second device receives both through the server.
        const bool arrived = within(45s, [&] {
            const auto first = async::runTask(local::powerSyncDb->getOptional(
                u"SELECT score FROM mark WHERE assessment_id = ? AND student_id = ?"_s, {m_column, m_first}));
            const auto second = async::runTask(local::powerSyncDb->getOptional(
                u"SELECT score FROM mark WHERE assessment_id = ? AND student_id = ?"_s, {m_column, m_second}));
            return first && second && first->value(0).toDouble() == 15 && second->value(0).toDouble() == 9;
        });
        QVERIFY2(arrived, qPrintable(m_session.app().log().join(u'\n')));
        // Its sheet, loaded again with the same last focused cell, looks as the real window does.
        async::runTask(page->sheet().loadGrid(*page->sheet().offeringId()));
        page->sheet().focusIn(assessment::cellKey(sheet.students()[2].id, m_column));
        m_session.expectSameScreen(u"02-marks-typed"_s, 20s);
    }

    // By keyboard alone: a comma mark is stored as its number, Tab goes to the next cell that takes typing (past
    // the locked column), and Backspace in a cell just entered empties it.
    void commaMarksTabAndBackspaceFromTheKeyboard()
    {
        assessment::MarkSheetPage* page = referenceSheet();
        QVERIFY(page);
        assessment::MarkGrid* grid = page->findChild<assessment::MarkGrid*>();
        QVERIFY(grid);
        const assessment::MarkSheetState& sheet = page->sheet();
        QVERIFY(sheet.students().size() >= 4);
        const QString third = sheet.students()[2].id;
        const QModelIndex start = grid->model()->indexOfKey(assessment::cellKey(third, m_column));
        const QModelIndex next = nextTyped(*grid->model(), start);
        QVERIFY2(next.isValid(), "no cell after the third pupil's takes typing");
        const QString nextKey = next.data(assessment::MarkGridModel::keyRole).toString();
        // Enter left the third pupil's field open, its mark selected: what is typed replaces it.
        testing::XDisplay& display = m_session.display();
        display.type(u"12,5"_s);
        const QImage typed = m_session.windowPicture();
        display.key(u"Tab"_s);
        QVERIFY2(m_session.answered(typed, u"the next open cell's editor"_s), "Tab did not open the next cell");
        display.type(u"13,25"_s);
        const QImage second = m_session.windowPicture();
        // Back to the third pupil's cell, its mark selected: Backspace empties it, and the mark goes.
        display.key(u"shift+Tab"_s);
        QVERIFY2(m_session.answered(second, u"the third cell's editor again"_s), "Shift+Tab did not go back");
        QVERIFY2(within(45s,
                     [&] {
                         return referenceScore(m_column, third) == u"12.5"_s
                             && referenceScore(assessment::columnOfKey(nextKey), assessment::studentOfKey(nextKey))
                             == u"13.25"_s;
                     }),
            qPrintable(u"held: "_s + referenceScore(m_column, third) + u" and "_s
                + referenceScore(assessment::columnOfKey(nextKey), assessment::studentOfKey(nextKey))));
        display.key(u"BackSpace"_s);
        QVERIFY2(within(45s, [&] { return referenceScore(m_column, third).isEmpty(); }),
            qPrintable(u"held: "_s + referenceScore(m_column, third)));
    }

    void afterARestartTheMarksAreStillThere()
    {
        m_session.app().stop();
        QString file;
        QDirIterator files(m_session.app().homePath(), {u"quillora.db"_s}, QDir::Files, QDirIterator::Subdirectories);
        if (files.hasNext())
            file = files.next();
        QVERIFY2(!file.isEmpty(), "the program kept no local database");
        QCOMPARE(storedScore(file, m_column, m_first).toDouble(), 15.0);
        QCOMPARE(storedScore(file, m_column, m_second).toDouble(), 9.0);

        QVERIFY(m_session.app().start());
        QVERIFY(m_session.placeWindow());
        QVERIFY(m_session.app().waitForLog(u"Showing /sign-in"_s, 15s));
        // Without a keyring the session lasted for the run only: both sign in again.
        QVERIFY(m_session.signOutReference());
        QVERIFY(m_session.signIn(m_teacher.code, m_teacher.password));
        openMarkSheet();
        assessment::MarkSheetPage* page = referenceSheet();
        QVERIFY(page);
        QVERIFY(within(20s, [&] { return page->sheet().text(assessment::cellKey(m_first, m_column)) == u"15.0"_s; }));
        m_session.expectSameScreen(u"03-after-restart"_s, 20s);
    }

private:
    // The principal closes mark entry of "Sequence 2" for every level through the server, before any device
    // signs in.
    void closeSecondSequence(const testing::DemoAccount& principal)
    {
        const QString key = m_session.backend().publicKey();
        const QString base = m_session.backend().url();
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

    void openMarkSheet()
    {
        QVERIFY(within(60s, [] { return RealSession::referenceHolds(u"assessment"_s); }));
        QVERIFY(m_session.open(home::AppSection::grades));
        QVERIFY(within(30s, [&] {
            assessment::MarkSheetPage* page = referenceSheet();
            return page && page->sheet().offeringId() && !page->sheet().students().isEmpty();
        }));
    }

    assessment::MarkSheetPage* referenceSheet() const
    {
        for (auto* page : m_session.reference()->findChildren<assessment::MarkSheetPage*>())
            if (page->isVisible())
                return page;
        return nullptr;
    }

    RealSession m_session {u"real-display-marks"_s};
    testing::DemoAccount m_teacher;
    QString m_column;
    QString m_first;
    QString m_second;
};

QTEST_MAIN(TestRealDisplayMarks)
#include "test_real_display_marks.moc"
