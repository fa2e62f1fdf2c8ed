/*
 * Checks the rules that decide what a dashboard shows, calling them directly with plain values, so
 * no window, database or server is involved. A viewer's roles, account kind, membership and
 * handover lead to an ordered list of cards and to whether the count row appears. Allowed sections
 * and counts lead to the tiles, with a teacher's own counts taking the place of the school's. The
 * remaining checks cover the single role chosen from several, the rounding of balances and the
 * display of an organisation's status and type. The tests share no state and can run in any order.
 */
#include "features/dashboard/domain/count_tiles.h"
#include "features/dashboard/domain/dashboard_cards.h"
#include "features/dashboard/domain/summary_values.h"
#include "features/home/domain/role_sections.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using dashboard::DashboardCard;
using home::AppSection;

// Lets a list of cards be a column of test data. It has to stand outside any function and ahead of
// the addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(QList<DashboardCard>)

namespace {

// Turns the ordered list of allowed sections into the set that countTiles() takes.
QSet<AppSection> sectionsOf(const QStringList& roles, const std::optional<QString>& kind = std::nullopt)
{
    // Held in a variable so that begin() and end() belong to the same list. Calling
    // allowedSections() twice would pair iterators of two different lists.
    const QList<AppSection> allowed = home::allowedSections(roles, kind);
    return {allowed.begin(), allowed.end()};
}

} // namespace

class TestDashboardRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a viewer and the exact cards expected, and since lists are compared, their
    // order counts too.
    void cardsFollowRolesAndAccount_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("handover");
        QTest::addColumn<QList<DashboardCard>>("cards");
        QTest::addColumn<bool>("countRow");
        using C = DashboardCard;
        QTest::newRow("proprietor: missing marks, no calendar")
            << QStringList {u"proprietor"_s} << u"staff"_s << true << false
            << QList {C::scholarships, C::missingMarks, C::activeSchool, C::offlineSync} << true;
        QTest::newRow("principal: missing marks and calendar")
            << QStringList {u"principal"_s} << u"staff"_s << true << false
            << QList {C::scholarships, C::missingMarks, C::calendar, C::activeSchool, C::offlineSync} << true;
        QTest::newRow("vice-principal: both")
            << QStringList {u"vice_principal"_s} << u"staff"_s << true << false
            << QList {C::scholarships, C::missingMarks, C::calendar, C::activeSchool, C::offlineSync} << true;
        // The teacher role takes the children card away even from a parent account. In the next
        // row the discipline master role does not, and that viewer gets children and counts
        // together.
        QTest::newRow("parent and teacher: counts, no children")
            << QStringList {u"parent"_s, u"teacher"_s} << u"parent"_s << true << false
            << QList {C::scholarships, C::activeSchool, C::offlineSync} << true;
        QTest::newRow("parent and discipline master: children, discipline, counts")
            << QStringList {u"parent"_s, u"discipline_master"_s} << u"parent"_s << true << false
            << QList {C::children, C::discipline, C::scholarships, C::activeSchool, C::offlineSync} << true;
        QTest::newRow("counsellor") << QStringList {u"guidance_counselor"_s} << u"staff"_s << true << false
                                    << QList {C::guidance, C::scholarships, C::activeSchool, C::offlineSync} << true;
        QTest::newRow("organisation: its card and offline sync only")
            << QStringList() << u"organization"_s << false << false << QList {C::organisationAccount, C::offlineSync}
            << false;
        QTest::newRow("student: record, electives, scholarships, school, sync")
            << QStringList {u"student"_s} << u"student"_s << true << false
            << QList {C::studentRecord, C::mySubjects, C::scholarships, C::activeSchool, C::offlineSync} << false;
        QTest::newRow("school account without a membership, handover held")
            << QStringList() << u"school"_s << false << true
            << QList {C::principalHandover, C::children, C::scholarships, C::noSchool, C::offlineSync} << false;
        QTest::newRow("parent only") << QStringList {u"parent"_s} << u"parent"_s << true << false
                                     << QList {C::children, C::scholarships, C::activeSchool, C::offlineSync} << false;
        // Like the school account above it has no membership, yet the no-school card is absent:
        // the account kind decides that, not the missing membership alone.
        QTest::newRow("parent account without a membership: its children, no school to join")
            << QStringList() << u"parent"_s << false << false << QList {C::children, C::scholarships, C::offlineSync}
            << false;
    }
    void cardsFollowRolesAndAccount()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, kind);
        QFETCH(bool, member);
        QFETCH(bool, handover);
        // Filled by position. The last two values are both bool, so swapping them would still
        // compile.
        const dashboard::DashboardViewer viewer {roles, kind, member, handover};
        QFETCH(QList<DashboardCard>, cards);
        QFETCH(bool, countRow);
        QCOMPARE(dashboard::dashboardCards(viewer), cards);
        QCOMPARE(dashboard::showsCountRow(viewer), countRow);
    }

    void dashRole()
    {
        using dashboard::DashRole;
        QCOMPARE(dashboard::dashRoleFor({u"proprietor"_s}), DashRole::owner);
        // With several roles one wins whatever else is held: principal over proprietor here, and
        // teacher over parent below. Discipline master does not displace parent, and no roles at
        // all gives generic.
        QCOMPARE(dashboard::dashRoleFor({u"proprietor"_s, u"principal"_s}), DashRole::leadership);
        QCOMPARE(dashboard::dashRoleFor({u"parent"_s, u"teacher"_s}), DashRole::teacher);
        QCOMPARE(dashboard::dashRoleFor({u"parent"_s, u"discipline_master"_s}), DashRole::parent);
        QCOMPARE(dashboard::dashRoleFor({u"accountant"_s}), DashRole::accountant);
        QCOMPARE(dashboard::dashRoleFor({}), DashRole::generic);
    }

    // A teacher counts their own students, classes and subjects and the school's whole staff; a principal the
    // school's; unknown counts show 0.
    void countsPerRole()
    {
        using dashboard::CountTile;
        const dashboard::SchoolCounts school {
            {u"students"_s, 2000}, {u"staff"_s, 80}, {u"classes"_s, 60}, {u"subjects"_s, 15}};
        const QSet<AppSection> teacher = sectionsOf({u"teacher"_s});
        const QSet<AppSection> principal = sectionsOf({u"principal"_s});
        // The expected tiles are filtered by what a principal may open, so a change in those
        // permissions does not break this test. What it fixes is the order students, staff,
        // classes, subjects and the value of each.
        QList<CountTile> expected;
        for (const auto& [section, value] :
            std::initializer_list<std::pair<AppSection, int>> {{AppSection::students, 2000}, {AppSection::staff, 80},
                {AppSection::classes, 60}, {AppSection::subjects, 15}})
            if (principal.contains(section))
                expected.append({section, value});
        QCOMPARE(dashboard::countTiles(principal, school, std::nullopt), expected);

        // The own counts are 2 classes, 70 students and 3 subjects, all different from the
        // school's so that a mix-up shows. They include no staff number, so a staff tile would
        // have to carry the school's 80.
        const QList<CountTile> own = dashboard::countTiles(teacher, school, dashboard::OwnCounts {2, 70, 3});
        for (const CountTile& tile : own) {
            const int wanted = tile.section == AppSection::students ? 70
                : tile.section == AppSection::staff                 ? 80
                : tile.section == AppSection::classes               ? 2
                                                                    : 3;
            QCOMPARE(tile.value, wanted);
        }
        // The loop above would pass on an empty list, so this makes sure it compared something.
        QVERIFY(!own.isEmpty());
        for (const CountTile& tile : dashboard::countTiles(principal, {}, std::nullopt))
            QCOMPARE(tile.value, 0);
        // A set has no order, so the tiles must come out in the fixed one: staff before subjects,
        // although they are given the other way round.
        QCOMPARE(dashboard::countTiles({AppSection::subjects, AppSection::staff}, school, std::nullopt),
            (QList<CountTile> {{AppSection::staff, 80}, {AppSection::subjects, 15}}));
        // The grid likewise has its own order, and it leaves out the dashboard section.
        QCOMPARE(dashboard::manageGridSections({AppSection::settings, AppSection::students, AppSection::dashboard}),
            (QList<AppSection> {AppSection::students, AppSection::settings}));
    }

    void balancesAndOrganisations()
    {
        // Half a unit goes up, 2500.5 to 2501. Zero and overpaid balances give no amount at all,
        // so a caller must handle the empty case before showing a number.
        QCOMPARE(dashboard::owedWhole(2500.5), std::optional<qint64>(2501));
        QCOMPARE(dashboard::owedWhole(0), std::nullopt);
        QCOMPARE(dashboard::owedWhole(-30), std::nullopt);
        // An organisation without a status counts as pending.
        QCOMPARE(dashboard::orgStatusOf(std::nullopt), dashboard::OrgStatus::pending);
        QCOMPARE(dashboard::orgStatusOf(u"rejected"_s), dashboard::OrgStatus::rejected);
        QCOMPARE(dashboard::orgStatusColor(dashboard::OrgStatus::approved), u"#388E3C"_s);
        QCOMPARE(dashboard::orgStatusColor(dashboard::OrgStatus::rejected), u"#D32F2F"_s);
        QCOMPARE(dashboard::orgStatusColor(dashboard::OrgStatus::pending), u"#EF6C00"_s);
        QCOMPARE(dashboard::orgTypeLabel(u"print_press"_s), u"Print press"_s);
        // A type the function does not know comes back unchanged, where a known one gets a
        // readable label.
        QCOMPARE(dashboard::orgTypeLabel(u"guild"_s), u"guild"_s);
    }
};

// Runs without an application object, which suffices because nothing here creates a widget or
// waits for events.
QTEST_APPLESS_MAIN(TestDashboardRules)
#include "test_dashboard_rules.moc"
