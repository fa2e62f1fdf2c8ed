/*
 * Builds PDF documents from table data and reads them back with the poppler tools, checking fonts,
 * page size and printed text. Smaller pieces, such as line breaking, column widths, summary lines
 * and letterhead rules, are called directly and compared with spelled-out values. The prompts, the
 * paginated table and the progress band are driven by clicks in a shown window, and what would go
 * to a printer is read from the list the fake printing keeps. Those tests share one messenger, one
 * fixed clock and one list of prints, set up once before the first test; the list is emptied
 * between tests.
 */
#include "../widgets/kit_fixture.h"

#include "core/platform/engine_access.h"
#include "core/print/document_prompts.h"
#include "core/print/pdf_blocks.h"
#include "core/print/pdf_document.h"
#include "core/print/pdf_table.h"
#include "core/print/pdf_text.h"
#include "core/print/print_progress_bar.h"
#include "core/print/print_service.h"
#include "core/print/table_print.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/snack_bar.h"
#include "engine/engine_messenger.h"
#include "l10n/catalogues.h"
#include "plugins/pdf_render_plugin.h"
#include "support/fake_clock.h"
#include "support/fake_printing.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include "core/print/pdf_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace quillora;
using l10n::DocumentLanguage;
using print::PrintableTable;
using print::TablePdfRequest;

