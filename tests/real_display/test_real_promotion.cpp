// Promotion in the real program on an X server of its own, driven by X input: the demonstration school's
// principal opens the promotion section, where the first class shows its pupils' proposals from the report cards
// issued on the server (12.50 moves up, 9.00 repeats), and approves them all after the question; the server then
// holds one decision per pupil and the promoted pupils sit in the next level's class.
#include "real_session.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/session/table_query.h"
#include "core/widgets/app_sheet.h"
#include "data/local/power_sync_db.h"
#include "features/promotion/presentation/promotion_page.h"
#include "support/legibility/legibility.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

namespace {

QCoro::Task<QJsonArray> rowsOf(session::TableQuery query)
{
    auto reading = query.rows();
    co_return co_await reading;
}

QCoro::Task<> signIn(session::BackendClient& client, testing::DemoAccount account)
{
    auto initializing = client.initialize();
    co_await initializing;
    auto signingIn = client.auth().signInWithPassword(account.email, account.password);
    co_await signingIn;
}

// As `principal` on the server: issues a card for the year's first term to the first two pupils of the class
// (12.5 and 9); answers the class's id and the two pupils' ids.
QCoro::Task<QStringList> issueCards(QString url, QString key, testing::DemoAccount principal, QString classId)
{
    session::BackendClient client(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    auto signingIn = signIn(client, principal);
    co_await signingIn;
    auto findingClass = rowsOf(client.from(u"sub_class"_s).select(u"id,school_id"_s).eq(u"id"_s, classId).limit(1));
    const QJsonArray classes = co_await findingClass;
    const QJsonObject klass = classes.at(0).toObject();
    auto findingYear = rowsOf(client.from(u"academic_year"_s).select(u"id"_s).eq(u"is_current"_s, 1).limit(1));
    const QJsonArray years = co_await findingYear;
    const QString year = years.at(0)[u"id"].toString();
    auto findingTerm = rowsOf(client.from(u"term"_s).select(u"id"_s).eq(u"academic_year_id"_s, year).limit(1));
    const QJsonArray terms = co_await findingTerm;
    const QString term = terms.at(0)[u"id"].toString();
    auto findingPupils = rowsOf(client.from(u"student"_s)
                                    .select(u"id"_s)
                                    .eq(u"current_sub_class_id"_s, klass[u"id"].toString())
                                    .order(u"last_name"_s)
                                    .limit(2));
    const QJsonArray pupils = co_await findingPupils;
    QStringList ids {klass[u"id"].toString()};
    const double averages[] {12.5, 9.0};
    for (qsizetype index = 0; index < pupils.size(); ++index) {
        const QString pupil = pupils.at(index)[u"id"].toString();
        auto issuing = client.from(u"report_card"_s)
                           .insert(QJsonObject {{u"id"_s, u"card-"_s + pupil}, {u"school_id"_s, klass[u"school_id"]},
                               {u"student_id"_s, pupil}, {u"term_id"_s, term}, {u"general_average"_s, averages[index]},
                               {u"status"_s, u"issued"_s}, {u"version"_s, 0}})
                           .execute();
        co_await issuing;
        ids << pupil;
    }
    co_return ids;
}

// As `principal` on the server: the approved decisions and the class of `pupil`.
QCoro::Task<QStringList> decided(QString url, QString key, testing::DemoAccount principal, QString pupil)
{
    session::BackendClient client(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    auto signingIn = signIn(client, principal);
    co_await signingIn;
    auto findingDecisions = rowsOf(client.from(u"promotion_decision"_s).select(u"id,outcome"_s).eq(u"approved"_s, 1));
    const QJsonArray decisions = co_await findingDecisions;
    auto findingClass = rowsOf(client.from(u"student"_s).select(u"current_sub_class_id"_s).eq(u"id"_s, pupil).limit(1));
    const QJsonArray klass = co_await findingClass;
    QStringList answer {klass.at(0)[u"current_sub_class_id"].toString()};
    for (const QJsonValue& row : decisions)
        answer << row[u"outcome"].toString();
    co_return answer;
}

} // namespace

class TestRealPromotion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_session.startSignedIn(u"principal"_s, m_principal)); }

    void thePrincipalApprovesTheFirstClass()
    {
        // The cards go to the class the page chooses first: the first by name of the school.
        const QString first
            = async::runTask(local::powerSyncDb->get(u"SELECT id FROM sub_class ORDER BY name LIMIT 1"_s))
                  .value(0)
                  .toString();
        m_ids = async::runTask(
            issueCards(m_session.backend().url(), m_session.backend().publicKey(), m_principal, first));
        QCOMPARE(m_ids.size(), 3);
        QVERIFY(RealSession::within(60s, [this] { return cardsHeld() == 2; }));
        QVERIFY(RealSession::within(30s, [this] { return m_session.tile(home::AppSection::promotion) != nullptr; }));
        QVERIFY(m_session.open(home::AppSection::promotion));
        promotion::PromotionPage* page = nullptr;
        const bool shown = RealSession::within(30s, [&] {
            return (page = m_session.visible<promotion::PromotionPage>(u"promotionPage"_s)) && !page->loading()
                && page->rows().size() == 2;
        });
        QVERIFY2(shown, qPrintable(whatThePageHolds(page)));
        QCOMPARE(page->selectedClassId(), std::optional(m_ids.first()));
        expectSameScreen(u"01-proposals"_s);

        QPushButton* all = nullptr;
        QVERIFY(
            RealSession::within(10s, [&] { return (all = m_session.visible<QPushButton>(u"promotionApproveAll"_s)); }));
        m_session.scrollIntoSight(all);
        m_session.click(all);
        QPushButton* accept = nullptr;
        QVERIFY(RealSession::within(10s, [&] { return (accept = sheetButton(u"confirmAccept"_s)) != nullptr; }));
        expectSameScreen(u"02-question"_s);
        m_session.click(accept);
        // The promoted pupil left the class; the one who repeats shows approved.
        QVERIFY(RealSession::within(60s, [&] {
            return !page->approving() && !page->loading() && page->rows().size() == 1 && page->rows().first().approved;
        }));
        QStringList server;
        QVERIFY(RealSession::within(60s, [&] {
            server = async::runTask(
                decided(m_session.backend().url(), m_session.backend().publicKey(), m_principal, m_ids.at(1)));
            return server.size() == 3 && server.first() != m_ids.first();
        }));
        QCOMPARE(QStringList(server.mid(1)).count(u"promote"_s), 1);
        QCOMPARE(QStringList(server.mid(1)).count(u"repeat"_s), 1);
        expectSameScreen(u"03-approved"_s);
    }

