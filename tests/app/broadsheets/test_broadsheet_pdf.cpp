/*
 * Builds broadsheets from made-up report cards, turns them into PDFs and checks what the pages
 * say. Marks follow a fixed formula, so the expected counts, headings and lowest average can be
 * worked out by hand. Small helpers supply the sheet, heading, letterhead and language; the
 * builders are run to completion through async::runTask, and the bytes are read back as page text
 * or page size. Some checks skip the PDF and look at the headings or report sections directly. The
 * assets folder is set once, before the first PDF is built, and no test uses the result of
 * another.
 */
#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "features/broadsheets/data/academia_format.h"
#include "features/broadsheets/data/academia_report_pdf.h"
#include "features/broadsheets/data/broadsheet_pdf.h"
#include "features/broadsheets/data/report_sections.h"
#include "l10n/catalogues.h"
#include "support/pdf_text.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::broadsheets;
using namespace quillora::testing;
using reportcards::ReportCardDocument;

namespace {

// The position matters: it is the s of the mark formula, and index 4 is the subject that sheetOf
// leaves unmarked for some pupils.
const QStringList kSubjects {u"Maths"_s, u"Physics"_s, u"English"_s, u"French"_s, u"History"_s};

// `pupils` pupils spread over the classes; pupil i has in subject s the mark (i * 3 + s * 5) % 21, and none in
// History when i is a multiple of 4; pupil 0 does not take French. Maths and Physics are Sciences, English and
// French Languages, History has no department.
Broadsheet sheetOf(int pupils, const QStringList& classes)
{
    QList<ReportCardDocument> documents;
    for (int i = 0; i < pupils; ++i) {
        ReportCardDocument card;
        card.student.id = u"p%1"_s.arg(i);
        card.student.lastName = u"PUPIL%1"_s.arg(i, 2, 10, QChar(u'0'));
        card.student.firstName = u"Ada"_s;
        card.student.dateOfBirth = QDate(2011, 3, 7);
        // Pupils are dealt to the classes in turn, so 60 pupils in two classes make 30 each. The
        // list of classes must not be empty, as its size is the divisor.
        card.placement.id = classes[i % classes.size()];
        card.placement.name = u"Form "_s + classes[i % classes.size()];
        card.attendance.absent = i % 3;
        double sum = 0;
        int counted = 0;
        for (int s = 0; s < kSubjects.size(); ++s) {
            // Leaving out the line means the subject is not taken. A line without an average, as
            // for History below, means it is taken but has no mark.
            if (i == 0 && kSubjects[s] == u"French")
                continue;
            reportcards::ReportSubjectLine line;
            line.offeringId = kSubjects[s].toLower();
            line.subjectName = kSubjects[s];
            if (!(s == 4 && i % 4 == 0)) {
                // Pupil 1, for example, gets 3, 8, 13, 18 and 23 % 21 = 2, which gives a general
                // average of 44 / 5 = 8.8.
                line.average = (i * 3 + s * 5) % 21;
                sum += *line.average;
                ++counted;
            }
            card.lines.append(line);
        }
        // A plain mean without coefficients. The divisor is at least 3, because Maths, Physics and
        // English are marked for every pupil.
        card.generalAverage = sum / counted;
        documents.append(card);
    }
    const QHash<QString, SubjectDepartment> departments {{u"maths"_s, {u"sci"_s, u"Sciences"_s}},
        {u"physics"_s, {u"sci"_s, u"Sciences"_s}}, {u"english"_s, {u"lang"_s, u"Languages"_s}},
        {u"french"_s, {u"lang"_s, u"Languages"_s}}};
    // The offering ids carry no class, so pupils of different classes share the same five subject
    // columns. History is missing from the departments on purpose, to fill the group of other
    // subjects.
    return Broadsheet::build(
        departments, documents, [](const QString&) { return tpl::defaultGradeBands(); }, std::nullopt,
        [](const QString& offering) { return offering; });
}

SheetHeading heading(bool departments, const QString& title = u"CLASS MARKSHEET"_s)
{
    return {title, u"First term · 2025-2026"_s, u"Class master: Tina Teacher"_s, u"General average"_s, departments};
}

print::SchoolLetterhead letterhead()
{
    print::SchoolLetterhead school;
    school.schoolName = u"Lycée de Bonabéri"_s;
    school.schoolCode = u"LB01"_s;
    return school;
}

std::shared_ptr<const l10n::AppLocalizations> english()
{
    return std::make_shared<l10n::AppLocalizationsEn>();
}

// The page size pdfinfo reports, in whole points.
QSize pageSize(const QByteArray& pdf)
{
    // pdfinfo prints fractions of a point, such as 841.89 for the long side of A4, hence the
    // rounding to 842. Without a match the result is an invalid QSize, which equals no real page
    // size.
    static const QRegularExpression size(u"Page size:\\s+([0-9.]+) x ([0-9.]+)"_s);
    const QRegularExpressionMatch match = size.match(poppler(u"pdfinfo"_s, pdf));
    return match.hasMatch() ? QSize(qRound(match.captured(1).toDouble()), qRound(match.captured(2).toDouble()))
                            : QSize();
}

// Keeps the PDF's pages up to `pages` as pictures among the test artefacts.
void keepPictures(const QByteArray& pdf, const QString& name, int pages)
{
    const QString folder = QStringLiteral(QUILLORA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    const QString file = folder + u'/' + name + u".pdf"_s;
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    // Closing flushes the data to disk, so that pdftoppm reads a complete file.
    out.close();
    QProcess raster;
    raster.start(u"pdftoppm"_s,
        {u"-png"_s, u"-r"_s, u"70"_s, u"-f"_s, u"1"_s, u"-l"_s, QString::number(pages), file, folder + u'/' + name});
    // A failed check here returns from this helper only: the test is marked as failed, but its
    // caller carries on with the next line. The PDF then stays in the folder, since the removal
    // below is not reached.
    QVERIFY(raster.waitForFinished(60000));
    QCOMPARE(raster.exitCode(), 0);
    QFile::remove(file);
}

} // namespace

class TestBroadsheetPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void masterSheetOfTwoClasses()
    {
        const Broadsheet sheet = sheetOf(60, {u"1A"_s, u"1B"_s});
        const QByteArray pdf
            = async::runTask(buildBroadsheetPdf(heading(false), letterhead(), sheet, english(), std::nullopt));
        keepPictures(pdf, u"broadsheet-two-classes"_s, 2);
        const QSize size = pageSize(pdf);
        QCOMPARE(size, QSize(842, 595)); // A4 landscape
        const QStringList pages = pdfPages(pdf);
        // Guards the access to pages[1] further down.
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        QVERIFY(pdfShows(pages[0], u"CLASS MARKSHEET"_s));
        QVERIFY(pdfShows(pages[0], u"Class master: Tina Teacher"_s));
        QVERIFY(pdfShows(pages[0], u"LYCÉE DE BONABÉRI"_s));
        // The title stands once on the first page, so the running line of school and title checked
        // on the second page is not repeated under the letterhead.
        QVERIFY2(pages[0].count(u"CLASS MARKSHEET"_s) == 1, qPrintable(pages[0]));
        QVERIFY(pdfShows(pages[1], u"Lycée de Bonabéri  ·  CLASS MARKSHEET"_s));
        // The class under each name, with the date of birth.
        QVERIFY2(pdfShows(pages[0], u"07/03/2011  ·  Form 1A"_s), qPrintable(pages[0]));
        QVERIFY(pdfShows(pages[0], u"Form 1B"_s));
        // The heading row on every page.
        for (const QString& page : pages) {
            QVERIFY2(pdfShows(page, u"Name and date of birth"_s), qPrintable(page));
            QVERIFY(pdfShows(page, u"Physics"_s));
            QVERIFY(pdfShows(page, u"Remark"_s));
        }
        QVERIFY(pdfShows(pages.last(), u"Pass rate"_s));
        QVERIFY(pdfShows(pages.last(), u"With an average"_s));
        // Four columns before the subjects, five subjects and three columns after them. The second
        // class adds no column.
        QCOMPARE(broadsheetHeadings(heading(false), sheet, *english()).size(), 4 + 5 + 3);
    }