namespace {

// A list of `count` pupils in four columns.
PrintableTable pupils(int count)
{
    // Rows vary by index so that totals can be worked out: odd indexes are Form 1 and even ones
    // Form 2, every third pupil is M, and ages run from 11 to 15. Names are padded to three
    // digits, so that a search for "Pupil 001" cannot stop at "Pupil 010".
    PrintableTable table;
    table.headers = {u"Name"_s, u"Class"_s, u"Gender"_s, u"Age"_s};
    // Age repeats its values, so it is marked numeric to be laid out as a number and kept out of
    // the summary lines.
    table.numericColumns = {3};
    table.flexWeights = {3, 2, 1, 1};
    for (int i = 0; i < count; ++i)
        table.rows.append({u"Pupil %1"_s.arg(i + 1, 3, 10, QChar(u'0')), i % 2 ? u"Form 1"_s : u"Form 2"_s,
            i % 3 ? u"F"_s : u"M"_s, QString::number(11 + i % 5)});
    return table;
}

// The source of the identity texts that the page tests look for. The school's own phone is blank
// on purpose: the printed "Tel:" line then has to come from the principal's number.
print::SchoolLetterhead letterhead()
{
    print::LetterheadSource source;
    source.name = u"Lycée de Bonabéri"_s;
    source.schoolCode = u"X"_s;
    source.address = u"BP 12"_s;
    source.city = u"Douala"_s;
    source.country = u"Cameroon"_s;
    source.phone = u"  "_s;
    source.principalPhone = u"+237 600 000 000"_s;
    source.email = u"office@bonaberi.cm"_s;
    return print::SchoolLetterhead::from(source, std::nullopt);
}

// Runs the asynchronous build to its end while the event loop keeps turning. A build that takes
// more than 30 seconds, or ends without a value, gives an empty array, so the caller's checks on
// the content are what report it.
QByteArray build(TablePdfRequest request)
{
    auto state = kit_test::start(print::buildTablePdf(std::move(request)));
    if (!QTest::qWaitFor([&state] { return state->done; }, 30000))
        return {};
    return state->value.value_or(QByteArray());
}

using testing::poppler;

bool shows(const QString& text, const QString& part)
{
    return testing::pdfShows(text, part);
}

QStringList pagesOf(const QByteArray& pdf)
{
    return testing::pdfPages(pdf);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and fontsEmbedded() has to stay
// the first test because it is about the first document of the process. A slot ending in _data
// fills the rows for the test of the same name, which then runs once per row.
class TestPrint : public QObject {
    Q_OBJECT

    async::FakeClock m_clock {QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toUTC()};
    // Declared after m_clock so that it is destroyed before the clock it refers to. The clock is
    // set from a local time of 14:07 and turned into UTC, so the printed stamp reads 14:07
    // whatever time zone the test runs in.
    std::unique_ptr<async::ClockOverride> m_clockOverride;
    engine::EngineMessenger m_messenger;
    std::shared_ptr<testing::KeptPrints> m_prints;

private Q_SLOTS:
    // The order matters: the rendering channel and the fake printing are put on the messenger
    // before it starts delivering, and it becomes the messenger the program uses once both are in
    // place.
    void initTestCase()
    {
        kit_test::setUpTheme();
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        m_clockOverride = std::make_unique<async::ClockOverride>(m_clock);
        host::installPdfRenderChannel(m_messenger);
        m_prints = testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        platform::setMessengerForTesting(&m_messenger);
    }

    // Qt Test calls this after each test and each data row, so a test may count prints from zero.
    void cleanup() { m_prints->prints.clear(); }

    // The first document of the process embeds Inter regular and bold as TrueType outlines, not Type 3.
    void fontsEmbedded()
    {
        // The second pass covers a document made when the process already holds whatever the first
        // one loaded.
        for (int document = 0; document < 2; ++document) {
            const QByteArray pdf
                = build({false, DocumentLanguage::en, letterhead(), {}, {}, {}, pupils(3), u"List"_s, {}});
            const QString fonts = poppler(u"pdffonts"_s, pdf);
            QVERIFY2(!fonts.contains(u"Type 3"_s), qPrintable(fonts));
            // A row of pdffonts lists name, type, encoding and then whether the font is embedded,
            // so the closing "yes" is the embedding itself.
            QVERIFY2(fonts.contains(QRegularExpression(u"Inter-Regular\\s+CID TrueType\\s+Identity-H\\s+yes"_s))
                    && fonts.contains(QRegularExpression(u"Inter-Bold\\s+CID TrueType\\s+Identity-H\\s+yes"_s)),
                qPrintable(fonts));
        }
    }

    // A document measures each text once; what it keeps is what measuring it anew gives, and lines fit their width.
    void textsMeasuredOncePerDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        // 0 sets no limit: the "wraps" row has 0 and must give more than one line.
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines"); // empty: more than one line, not spelled out
        QTest::newRow("fits") << u"Mathematics"_s << 200.0 << 0 << QStringList {u"Mathematics"_s};
        QTest::newRow("trailing spaces") << u"Total   "_s << 200.0 << 0 << QStringList {u"Total"_s};
        // The expected list holds one empty string and is therefore not an empty list: empty text
        // still makes one line, and the exact comparison is used.
        QTest::newRow("empty") << QString() << 200.0 << 0 << QStringList {QString()};
        QTest::newRow("line feed") << u"Sequence\n1"_s << 200.0 << 0 << QStringList {u"Sequence"_s, u"1"_s};
        QTest::newRow("wraps") << u"A good term. Keep it up, and read more."_s << 60.0 << 0 << QStringList();
        QTest::newRow("one word too wide") << u"Mathematics"_s << 20.0 << 0 << QStringList();
        QTest::newRow("cut with an ellipsis")
            << u"A good term. Keep it up."_s << 40.0 << 1 << QStringList {u"A good…"_s};
    }
    void textsMeasuredOncePerDocument()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(int, maxLines);
        QFETCH(QStringList, lines);
        // A one-pixel image is enough, since nothing is drawn: it only lends its resolution to the
        // font measuring. 1200 dots per inch is 1200 / 0.0254, about 47244 dots per metre.
        QImage device(1, 1, QImage::Format_ARGB32);
        device.setDotsPerMeterX(qRound(1200 / 0.0254));
        device.setDotsPerMeterY(qRound(1200 / 0.0254));
        print::TextMeasures measures;
        // The scale is device dots per point, 1200 / 72 or about 16.67, and has to agree with the
        // resolution set on the image. This context has no store of measures, so it measures anew
        // and serves as the reference.
        const print::LayoutContext plain {&device, 1200 / 72.0, print::pdfThemeNow()};
        print::LayoutContext kept = plain;
        kept.measures = &measures;
        print::TextStyle style;
        style.maxLines = maxLines;
        const print::TextLines fresh = print::breakLines(plain, text, style, width);
        // The first pass starts with an empty store and the second finds what the first left
        // there; both have to equal the fresh result, widths included.
        for (int pass = 0; pass < 2; ++pass) {
            const print::TextLines again = print::breakLines(kept, text, style, width);
            QCOMPARE(again.lines, fresh.lines);
            QCOMPARE(again.widths, fresh.widths);
        }
        if (!lines.isEmpty()) {
            QCOMPARE(fresh.lines, lines);
            return;
        }
        // For rows without spelled-out lines the rules are checked instead. Spaces are taken out
        // of both sides because a break may swallow the space it falls on, while no other
        // character may be lost, even when a single word is split.
        QVERIFY(fresh.lines.size() > 1);
        QCOMPARE(fresh.lines.join(QString()).remove(u' '), QString(text).remove(u' '));
        for (const double w : fresh.widths)
            QVERIFY2(w <= width + 0.05, qPrintable(QString::number(w)));
    }

