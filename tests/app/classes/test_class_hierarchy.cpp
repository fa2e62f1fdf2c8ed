// The progression of a school's levels: sorted by order whatever the order given, the last level terminal,
// and levels that two devices gave one order sorted by name and reported instead of refused.
#include "domain/academics/class_hierarchy.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillora::academics::ClassHierarchy;
using quillora::academics::Level;

namespace {

// Levels "L<order>" named "Form <order>" from a list of orders.
QList<Level> levelsOf(const QList<int>& orders)
{
    QList<Level> levels;
    for (const int order : orders)
        levels.append({u"L"_s + QString::number(order), u"Form "_s + QString::number(order), order});
    return levels;
}

QStringList idsOf(const ClassHierarchy& hierarchy)
{
    QStringList ids;
    for (const Level& level : hierarchy.levels())
        ids << level.id;
    return ids;
}

} // namespace

class TestClassHierarchy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sortsAndFindsTheLast_data()
    {
        QTest::addColumn<QList<int>>("orders");
        QTest::addColumn<QStringList>("sorted");
        QTest::addColumn<QString>("terminal");
        QTest::newRow("3, 1, 2") << QList<int> {3, 1, 2} << QStringList {u"L1"_s, u"L2"_s, u"L3"_s} << u"L3"_s;
        QTest::newRow("gaps: 5, 10, 20") << QList<int> {20, 5, 10} << QStringList {u"L5"_s, u"L10"_s, u"L20"_s}
                                         << u"L20"_s;
        QTest::newRow("a single level") << QList<int> {4} << QStringList {u"L4"_s} << u"L4"_s;
        QTest::newRow("none") << QList<int> {} << QStringList {} << QString();
    }
    void sortsAndFindsTheLast()
    {
        QFETCH(QList<int>, orders);
        QFETCH(QStringList, sorted);
        QFETCH(QString, terminal);
        const QList<Level> given = levelsOf(orders);
        const ClassHierarchy hierarchy(given);
        QCOMPARE(idsOf(hierarchy), sorted);
        QVERIFY(hierarchy.duplicates().isEmpty());
        for (const Level& level : given)
            QCOMPARE(hierarchy.isTerminal(level.id), level.id == terminal);
        QVERIFY(!hierarchy.isTerminal(u"unknown"_s));
        QVERIFY(!hierarchy.isTerminal(QString()));
    }

    // Two devices each added a level of order 2: the school still has a progression, and the clash is told.
    void sharedOrdersSortByNameAndAreReported()
    {
        const QList<Level> given {
            {u"b"_s, u"Form 2B"_s, 2}, {u"c"_s, u"Form 3"_s, 3}, {u"a"_s, u"Form 2A"_s, 2}, {u"x"_s, u"form 1"_s, 1}};
        const ClassHierarchy hierarchy(given);
        QCOMPARE(idsOf(hierarchy), (QStringList {u"x"_s, u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(hierarchy.duplicates().size(), 1);
        QCOMPARE(hierarchy.duplicates().first().order, 2);
        QCOMPARE(hierarchy.duplicates().first().levels, (QList<Level> {given[2], given[0]}));
        QVERIFY(hierarchy.isTerminal(u"c"_s));
        QVERIFY(!hierarchy.isTerminal(u"b"_s));
    }

    // Both levels of the highest order are the last year: neither promotes anybody further.
    void sharedHighestOrderIsTerminalForBoth()
    {
        const ClassHierarchy hierarchy(
            {{u"a"_s, u"Upper Sixth A"_s, 7}, {u"b"_s, u"Upper Sixth B"_s, 7}, {u"c"_s, u"Lower Sixth"_s, 6}});
        QVERIFY(hierarchy.isTerminal(u"a"_s));
        QVERIFY(hierarchy.isTerminal(u"b"_s));
        QVERIFY(!hierarchy.isTerminal(u"c"_s));
        QCOMPARE(hierarchy.duplicates().first().order, 7);
    }
};

QTEST_GUILESS_MAIN(TestClassHierarchy)
#include "test_class_hierarchy.moc"
