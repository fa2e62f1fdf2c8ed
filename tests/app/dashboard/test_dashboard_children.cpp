// A guardian's children with what each owes, live from the local database: voided charges and what was allocated
// to them drop out, waivers lower the balance, over-allocation leaves it negative, and every new allocation (local
// or synchronised) brings a new list.
#include "features/dashboard/data/dashboard_local.h"
#include "support/local_database_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using dashboard::ChildView;

class TestDashboardChildren : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        for (const QString& sql : {u"INSERT INTO person (id, auth_user_id, full_name) VALUES ('pg', 'uid-g', 'Grace'), "
                                   "('po', 'uid-o', 'Other')"_s,
                 u"INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', 'Form 1A')"_s,
                 u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) VALUES "
                 "('s1', 'S', 'Zoe', 'Abe', 'enrolled', 'c1'), ('s2', 'S', 'Ada', 'Bello', NULL, NULL), "
                 "('s3', 'S', 'Cy', 'Abe', 'left', 'c1'), ('s4', 'S', 'Other', 'Child', 'enrolled', 'c1')"_s,
                 u"INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES "
                 "('g1', 'S', 'pg', 's1'), ('g2', 'S', 'pg', 's2'), ('g3', 'S', 'pg', 's3'), ('g4', 'S', 'po', 's4')"_s,
                 // s1: 50,000 less a waiver of 5,000, 20,000 paid; a voided 30,000 with 10,000 allocated to it.
                 u"INSERT INTO student_fee_charge (id, school_id, student_id, amount, waived_amount, voided_at) VALUES "
                 "('f1', 'S', 's1', 50000, 5000, NULL), ('f2', 'S', 's1', 30000, 0, '2025-01-02T00:00:00Z'), "
                 "('f3', 'S', 's3', 10000, 0, NULL), ('f4', 'S', 's4', 99999, 0, NULL)"_s,
                 u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES "
                 "('a1', 'S', 'p1', 'f1', 20000), ('a2', 'S', 'p1', 'f2', 10000), ('a3', 'S', 'p2', 'f3', 12500)"_s})
            m_database->execute(sql);
    }

    void cleanup() { m_database.reset(); }

    void balancesFollowChargesWaiversAndAllocations()
    {
        QList<QList<ChildView>> seen;
        auto source = dashboard::DashboardLocal().watchChildren(u"uid-g"_s).release();
        source->start([&](const QList<ChildView>& children) { seen.append(children); }, [](std::exception_ptr) {});
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(),
            (QList<ChildView> {{u"s3"_s, u"Cy Abe"_s, u"Form 1A"_s, u"left"_s, -2500},
                {u"s1"_s, u"Zoe Abe"_s, u"Form 1A"_s, u"enrolled"_s, 25000},
                {u"s2"_s, u"Ada Bello"_s, u"Unassigned"_s, u"enrolled"_s, 0}}));

        // A payment arriving for s1 lowers its balance in a new list.
        m_database->execute(u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) "
                            "VALUES ('a4', 'S', 'p3', 'f1', 4999.5)"_s);
        QTRY_COMPARE(seen.last().value(1).balance, 20000.5);
        const qsizetype afterPayment = seen.size();
        QVERIFY(afterPayment >= 2);

        // Voiding the charge takes it and everything allocated to it out of the balance.
        m_database->execute(u"UPDATE student_fee_charge SET voided_at = '2025-02-01T00:00:00Z' WHERE id = 'f1'"_s);
        QTRY_COMPARE(seen.last().value(1).balance, 0.0);
        QVERIFY(seen.size() > afterPayment);
        QCOMPARE(seen.last().value(0).balance, -2500.0);
    }

    void aGuardianWithoutLinksHasNoChildren()
    {
        QList<QList<ChildView>> seen;
        auto source = dashboard::DashboardLocal().watchChildren(u"uid-nobody"_s).release();
        source->start([&](const QList<ChildView>& children) { seen.append(children); }, [](std::exception_ptr) {});
        QTRY_VERIFY(!seen.isEmpty());
        QVERIFY(seen.last().isEmpty());
    }

private:
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

QTEST_MAIN(TestDashboardChildren)
#include "test_dashboard_children.moc"
