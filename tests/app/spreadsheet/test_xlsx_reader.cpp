// The xlsx reader on workbooks the test builds: only the first sheet, blank rows kept, numbers, dates, times,
// shared, inline and rich-text strings, booleans; and the files it refuses with a clear error: a text file, a
// sheet that inflates past the cap, a sheet with a document type, too many rows or columns.
#include "data/spreadsheet/xlsx_reader.h"

#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace quillora::spreadsheet;

namespace {

using Parts = std::map<std::string, QByteArray>;

// A zip archive of the parts, as bytes.
QByteArray zipOf(const Parts& parts)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(u"book.xlsx"_s).toLocal8Bit();
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : parts) {
        zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    zip_close(zip);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

const QByteArray workbook
    = R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Pupils" sheetId="1" r:id="rId7"/><sheet name="Other" sheetId="2" r:id="rId8"/></sheets></workbook>)";
const QByteArray relations
    = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId8" Target="worksheets/sheet2.xml"/><Relationship Id="rId7" Target="worksheets/sheet1.xml"/></Relationships>)";
const QByteArray styles
    = R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts><cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="20"/><xf numFmtId="22"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
const QByteArray shared
    = R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Surname</t></si><si><r><rPr><b/></rPr><t>Given </t></r><r><t>name</t></r><rPh><t>ignored</t></rPh></si><si><t xml:space="preserve">  Ada  </t></si></sst>)";

QByteArray sheet(const QByteArray& rows)
{
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        + rows + "</sheetData></worksheet>";
}

QByteArray book(const QByteArray& firstSheet)
{
    return zipOf({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", workbook},
        {"xl/_rels/workbook.xml.rels", relations}, {"xl/styles.xml", styles}, {"xl/sharedStrings.xml", shared},
        {"xl/worksheets/sheet1.xml", firstSheet},
        {"xl/worksheets/sheet2.xml", sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Other</t></is></c></row>)")}});
}

} // namespace

class TestXlsxReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheFirstSheetsCells()
    {
        const QByteArray rows
            = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><r><t>Ph</t></r><r><t>one</t></r></is></c></row>)"
              R"(<row r="3"><c r="A3" t="s"><v>2</v></c><c r="B3"><v>600000000</v></c><c r="C3"><v>12.5</v></c><c r="D3" s="1"><v>41004</v></c><c r="E3" s="2"><v>0.3541666666666667</v></c><c r="F3" t="b"><v>1</v></c><c r="G3" t="b"><v>0</v></c></row>)"
              R"(<row r="4"><c r="A4" s="4"><v>41004</v></c><c r="B4" s="3"><v>41004.5</v></c><c r="C4"><f>1+1</f><v>2</v></c><c r="D4" s="1"/><c r="E4"><v>1E+22</v></c></row>)";
        const Table table = readXlsx(book(sheet(rows)));
        QCOMPARE(table.size(), 4);
        QCOMPARE(table.at(0), (QStringList {u"Surname"_s, u"Given name"_s, u"Phone"_s, {}, {}, {}, {}}));
        QCOMPARE(table.at(1), QStringList(7)); // the blank row is kept
        QCOMPARE(table.at(2),
            (QStringList {u"Ada"_s, u"600000000"_s, u"12.5"_s, u"2012-04-05"_s, u"08:30:00"_s, u"true"_s, u"false"_s}));
        QCOMPARE(table.at(3),
            (QStringList {u"2012-04-05"_s, u"2012-04-05T12:00:00.000Z"_s, u"2"_s, {}, u"1e+22"_s, {}, {}}));
    }

    void workbookWithoutSheetsIsEmpty()
    {
        const QByteArray empty = zipOf({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}});
        QVERIFY(readXlsx(empty).isEmpty());
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString notWorkbook = u"This file is not an Excel workbook (.xlsx)."_s;
        QTest::newRow("text named .xlsx") << QByteArray("Surname,Given name\nDoe,Ann\n") << notWorkbook;
        QTest::newRow("zip without workbook") << zipOf({{"readme.txt", "hello"}}) << notWorkbook;
        QTest::newRow("document type") << book(
            R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]><worksheet><sheetData><row><c t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)")
                                       << notWorkbook;
        QTest::newRow("broken xml") << book("<worksheet><sheetData><row>") << notWorkbook;
        // Twenty megabytes of one repeated cell inflate from a few kilobytes.
        QByteArray many;
        const QByteArray cell = R"(<c t="inlineStr"><is><t>x</t></is></c>)";
        many.reserve(20 * 1024 * 1024);
        while (many.size() < 20 * 1024 * 1024)
            many += "<row>" + cell + "</row>";
        QTest::newRow("inflates past the cap") << book(sheet(many)) << u"This workbook is too large to import."_s;
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        XlsxLimits limits;
        limits.maxUncompressedBytes = 8 * 1024 * 1024;
        try {
            readXlsx(bytes, limits);
            QFAIL("read");
        } catch (const SpreadsheetError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void rowAndColumnLimits()
    {
        XlsxLimits limits;
        limits.maxRows = 3;
        limits.maxColumns = 3;
        QVERIFY_THROWS_EXCEPTION(
            SpreadsheetError, readXlsx(book(sheet(R"(<row r="4"><c r="A4"><v>1</v></c></row>)")), limits));
        QVERIFY_THROWS_EXCEPTION(
            SpreadsheetError, readXlsx(book(sheet(R"(<row r="1"><c r="D1"><v>1</v></c></row>)")), limits));
        QCOMPARE(readXlsx(book(sheet(R"(<row r="3"><c r="C3"><v>1</v></c></row>)")), limits).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "test_xlsx_reader.moc"
