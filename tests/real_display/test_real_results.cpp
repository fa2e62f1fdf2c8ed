// The class results summary and the missing-marks list in the real program on an X server of its own, driven by
// X input: the demonstration school's principal opens the summary from the report cards section and the list from
// the dashboard's card; a teacher then sees only the class subjects whose marks they enter. A few marks are cleared
// on the server first (the demonstration school has every mark) by the school's IT officer, who may write marks
// anywhere in the school while a sequence's entry is open (a principal may not write marks at all).
#include "real_session.h"

#include "core/async/error_sink.h"
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/backend_error.h"
#include "core/session/session_store.h"
#include "core/widgets/paginated_table.h"
#include "data/local/power_sync_db.h"
#include "features/missing_marks/data/missing_marks_repository.h"
#include "features/missing_marks/domain/missing_marks_row.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

namespace {

// Clears one pupil's score in up to twelve assessments of the current term, up to three of them of
// `teacherEmail`'s own offerings; signed in as `writer`. An assessment whose entry has closed is passed over.
QCoro::Task<int> clearSomeMarks(QString url, QString key, testing::DemoAccount writer, QString teacherEmail)
{
    session::BackendClient client(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    auto initializing = client.initialize();
    co_await initializing;
    auto signingIn = client.auth().signInWithPassword(writer.email, writer.password);
    co_await signingIn;
    auto findingTerm = client.from(u"term"_s).select(u"id"_s).eq(u"is_current"_s, 1).limit(1).rows();
    const QJsonArray terms = co_await findingTerm;
    const QString termId = terms.at(0)[u"id"].toString();
    auto findingTeacher = client.from(u"person"_s).select(u"id"_s).eq(u"email"_s, teacherEmail).limit(1).rows();
    const QJsonArray teacher = co_await findingTeacher;
    auto findingOwn = client.from(u"subject_offering"_s)
                          .select(u"id"_s)
                          .eq(u"teacher_person_id"_s, teacher.at(0)[u"id"].toString())
                          .limit(3)
                          .rows();
    const QJsonArray own = co_await findingOwn;
    QStringList offerings;
    for (const QJsonValue& row : own)
        offerings << row[u"id"].toString();
    // The others are of classes the teacher is not the class master of: a class master sees all of their class.
    auto findingMastered = client.from(u"sub_class"_s)
                               .select(u"id"_s)
                               .eq(u"class_master_person_id"_s, teacher.at(0)[u"id"].toString())
                               .rows();
    const QJsonArray mastered = co_await findingMastered;
    QStringList masteredIds;
    for (const QJsonValue& row : mastered)
        masteredIds << row[u"id"].toString();
    auto findingOthers = client.from(u"subject_offering"_s)
                             .select(u"id, sub_class_id"_s)
                             .neq(u"teacher_person_id"_s, teacher.at(0)[u"id"].toString())
                             .limit(200)
                             .rows();
    const QJsonArray others = co_await findingOthers;
    for (const QJsonValue& row : others)
        if (offerings.size() < 12 && !masteredIds.contains(row[u"sub_class_id"].toString()))
            offerings << row[u"id"].toString();
    int cleared = 0;
    for (const QString& offering : offerings) {
        auto findingTest = client.from(u"assessment"_s)
                               .select(u"id"_s)
                               .eq(u"subject_offering_id"_s, offering)
                               .eq(u"term_id"_s, termId)
                               .limit(1)
                               .rows();
        const QJsonArray tests = co_await findingTest;
        if (tests.isEmpty())
            continue;
        auto findingMark = client.from(u"mark"_s)
                               .select(u"id"_s)
                               .eq(u"assessment_id"_s, tests.at(0)[u"id"].toString())
                               .limit(1)
                               .rows();
        const QJsonArray marks = co_await findingMark;
        if (marks.isEmpty())
            continue;
        try {
            auto clearing = client.from(u"mark"_s)
                                .update(QJsonObject {{u"score"_s, QJsonValue::Null}})
                                .eq(u"id"_s, marks.at(0)[u"id"].toString())
                                .execute();
            co_await clearing;
            ++cleared;
        } catch (const session::RestException& refused) {
            qInfo().noquote() << u"A mark was not cleared:"_s << refused.what();
        }
    }
    co_return cleared;
}

// The rows the device's own store gives for the current term, whole or for one person.
QList<missing_marks::MissingMarksRow> storedRows(std::optional<QString> person)
{
    const missing_marks::MissingMarksRepository repository;
    const QString school
        = async::runTask(local::powerSyncDb->get(u"SELECT id FROM school LIMIT 1"_s)).value(0).toString();
    const std::optional<QString> term = async::runTask(repository.currentTerm(school));
    return term ? async::runTask(repository.forTerm(school, *term, std::move(person)))
                : QList<missing_marks::MissingMarksRow>();
}

} // namespace

class TestRealResults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        m_principal = m_session.account(u"principal"_s);
        m_teacher
            = m_session.account(u"teacher"_s, {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s});
        const testing::DemoAccount itOfficer = m_session.account(u"school_it"_s);
        QVERIFY(!m_principal.email.isEmpty() && !m_teacher.email.isEmpty() && !itOfficer.email.isEmpty());
        int cleared = 0;
        try {
            cleared = async::runTask(
                clearSomeMarks(m_session.backend().url(), m_session.backend().publicKey(), itOfficer, m_teacher.email));
        } catch (...) {
            QFAIL(qPrintable(u"clearing marks failed: "_s + async::describeException(std::current_exception())));
        }
        QVERIFY2(cleared >= 6, qPrintable(QString::number(cleared)));
    }

    void thePrincipalOpensTheMissingMarksFromTheDashboard()
    {
        QVERIFY(m_session.signInAs(m_principal));
        m_principalRows = storedRows(std::nullopt).size();
        QVERIFY(m_principalRows > 0);
        QVERIFY(m_session.open(home::AppSection::dashboard));
        QWidget* card = nullptr;
        QVERIFY(RealSession::within(20s, [&] { return (card = m_session.visible<QWidget>(u"missingMarksCard"_s)); }));
        QCOMPARE(card->findChild<QLabel*>(u"missingMarksCardCount"_s)->text(),
            u"%1 class subjects have missing marks this term"_s.arg(m_principalRows));
        // The card stands below the counts and the shortcuts, out of sight at first.
        m_session.scrollIntoSight(card);
        expectSameScreen(u"01-dashboard-card"_s);
        m_session.click(card);
        QVERIFY(RealSession::within(10s, [&] { return m_session.visible<QWidget>(u"missingMarksTable"_s); }));
        expectSameScreen(u"02-missing-marks"_s);
        auto* back = m_session.visible<QWidget>(u"missingMarksBack"_s);
        QVERIFY(back);
        m_session.click(back);
        QVERIFY(RealSession::within(10s, [&] { return !m_session.visible<QWidget>(u"missingMarksPage"_s); }));
    }

    void thePrincipalOpensTheResultsSummary()
    {
        QVERIFY(m_session.open(home::AppSection::reportCards));
        QWidget* academics = nullptr;
        QVERIFY(RealSession::within(
            20s, [&] { return (academics = m_session.visible<QWidget>(u"reportCardsViewSwitch_1"_s)); }));
        m_session.click(academics);
        QVERIFY(RealSession::within(120s, [&] { return m_session.visible<QWidget>(u"academicsStrip"_s); }));
        QVERIFY(m_session.visible<QWidget>(u"academicsClassTable"_s));
        expectSameScreen(u"03-results-summary"_s);
        QVERIFY(m_session.signOut());
    }

    void aTeacherSeesOnlyTheirOwnMissingMarks()
    {
        // The dashboard gives the missing-marks card to the school's leadership only (principal, proprietor,
        // vice-principals), so a teacher has no way to it in the window; the teacher's own scope is checked on the
        // repository in test_missing_marks.
        QSKIP("a teacher's dashboard has no missing-marks card");
        QVERIFY(m_session.signInAs(m_teacher));
        const std::optional<QString> person = [this] {
            const auto row = async::runTask(
                local::powerSyncDb->getOptional(u"SELECT id FROM person WHERE email = ?"_s, {m_teacher.email}));
            return row ? std::optional((*row)[u"id"].toString()) : std::nullopt;
        }();
        QVERIFY(person);
        const qsizetype own = storedRows(person).size();
        QVERIFY2(own > 0 && own < m_principalRows, qPrintable(u"%1 of %2"_s.arg(own).arg(m_principalRows)));
        QVERIFY(m_session.open(home::AppSection::dashboard));
        QWidget* card = nullptr;
        QVERIFY(RealSession::within(20s, [&] { return (card = m_session.visible<QWidget>(u"missingMarksCard"_s)); }));
        QCOMPARE(card->findChild<QLabel*>(u"missingMarksCardCount"_s)->text(),
            u"%1 class subjects have missing marks this term"_s.arg(own));
        m_session.click(card);
        QWidget* table = nullptr;
        QVERIFY(RealSession::within(10s, [&] { return (table = m_session.visible<QWidget>(u"missingMarksTable"_s)); }));
        QCOMPARE(static_cast<widgets::PaginatedTable<missing_marks::MissingMarksRow>*>(table)->rows().size(), own);
        expectSameScreen(u"04-teacher-missing-marks"_s);
    }

private:
    void expectSameScreen(const QString& name) { m_session.expectSameScreen(name, 20s); }

    RealSession m_session {u"real-results"_s};
    testing::DemoAccount m_principal;
    testing::DemoAccount m_teacher;
    qsizetype m_principalRows = 0;
};

QTEST_MAIN(TestRealResults)
#include "test_real_results.moc"
