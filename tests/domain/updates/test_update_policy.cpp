/*
 * Checks how version texts are read and compared, and which update action follows from them. The
 * decision takes raw texts for the installed, latest and minimum versions plus a flag for whether
 * the fetch worked, so its rows also cover unreadable input. An unreadable installed or latest
 * version leads to unknown, while an unreadable minimum is ignored. The parsing and comparison
 * tests pin the rules that the decision rows rest on, such as a build number making a version
 * newer.
 */
#include "quillora_domain/updates/update_policy.h"

#include <QTest>

using quillora::domain::AppVersion;
using quillora::domain::UpdateAction;
using quillora::domain::updatePolicy;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A null pointer becomes nullopt, so a row can tell a missing version from one that is present but
// unreadable, such as "soon".
std::optional<QString> text(const char* value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}
} // namespace

class TestUpdatePolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionsParse_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("build") << "2.9.0+21" << true << "2.9.0+21";
        // The leading V is dropped and the missing third part is filled with 0.
        QTest::newRow("leading V") << "V2.10" << true << "2.10.0";
        QTest::newRow("major only") << "V3" << true << "3.0.0";
        QTest::newRow("build 7") << "1.2.3+7" << true << "1.2.3+7";
        QTest::newRow("spaces trimmed") << "  2.9.1 " << true << "2.9.1";
        // A build of 0 is the same as no build, so the text leaves it out.
        QTest::newRow("build 0 hidden") << "2.9.1+0" << true << "2.9.1";
        // The rows that fail leave the canonical text empty; it is not compared for them.
        QTest::newRow("four parts") << "1.2.3.4" << false << "";
        QTest::newRow("suffix") << "1.2.3-beta" << false << "";
        QTest::newRow("bare plus") << "1.2.3+" << false << "";
        QTest::newRow("empty part") << "1..2" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("only v") << "v" << false << "";
        QTest::newRow("negative part") << "1.-2.3" << false << "";
        QTest::newRow("letter build") << "1.2.3+x" << false << "";
    }

    void versionsParse()
    {
        QFETCH(QString, input);
        QFETCH(bool, parses);
        QFETCH(QString, canonical);
        const auto version = AppVersion::tryParse(input);
        QCOMPARE(version.has_value(), parses);
        if (version)
            QCOMPARE(version->toString(), canonical);
        // An absent input must fail to parse like a bad one. It does not depend on the row and
        // simply runs with each.
        QVERIFY(!AppVersion::tryParse(std::nullopt));
    }

    void versionsCompareNumerically()
    {
        // The result is dereferenced unchecked, so pass only texts that parse.
        const auto v = [](const char* t) { return *AppVersion::tryParse(QString::fromLatin1(t)); };
        // A version without a build counts as build 0 and is therefore older than build 21.
        QVERIFY(v("2.9.0").isOlderThan(v("2.9.0+21")));
        QVERIFY(v("2.9.0+21").isOlderThan(v("2.9.0+22")));
        // The build decides only between equal version numbers: 2.9.1 without a build is newer
        // than 2.9.0+21.
        QVERIFY(v("2.9.0+21").isOlderThan(v("2.9.1")));
        // As text, "2.9" sorts after "2.10"; as numbers, 9 is below 10.
        QVERIFY(v("2.9.5").isOlderThan(v("V2.10")));
        QCOMPARE(v("3").compareTo(v("3.0.0")), 0);
        // Versions that compare as equal must hash alike, even when written with a different
        // number of parts.
        QCOMPARE(qHash(v("3")), qHash(v("3.0.0")));
    }

    void decisions_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<std::optional<QString>>("latest");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<std::optional<QString>>("minimum");
        QTest::addColumn<UpdateAction>("action");
        QTest::addColumn<QString>("carried");
        // The installed build 21 is newer than plain 2.9.0, so nothing is offered. The latest
        // version is still carried in the decision.
        QTest::newRow("build counts: up to date")
            << "2.9.0+21" << text("2.9.0") << true << text("2.8.0") << UpdateAction::upToDate << "2.9.0";
        // 2.9.1 is newer, but 2.9.0+21 already meets the minimum of 2.9.0, so the update stays
        // optional.
        QTest::newRow("optional") << "2.9.0+21" << text("2.9.1") << true << text("2.9.0") << UpdateAction::optional
                                  << "2.9.1";
        // The installed version is below the minimum 3.0, read as 3.0.0, which turns the offer
        // into a mandatory one.
        QTest::newRow("mandatory") << "2.9.0+21" << text("3.0.0") << true << text("3.0") << UpdateAction::mandatory
                                   << "3.0.0";
        QTest::newRow("numeric order") << "2.9.5" << text("V2.10") << true << text(nullptr) << UpdateAction::optional
                                       << "2.10.0";
        QTest::newRow("bad minimum ignored")
            << "2.9.0" << text("2.9.1") << true << text("soon") << UpdateAction::optional << "2.9.1";
        // A latest version is given here, yet without a successful fetch it must not be used.
        QTest::newRow("not fetched") << "2.9.0" << text("2.9.1") << false << text(nullptr) << UpdateAction::unknown
                                     << "";
        // The minimum alone would rule out 2.9.0, but without a latest version there is nothing to
        // update to.
        QTest::newRow("no latest, minimum alone")
            << "2.9.0" << text(nullptr) << true << text("3.0") << UpdateAction::unknown << "";
        QTest::newRow("bad latest") << "2.9.0" << text("latest") << true << text(nullptr) << UpdateAction::unknown
                                    << "";
        QTest::newRow("bad installed") << "dev" << text("2.9.1") << true << text(nullptr) << UpdateAction::unknown
                                       << "";
    }

    void decisions()
    {
        QFETCH(QString, installed);
        QFETCH(std::optional<QString>, latest);
        QFETCH(bool, fetched);
        QFETCH(std::optional<QString>, minimum);
        QFETCH(UpdateAction, action);
        QFETCH(QString, carried);
        const auto decision = updatePolicy.decide(installed, latest, fetched, minimum);
        QCOMPARE(decision.action, action);
        // The latest version is present for each action except unknown. The carried column is
        // blank in those rows and is not read.
        QCOMPARE(decision.latest.has_value(), action != UpdateAction::unknown);
        if (decision.latest)
            QCOMPARE(decision.latest->toString(), carried);
    }
};

// The tests work on plain values, so no application object is created.
QTEST_APPLESS_MAIN(TestUpdatePolicy)
#include "test_update_policy.moc"
