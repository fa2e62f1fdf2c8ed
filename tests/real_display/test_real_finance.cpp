// The finance section in the real program on an X server of its own, driven by X input: a parent of the
// demonstration school sees what one child owes; the school's accountant finds the pupil in the balances, records
// the payment from the keyboard (the balance is suggested, the reference typed, Enter records), and the pupil's fee
// chip on the students list turns "Paid", and the server holds the payment and an exemption the accountant then
// grants as recorded by the accountant; the parent, signed in again, sees the balance cleared after the sync.
#include "real_session.h"
#include "server_accounts.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/widgets/app_sheet.h"
#include "data/local/power_sync_db.h"
#include "support/legibility/legibility.h"
#include "support/table_rows.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;
using quillora::testing::signedIn;

namespace {

struct Pupil {
    QString id;
    QString name;
    QString code;
};

// The parent's first child, as the parent reads their children on the server.
QCoro::Task<Pupil> firstChild(QString url, QString key, testing::DemoAccount parent)
{
    auto connecting = signedIn(url, key, parent);
    const auto client = co_await connecting;
    auto reading
        = client->from(u"student"_s).select(u"id,first_name,last_name,student_code"_s).order(u"id"_s).limit(1).rows();
    const QJsonArray rows = co_await reading;
    const QJsonObject row = rows.at(0).toObject();
    co_return Pupil {row[u"id"_s].toString(), row[u"first_name"_s].toString() + u' ' + row[u"last_name"_s].toString(),
        row[u"student_code"_s].toString()};
}

// As the principal: a published fee of 500 for the current year and the pupil's charge of it.
QCoro::Task<bool> chargePupil(QString url, QString key, testing::DemoAccount principal, QString pupilId)
{
    auto connecting = signedIn(url, key, principal);
    const auto client = co_await connecting;
    auto findingYear
        = client->from(u"academic_year"_s).select(u"id,school_id"_s).eq(u"is_current"_s, 1).limit(1).rows();
    const QJsonArray years = co_await findingYear;
    const QJsonObject year = years.at(0).toObject();
    auto addingFee = client->from(u"fee_structure"_s)
                         .insert(QJsonObject {{u"id"_s, u"fee-real-finance"_s}, {u"school_id"_s, year[u"school_id"_s]},
                             {u"academic_year_id"_s, year[u"id"_s]}, {u"name"_s, u"Tuition"_s}, {u"amount"_s, 500},
                             {u"is_published"_s, 1}, {u"version"_s, 0}})
                         .execute();
    co_await addingFee;
    auto charging
        = client->from(u"student_fee_charge"_s)
              .insert(QJsonObject {{u"id"_s, u"charge-real-finance"_s}, {u"school_id"_s, year[u"school_id"_s]},
                  {u"student_id"_s, pupilId}, {u"fee_structure_id"_s, u"fee-real-finance"_s},
                  {u"academic_year_id"_s, year[u"id"_s]}, {u"amount"_s, 500}, {u"version"_s, 0}})
              .execute();
    co_await charging;
    co_return true;
}

// Whether the server holds one row of `table` matching `column` = `value` whose `personColumn` names the signed-in
// account's own person, as the account reads both.
QCoro::Task<bool> namesTheAccount(QString url, QString key, testing::DemoAccount account, QString table, QString column,
    QString value, QString personColumn)
{
    auto connecting = signedIn(url, key, account);
    const auto client = co_await connecting;
    const std::optional<session::User> user = client->auth().currentUser();
    if (!user)
        co_return false;
    auto readingRows = client->from(table).select(personColumn).eq(column, value).rows();
    const QJsonArray rows = co_await readingRows;
    auto readingPerson = client->from(u"person"_s).select(u"id"_s).eq(u"auth_user_id"_s, user->id).rows();
    const QJsonArray persons = co_await readingPerson;
    co_return rows.size() == 1 && !persons.isEmpty()
        && rows.at(0).toObject().value(personColumn).toString() == persons.at(0).toObject().value(u"id"_s).toString();
}

} // namespace

