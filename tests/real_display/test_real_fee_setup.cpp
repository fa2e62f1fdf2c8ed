// The fee setup page in the real program on an X server of its own, driven by X input: the demonstration school's
// principal opens it from the finance section, picks a whole level with "Select all" and saves a fee of 25,000 for
// it; the level's classes then pay 75000 with the school-wide fee of 50,000 set beforehand on the server. A fee of 0
// closes the sheet and stores nothing.
#include "real_session.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/widgets/app_sheet.h"
#include "data/local/power_sync_db.h"
#include "features/finance/presentation/fee_setup_page.h"
#include "support/legibility/legibility.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;
using quillora::testing::XDisplay;

namespace {

// As `principal` on the server: adds the school-wide fee of the current year (when `amount` is given) and answers
// how many fees the school has.
QCoro::Task<int> schoolFees(QString url, QString key, testing::DemoAccount principal, std::optional<double> amount)
{
    session::BackendClient client(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    auto initializing = client.initialize();
    co_await initializing;
    auto signingIn = client.auth().signInWithPassword(principal.email, principal.password);
    co_await signingIn;
    if (amount) {
        auto findingYear
            = client.from(u"academic_year"_s).select(u"id,school_id"_s).eq(u"is_current"_s, 1).limit(1).rows();
        const QJsonArray years = co_await findingYear;
        const QJsonObject year = years.at(0).toObject();
        auto adding = client.from(u"fee_structure"_s)
                          .insert(QJsonObject {{u"id"_s, u"fee-school-wide"_s}, {u"school_id"_s, year[u"school_id"_s]},
                              {u"academic_year_id"_s, year[u"id"_s]}, {u"name"_s, u"Tuition"_s}, {u"amount"_s, *amount},
                              {u"is_published"_s, 1}, {u"version"_s, 0}})
                          .execute();
        co_await adding;
    }
    auto counting = client.from(u"fee_structure"_s).select(u"id"_s).rows();
    const QJsonArray fees = co_await counting;
    co_return int(fees.size());
}

} // namespace

class TestRealFeeSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_session.startSignedIn(u"principal"_s, m_principal));
        QCOMPARE(fees(50000.0), 1);
    }

    void thePrincipalSetsAFeeForALevel()
    {
        QVERIFY(RealSession::within(30s, []() -> bool {
            return async::runTask(
                local::powerSyncDb->getOptional(u"SELECT 1 FROM fee_structure WHERE id = 'fee-school-wide'"_s))
                .has_value();
        }));
        expectSameScreen(u"00-home"_s);
        // The program may log its turn to the section late on a busy machine: the pictures below tell.
        if (!m_session.open(home::AppSection::finance))
            qInfo("the program did not log the finance section within 10 s");
        QPushButton* add = nullptr;
        QVERIFY(RealSession::within(
            20s, [&] { return (add = m_session.visible<QPushButton>(u"financeAddFee"_s)) && add->isEnabled(); }));
        expectSameScreen(u"01-finance"_s);
        m_session.click(add);
        QVERIFY(RealSession::within(20s, [&] {
            return (m_page = m_session.visible<finance::FeeSetupPage>(u"feeSetupPage"_s)) && !m_page->loading();
        }));
        expectSameScreen(u"02-fee-setup"_s);

        // The first level, whole.
        auto* level = m_page->findChild<QFrame*>(u"feeSetupLevel"_s);
        QVERIFY(level);
        m_level = level->property("level").toString();
        auto* selectAll = level->findChild<QPushButton*>(u"feeSetupLevelToggle"_s);
        QCOMPARE(selectAll->text(), u"Select all"_s);
        m_session.click(selectAll);
        QVERIFY(!m_page->selection().isEmpty());
        const QStringList chosen = m_page->selection();
        expectSameScreen(u"03-level-selected"_s);

        // The fee of 25,000, saved in the program; the reference closes its sheet without a fee and follows.
        m_session.click(inSight(m_session.visible<QPushButton>(u"feeSetupSetButton"_s)));
        QVERIFY(typeAmount(u"25000"_s));
        clickInSheet(sheetButton(u"feeSetupSave"_s), false);
        sheet()->finish(false);
        QVERIFY(RealSession::within(60s, []() -> bool {
            return async::runTask(
                local::powerSyncDb->getOptional(u"SELECT 1 FROM fee_structure WHERE id <> 'fee-school-wide'"_s))
                .has_value();
        }));
        QCOMPARE(fees(std::nullopt), 2);
        // The program emptied its selection after saving; the reference, which saved nothing, is cleared by hand.
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"feeSetupLevelToggle"_s), Qt::LeftButton);
        async::runTask(m_page->load());
        // The program's page keeps its place with its new rows, as the reference's does.
        for (auto* chip : m_page->findChildren<QPushButton*>(u"feeSetupClass"_s)) {
            if (chosen.contains(chip->property("classId").toString()))
                QCOMPARE(chip->findChild<QLabel*>(u"feeSetupClassCharged"_s)->text(), u"pays 75000"_s);
        }
        expectSameScreen(u"05-level-pays"_s);
    }

    void anAmountOfZeroStoresNothing()
    {
        QVERIFY(m_page);
        // Back to the page's top in both, by the wheel, where the first class stands.
        for (auto* area : m_page->findChildren<QScrollArea*>()) {
            for (int turns = 0; area->isVisible() && turns < 40 && m_session.turnWheel(area, 5); ++turns) { }
        }
        m_session.click(m_page->findChild<QPushButton*>(u"feeSetupClass"_s));
        m_session.click(inSight(m_session.visible<QPushButton>(u"feeSetupSetButton"_s)));
        QVERIFY(typeAmount(u"0"_s));
        clickInSheet(sheetButton(u"feeSetupSave"_s), true);
        QVERIFY(RealSession::within(10s, [&] { return !sheet(); }));
        expectSameScreen(u"06-nothing-stored"_s);
        QCOMPARE(fees(std::nullopt), 2);
        QCOMPARE(async::runTask(local::powerSyncDb->get(u"SELECT COUNT(*) FROM fee_structure"_s)).value(0).toInt(), 2);
    }

