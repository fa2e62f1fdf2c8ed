// The dashboard in the real program on an X server of its own, driven by X input: the demonstration school's
// principal, a teacher, a parent and a pupil each sign in and land on their own dashboard. The principal sees
// the school's counts, which hold only the demonstration school's rows (the server's own count of them), a teacher
// their own scope, a parent the children card and a pupil their record card. Each screen is kept.
#include "real_session.h"

#include "features/dashboard/presentation/count_row.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "support/legibility/legibility.h"

#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

Q_DECLARE_METATYPE(quillora::dashboard::DashboardCard)

class TestRealDashboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), "the server, the reference or the program did not start"); }

    void eachAccountLandsOnItsOwnDashboard_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("without");
        QTest::addColumn<dashboard::DashboardCard>("card"); // a card only that account gets
        QTest::addColumn<bool>("counts");
        const QStringList leaders {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s};
        QTest::newRow("principal") << u"principal"_s << QStringList() << dashboard::DashboardCard::calendar << true;
        QTest::newRow("teacher") << u"teacher"_s << leaders << dashboard::DashboardCard::activeSchool << true;
        QTest::newRow("parent") << u"parent"_s << (leaders + QStringList {u"teacher"_s})
                                << dashboard::DashboardCard::children << false;
        QTest::newRow("pupil") << u"student"_s << QStringList() << dashboard::DashboardCard::studentRecord << false;
    }
    void eachAccountLandsOnItsOwnDashboard()
    {
        QFETCH(QString, role);
        QFETCH(dashboard::DashboardCard, card);
        QFETCH(QStringList, without);
        QFETCH(bool, counts);
        const testing::DemoAccount account = m_session.account(role, without);
        if (account.email.isEmpty() && account.code.isEmpty())
            QSKIP("the demonstration school has no such account");
        // Whatever happens below, the next account starts signed out.
        auto signOut = qScopeGuard([this] { m_session.signOut(); });
        QVERIFY(m_session.signInAs(account));
        // Signing in lands on the dashboard.
        const bool shown = RealSession::within(40s, [&] {
            const auto* page = m_session.visible<dashboard::DashboardPage>(u"dashboardPage"_s);
            return page && page->cards().contains(card);
        });
        QVERIFY2(shown, qPrintable(role));
        auto* row = m_session.visible<dashboard::CountRow>(u"dashboardCountRow"_s);
        QCOMPARE(row != nullptr, counts);
        if (row)
            QVERIFY(RealSession::within(30s, [&] { return row->settled(); }));
        QStringList faults;
        QVERIFY2(m_session.sameScreen(u"dashboard_"_s + role, 30s, &faults), qPrintable(role));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(role, faults)));
        signOut.dismiss();
        QVERIFY(m_session.signOut());
    }

    void cleanupTestCase() { }

private:
    RealSession m_session {u"dashboard"_s};
};

QTEST_MAIN(TestRealDashboard)
#include "test_real_dashboard.moc"
