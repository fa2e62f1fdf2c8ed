// Printing the cards of a class with its template: one PDF, the documents cache, the choice of pupils.
#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/data/pdf/card_pdf.h"
#include "l10n/catalogues.h"
#include "quillora_domain/report_template/builtin_templates.h"
#include "report_class_fixture.h"
#include "support/fake_clock.h"
#include "support/local_database_fixture.h"
#include "support/pdf_text.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using namespace quillora::reportcards;
using quillora::reportcards::testing::CountingReads;
using quillora::reportcards::testing::ReportClassFixture;
using quillora::testing::pdfPageCount;
using quillora::testing::pdfPages;
using quillora::testing::pdfShows;
using quillora::testing::poppler;

namespace {

// Reads that fail while `failing` is set.
class FailingReads : public ReportReads {
public:
    // The throw happens inside a coroutine, so the error travels in the returned task and surfaces
    // where that task is awaited, as it would for a failing query.
    QCoro::Task<local::ResultSet> getAll(QString sql, local::Params params) const override
    {
        if (failing)
            throw std::runtime_error("database unavailable");
        auto task = ReportReads::getAll(std::move(sql), std::move(params));
        co_return co_await task;
    }
    bool failing = true;
};

// Gives the path of a file in the artefacts folder and creates the folder, not the file. mkpath
// also succeeds when the folder is already there, so the call can be repeated.
QString artefact(const QString& name)
{
    const QString folder = QStringLiteral(QUILLORA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, with init and cleanup around every
// test function and every data row. The tests that need a database seed the same fixture class
// with 60, 4 or 2 pupils, so neither the database nor the cached cards of one run may reach the
// next.
class TestCardPrinting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS)); }
    // The cache outlives a test function. Without this, 60 cards built by one test could be handed
    // to a later one that seeded 4 pupils.
    void init() { clearClassCardsCache(); }
    // Runs after a failed check too, where the test function has returned early, and does nothing
    // for the tests that opened no database.
    void cleanup() { m_db.reset(); }

    // Runs first, as it checks the embedded fonts: with Qt 6.4 a PDF made in a later test function of the same
    // process may set its text in a fallback font.
    void aClassOfSixtyInEachLanguage_data()
    {
        QTest::addColumn<l10n::DocumentLanguage>("language");
        QTest::addColumn<QString>("heading");
        QTest::newRow("en") << l10n::DocumentLanguage(l10n::DocumentLanguage::en) << u"Subject"_s;
        QTest::newRow("fr") << l10n::DocumentLanguage(l10n::DocumentLanguage::fr) << u"Matière"_s;
        QTest::newRow("bilingual") << l10n::DocumentLanguage(l10n::DocumentLanguage::bilingual) << u"Matière"_s;
    }
    void aClassOfSixtyInEachLanguage()
    {
        QFETCH(l10n::DocumentLanguage, language);
        QFETCH(QString, heading);
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_db, 60);
        QStringList everyone;
        // The ids run from pupil 0 to pupil 59, the reverse of the printed order: pupil 59 is
        // LAST001 and comes on the first page, pupil 0 is LAST060 and comes on the last.
        for (int p = 0; p < 60; ++p)
            everyone << ReportClassFixture::pupilId(p);
        const QByteArray pdf = async::runTask(
            printWithTemplate({}, language, ReportPeriod::term, u"s1"_s, everyone, u"t1"_s, {.subClassId = u"c1"_s}));
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 60);
        QVERIFY2(pdfShows(pages[0], u"FIRSTP59 LAST001"_s), qPrintable(pages[0]));
        QVERIFY(pdfShows(pages[0], heading));
        QVERIFY(pdfShows(pages[0], u"Subject 14"_s));
        QVERIFY(pdfShows(pages[0], u"1 / 60"_s));
        QVERIFY(pdfShows(pages[59], u"FIRSTP00 LAST060"_s));
        QVERIFY(pdfShows(pages[59], u"60 / 60"_s));
        const QString fonts = poppler(u"pdffonts"_s, pdf);
        // pdffonts ends a font line with the embedded, subset and unicode columns, then the object
        // number. Two more yes/no columns and a number must follow the match, so only a "no" in
        // the embedded column counts: "no yes yes 12" matches, "yes no yes 12" does not.
        static const QRegularExpression notEmbedded(u"\\s(no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+"_s);
        QVERIFY2(fonts.contains(u"Inter-Regular"_s) && fonts.contains(u"Inter-Bold"_s), qPrintable(fonts));
        QVERIFY2(!fonts.contains(u"DejaVu"_s) && !notEmbedded.match(fonts).hasMatch(), qPrintable(fonts));

        // The first card of each language is kept as a picture.
        const QString stem = artefact(u"report-card-"_s + language.code());
        const QString file = stem + u".pdf"_s;
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        out.close();
        QProcess raster;
        // Only page 1 is drawn, at 80 dots per inch. With -singlefile no page number is added to
        // the name, which is why the picture is expected at the stem plus .png.
        raster.start(u"pdftoppm"_s,
            {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, file, stem});
        QVERIFY(raster.waitForFinished(60000));
        QVERIFY(QFile::exists(stem + u".png"_s));
        QFile::remove(file);
    }

    void pagesAreNumberedThroughTheDocument()
    {
        const QList<ReportCardDocument> cards(3, ReportCardDocument::sample(3));
        const l10n::AppLocalizationsEn english;
        const QByteArray pdf = async::runTask(
            renderReportCards(cards, english, domain::templates::BuiltinTemplates::byId(u"builtin:standard"_s)));
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(pdfShows(pages[i], u"%1 / 3"_s.arg(i + 1)), qPrintable(pages[i]));

        // A badge on every card is one picture in the file, not one per page.
        QList<ReportCardDocument> badged = cards;
        // A format without alpha: PDF keeps transparency as a second image object, which the count
        // of /Subtype /Image below would include.
        QImage badge(120, 120, QImage::Format_RGB32);
        badge.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        badge.save(&buffer, "PNG");
        for (ReportCardDocument& card : badged)
            card.images.badge = png;
        const QByteArray withBadges = async::runTask(
            renderReportCards(badged, english, domain::templates::BuiltinTemplates::byId(u"builtin:standard"_s)));
        QCOMPARE(withBadges.count("/Subtype /Image"), 1);

        // No cards still give a PDF, with a page tree of length zero; the refusal of an empty
        // choice belongs to printWithTemplate.
        const QByteArray none = async::runTask(renderReportCards({}, english, domain::templates::ReportTemplate {}));
        QVERIFY(none.startsWith("%PDF"));
        QCOMPARE(pdfPageCount(none), 0);
        QVERIFY(none.contains("/Count 0"));
    }

    // A block taller than a page: plain text continues on the next pages, a framed one is cut at the page end.
    void blocksTallerThanAPage_data()
    {
        QTest::addColumn<bool>("framed");
        QTest::newRow("text") << false;
        QTest::newRow("framed") << true;
    }
    void blocksTallerThanAPage()
    {
        QFETCH(bool, framed);
        domain::templates::FreeTextSettings settings;
        settings.text = {u"word "_s.repeated(4000), {}};
        domain::templates::BlockStyle style;
        if (framed)
            style.border = domain::templates::FrameWeight::thin;
        domain::templates::ReportTemplate layout;
        layout.blocks = {std::make_shared<const domain::templates::FreeTextBlock>(settings, style)};
        const l10n::AppLocalizationsEn english;
        const QByteArray pdf = async::runTask(renderReportCards({ReportCardDocument::sample(1)}, english, layout));
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(u"word"_s));
        // Both rows come to two pages, so the page count cannot tell them apart; the words on the
        // second page do.
        QCOMPARE(pages[1].contains(u"word"_s), !framed);
    }

    void theCacheKeepsAClassForTwoMinutes()
    {
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_db, 4);
        async::FakeClock clock;
        const async::ClockOverride installed(clock);
        // Clearing the cache leaves this counter alone, as the last check shows (4 builds before
        // the clearing, 5 after), so the checks use the difference from here.
        const int before = classCardsBuilds();
        const auto draw = [] {
            return async::runTask(classCards({}, ReportPeriod::term, u"s1"_s, std::nullopt, u"c1"_s, u"t1"_s));
        };
        QCOMPARE(draw().docs.size(), 4);
        clock.advance(119s);
        draw();
        QCOMPARE(classCardsBuilds() - before, 1);
        // 119 s + 2 s = 121 s after the first build, past the limit of 120 s. The read at 119 s
        // did not renew the entry, or this one would find it only 2 s old.
        clock.advance(2s);
        draw();
        QCOMPARE(classCardsBuilds() - before, 2);
        // Another period, and a fresh build for an official card, do not take the cached entry.
        async::runTask(classCards({}, ReportPeriod::sequence, u"s1"_s, u"q1"_s, u"c1"_s, u"t1"_s));
        QCOMPARE(classCardsBuilds() - before, 3);
        async::runTask(classCards({}, ReportPeriod::term, u"s1"_s, std::nullopt, u"c1"_s, u"t1"_s, std::nullopt, true));
        QCOMPARE(classCardsBuilds() - before, 4);
        clearClassCardsCache();
        draw();
        QCOMPARE(classCardsBuilds() - before, 5);
    }

    void aFailedBuildIsNotKept()
    {
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_db, 2);
        FailingReads reads;
        // The same sources serve both calls, so the second asks for exactly what failed before; a
        // kept failure would come back even with the reads working.
        const CardSources sources {nullptr, &reads};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            async::runTask(classCards(sources, ReportPeriod::term, u"s1"_s, std::nullopt, u"c1"_s, u"t1"_s)));
        reads.failing = false;
        QCOMPARE(async::runTask(classCards(sources, ReportPeriod::term, u"s1"_s, std::nullopt, u"c1"_s, u"t1"_s))
                     .docs.size(),
            2);
    }

    void printingKeepsClassOrderAndRefusesNoCards()
    {
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
        ReportClassFixture::seed(*m_db, 4);
        // p03 sorts first by last name, p00 last.
        const ClassCards chosen
            = async::runTask(cardsToPrint({}, ReportPeriod::term, u"s1"_s, {u"p00"_s, u"p03"_s}, u"t1"_s));
        QCOMPARE(chosen.docs.size(), 2);
        QCOMPARE(chosen.docs[0].student.id, u"p03"_s);
        QCOMPARE(chosen.docs[1].student.id, u"p00"_s);
        QCOMPARE(chosen.layout.id, u"builtin:standard"_s);
        // An id that matches no pupil and a pupil outside the asked class both end in an
        // exception, not in an empty PDF. p01 was seeded, so in the second call it is the class
        // filter alone that leaves nothing.
        QVERIFY_THROWS_EXCEPTION(NoCardsToPrint,
            async::runTask(printWithTemplate(
                {}, l10n::DocumentLanguage::en, ReportPeriod::term, u"s1"_s, {u"nobody"_s}, u"t1"_s)));
        QVERIFY_THROWS_EXCEPTION(NoCardsToPrint,
            async::runTask(printWithTemplate({}, l10n::DocumentLanguage::en, ReportPeriod::term, u"s1"_s, {u"p01"_s},
                u"t1"_s, {.subClassId = u"elsewhere"_s})));
    }

private:
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_db;
};

// Supplies main with an application object, which fonts and painting need. The class is declared
// in this source file, so the moc output with its meta-object code has to be included after it.
QTEST_MAIN(TestCardPrinting)
#include "test_card_printing.moc"
