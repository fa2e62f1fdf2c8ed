// The drawing of report card blocks and page decoration, read back from a recording paint device.
#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "features/reportcards/data/pdf/card_blocks.h"
#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/data/pdf/page_decoration.h"
#include "l10n/catalogues.h"
#include "recorded_drawing.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;
using namespace quillora::reportcards::pdf;
using reportcards::testing::Drawing;
using reportcards::testing::record;

namespace {

constexpr double contentWidth = 539.28; // A4 less two margins of 28

std::shared_ptr<const l10n::AppLocalizations> catalogue(const QString& name)
{
    if (name == u"fr")
        return std::make_shared<const l10n::AppLocalizationsFr>();
    if (name == u"both")
        return std::make_shared<const l10n::AppLocalizationsBilingual>();
    return std::make_shared<const l10n::AppLocalizationsEn>();
}

// Copies the card and takes over the layout, so a test can change its card afterwards without
// touching a render made earlier; the change shows only in a new render.
CardRender renderOf(const ReportCardDocument& card, tpl::ReportTemplate layout = {}, const QString& language = u"en"_s)
{
    return CardRender(std::make_shared<const ReportCardDocument>(card),
        std::make_shared<const tpl::ReportTemplate>(std::move(layout)), catalogue(language));
}

// B has to be written out at the call, as it cannot be deduced from its nested SettingsType. The
// block is handed out as const, so a layout and a test can share it; a different style needs a new
// block.
template <typename B> std::shared_ptr<const B> made(typename B::SettingsType settings = {}, tpl::BlockStyle style = {})
{
    return std::make_shared<const B>(std::move(settings), std::move(style));
}

// The two parts of the text are filled alike, so the words found in the drawing do not depend on
// which part is picked.
tpl::FreeTextSettings freeText(const QString& text)
{
    tpl::FreeTextSettings settings;
    settings.text = {text, text};
    settings.small = false;
    return settings;
}

// Gives an encoded picture, in PNG unless another format is asked for. Different sizes tell
// pictures apart in a recording, such as 60 x 20 for a signature and 30 x 30 for a stamp.
QByteArray png(int width = 40, int height = 20, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The tolerance is an absolute difference, not a share of the values, so callers pass a smaller
// one for opacities: 0.08 within 0.001.
bool near(double a, double b, double tolerance = 0.05)
{
    return std::abs(a - b) <= tolerance;
}

// The x positions of the table's vertical lines between columns, from left to right.
QList<double> columnLines(const Drawing& drawing)
{
    QList<double> xs;
    for (const Drawing::Line& line : drawing.lines) {
        if (near(line.line.x1(), line.line.x2()) && line.colour == grey424242)
            xs.append(line.line.x1());
    }
    // std::unique drops only neighbours, so equal positions must first be brought together. A rule
    // drawn in several pieces at 295.28 then counts once.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end(), [](double a, double b) { return near(a, b); }), xs.end());
    return xs;
}

} // namespace

// The block tests lay out a block of a sample card over the content width, record what it paints
// and check the texts, lines, paths and pictures with their places. The decoration tests paint
// straight onto a recorded A4 page. In the block tests x = 0 is therefore the edge of the content,
// not of the paper.
class TestCardRendering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void blockFrameWidthOffsetAndGaps()
    {
        const ReportCardDocument card = ReportCardDocument::sample(2);
        // A box of 50 percent at the right starts at 539.28 / 2 = 269.64; the offset of -20 set
        // further down moves it left to 249.64.
        tpl::BlockStyle half;
        half.width = 50;
        half.align = tpl::BoxAlign::right;
        tpl::ReportTemplate layout;
        layout.blocks
            = {made<tpl::FreeTextBlock>(freeText(u"First"_s)), made<tpl::FreeTextBlock>(freeText(u"Second"_s), half)};
        const CardRender render = renderOf(card, layout);
        const Drawing right = record(render.block(*layout.blocks[1]), contentWidth);
        QVERIFY2(near(right.first(u"Second"_s).baseline.x(), contentWidth / 2), "the right half starts mid-width");
        // The block in the layout holds its own copy of the style, so this change reaches only the
        // block made below, and the gap check still uses the unshifted one.
        half.offsetX = -20;
        const Drawing shifted
            = record(renderOf(card).block(*made<tpl::FreeTextBlock>(freeText(u"Second"_s), half)), contentWidth);
        QVERIFY(near(shifted.first(u"Second"_s).baseline.x(), contentWidth / 2 - 20));

