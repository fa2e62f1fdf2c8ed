// The sync row checksum that the service and the device both sum per bucket: CRC-32 of "table/id/data".
#include "quillora_domain/sync/row_checksum.h"

#include <QTest>

using quillora::domain::rowChecksum;

class TestRowChecksum : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the two slots by the _data suffix and runs vectors() once for each row added
    // here.
    void vectors_data();
    void vectors();
};

// Expected values computed apart from this code (Python's zlib.crc32 of the joined UTF-8 text).
void TestRowChecksum::vectors_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("rowId");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("expected");

    // The literal is split after \xa9 because the next letter, e, is also a hex digit and would be
    // read as part of the escape.
    QTest::newRow("school, accented text") << QByteArray("school") << QByteArray("s1")
                                           << QByteArray("{\"id\":\"s1\",\"name\":\"Lyc\xc3\xa9"
                                                         "e Bilingue\"}")
                                           << quint32(3318485662u);
    QTest::newRow("empty object") << QByteArray("person") << QByteArray("p-01") << QByteArray("{}")
                                  << quint32(2082517127u);
    // Three empty parts still leave the two separators to sum, so the result is not the zero that
    // CRC-32 gives for no bytes.
    QTest::newRow("all empty") << QByteArray() << QByteArray() << QByteArray() << quint32(4162066379u);
    QTest::newRow("number") << QByteArray("mark") << QByteArray("m1") << QByteArray("{\"value\":12.5}")
                            << quint32(698550780u);
    QTest::newRow("uuid row") << QByteArray("sub_class") << QByteArray("0b6f1c1e-8d1a-4c39-9e0e-3f2a1b7c9d10")
                              << QByteArray("{\"id\":\"0b6f1c1e-8d1a-4c39-9e0e-3f2a1b7c9d10\",\"name\":\"6e A\","
                                            "\"school_id\":\"s1\"}")
                              << quint32(3318312178u);
}

void TestRowChecksum::vectors()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, rowId);
    QFETCH(QByteArray, data);
    QFETCH(quint32, expected);
    // The view carries an explicit length and copies nothing; it points into the fetched arrays,
    // which outlive the call below.
    const auto view = [](const QByteArray& bytes) { return std::string_view(bytes.constData(), bytes.size()); };
    // The cast gives both sides of the comparison the type of the expected column.
    QCOMPARE(quint32(rowChecksum(view(table), view(rowId), view(data))), expected);
}

QTEST_APPLESS_MAIN(TestRowChecksum)
#include "test_row_checksum.moc"