class TestRealFinance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        const QStringList heads {u"principal"_s, u"proprietor"_s, u"vice_principal"_s};
        m_accountant = m_session.account(u"accountant"_s, heads + QStringList {u"school_it"_s});
        m_parent = m_session.account(u"parent"_s);
        m_principal = m_session.account(u"principal"_s);
        QVERIFY(!m_accountant.email.isEmpty() && !m_parent.email.isEmpty() && !m_principal.email.isEmpty());
        const QString url = m_session.backend().url();
        const QString key = m_session.backend().publicKey();
        m_pupil = async::runTask(firstChild(url, key, m_parent));
        QVERIFY(!m_pupil.id.isEmpty() && !m_pupil.code.isEmpty());
        QVERIFY(async::runTask(chargePupil(url, key, m_principal, m_pupil.id)));
    }

    // A journey that failed halfway leaves its user signed out for the next one.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            (void)m_session.signOut();
    }

    void theParentSeesWhatIsOwed()
    {
        QVERIFY(signIn(m_parent));
        QVERIFY(RealSession::within(90s, [&] { return referenceHas(u"student_fee_charge"_s); }));
        QVERIFY(RealSession::within(30s, [&] { return childBalances().contains(u"Owes 500"_s); }));
        m_session.expectSameScreen(u"01-parent-owes"_s);
        QVERIFY(m_session.signOut());
    }

    void theAccountantRecordsThePaymentWithTheKeyboard()
    {
        QVERIFY(m_session.signInAs(m_accountant));
        QVERIFY(RealSession::within(60s, [&] { return referenceHas(u"student_fee_charge"_s); }));
        if (!m_session.open(home::AppSection::finance))
            qInfo("the program did not log the finance section within 10 s");
        QWidget* table = nullptr;
        QVERIFY(
            RealSession::within(30s, [&] { return (table = m_session.visible<QWidget>(u"financeBalancesTable"_s)); }));
        auto* search = table->findChild<QLineEdit*>(u"tableSearch"_s);
        QVERIFY(search);
        m_session.scrollIntoSight(search);
        m_session.typeInto(search, m_pupil.name);
        QVERIFY(RealSession::within(10s, [&] { return shownRows(table) == 1; }));
        // The page scrolls, not the table's own strip: the card is brought into sight.
        m_session.scrollIntoSight(m_session.visible<QWidget>(u"financeBalancesCard"_s));
        m_session.expectSameScreen(u"02-balances-found"_s);
        const std::optional<testing::TableRowSpot> row = testing::tableRowWith(table, m_pupil.name);
        QVERIFY(row);
        m_session.click(row->viewport, row->point);
        widgets::AppSheet* dialog = nullptr;
        QVERIFY(RealSession::within(10s, [&] { return (dialog = sheet()); }));
        QCOMPARE(dialog->window()->findChild<QLabel*>(u"financeAmountDueValue"_s)->text(), u"500"_s);
        QVERIFY(dialog->window()->findChild<QPushButton*>(u"financeRecordSubmit"_s));
        m_session.expectSameScreen(u"03-record-dialog"_s);
        // The reference field has the focus in both: the program gets the keys, the reference only follows.
        QVERIFY2(m_session.keysGoTo(dialog->window()->windowTitle()), "the program's payment sheet took no keys");
        m_session.display().type(u"Desk 42"_s);
        m_session.display().key(u"Return"_s);
        dialog->dismiss();
        QVERIFY(RealSession::within(60s, [&] {
            return async::runTask(local::powerSyncDb->getOptional(
                                      u"SELECT 1 FROM payment WHERE student_id = ? AND reference = 'Desk 42'"_s,
                                      local::makeParams(m_pupil.id)))
                .has_value();
        }));
        QVERIFY(RealSession::within(
            30s, [&] { return shownRows(table) == 1 && testing::tableTexts(table).contains(u"Cleared"_s); }));
        m_session.expectSameScreen(u"04-balance-cleared"_s, 30s);
        // The server holds the payment as the accountant's: its recorder is their person.
        const QString url = m_session.backend().url();
        const QString key = m_session.backend().publicKey();
        QVERIFY(RealSession::within(60s, [&] {
            return async::runTask(
                namesTheAccount(url, key, m_accountant, u"payment"_s, u"reference"_s, u"Desk 42"_s, u"recorded_by"_s));
        }));
    }

    // The accountant lifts the pupil's hold from the same dialog, the reason typed: the server holds the
    // exemption as granted by the accountant.
    void theAccountantGrantsAnExemptionWithTheKeyboard()
    {
        QWidget* table = m_session.visible<QWidget>(u"financeBalancesTable"_s);
        QVERIFY(table);
        const std::optional<testing::TableRowSpot> row = testing::tableRowWith(table, m_pupil.name);
        QVERIFY(row);
        m_session.click(row->viewport, row->point);
        widgets::AppSheet* dialog = nullptr;
        QVERIFY(RealSession::within(10s, [&] { return (dialog = sheet()); }));
        auto* exempt = dialog->window()->findChild<QPushButton*>(u"financeRecordExempt"_s);
        QVERIFY(exempt);
        m_session.click(exempt, exempt->rect().center());
        QPlainTextEdit* reason = nullptr;
        QVERIFY(RealSession::within(20s, [&] {
            widgets::AppSheet* open = sheet();
            reason = open ? open->window()->findChild<QPlainTextEdit*>(u"exemption_reason"_s) : nullptr;
            return reason && reason->isVisible();
        }));
        m_session.click(reason, reason->rect().center());
        m_session.display().type(u"Scholarship"_s);
        auto* submit = reason->window()->findChild<QPushButton*>(u"exemption_submit"_s);
        QVERIFY(submit);
        m_session.click(submit, submit->rect().center());
        const QString url = m_session.backend().url();
        const QString key = m_session.backend().publicKey();
        QVERIFY(RealSession::within(60s, [&] {
            return async::runTask(namesTheAccount(
                url, key, m_accountant, u"student_fee_exemption"_s, u"student_id"_s, m_pupil.id, u"granted_by"_s));
        }));
        if (widgets::AppSheet* left = sheet())
            left->dismiss();
    }

    void theStudentsListShowsThePupilPaid()
    {
        if (!m_session.open(home::AppSection::students))
            qInfo("the program did not log the students section within 10 s");
        QLineEdit* search = nullptr;
        QVERIFY(RealSession::within(30s, [&] { return (search = m_session.visible<QLineEdit>(u"tableSearch"_s)); }));
        // By the pupil's code, which no other pupil's row holds.
        m_session.typeInto(search, m_pupil.code);
        // One row, its fee cell reading "Paid".
        QVERIFY(RealSession::within(20s, [&] {
            const QList<widgets::TableRowsView*> tables = testing::shownTables(m_session.reference());
            return tables.size() == 1 && tables.first()->rows().size() == 1
                && testing::tableTexts(m_session.reference()).contains(u"Paid"_s);
        }));
        m_session.expectSameScreen(u"05-students-paid"_s);
        // Signed out from the dashboard, as the parent was.
        if (!m_session.open(home::AppSection::dashboard))
            qInfo("the program did not log the dashboard within 10 s");
        QVERIFY(m_session.signOut());
    }

    void theParentSeesTheBalanceClearedAfterSync()
    {
        QVERIFY(signIn(m_parent));
        QVERIFY(RealSession::within(90s, [&] { return referenceHas(u"payment"_s); }));
        QVERIFY(RealSession::within(30s, [&] {
            const QStringList balances = childBalances();
            return !balances.isEmpty() && !balances.contains(u"Owes 500"_s);
        }));
        QVERIFY(childBalances().contains(u"Fees cleared"_s));
        m_session.expectSameScreen(u"06-parent-cleared"_s);
    }

private:
    bool signIn(const testing::DemoAccount& account)
    {
        return m_session.signIn(account.code.isEmpty() ? account.email : account.code, account.password);
    }
    static bool referenceHas(const QString& table) { return RealSession::referenceHolds(table); }
    QStringList childBalances() const
    {
        QStringList texts;
        for (auto* label : m_session.reference()->findChildren<QLabel*>(u"childBalance"_s)) {
            if (label->isVisible())
                texts << label->text();
        }
        return texts;
    }
    static qsizetype shownRows(QWidget* table)
    {
        const QList<widgets::TableRowsView*> tables = testing::shownTables(table);
        return tables.isEmpty() ? 0 : tables.first()->rows().size();
    }
    // The open sheet of the reference.
    static widgets::AppSheet* sheet()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<widgets::AppSheet*>(); found && top->isVisible())
                return found;
        }
        return nullptr;
    }

    RealSession m_session {u"real-finance"_s};
    testing::DemoAccount m_accountant;
    testing::DemoAccount m_parent;
    testing::DemoAccount m_principal;
    Pupil m_pupil;
};

QTEST_MAIN(TestRealFinance)
#include "test_real_finance.moc"