        // Blocks of the default style are 0.9 x 9 = 8.1 points apart.
        const Drawing body = record(print::column(render.body()), contentWidth);
        const double spaced = body.first(u"Second"_s).baseline.y() - body.first(u"First"_s).baseline.y();
        // The same two blocks put together without the gaps of the body. The line height is in
        // both distances and drops out of the difference, which leaves the gap alone.
        const Drawing tight
            = record(print::column({render.block(*layout.blocks[0]), render.block(*layout.blocks[1])}), contentWidth);
        const double touching = tight.first(u"Second"_s).baseline.y() - tight.first(u"First"_s).baseline.y();
        QVERIFY2(near(spaced - touching, 8.1, 0.01), qPrintable(QString::number(spaced - touching)));
    }

    void rowCellsShareTheWidthWithGaps()
    {
        tpl::RowSettings settings;
        // A null cell draws nothing but keeps its share. Three cells with two gaps of 7.2 get
        // (539.28 - 14.4) / 3 = 174.96 each, so the third starts at 2 x 182.16 = 364.32.
        settings.cells
            = {made<tpl::FreeTextBlock>(freeText(u"One"_s)), nullptr, made<tpl::FreeTextBlock>(freeText(u"Three"_s))};
        const Drawing drawing
            = record(renderOf(ReportCardDocument::sample(2)).block(*made<tpl::RowBlock>(settings)), contentWidth);
        QVERIFY(near(drawing.first(u"One"_s).baseline.x(), 0));
        QVERIFY2(near(drawing.first(u"Three"_s).baseline.x(), 2 * (174.96 + 7.2)),
            qPrintable(QString::number(drawing.first(u"Three"_s).baseline.x())));
    }

    void boxedBlocksAndTextColour()
    {
        tpl::BlockStyle style;
        style.border = tpl::FrameWeight::medium;
        style.borderColor = u"#FFF"_s; // unreadable: the accent
        style.textColor = u"#000000"_s;
        tpl::FreeTextSettings settings = freeText(u"Notice"_s);
        settings.emphasis = true;
        const Drawing drawing = record(
            renderOf(ReportCardDocument::sample(2)).block(*made<tpl::FreeTextBlock>(settings, style)), contentWidth);
        const Drawing::Text notice = drawing.first(u"Notice"_s);
        QCOMPARE(notice.colour, QColor(Qt::black));
        QVERIFY(notice.bold);
        QVERIFY(notice.underline);
        QVERIFY(!drawing.paths.isEmpty() || !drawing.fills.isEmpty());
    }

