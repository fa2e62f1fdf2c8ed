/*
 * Checks newUuid by drawing many random identifiers and nameUuid by comparing it with known
 * answers. The random test looks at form and uniqueness, since the values cannot be foretold; the
 * name test takes its namespace, name and expected text row by row from its _data partner, which
 * Qt Test runs first.
 */
#include "core/utils/uuid.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using quillora::utils::nameUuid;
using quillora::utils::newUuid;

class TestUuid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomIdsHaveTheVersionFourFormAndNeverRepeat()
    {
        // 8-4-4-4-12 lower-case digits; the 15th character is the version, the 20th carries the variant.
        static const QRegularExpression form(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        constexpr int draws = 100'000;
        QSet<QString> seen;
        seen.reserve(draws);
        for (int i = 0; i < draws; ++i) {
            const QString id = newUuid();
            if (!form.match(id).hasMatch())
                QFAIL(qPrintable(u"malformed id "_s + id));
            seen.insert(id);
        }
        // A set drops repeated strings, so its size equals the number of draws only when all
        // 100,000 identifiers differ.
        QCOMPARE(seen.size(), draws);
    }

    void nameBasedIdsMatchTheStandardVectors_data()
    {
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dns namespace") << u"6ba7b810-9dad-11d1-80b4-00c04fd430c8"_s << u"python.org"_s
                                       << u"886313e1-3b8a-5372-9b90-0c9aee199e5d"_s;
        QTest::newRow("fee charge key") << u"9f2a7c14-6b3d-4e88-a105-c7d93b620f51"_s << u"2:s12:f1"_s
                                        << u"f1118012-6ce3-5fde-9ecb-572244c780d8"_s;
        // The é must be hashed as the two bytes C3 A9; a Latin-1 conversion would feed the single
        // byte E9 and give another identifier.
        QTest::newRow("name taken as UTF-8")
            << u"6ba7b811-9dad-11d1-80b4-00c04fd430c8"_s << u"https://quillora.example/école"_s
            << u"29afc1d7-4525-52c3-a112-3783d1a6cfd2"_s;
    }

    void nameBasedIdsMatchTheStandardVectors()
    {
        QFETCH(QString, space);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(nameUuid(QUuid::fromString(space), name), expected);
    }
};

QTEST_GUILESS_MAIN(TestUuid)
#include "test_uuid.moc"