    void departmentAverageColumns()
    {
        const Broadsheet sheet = sheetOf(7, {u"1A"_s});
        const QStringList headings = broadsheetHeadings(heading(true), sheet, *english());
        // The additional three are the averages of Languages, Sciences and the other subjects,
        // each placed right after the subjects it covers.
        QCOMPARE(headings.size(), 4 + 5 + 3 + 3);
        QCOMPARE(headings.mid(4, 8),
            (QStringList {u"English"_s, u"French"_s, u"Avg. Languages"_s, u"Maths"_s, u"Physics"_s, u"Avg. Sciences"_s,
                u"History"_s, u"Avg. Other subjects"_s}));
        // Index 6 is the first department average: four leading columns, then English and French.
        // Only the word for average changes with the language; the department name comes from the
        // data.
        QCOMPARE(
            broadsheetHeadings(heading(true), sheet, l10n::AppLocalizationsBilingual())[6], u"Avg. / Moy. Languages"_s);
        QCOMPARE(broadsheetHeadings(heading(true), sheet, l10n::AppLocalizationsFr())[6], u"Moy. Languages"_s);

        const QByteArray pdf
            = async::runTask(buildBroadsheetPdf(heading(true), letterhead(), sheet, english(), std::nullopt));
        keepPictures(pdf, u"broadsheet-departments"_s, 2);
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pdfShows(pages[0], u"Avg. Sciences"_s), qPrintable(pages[0]));
        QVERIFY(!pdfShows(pages[0], u"Form 1A"_s)); // one class: no class under the names
        QVERIFY(pdfShows(pages[0], u"--"_s)); // taken without a mark
    }

    void emptySheet()
    {
        // A sheet without pupils still has to give one page with its heading row, and a rate of 0%
        // although there is nobody to divide by.
        const QByteArray pdf
            = async::runTask(buildBroadsheetPdf(heading(false), letterhead(), Broadsheet(), english(), std::nullopt));
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pdfShows(pages[0], u"Name and date of birth"_s));
        QVERIFY(pdfShows(pages[0], u"0%"_s));
    }

    void reportOfOneClassAndOfTwo()
    {
        const QByteArray one
            = async::runTask(buildAcademiaReportPdf(heading(true), letterhead(), sheetOf(7, {u"1A"_s}), english()));
        QCOMPARE(pageSize(one), QSize(595, 842)); // A4 portrait
        const QString text = pdfPages(one).join(u'\n');
        // An empty string means that all the titles were found in the order given; otherwise the
        // comparison prints the one that broke it.
        QCOMPARE(firstOutOfOrder(text,
                     {u"Top students"_s, u"Lowest students"_s, u"By subject"_s, u"By department"_s,
                         u"Spread of averages"_s}),
            QString());
        QVERIFY(!text.contains(u"By class"_s));
        keepPictures(one, u"report-one-class"_s, 1);

        const QByteArray two = async::runTask(
            buildAcademiaReportPdf(heading(false), letterhead(), sheetOf(24, {u"1A"_s, u"1B"_s}), english()));
        const QString both = pdfPages(two).join(u'\n');
        QCOMPARE(firstOutOfOrder(both, {u"By subject"_s, u"By class"_s, u"Spread of averages"_s}), QString());
        QVERIFY(!both.contains(u"By department"_s)); // not asked for
    }

    void analyticsCharts()
    {
        const Broadsheet sheet = sheetOf(7, {u"1A"_s});
        const QByteArray pdf = async::runTask(
            buildAcademiaAnalyticsPdf(heading(false, u"ACADEMIC ANALYTICS"_s), letterhead(), sheet, english()));
        keepPictures(pdf, u"analytics-one-class"_s, 1);
        QCOMPARE(pageSize(pdf), QSize(595, 842));
        const QString text = pdfPages(pdf).join(u'\n');
        QVERIFY(!text.contains(u"By class"_s));
        QVERIFY(!text.contains(u"By department"_s));
        const qsizetype spread = text.indexOf(u"Spread of averages"_s);
        // indexOf gives -1 for a missing title, so this must hold before the position is used to
        // cut out the chart.
        QVERIFY(spread > 0);
        // Six bars, one per band, each with its count.
        const QString bars = text.mid(spread, text.indexOf(u"Printed"_s, spread) - spread);
        // Takes the first word of a line as the label and needs a number at its end, the count.
        // The multiline option lets ^ and $ match at each line instead of only at the ends of the
        // text.
        static const QRegularExpression bar(u"^\\s*(\\S+)\\s.*\\s(\\d+)\\s*$"_s, QRegularExpression::MultilineOption);
        QStringList labels;
        for (auto match = bar.globalMatch(bars); match.hasNext();)
            labels << match.next().captured(1);
        QCOMPARE(labels.size(), 6);
        QVERIFY(pdfShows(labels.last(), u"16+"_s)); // the plus sign does not come back from the text
    }

    void sectionsOfASheet()
    {
        const Broadsheet sheet = sheetOf(7, {u"1A"_s});
        const QList<ReportSection> sections = acReportSections(sheet, *english(), true);
        QCOMPARE(sections.size(), 5); // top, bottom, subjects, departments, spread
        // Seven pupils are split into four at the top and three at the bottom.
        QCOMPARE(sections[0].rows.size(), 4);
        QCOMPARE(sections[1].rows.size(), 3);
        // Pupil 0 is the weakest with (0 + 5 + 10) / 3 = 5; pupil 2 comes next with 38 / 5 = 7.6.
        QCOMPARE(sections[1].rows.first()[3], acNum(sheet.lowest())); // the weakest first
        QCOMPARE(sections[2].rows.size(), 5);
        QCOMPARE(sections[4].rows.size(), 6);
        // Without departments only that section goes. A section by class is absent in both cases,
        // as the sheet has one class.
        QCOMPARE(acReportSections(sheet, *english(), false).size(), 4);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for the
// slots to be found and linked.
QTEST_MAIN(TestBroadsheetPdf)
#include "test_broadsheet_pdf.moc"