    void paperPatternsAndBorders_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("subpaths");
        // The last column is the number of subpaths expected in one path, written by its parts: 43
        // x 60 = 2580 for the dots, the 60 of the lines pattern plus 42 more = 102 for the grid,
        // and 128 + 178 = 306 for the ornate border.
        QTest::newRow("dots") << int(tpl::PagePattern::dots) << int(tpl::PageBorder::none) << 43 * 60;
        QTest::newRow("lines") << int(tpl::PagePattern::lines) << int(tpl::PageBorder::none) << 60;
        QTest::newRow("grid") << int(tpl::PagePattern::grid) << int(tpl::PageBorder::none) << 60 + 42;
        QTest::newRow("diagonal") << int(tpl::PagePattern::diagonal) << int(tpl::PageBorder::none) << 103;
        QTest::newRow("ornate") << int(tpl::PagePattern::none) << int(tpl::PageBorder::ornate) << 2 * 64 + 2 * 89;
    }
    void paperPatternsAndBorders()
    {
        QFETCH(int, pattern);
        QFETCH(int, border);
        QFETCH(int, subpaths);
        const QSizeF a4(595.28, 841.89);
        tpl::TemplateStyle style;
        style.pattern = tpl::PagePattern(pattern);
        style.pageColor = u"FFF"_s; // the short form of white is unreadable
        const Drawing drawing = reportcards::testing::recordPainter(
            [&](QPainter& painter) {
                paintPaper(painter, a4, style);
                paintBorder(painter, a4, tpl::PageBorder(border), QColor(0x1F, 0x4E, 0x79));
            },
            a4);
        QVERIFY(!drawing.fills.isEmpty());
        QCOMPARE(drawing.fills.first().colour, QColor(0x1F, 0x4E, 0x79));
        // The largest path is compared, not the sum, so smaller paths do not disturb the count. It
        // also holds the pattern to a single path: dots painted one by one would give 1, not 2580.
        int counted = 0;
        for (const Drawing::Path& path : drawing.paths)
            counted = std::max(counted, path.subpaths);
        QCOMPARE(counted, subpaths);
    }

    void watermarkOnlyForADecodableBadge_data()
    {
        QTest::addColumn<QByteArray>("badge");
        QTest::addColumn<int>("pictures");
        QTest::newRow("png") << png() << 1;
        QTest::newRow("jpeg") << png(40, 20, "JPG") << 1;
        // The lengths are given because the gif row holds zero bytes, where a plain C string would
        // end early. Seven bytes are one short of the PNG signature, and the broken jpeg has a
        // right start with no picture behind it, so a look at the first bytes alone would let it
        // pass.
        QTest::newRow("seven bytes") << QByteArray("\x89PNG\r\n\x1a", 7) << 0;
        QTest::newRow("gif") << QByteArray("GIF89a\x01\x00\x01\x00", 10) << 0;
        QTest::newRow("broken jpeg") << QByteArray("\xFF\xD8\xFF\xE0garbage", 11) << 0;
    }
    void watermarkOnlyForADecodableBadge()
    {
        QFETCH(QByteArray, badge);
        QFETCH(int, pictures);
        const Drawing drawing = reportcards::testing::recordPainter(
            [&](QPainter& painter) {
                paintWatermark(painter, {595.28, 841.89}, usablePicture(badge));
            },
            {595.28, 841.89});
        QCOMPARE(drawing.pictures.size(), pictures);
        if (pictures == 1) {
            QVERIFY(near(drawing.pictures.first().opacity, 0.08, 0.001));
            QVERIFY(near(drawing.pictures.first().rect.width(), 360));
        }
    }

    void resultsTableColumnsAndMarks()
    {
        ReportCardDocument card = ReportCardDocument::sample(3);
        // An average of 9.5 counts as low: it turns red, bold and underlined, and its weighted
        // value 19 turns red with it. The second line gets an absence, a true flag with no mark,
        // which is printed as ABS in red without the underline.
        card.lines[0].average = 9.5;
        card.lines[0].weighted = 19;
        card.lines[1].marks[1] = {true, std::nullopt};
        const CardRender render = renderOf(card);
        const Drawing drawing = record(render.block(*made<tpl::ResultsTableBlock>()), contentWidth);
        const QList<double> lines = columnLines(drawing);
        // The first rule at 295.28 leaves 539.28 - 295.28 = 244 points for the columns after it.
        // value(0) gives 0 for an empty list, so the message can be built even if no line was
        // found.
        QVERIFY2(!lines.isEmpty() && near(lines.first(), 295.28), qPrintable(QString::number(lines.value(0))));
        const Drawing::Text low = drawing.first(u"9.5"_s);
        QCOMPARE(low.colour, markRed);
        QVERIFY(low.underline);
        QVERIFY(low.bold);
        const Drawing::Text weighted = drawing.first(u"19.0"_s);
        QCOMPARE(weighted.colour, markRed);
        const Drawing::Text absent = drawing.first(u"ABS"_s);
        QCOMPARE(absent.colour, markRed);
        QVERIFY(!absent.underline);

        // Every column ticked with three sequences: all columns keep a readable width.
        card.sequences.append({u"seq-2"_s, u"Sequence 3"_s});
        for (ReportSubjectLine& line : card.lines)
            line.marks.append({false, 11.0});
        tpl::ResultsTableSettings every;
        every.columns.clear();
        // The loop counts through the enumerators, so it relies on them being numbered from 0
        // without holes and on termAverages being the last; a column added after it would stay
        // unchecked.
        for (int column = 0; column <= int(tpl::ResultColumn::termAverages); ++column)
            every.columns.push_back(tpl::ResultColumn(column));
        const Drawing wide = record(renderOf(card).block(*made<tpl::ResultsTableBlock>(every)), contentWidth);
        QList<double> edges = columnLines(wide);
        // columnLines gives the rules between columns, so the two outer edges are added by hand; n
        // rules then give n + 1 widths.
        edges.prepend(0);
        edges.append(contentWidth);
        for (qsizetype i = 1; i < edges.size(); ++i)
            QVERIFY2(edges[i] - edges[i - 1] >= 20,
                qPrintable(u"column %1 is %2 wide"_s.arg(i).arg(edges[i] - edges[i - 1])));
    }

    void resultsTableGroupsByDepartment()
    {
        ReportCardDocument card = ReportCardDocument::sample(3);
        card.lines[0].groupName = u"Sciences"_s;
        // The group average is weighted by coefficient: (12 x 2 + 15 x 1) / (2 + 1) = 39 / 3 =
        // 13.0. A plain mean of 12 and 15 would print 13.5.
        card.lines[0].average = 12;
        card.lines[0].coefficient = 2;
        card.lines[0].weighted = 24;
        card.lines[1].groupName = u"Sciences"_s;
        card.lines[1].average = 15;
        card.lines[1].coefficient = 1;
        card.lines[1].weighted = 15;
        // A subject without a group is not dropped; it is gathered under Other subjects, after the
        // named group.
        card.lines[2].groupName = std::nullopt;
        tpl::ResultsTableSettings settings;
        settings.groupBy = tpl::GroupBy::department;
        settings.groupStyle = tpl::GroupStyle::both;
        const Drawing drawing = record(renderOf(card).block(*made<tpl::ResultsTableBlock>(settings)), contentWidth);
        // Line breaks on both sides make a part match a whole text only. Otherwise the coefficient
        // total 3 would be found inside 13.0 or 39.0.
        const QString shown = u'\n' + drawing.allText() + u'\n';
        const QStringList order {u"SCIENCES"_s, card.lines[0].subjectName, card.lines[1].subjectName,
            u"Total Sciences"_s, u"13.0"_s, u"3"_s, u"39.0"_s, u"OTHER SUBJECTS"_s, card.lines[2].subjectName,
            u"Total Other subjects"_s};
        qsizetype from = 0;
        for (const QString& part : order) {
            const qsizetype at = shown.indexOf(u'\n' + part + u'\n', from);
            QVERIFY2(at >= 0, qPrintable(part + u" is missing or out of order in"_s + shown));
            // Goes past the leading line break only. The one that ends this part is left to start
            // the next, so two texts in a row can both be found.
            from = at + 1;
        }
    }

    void headBlocks_data()
    {
        QTest::addColumn<QString>("language");
        // Entries 0 and 1 are the two texts of the title block; 2 and 3 are looked for in the
        // pupil's particulars. The bilingual form joins the two wordings with a slash, but the
        // birth line drops the word for "at" and uses a comma.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("en") << u"en"_s
                            << QStringList {u"REPORT CARD TERM 2"_s, u"School year 2025/2026"_s,
                                   u"17/04/2011 at Bamenda"_s, u"Female"_s};
        QTest::newRow("fr") << u"fr"_s
                            << QStringList {u"BULLETIN TERM 2"_s, u"Année scolaire 2025/2026"_s,
                                   u"17/04/2011 à Bamenda"_s, u"Féminin"_s};
        QTest::newRow("both") << u"both"_s
                              << QStringList {u"REPORT CARD TERM 2 / BULLETIN TERM 2"_s,
                                     u"School year 2025/2026 / Année scolaire 2025/2026"_s, u"17/04/2011, Bamenda"_s,
                                     u"Female / Féminin"_s};
    }
    void headBlocks()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        const CardRender render = renderOf(ReportCardDocument::sample(2), {}, language);
        const Drawing title = record(render.block(*made<tpl::TitleBlock>()), contentWidth);
        QCOMPARE(title.texts.size(), 2);
        QCOMPARE(title.texts[0].text, expected[0]);
        QCOMPARE(title.texts[1].text, expected[1]);
        tpl::StudentDetailsSettings details;
        details.fields = {tpl::StudentField::name, tpl::StudentField::birth, tpl::StudentField::sex};
        const QString particulars
            = record(render.block(*made<tpl::StudentDetailsBlock>(details)), contentWidth).allText();
        QVERIFY2(particulars.contains(expected[2]), qPrintable(particulars));
        QVERIFY2(particulars.contains(expected[3]), qPrintable(particulars));
    }

    void studentDetailsGridAndPhotoBox()
    {
        tpl::StudentDetailsSettings details;
        details.columns = 3;
        details.photo = tpl::PhotoPlacement::right;
        const Drawing drawing = record(
            renderOf(ReportCardDocument::sample(2)).block(*made<tpl::StudentDetailsBlock>(details)), contentWidth);
        // Eight fields in three columns: three lines of labels.
        QSet<int> rows;
        // Labels are recognised by their grey, and labels on one line share a baseline, rounded so
        // that tiny differences do not add a row. Eight fields in three columns fill 3 + 3 + 2.
        for (const Drawing::Text& text : drawing.texts) {
            if (text.colour == grey616161)
                rows.insert(qRound(text.baseline.y()));
        }
        QStringList seen;
        for (const Drawing::Text& text : drawing.texts)
            seen << u"%1@%2,%3 %4"_s.arg(text.text)
                        .arg(text.baseline.x())
                        .arg(text.baseline.y())
                        .arg(text.colour.name());
        QVERIFY2(rows.size() == 3, qPrintable(seen.join(u'\n')));
        QCOMPARE(drawing.first(u"ORLANE VESSAMO"_s).bold, true);
        // The framed photo box of 67.5 x 81 points stands at the right although the pupil has no photo.
        QVERIFY(drawing.pictures.isEmpty());
        bool framed = false;
        for (const Drawing::Path& path : drawing.paths)
            framed = framed || (!path.filled && path.colour == QColor(0x1F, 0x4E, 0x79));
        QVERIFY(framed);
    }

    void letterheadStateHeaderAndBadge_data()
    {
        QTest::addColumn<QByteArray>("badge");
        QTest::addColumn<int>("pictures");
        QTest::newRow("png badge") << png() << 1;
        QTest::newRow("7-byte badge") << QByteArray("\x89PNG\r\n\x1a", 7) << 0;
    }
    void letterheadStateHeaderAndBadge()
    {
        QFETCH(QByteArray, badge);
        QFETCH(int, pictures);
        ReportCardDocument card = ReportCardDocument::sample(2);
        card.images.badge = badge;
        tpl::LetterheadSettings settings;
        settings.stateHeader = true;
        // The state header wins over this: with it the two country names take the left and right
        // edges, and the school name and badge are expected in the middle, at 539.28 / 2 = 269.64.
        settings.layout = tpl::LetterheadLayout::left;
        const Drawing drawing = record(renderOf(card).block(*made<tpl::LetterheadBlock>(settings)), contentWidth);
        QCOMPARE(drawing.pictures.size(), pictures);
        const Drawing::Text english = drawing.first(u"REPUBLIC OF CAMEROON"_s);
        const Drawing::Text french = drawing.first(u"RÉPUBLIQUE DU CAMEROUN"_s);
        QVERIFY(english.bold && french.bold);
        QVERIFY(!drawing.first(u"Peace - Work - Fatherland"_s).bold);
        QVERIFY(near(english.baseline.x(), 0));
        QVERIFY(near(french.baseline.x() + french.width, contentWidth, 0.5));
        const Drawing::Text name = drawing.first(u"DEMO SECONDARY SCHOOL"_s);
        QVERIFY2(near(name.baseline.x() + name.width / 2, contentWidth / 2, 0.5), "the name block is centred");
        if (pictures == 1)
            QVERIFY(near(drawing.pictures.first().rect.center().x(), contentWidth / 2, 0.5));
    }

    void stripPositionWording_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("position");
        QTest::newRow("en") << u"en"_s << u"3= of 40"_s;
        QTest::newRow("fr") << u"fr"_s << u"3= sur 40"_s;
        QTest::newRow("both") << u"both"_s << u"3= / 40"_s;
    }
    void stripPositionWording()
    {
        QFETCH(QString, language);
        QFETCH(QString, position);
        ReportCardDocument card = ReportCardDocument::sample(2);
        // A tied rank has an equals sign after it in all three languages; only the word or slash
        // between rank and class size changes.
        card.placement.rank = 3;
        card.placement.tied = true;
        card.placement.classSize = 40;
        const Drawing drawing
            = record(renderOf(card, {}, language).block(*made<tpl::ResultStripBlock>()), contentWidth);
        QCOMPARE(drawing.find(position).size(), 1);
        QVERIFY(drawing.first(u"12.4 / 20"_s).bold);
    }

    void signaturesWithAStampUnderThePrincipals()
    {
        ReportCardDocument card = ReportCardDocument::sample(2);
        // In the entry the signature of 60 x 20 comes before the stamp of 30 x 30, but the stamp
        // is painted first, so the signature lies on top of it.
        card.signatures = {{SignerRole::principal, u"Dr Ada Ndip"_s, u"Principal"_s,
            QDateTime(QDate(2026, 4, 8), QTime(10, 0)), png(60, 20), png(30, 30)}};
        const Drawing signedRow = record(renderOf(card).block(*made<tpl::SignaturesBlock>()), contentWidth);
        QCOMPARE(signedRow.pictures.size(), 2);
        QVERIFY(near(signedRow.pictures[0].opacity, 0.85, 0.001)); // the stamp, first, under the signature
        QCOMPARE(signedRow.pictures[0].size, QSize(30, 30));
        QVERIFY(near(signedRow.pictures[1].opacity, 1, 0.001));
        QCOMPARE(signedRow.find(u"Dr Ada Ndip"_s).size(), 1);
        QCOMPARE(signedRow.find(u"Signed on 08/04/2026"_s).size(), 1);
        // The prompt for signing by hand gives way to the signature; the second half of the test
        // finds it back once the signatures are gone.
        QVERIFY(signedRow.find(u"Signature and stamp"_s).isEmpty());

        card.signatures.clear();
        const Drawing unsignedRow = record(renderOf(card).block(*made<tpl::SignaturesBlock>()), contentWidth);
        QCOMPARE(unsignedRow.find(u"Signature and stamp"_s).size(), 1);
        QVERIFY(unsignedRow.pictures.isEmpty());
    }

    void gradeScaleRanges()
    {
        const Drawing drawing
            = record(renderOf(ReportCardDocument::sample(2)).block(*made<tpl::GradeScaleBlock>()), contentWidth);
        const QString shown = drawing.allText();
        // A search starts where the last range was found, so the ranges must appear from the
        // lowest to the highest. A range ends 0.1 under the start of the next: 40 - 0.1 = 39.9.
        qsizetype from = 0;
        for (const QString& range :
            {u"0 - 39.9"_s, u"40 - 49.9"_s, u"50 - 59.9"_s, u"60 - 69.9"_s, u"70 - 79.9"_s, u"80 - 100"_s}) {
            const qsizetype at = shown.indexOf(range, from);
            QVERIFY2(at >= 0, qPrintable(range));
            from = at;
        }
        tpl::ReportTemplate odd;
        // Grades are listed from the highest down. The start of 62.5 gives the lower range its
        // end, 62.5 - 0.1 = 62.4, while the start itself is printed as a whole number, 63.
        odd.grades = {{62.5, u"P"_s, {}}, {0, u"F"_s, {}}};
        const QString two
            = record(renderOf(ReportCardDocument::sample(2), odd).block(*made<tpl::GradeScaleBlock>()), contentWidth)
                  .allText();
        QVERIFY2(two.contains(u"0 - 62.4"_s) && two.contains(u"63 - 100"_s), qPrintable(two));
    }
};

QTEST_MAIN(TestCardRendering)
#include "test_card_rendering.moc"