    // 120 rows: A4 pages, the header row on every page, the page count, and page 1's identity.
    void tableOnPages_data()
    {
        // The expected sizes are A4 in points with the sides swapped for landscape, written just
        // as pdfinfo prints them.
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("size");
        QTest::newRow("portrait") << false << u"595.28 x 841.89 pts (A4)"_s;
        QTest::newRow("landscape") << true << u"841.89 x 595.28 pts (A4)"_s;
    }
    void tableOnPages()
    {
        QFETCH(bool, landscape);
        QFETCH(QString, size);
        const QByteArray pdf = build(
            {landscape, DocumentLanguage::en, letterhead(), u"Ada Fon"_s, {}, {}, pupils(120), u"Student list"_s, {}});
        const QString info = poppler(u"pdfinfo"_s, pdf);
        QVERIFY2(info.contains(u"Page size:       "_s + size), qPrintable(info));
        const QStringList pages = pagesOf(pdf);
        // The checks below look at pages[1], and a list this long has to run over at least two
        // page breaks.
        QVERIFY(pages.size() >= 3);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            QVERIFY2(pages[i].contains(QRegularExpression(u"No\\.\\s+Name\\s+Class\\s+Gender\\s+Age"_s)),
                qPrintable(pages[i]));
            QVERIFY(pages[i].contains(u"Page %1 of %2"_s.arg(i + 1).arg(pages.size())));
            QVERIFY2(shows(pages[i], u"Printed by Ada Fon on 2024-03-05 14:07"_s), qPrintable(pages[i].right(400)));
        }
        // Page 1 carries the full letterhead with the name in capitals; the next page has a short
        // running line with the name as typed and no school code.
        QVERIFY(shows(pages[0], u"LYCÉE DE BONABÉRI"_s));
        QVERIFY(shows(pages[0], u"School code: X"_s));
        QVERIFY(shows(pages[0], u"BP 12 · Douala, Cameroon"_s));
        QVERIFY(shows(pages[0], u"Tel: +237 600 000 000"_s));
        QVERIFY(shows(pages[0], u"120 records"_s));
        // Of the indexes 0 to 119, 60 are odd and 60 even. The equal counts are ordered by text,
        // which puts Form 1 first.
        QVERIFY(shows(pages[0], u"Class: Form 1 60, Form 2 60"_s));
        QVERIFY(pages[1].contains(QRegularExpression(u"Lycée de Bonabéri\\s+·\\s+Student list"_s)));
        QVERIFY(!pages[1].contains(u"School code"_s));
        // Every row printed once, in order.
        const QString all = pages.join(QString());
        // A missing name gives -1, which is never greater than last, so it fails even for the
        // first pupil. A name found before its predecessor fails as well.
        int last = -1;
        for (int i = 1; i <= 120; ++i) {
            const int at = int(all.indexOf(u"Pupil %1"_s.arg(i, 3, 10, QChar(u'0'))));
            QVERIFY2(at > last, qPrintable(QString::number(i)));
            last = at;
        }
    }

    // The frame's texts in French and in both languages.
    void languages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // The request's title is the English "Student list - Form 1", so the French title here
        // shows that the document translates the known part and keeps the class name.
        QTest::newRow("French") << int(DocumentLanguage::fr)
                                << QStringList {u"N°"_s, u"Classe"_s, u"Liste des élèves - Form 1"_s,
                                       u"Code de l'établissement : X"_s, u"Tél. : +237"_s, u"Page 1 sur 1"_s,
                                       u"Imprimé le 2024-03-05 14:07"_s, u"3 enregistrements"_s}
                                << QStringList {u"No."_s, u"School code"_s};
        QTest::newRow("bilingual") << int(DocumentLanguage::bilingual)
                                   << QStringList {u"No."_s, u"N°"_s, u"Class / Classe"_s, u"Bilingual school"_s,
                                          u"Établissement bilingue"_s, u"Tel: +237"_s, u"Tél. : +237"_s,
                                          u"Page 1 of 1 / Page 1 sur 1"_s}
                                   << QStringList {};
    }
    void languages()
    {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        const QByteArray pdf = build({false, DocumentLanguage::Value(language), letterhead(), {}, {}, {}, pupils(3),
            u"Student list - Form 1"_s, {}});
        // The -layout option keeps texts side by side as they stand on the page, which suits
        // phrases that run along one line.
        const QString text = poppler(u"pdftotext"_s, pdf, {u"-layout"_s});
        for (const QString& part : expected)
            QVERIFY2(shows(text, part), qPrintable(part + u"\n"_s + text));
        for (const QString& part : absent)
            QVERIFY2(!shows(text, part), qPrintable(part));
        // Read a second time in the tool's default order, where the two languages of the bilingual
        // footer are looked for separately.
        const QString raw = poppler(u"pdftotext"_s, pdf);
        if (language == DocumentLanguage::bilingual)
            QVERIFY2(raw.contains(u"Imprimé le"_s) && raw.contains(u"Printed"_s), qPrintable(raw));
    }

    // Page 1 of a bilingual list as the page-rendering plug-in draws it, kept for a person to look at.
    void bilingualPageImage()
    {
        print::SchoolLetterhead head = letterhead();
        QImage badge(120, 160, QImage::Format_ARGB32);
        badge.fill(QColor(0x1E, 0x26, 0x70));
        // The badge goes into the letterhead as encoded PNG bytes, so the image is first written
        // to a buffer in memory.
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        badge.save(&png, "PNG");
        head.badge = png.data();
        const QByteArray pdf = build({false, DocumentLanguage::bilingual, head, u"Ada Fon"_s, {},
            u"Form 1 and Form 2"_s, pupils(40), u"Student list"_s, {}});
        // The callback writes into this local, which is read straight after the call with no wait:
        // the reply has to arrive before invokeMethod returns. Pages are counted from 0 here.
        QVariant answer;
        m_messenger.invokeMethod(engine::channels::pdfRender,
            {u"renderPage"_s, QVariantMap {{u"data"_s, pdf}, {u"page"_s, 0}, {u"scale"_s, 2.0}}},
            [&answer](engine::MethodResult result) { answer = result.value; });
        const QImage page = QImage::fromData(answer.toByteArray());
        // At scale 2, A4's 595.28 x 841.89 points become 1190.56 x 1683.78, rounded to 1191 x 1684
        // pixels.
        QCOMPARE(page.size(), QSize(1191, 1684));
        // A blank or nearly blank page would have too few colours to pass.
        QVERIFY(testing::distinctColours(page) > 4);
        QVERIFY(!testing::keepScreenshot(page, u"print"_s, u"bilingual_list_page1"_s).isEmpty());
    }

    // A column earns a line when its values repeat and are few: the counts run from the largest
    // down, and columns that say nothing useful give no line at all.
    void summary_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("expected");
        const QStringList one {u"Grade"_s};
        // Turns a plain list of values into rows of one cell each, the shape tableSummary takes.
        auto column = [](QStringList values) {
            QList<QStringList> rows;
            for (const QString& value : values)
                rows.append({value});
            return rows;
        };
        QTest::newRow("A A B") << one << column({u"A"_s, u"A"_s, u"B"_s}) << QStringList {u"Grade: A 2, B 1"_s};
        QTest::newRow("one row") << one << column({u"A"_s}) << QStringList {};
        QTest::newRow("all differ") << one << column({u"A"_s, u"B"_s, u"C"_s}) << QStringList {};
        // A occurs twice here, so it is the six distinct values, and not a lack of repeats, that
        // leave the column out.
        QTest::newRow("six values") << one << column({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"A"_s})
                                    << QStringList {};
        // The blank, the dash and the empty cell are not counted, which leaves B, A, B: B 2, A 1.
        QTest::newRow("blank and dash left out")
            << one << column({u"B"_s, u" "_s, u"-"_s, u"A"_s, u"B"_s, u""_s}) << QStringList {u"Grade: B 2, A 1"_s};
        // Both values occur twice, and the tie is settled by a comparison that puts capital B
        // before small b. The two are counted apart.
        QTest::newRow("ties by text") << one << column({u"b"_s, u"B"_s, u"b"_s, u"B"_s})
                                      << QStringList {u"Grade: B 2, b 2"_s};
        // The header is recognised as a row number column in spite of the spaces around it; its
        // repeated 1 would otherwise give a line.
        QTest::newRow("hash header skipped") << QStringList {u" # "_s} << column({u"1"_s, u"1"_s}) << QStringList {};
        QList<QStringList> four {
            {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"x"_s, u"y"_s, u"z"_s, u"w"_s}};
        // All four columns have a value that occurs twice, so S is missing just because the first
        // three columns have used up the lines.
        QTest::newRow("three lines at most") << QStringList {u"P"_s, u"Q"_s, u"R"_s, u"S"_s} << four
                                             << QStringList {u"P: a 2, x 1"_s, u"Q: b 2, y 1"_s, u"R: c 2, z 1"_s};
    }
    void summary()
    {
        QFETCH(QStringList, headers);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, expected);
        QCOMPARE(print::tableSummary(l10n::AppLocalizationsEn(), headers, {}, rows), expected);
    }

    // A French list sets the colon off its header, as French writes it; the bilingual one writes the English.
    void theSummaryColonFollowsTheDocumentLanguage()
    {
        const QList<QStringList> rows {{u"1A"_s}, {u"1A"_s}, {u"2B"_s}};
        QCOMPARE(print::tableSummary(l10n::AppLocalizationsFr(), {u"Classe"_s}, {}, rows),
            QStringList {u"Classe\u00a0: 1A 2, 2B 1"_s});
        QCOMPARE(print::tableSummary(l10n::AppLocalizationsBilingual(), {u"Class / Classe"_s}, {}, rows),
            QStringList {u"Class / Classe: 1A 2, 2B 1"_s});
    }

    // Numeric columns are named by index. Age holds 1, 1, 2 and would qualify by its repeats, so
    // its absence is due to the {0} alone.
    void numericColumnsLeftOutOfSummary()
    {
        const QList<QStringList> rows {{u"1"_s, u"A"_s}, {u"1"_s, u"A"_s}, {u"2"_s, u"B"_s}};
        QCOMPARE(print::tableSummary(l10n::AppLocalizationsEn(), {u"Age"_s, u"G"_s}, {0}, rows),
            QStringList {u"G: A 2, B 1"_s});
    }

    // Widths that cannot fit shrink in proportion and never below zero; a block taller than a page ends.
    void layoutLimits()
    {
        using print::Width;
        // The fixed widths ask for 400 where 200 is there, so both are halved to 150 and 50, and
        // the flexible column gets the nothing that is left.
        const QList<double> widths
            = print::resolveWidths({Width::fixed(300), Width::fixed(100), Width::flex()}, {}, 200);
        QCOMPARE(widths, (QList<double> {150, 50, 0}));
        // Negative room counts as none, for fixed and flexible columns alike.
        QCOMPARE(print::resolveWidths({Width::fixed(30), Width::flex(2), Width::flex(1)}, {}, -10),
            (QList<double> {0, 0, 0}));

        // The theme is loaded asynchronously and the document takes it in its constructor, so
        // loading has to finish first.
        auto state = kit_test::start(print::pdfTheme());
        QTRY_VERIFY(state->done);
        print::PdfDocument document(*state->value, {});
        document.add(print::box(nullptr, {.fill = Qt::gray, .height = 5000})); // indivisible: clipped
        document.add(print::text(QString(20000, u'x'), {})); // split by lines
        QList<QList<print::Block>> rows {{print::text(QString(9000, u'y'), {})}, {print::text(u"after"_s, {})}};
        document.add(print::table({{}}, {print::text(u"Head"_s, {})}, rows)); // a row taller than a page: clipped
        const QByteArray pdf = document.save();
        const int pages = testing::pdfPageCount(pdf);
        // The upper limit matters as much as the lower one: a block that never fits must not keep
        // asking for new pages.
        QVERIFY2(pages >= 4 && pages < 40, qPrintable(QString::number(pages)));
        // The row after the one that is too tall still has to be printed; clipping a row must not
        // end the table.
        QVERIFY(poppler(u"pdftotext"_s, pdf).contains(u"after"_s));
    }

    // A school that issues French only: no language picker, French, and a blank title gives the suggested one.
    void titlePromptFrenchOnly()
    {
        const auto window = kit_test::shownWindow(900, 700);
        const auto answer
            = kit_test::start(print::askDocumentTitle(window.get(), u"Liste des élèves"_s, {DocumentLanguage::fr}));
        auto* sheet = window->findChild<widgets::AppSheet*>();
        QVERIFY(sheet);
        QVERIFY(!sheet->findChild<print::LanguagePicker*>());
        auto* field = sheet->findChild<QLineEdit*>(u"printTitleField"_s);
        QCOMPARE(field->text(), u"Liste des élèves"_s);
        // Spaces alone count as blank, so confirming falls back to the suggested title.
        field->setText(u"   "_s);
        QTest::mouseClick(window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
        // There are two optionals: the outer one says the task gave a result, the inner one holds
        // the user's choice and is empty after Cancel.
        QVERIFY(answer->value->has_value());
        QCOMPARE((*answer->value)->language, DocumentLanguage::fr);
        QCOMPARE((*answer->value)->title, u"Liste des élèves"_s);
    }

    void titlePromptBilingual()
    {
        const auto window = kit_test::shownWindow(900, 700);
        // Bilingual may issue more than one language, which is what brings up the picker the
        // French-only prompt lacks.
        const auto answer = kit_test::start(print::askDocumentTitle(
            window.get(), u"Student list"_s, DocumentLanguage(DocumentLanguage::bilingual).issuable()));
        QTRY_VERIFY(window->findChild<print::LanguagePicker*>());
        QTest::mouseClick(window->findChild<QPushButton*>(u"documentLanguage_bilingual"_s), Qt::LeftButton);
        auto* field = window->findChild<QLineEdit*>(u"printTitleField"_s);
        // Return in the field confirms like the button does, and the spaces around the title are
        // trimmed.
        field->setText(u"  Form 1  "_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(answer->done);
        QCOMPARE((*answer->value)->language, DocumentLanguage::bilingual);
        QCOMPARE((*answer->value)->title, u"Form 1"_s);

        // Cancelling still finishes the task; it yields an empty inner optional, which callers
        // must tell apart from a title.
        const auto cancelled = kit_test::start(print::askDocumentTitle(window.get(), u"X"_s, {DocumentLanguage::en}));
        QTRY_VERIFY(window->findChild<QPushButton*>(u"printCancel"_s));
        QTest::mouseClick(window->findChild<QPushButton*>(u"printCancel"_s), Qt::LeftButton);
        QTRY_VERIFY(cancelled->done);
        QVERIFY(!cancelled->value->has_value());
    }

    void languagePromptSkipsOneLanguage()
    {
        const auto window = kit_test::shownWindow(900, 700);
        const auto answer = kit_test::start(print::askDocumentLanguage(window.get(), {DocumentLanguage::fr}));
        // Not a waiting check: with a single language the answer has to be there as soon as the
        // task is started, with no sheet opened.
        QVERIFY(answer->done);
        QCOMPARE(**answer->value, DocumentLanguage::fr);
        QVERIFY(!window->findChild<widgets::AppSheet*>());
    }

    // The paginated table prints every matching row in the order shown, through the printing plug-in.
    void paginatedTablePrints()
    {
        struct Pupil {
            QString name;
            QString form;
        };
        const auto window = kit_test::shownWindow(900, 700);
        widgets::PaginatedTable<Pupil>::Fields fields;
        // Numbers run from 00 to 29, so a search for "Pupil 2" matches 20 to 29: the ten records
        // expected in the print.
        for (int i = 0; i < 30; ++i)
            fields.rows.append({u"Pupil %1"_s.arg(i, 2, 10, QChar(u'0')), i < 20 ? u"Form 1"_s : u"Form 2"_s});
        fields.columns = {widgets::textColumn<Pupil>(u"Name"_s, [](const Pupil& p) { return p.name; }),
            widgets::textColumn<Pupil>(u"Class"_s, [](const Pupil& p) { return p.form; })};
        fields.pageSize = 10;
        print::TablePrintSpec spec;
        spec.title = u"Student list"_s;
        spec.schoolName = u"Lycée de Bonabéri"_s;
        fields.printSpec = spec;
        auto* table = new widgets::PaginatedTable<Pupil>(fields, window.get());
        table->resize(880, 680);
        table->show();
        // The first toggle sorts by name upwards and the second turns it round, so Pupil 29 has to
        // come before Pupil 20 in the PDF.
        table->toggleSort(0);
        table->toggleSort(0); // descending
        table->searchField()->setText(u"Pupil 2"_s);
        auto* button = table->findChild<QPushButton*>(u"tablePrint"_s);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        auto* field = window->findChild<QLineEdit*>(u"printTitleField"_s);
        QTRY_VERIFY(field);
        // The search text is added to the suggested title, so the paper says which part of the
        // list it shows.
        QCOMPARE(field->text(), u"Student list - Pupil 2"_s);
        QTest::mouseClick(window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE(m_prints->prints.size(), 1);
        // Waited for separately, because the print reaches the fake printer before the table has
        // necessarily ended its own printing state.
        QTRY_VERIFY(!table->isPrinting());
        QCOMPARE(m_prints->prints[0].name, u"Student list - Pupil 2"_s);
        const QString text = poppler(u"pdftotext"_s, m_prints->prints[0].pdf);
        QVERIFY(text.contains(u"LYCÉE DE BONABÉRI"_s));
        QVERIFY(text.indexOf(u"Pupil 29"_s) < text.indexOf(u"Pupil 20"_s));
        QVERIFY(text.contains(u"10 records"_s));
        QVERIFY(!text.contains(u"Pupil 19"_s));

        // Nothing matches: nothing to print.
        table->searchField()->setText(u"nobody"_s);
        // No prompt is involved: the message has to be there as soon as print() returns.
        table->print();
        QCOMPARE(widgets::transientMessageIn(window.get()), u"There is nothing to print."_s);

        // A plug-in failure is reported.
        m_prints->failure = u"no printer"_s;
        // Clearing the search brings the rows back; otherwise print() would stop at the empty list
        // and never reach the failing plug-in.
        table->searchField()->setText(QString());
        table->print();
        QTRY_VERIFY(window->findChild<QPushButton*>(u"printConfirm"_s));
        QTest::mouseClick(window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        QTRY_VERIFY(widgets::transientMessageIn(window.get()).startsWith(u"Could not prepare the document: "_s));
        QVERIFY(!table->isPrinting());
        // cleanup() empties the kept prints but leaves this setting, which would make prints in
        // later tests fail too.
        m_prints->failure.clear();
    }

    // While a long document is made, a band along the bottom of the window shows it and the window goes on
    // answering; Cancel on the band stops the making, and nothing reaches the printer.
    void aPrintCancelledOnItsBandSendsNothing()
    {
        const auto window = kit_test::shownWindow(900, 700);
        // layoutPdf is given no window, yet the band is looked for in this one, so it is made the
        // active window first.
        window->activateWindow();
        // layoutPdf takes a function that starts the making, not a finished document. 3000 rows
        // keep it busy long enough for the band to appear and be clicked.
        auto producer = [] {
            return print::buildTablePdf(
                {false, DocumentLanguage::en, letterhead(), {}, {}, {}, pupils(3000), u"List"_s, {}});
        };
        auto printing = kit_test::start(print::layoutPdf(producer, u"List"_s));
        print::PrintProgressBar* band = nullptr;
        QTRY_VERIFY((band = window->findChild<print::PrintProgressBar*>()) != nullptr);
        QVERIFY(band->isVisible());
        QVERIFY2(band->text().startsWith(u"Preparing the document"_s), qPrintable(band->text()));
        QTest::mouseClick(band->findChild<QPushButton*>(u"printProgressCancel"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(printing->done, 60000);
        // A cancelled print ends normally with false; an empty optional would mean that the task
        // gave no value.
        QCOMPARE(printing->value, std::optional<bool>(false));
        QVERIFY(m_prints->prints.isEmpty());
        QTRY_VERIFY(!window->findChild<print::PrintProgressBar*>());

        // A print let run sends the document, and the band goes.
        auto shortOne = [] {
            return print::buildTablePdf(
                {false, DocumentLanguage::en, letterhead(), {}, {}, {}, pupils(40), u"List"_s, {}});
        };
        auto printed = kit_test::start(print::layoutPdf(shortOne, u"List"_s));
        QTRY_VERIFY_WITH_TIMEOUT(printed->done, 30000);
        QCOMPARE(printed->value, std::optional<bool>(true));
        // The count covers the whole test, so one print also confirms that the cancelled document
        // did not arrive late.
        QCOMPARE(m_prints->prints.size(), 1);
        QTRY_VERIFY(!window->findChild<print::PrintProgressBar*>());
    }

    void noPrintableColumns()
    {
        struct Row {
            int n = 0;
        };
        const auto window = kit_test::shownWindow(900, 700);
        widgets::PaginatedTable<Row>::Fields fields;
        // Two rows are given so that the print gets past the check for an empty list and fails on
        // its columns instead.
        fields.rows = {{1}, {2}};
        widgets::TableColumn<Row> column;
        column.header = u"Picture"_s;
        // This column can only make a widget for the screen and has no text to put on paper,
        // unlike those made by textColumn.
        column.cell = [](const Row&) { return new QWidget; };
        fields.columns = {column};
        fields.printSpec = print::TablePrintSpec {};
        auto* table = new widgets::PaginatedTable<Row>(fields, window.get());
        table->resize(880, 600);
        table->show();
        table->print();
        QTRY_VERIFY(window->findChild<QPushButton*>(u"printConfirm"_s));
        QTest::mouseClick(window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        // The columns are judged after the title is confirmed, so the prompt still opens and the
        // message follows it.
        QTRY_COMPARE(widgets::transientMessageIn(window.get()), u"This list has no printable columns."_s);
        QVERIFY(m_prints->prints.isEmpty());
    }

    // Parts are trimmed and blank ones dropped before joining: " Douala ", a blank region and
    // "Cameroon" give "Douala, Cameroon" with no stray comma. With no street address, the address
    // line is the locality alone, and a letterhead with nothing set gives an empty line.
    void letterheadRules()
    {
        print::LetterheadSource source;
        source.city = u" Douala "_s;
        source.region = u"  "_s;
        source.country = u"Cameroon"_s;
        const print::SchoolLetterhead head = print::SchoolLetterhead::from(source, std::nullopt);
        QCOMPARE(head.locality, u"Douala, Cameroon"_s);
        QCOMPARE(head.addressLine(), u"Douala, Cameroon"_s);
        QCOMPARE(head.phone, QString());
        QCOMPARE(print::SchoolLetterhead().addressLine(), QString());
    }
};

// The test class is declared in a source file, so the generated moc code has to be included after
// it.
QTEST_MAIN(TestPrint)
#include "test_print.moc"
