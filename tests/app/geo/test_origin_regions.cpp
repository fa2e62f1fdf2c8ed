/*
 * Checks which country texts count as covered, how the region list is parsed, and how it is
 * loaded, cached and searched. Tests that load a list first set the asset path, which lives in
 * OriginRegions and is shared by the whole process, and the cleanup step resets it afterwards. The
 * load is a coroutine, so a small helper blocks on it and hands the assertions a plain list. The
 * shipped file is held to fixed names and counts, while parsing and caching are tested with short
 * JSON texts.
 */
#include "core/async/run_task.h"
#include "domain/geo/origin_regions.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace quillora::domain;

// Makes the optional string known to Qt's meta-type system, which test data columns and QFETCH
// rely on to store and fetch values by type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// SHIPPED_REGION_LIST must be defined by the build as a narrow string literal; it is read as UTF-8
// and used as the asset path.
const QString shipped = QString::fromUtf8(SHIPPED_REGION_LIST);

QList<OriginRegion> loaded()
{
    // Blocks until the load has finished. An exception thrown by the load comes out of this call,
    // which the failure checks further down depend on.
    return quillora::async::runTask(OriginRegions::load());
}

void write(const QString& path, const QByteArray& content)
{
    // Truncating replaces whatever an earlier call wrote. The file is closed when this local
    // object is destroyed, so the content is complete on disk before the caller loads it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestOriginRegions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row as well as after each plain test, so a path into a deleted
    // temporary directory never carries over to the next one.
    void cleanup() { OriginRegions::setAssetPathForTesting({}); }

    // Blanks around the text and letter case are ignored. A name may be followed by more text, but
    // a code has to match as a whole: "cmx" starts with "cm" and is still refused.
    void coversCountry_data()
    {
        QTest::addColumn<std::optional<QString>>("country");
        QTest::addColumn<bool>("expected");
        QTest::newRow("blanks and capitals") << std::optional(u" Cameroun "_s) << true;
        QTest::newRow("two-letter code") << std::optional(u"CM"_s) << true;
        QTest::newRow("three-letter code") << std::optional(u"cmr"_s) << true;
        QTest::newRow("begins with cameroon") << std::optional(u"CAMEROON (Republic of)"_s) << true;
        QTest::newRow("another country") << std::optional(u"Nigeria"_s) << false;
        QTest::newRow("code inside a word") << std::optional(u"cmx"_s) << false;
        QTest::newRow("empty") << std::optional(QString()) << false;
        QTest::newRow("blank") << std::optional(u"  "_s) << false;
        QTest::newRow("absent") << std::optional<QString>() << false;
    }

    void coversCountry()
    {
        QFETCH(std::optional<QString>, country);
        QFETCH(bool, expected);
        QCOMPARE(OriginRegions::coversCountry(country), expected);
    }

    // The division counts add up to the 58 that the next test expects: 5 + 10 + 4 + 6 + 4 + 4 + 7
    // + 8 + 4 + 6. A change to the shipped list has to keep both tests in step.
    void shippedListHasTheTenRegionsAndTheirDivisions_data()
    {
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fr");
        QTest::addColumn<int>("divisions");
        QTest::newRow("Adamawa") << u"Adamawa"_s << u"Adamaoua"_s << 5;
        QTest::newRow("Centre") << u"Centre"_s << u"Centre"_s << 10;
        QTest::newRow("East") << u"East"_s << u"Est"_s << 4;
        QTest::newRow("Far North") << u"Far North"_s << u"Extrême-Nord"_s << 6;
        QTest::newRow("Littoral") << u"Littoral"_s << u"Littoral"_s << 4;
        QTest::newRow("North") << u"North"_s << u"Nord"_s << 4;
        QTest::newRow("North-West") << u"North-West"_s << u"Nord-Ouest"_s << 7;
        QTest::newRow("West") << u"West"_s << u"Ouest"_s << 8;
        QTest::newRow("South") << u"South"_s << u"Sud"_s << 4;
        QTest::newRow("South-West") << u"South-West"_s << u"Sud-Ouest"_s << 6;
    }

    void shippedListHasTheTenRegionsAndTheirDivisions()
    {
        QFETCH(QString, en);
        QFETCH(QString, fr);
        QFETCH(int, divisions);
        OriginRegions::setAssetPathForTesting(shipped);
        const QList<OriginRegion> regions = loaded();
        QCOMPARE(regions.size(), 10);
        const auto row
            = std::find_if(regions.begin(), regions.end(), [&](const OriginRegion& r) { return r.en == en; });
        QVERIFY(row != regions.end());
        QCOMPARE(row->fr, fr);
        QCOMPARE(row->divisions.size(), divisions);
        // A set drops repeats, so a division listed twice within one region makes this size
        // smaller than the expected count.
        QCOMPARE(QSet<QString>(row->divisions.begin(), row->divisions.end()).size(), divisions);
    }

    void shippedListHasFiftyEightDistinctDivisions()
    {
        OriginRegions::setAssetPathForTesting(shipped);
        QSet<QString> all;
        qsizetype listed = 0;
        for (const OriginRegion& region : loaded()) {
            listed += region.divisions.size();
            for (const QString& division : region.divisions) {
                // Names must be stored without surrounding blanks. Otherwise "X" and "X " would
                // count as two different divisions in the set below.
                QVERIFY2(!division.trimmed().isEmpty() && division == division.trimmed(), qPrintable(division));
                all.insert(division);
            }
        }
        // Both totals are needed: the first counts entries, the second counts different names.
        // Only when they agree is no division shared between two regions.
        QCOMPARE(listed, 58);
        QCOMPARE(all.size(), 58);
    }

    void divisionsOf_data()
    {
        QTest::addColumn<std::optional<QString>>("region");
        QTest::addColumn<QString>("first");
        QTest::newRow("English name") << std::optional(u"Far North"_s) << u"Diamaré"_s;
        QTest::newRow("French name in capitals") << std::optional(u"  EXTRÊME-NORD "_s) << u"Diamaré"_s;
        QTest::newRow("capital city's region") << std::optional(u"centre"_s) << u"Haute-Sanaga"_s;
        QTest::newRow("no such region") << std::optional(u"Ile-de-France"_s) << QString();
        QTest::newRow("blank") << std::optional(u" "_s) << QString();
        QTest::newRow("absent") << std::optional<QString>() << QString();
    }

    void divisionsOf()
    {
        QFETCH(std::optional<QString>, region);
        QFETCH(QString, first);
        OriginRegions::setAssetPathForTesting(shipped);
        const QStringList divisions = OriginRegions::divisionsOf(loaded(), region);
        // value(0) gives an empty string for an empty list instead of asserting, so rows without a
        // match can use the same comparison. The next check then makes sure the list itself is
        // empty in those rows.
        QCOMPARE(divisions.value(0), first);
        QCOMPARE(divisions.isEmpty(), first.isEmpty());
    }

    // From "code missing" on, each row breaks a single field and keeps the others valid, so the
    // exception can only come from the field named in the row.
    void parseRejectsTheWrongShape_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray(R"({"regions": [)");
        QTest::newRow("root is a list") << QByteArray(R"([])");
        QTest::newRow("no regions") << QByteArray(R"({"areas": []})");
        QTest::newRow("element not an object") << QByteArray(R"({"regions": ["Centre"]})");
        QTest::newRow("code missing") << QByteArray(R"({"regions": [{"en": "A", "fr": "A", "divisions": []}]})");
        QTest::newRow("code not text") << QByteArray(
            R"({"regions": [{"code": 7, "en": "A", "fr": "A", "divisions": []}]})");
        QTest::newRow("name not text") << QByteArray(
            R"({"regions": [{"code": "A", "en": null, "fr": "A", "divisions": []}]})");
        QTest::newRow("divisions not a list")
            << QByteArray(R"({"regions": [{"code": "A", "en": "A", "fr": "A", "divisions": "x"}]})");
        QTest::newRow("division not text")
            << QByteArray(R"({"regions": [{"code": "A", "en": "A", "fr": "A", "divisions": ["x", 2]}]})");
    }

    void parseRejectsTheWrongShape()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(RegionListError, OriginRegions::parse(json));
    }

    void parseKeepsNamesAndDivisionsInOrder()
    {
        // "B" stands before "A" to show that divisions are not sorted, and the second region shows
        // that an empty division list is accepted.
        const auto regions = OriginRegions::parse(
            R"({"regions": [{"code": "X", "en": "Hills", "fr": "Collines", "divisions": ["B", "A"]},
                            {"code": "Y", "en": "Coast", "fr": "Côte", "divisions": []}]})");
        QCOMPARE(regions,
            (QList<OriginRegion> {{u"Hills"_s, u"Collines"_s, {u"B"_s, u"A"_s}}, {u"Coast"_s, u"Côte"_s, {}}}));
    }

    void loadKeepsTheFirstGoodListAndRetriesAfterAFailure()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"regions.json"_s);
        OriginRegions::setAssetPathForTesting(path);

        // This holds only if setting the path also drops a list cached by an earlier test;
        // otherwise that list would be returned and nothing thrown.
        QVERIFY_THROWS_EXCEPTION(RegionListError, loaded()); // missing
        write(path, "{broken");
        QVERIFY_THROWS_EXCEPTION(RegionListError, loaded()); // failures are not kept
        write(path, R"({"regions": [{"code": "X", "en": "Hills", "fr": "Collines", "divisions": ["A"]}]})");
        const QList<OriginRegion> first = loaded();
        QCOMPARE(first.size(), 1);

        // With the file gone, a second read would throw as in the first step, so an equal list can
        // only come from memory.
        QVERIFY(QFile::remove(path));
        QCOMPARE(loaded(), first); // from the cache, the file is not read again
    }
};

QTEST_GUILESS_MAIN(TestOriginRegions)
#include "test_origin_regions.moc"
