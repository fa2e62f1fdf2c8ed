// The file a print to file proposes for a document's title: a name any folder takes, whatever the title holds
// (a school year "2026/2027", " / " between two parts, a colon, quotes), and each one writable.
#include "printing/print_file_name.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPrintFileName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titlesBecomeNamesThatCanBeWritten_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("a school year") << u"Report cards Form 1A 2026/2027"_s << u"Report cards Form 1A 2026-2027"_s;
        QTest::newRow("two parts") << u"Broadsheet / Term 1 / 2026/2027"_s << u"Broadsheet-Term 1-2026-2027"_s;
        QTest::newRow("french") << u"Bulletins 6e A – 2026/2027 : 1er trimestre"_s
                                << u"Bulletins 6e A – 2026-2027-1er trimestre"_s;
        QTest::newRow("a backslash and quotes") << u"Fees \\ \"overdue\" list?"_s << u"Fees-overdue list"_s;
        QTest::newRow("dots around") << u"..hidden. "_s << u"hidden"_s;
        QTest::newRow("nothing left") << u" / "_s << u"document"_s;
        QTest::newRow("empty") << QString() << u"document"_s;
        QTest::newRow("plain") << u"Class list 1A"_s << u"Class list 1A"_s;
    }
    void titlesBecomeNamesThatCanBeWritten()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(quillora::host::printFileName(title), name);
        const QTemporaryDir folder;
        QFile file(folder.filePath(quillora::host::printFileName(title) + u".pdf"_s));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestPrintFileName)
#include "test_print_file_name.moc"