private:
    // How many of the two pupils' cards the reference's store holds.
    int cardsHeld() const
    {
        return RealSession::referenceValue(
            u"SELECT COUNT(*) FROM report_card WHERE student_id IN (?, ?)"_s, {m_ids.value(1), m_ids.value(2)})
            .toInt();
    }

    // What the reference's page and store hold, for a page that did not show the class's two proposals.
    QString whatThePageHolds(const promotion::PromotionPage* page) const
    {
        const int cards = cardsHeld();
        if (!page)
            return u"no promotion page shown; the store holds %1 of the two cards"_s.arg(cards);
        return u"the page shows class %1 (the cards' class is %2), %3 row(s)%4; the store holds %5 of the two cards"_s
            .arg(page->selectedClassId().value_or(u"none"_s), m_ids.value(0))
            .arg(page->rows().size())
            .arg(page->loading() ? u", still loading"_s : QString(), cards);
    }

    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 20s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    static QPushButton* sheetButton(const QString& name)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* sheet = top->findChild<widgets::AppSheet*>(); sheet && sheet->isVisible()) {
                if (auto* button = sheet->findChild<QPushButton*>(name))
                    return button;
            }
        }
        return nullptr;
    }

    RealSession m_session {u"real-promotion"_s};
    testing::DemoAccount m_principal;
    QStringList m_ids; // the class, then the pupils of 12.5 and 9
};

QTEST_MAIN(TestRealPromotion)
#include "test_real_promotion.moc"
