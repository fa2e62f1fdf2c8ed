// The CSV reader as one table of files: quoting, doubled quotes, a quote in the middle, empty fields, mixed
// line ends, blank lines, UTF-8 with and without a byte-order mark, Latin-1, and semicolons (under a title row, beside
// decimal commas); and header keys.
#include "data/spreadsheet/csv_reader.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::spreadsheet;

class TestCsvReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tables_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("rows"); // rows joined by " / ", fields by "|"
        QTest::newRow("quoted comma") << QByteArray("a,\"b,c\",d\n") << u"a|b,c|d"_s;
        QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",x\n") << u"say \"hi\"|x"_s;
        QTest::newRow("quote in the middle") << QByteArray("ab\"c,d\"e,f\n") << u"abc,de|f"_s;
        QTest::newRow("three commas") << QByteArray(",,,\n") << u"|||"_s;
        QTest::newRow("CR LF and LF") << QByteArray("a,b\r\nc,d\ne,f\r\n") << u"a|b / c|d / e|f"_s;
        QTest::newRow("lone CR is no line end") << QByteArray("a\rb,c\n") << u"a\rb|c"_s;
        QTest::newRow("blank leading lines") << QByteArray("\n  \r\n\ta,b\n\n") << u"\ta|b"_s;
        QTest::newRow("UTF-8") << QByteArray("Pr\xc3\xa9nom,\xc3\x89l\xc3\xa8ve\n") << u"Prénom|Élève"_s;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbfNom,x\n") << u"Nom|x"_s;
        QTest::newRow("Latin-1") << QByteArray("Pr\xe9nom,\xc9l\xe8ve\n") << u"Prénom|Élève"_s;
        QTest::newRow("semicolons") << QByteArray("Nom;Prénom\nDoe;\"A;B\"\nx,y;z\n")
                                    << u"Nom|Prénom / Doe|A;B / x,y|z"_s;
        QTest::newRow("semicolons beside commas") << QByteArray("a;b,c\n") << u"a;b|c"_s;
        // The separator that cuts the lines alike wins over one in a title row or in decimals.
        QTest::newRow("semicolons under a title with a comma")
            << QByteArray("Liste des \xc3\xa9l\xc3\xa8ves, 2025/2026\nNom;Pr\xc3\xa9nom;Classe\nDoe;Ann;F1\n")
            << u"Liste des élèves, 2025/2026 / Nom|Prénom|Classe / Doe|Ann|F1"_s;
        QTest::newRow("semicolons with decimal commas") << QByteArray("Nom;Salaire\nDoe;95 000,50\nAnn;120 000,00\n")
                                                        << u"Nom|Salaire / Doe|95 000,50 / Ann|120 000,00"_s;
        QTest::newRow("commas under a title with a semicolon")
            << QByteArray("Staff; 2025\nName,Role,Pay\nAnn,teacher,\"1,5\"\n")
            << u"Staff; 2025 / Name|Role|Pay / Ann|teacher|1,5"_s;
    }
    void tables()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, rows);
        QStringList lines;
        for (const QStringList& row : parseCsv(decodeCsv(bytes)))
            lines << row.join(u'|');
        QCOMPARE(lines.join(u" / "_s), rows);
    }

    void headerKeys()
    {
        QCOMPARE(headerKey(u"Date of birth"_s), u"dateofbirth"_s);
        QCOMPARE(headerKey(u"E-mail"_s), u"email"_s);
        QCOMPARE(headerKey(u"Prénom"_s), u"prnom"_s);
        const QStringList header {u"First"_s, u"First name"_s, u"Surname"_s};
        QCOMPARE(columnIndex(header, {u"firstname"_s, u"first"_s}), 0);
        QCOMPARE(columnIndex(header, {u"surname"_s}), 2);
        QCOMPARE(columnIndex(header, {u"name"_s}), -1);
    }
};

QTEST_GUILESS_MAIN(TestCsvReader)
#include "test_csv_reader.moc"