private:
    // Turns the wheel over the page in both until `widget` is in sight (the set button stands under every level).
    QWidget* inSight(QWidget* widget)
    {
        if (widget)
            m_session.scrollIntoSight(widget);
        return widget;
    }
    // The open sheet: a dialog of its own, titled like the sheet, in both.
    widgets::AppSheet* sheet() const
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<widgets::AppSheet*>(); found && top->isVisible())
                return found;
        }
        return nullptr;
    }
    QPushButton* sheetButton(const QString& name) const
    {
        widgets::AppSheet* open = sheet();
        return open ? open->window()->findChild<QPushButton*>(name) : nullptr;
    }
    // Clicks where the reference's sheet shows `widget`, in the program's sheet dialog; in the reference too when
    // `both`.
    void clickInSheet(QWidget* widget, bool both)
    {
        QVERIFY(widget);
        XDisplay& display = m_session.display();
        QRect dialog = display.windowRect(display.findWindow(widget->window()->windowTitle()));
        if (!dialog.isValid()) {
            // Not found by its title: a dialog stands centred over the program's window.
            const QRect main = display.windowRect(display.findWindow(u"Quillora"_s));
            dialog = QRect(QPoint(), widget->window()->size());
            dialog.moveCenter(main.center());
        }
        display.click(dialog.topLeft() + widget->mapTo(widget->window(), widget->rect().center()));
        if (both) {
            if (auto* button = qobject_cast<QPushButton*>(widget))
                button->click();
        }
    }
    // Types the amount into the sheet's field, which has the focus in both.
    bool typeAmount(const QString& text)
    {
        QLineEdit* amount = nullptr;
        if (!RealSession::within(10s, [&] {
                widgets::AppSheet* open = sheet();
                amount = open ? open->window()->findChild<QLineEdit*>(u"feeSetupAmount"_s) : nullptr;
                return amount != nullptr;
            }))
            return false;
        // The program's sheet comes up, and its field, focused as it opens, takes the keys.
        if (!m_session.keysGoTo(amount->window()->windowTitle()))
            return false;
        m_session.display().type(text);
        QTest::keyClicks(amount, text);
        return true;
    }
    int fees(std::optional<double> add)
    {
        return async::runTask(schoolFees(m_session.backend().url(), m_session.backend().publicKey(), m_principal, add));
    }
    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 20s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    RealSession m_session {u"real-fee-setup"_s};
    testing::DemoAccount m_principal;
    finance::FeeSetupPage* m_page = nullptr;
    QString m_level;
};

QTEST_MAIN(TestRealFeeSetup)
#include "test_real_fee_setup.moc"
