/*
 * Checks how report cards become a Broadsheet: ranked rows, subject and department columns, class
 * summaries, and figures such as the pass rate, mean and distribution. Cards are made by card(),
 * then handed to Broadsheet::build() through sheetOf(), or through sheetOfAverages() when a test
 * needs nothing but general averages. The rows come out in rank order, so tests index them by
 * place and not by the order of input. Pupils without an average keep a row at the end but count
 * in none of the averages or rates. The last test covers the one-decimal text of a mark by itself.
 */
#include "quillora_domain/broadsheets/broadsheet.h"
#include "quillora_domain/grading/decimal_text.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::broadsheets;
using reportcards::ReportCardDocument;
using reportcards::ReportSubjectLine;

namespace {

using Marks = QList<std::pair<QString, std::optional<double>>>; // offering id -> subject average

// A card of one pupil: its subject lines (coefficient 2 for offerings starting with "x", else 1) and general
// average.
ReportCardDocument card(const QString& id, const QString& classId, Marks marks, double general = 0)
{
    ReportCardDocument document;
    document.student.id = id;
    document.student.lastName = u"Last"_s + id;
    document.student.firstName = u"First"_s;
    document.placement.id = classId;
    document.placement.name = u"Class "_s + classId;
    for (const auto& [offering, average] : marks) {
        ReportSubjectLine line;
        line.offeringId = offering;
        line.subjectName = offering.toUpper();
        // The "x" prefix is a convention of these tests that gives a line double weight, as the
        // filter test needs.
        line.coefficient = offering.startsWith(u'x') ? 2 : 1;
        line.average = average;
        document.lines.append(line);
    }
    // The general average is taken as given and not worked out from the lines, so a test must pass
    // a value that suits its marks.
    document.generalAverage = general;
    return document;
}

// A filter of nullopt keeps all subjects, which is not the same as an empty set. Without a
// departments map, the subjects belong to no department.
Broadsheet sheetOf(const QList<ReportCardDocument>& documents, std::optional<QSet<QString>> filter = std::nullopt,
    QHash<QString, SubjectDepartment> departments = {})
{
    // Every request for grade bands gets the default ones, and the last function returns the
    // offering id unchanged, so the offering ids used in a test are also the keys of the subject
    // columns.
    return Broadsheet::build(
        departments, documents, [](const QString&) { return domain::templates::defaultGradeBands(); }, filter,
        [](const QString& offering) { return offering; });
}

// Pupils with only a general average, in one subject "m".
Broadsheet sheetOfAverages(const QList<double>& averages)
{
    QList<ReportCardDocument> documents;
    // Ids run p0, p1 and so on in input order. The single mark equals the general average, so both
    // sources of the average agree.
    for (qsizetype i = 0; i < averages.size(); ++i)
        documents.append(card(u"p%1"_s.arg(i), u"c"_s, {{u"m"_s, averages[i]}}, averages[i]));
    return sheetOf(documents);
}

} // namespace

class TestBroadsheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void competitionRanksAndTies_data()
    {
        QTest::addColumn<QList<double>>("averages");
        QTest::addColumn<QList<int>>("ranks");
        QTest::addColumn<QList<bool>>("ties");
        // Sorted from the best, these are 15, 14.5, 14.5 and 12. The two equal averages share rank
        // 2 and the next pupil takes rank 4, because rank 3 is used up by the tie.
        QTest::newRow("tie in the middle") << QList<double> {12.0, 14.5, 15.0, 14.5} << QList<int> {1, 2, 2, 4}
                                           << QList<bool> {false, true, true, false};
        QTest::newRow("tie at the top") << QList<double> {14.5, 14.5, 13.0} << QList<int> {1, 1, 3}
                                        << QList<bool> {true, true, false};
        QTest::newRow("one pupil") << QList<double> {9.0} << QList<int> {1} << QList<bool> {false};
        // The two differ by 0.0000001 and must not tie, though both would print alike with one
        // decimal; ranking has to use the unrounded values.
        QTest::newRow("unrounded averages differ")
            << QList<double> {12.25, 12.2500001} << QList<int> {1, 2} << QList<bool> {false, false};
    }
    void competitionRanksAndTies()
    {
        QFETCH(QList<double>, averages);
        QFETCH(QList<int>, ranks);
        QFETCH(QList<bool>, ties);
        const Broadsheet sheet = sheetOfAverages(averages);
        QCOMPARE(sheet.rows.size(), ranks.size());
        // Expected ranks and ties are listed from the best row down, not in the order of the
        // averages passed in.
        for (qsizetype i = 0; i < ranks.size(); ++i) {
            QCOMPARE(sheet.rows[i].rank, ranks[i]);
            QCOMPARE(sheet.rows[i].tie, ties[i]);
        }
    }

    void passesAndBands_data()
    {
        QTest::addColumn<double>("average");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("remark");
        // A band includes its lower bound and excludes its upper one: 10 falls in "10-12" and 12
        // in "12-14". The top band has no upper bound, so 20 stays in "16+".
        QTest::newRow("10 passes") << 10.0 << true << u"10-12"_s << u"Fair"_s;
        // No rounding comes before the decision: 9.99 would show as 10.0 with one decimal, yet it
        // fails and stays in "5-10".
        QTest::newRow("9.99 fails") << 9.99 << false << u"5-10"_s << u"Weak"_s;
        QTest::newRow("16") << 16.0 << true << u"16+"_s << u"Excellent"_s;
        QTest::newRow("12") << 12.0 << true << u"12-14"_s << u"Good"_s;
        QTest::newRow("0") << 0.0 << false << u"0-5"_s << u"Poor"_s;
        QTest::newRow("20") << 20.0 << true << u"16+"_s << u"Excellent"_s;
    }
    void passesAndBands()
    {
        QFETCH(double, average);
        QFETCH(bool, passed);
        QFETCH(QString, band);
        QFETCH(QString, remark);
        const Broadsheet sheet = sheetOfAverages({average});
        QCOMPARE(sheet.rows.first().passed, passed);
        // The pass rate is a fraction from 0 to 1, not a percentage, so a single pupil gives
        // either end of it.
        QCOMPARE(sheet.passRate(), passed ? 1.0 : 0.0);
        QCOMPARE(sheet.rows.first().remark->en, remark);
        const QList<AverageBand> bands = sheet.distribution();
        QCOMPARE(bands.size(), 6);
        // One pupil must be counted once: the expected band holds 1 and the other five hold 0.
        for (const AverageBand& entry : bands)
            QCOMPARE(entry.count, entry.label == band ? 1 : 0);
    }

    void bandLabels()
    {
        QStringList labels;
        // A sheet with no rows still returns the full set of bands, from the lowest to the
        // highest.
        for (const AverageBand& band : Broadsheet().distribution())
            labels << band.label;
        QCOMPARE(labels, (QStringList {u"0-5"_s, u"5-10"_s, u"10-12"_s, u"12-14"_s, u"14-16"_s, u"16+"_s}));
    }

    void topAndBottom_data()
    {
        QTest::addColumn<int>("ranked");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        // Both lists stop at five. Below ten ranked pupils the top takes the larger half, so no
        // pupil appears in both: 7 splits into 4 and 3, 9 into 5 and 4, and 1 into 1 and 0.
        QTest::newRow("7") << 7 << 4 << 3;
        QTest::newRow("1") << 1 << 1 << 0;
        QTest::newRow("9") << 9 << 5 << 4;
        QTest::newRow("10") << 10 << 5 << 5;
        QTest::newRow("23") << 23 << 5 << 5;
    }
    void topAndBottom()
    {
        QFETCH(int, ranked);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QList<double> averages;
        // The averages rise by half a point and are all different, which leaves no ties to blur
        // the split. Even 23 pupils end at 19, within the scale of 20.
        for (int i = 0; i < ranked; ++i)
            averages << 8.0 + i * 0.5;
        const Broadsheet sheet = sheetOfAverages(averages);
        QCOMPARE(sheet.top().size(), top);
        QCOMPARE(sheet.bottom().size(), bottom);
        QCOMPARE(sheet.top().first().average, sheet.highest());
        // With one ranked pupil the bottom list is empty, and first() or last() must not be called
        // on an empty list.
        if (bottom > 0) {
            QCOMPARE(sheet.bottom().first().average, sheet.lowest());
            // The bottom list starts with the lowest average and climbs, while the top list starts
            // with the highest and falls, so their last entries are the ones nearest each other.
            // With 7 pupils these are 9.0 and 9.5, which proves that the lists do not overlap.
            QVERIFY(*sheet.bottom().last().average < *sheet.top().last().average);
        }
    }

    void emptySheet()
    {
        // Without pupils the pass rate is 0 rather than a division by zero, while the mean,
        // highest and lowest have no value at all.
        const Broadsheet sheet = sheetOf({});
        QCOMPARE(sheet.passRate(), 0.0);
        QCOMPARE(sheet.mean(), std::nullopt);
        QCOMPARE(sheet.highest(), std::nullopt);
        QCOMPARE(sheet.lowest(), std::nullopt);
        QVERIFY(sheet.top().isEmpty() && sheet.bottom().isEmpty());
        const QList<AverageBand> bands = sheet.distribution();
        QCOMPARE(bands.size(), 6);
        for (const AverageBand& band : bands)
            QCOMPARE(band.count, 0);
        QCOMPARE(Broadsheet::scale, 20.0);
        QCOMPARE(Broadsheet::passMark, 10.0);
    }

    // A pupil without any subject average has a general average of 0 on the card: it is no result.
    void pupilsWithoutAverageStayOutOfEveryFigure()
    {
        // Pupils a, aa and b have a subject line, and only a has a mark. The zeros passed for the
        // others must not be read as results.
        const Broadsheet sheet
            = sheetOf({card(u"b"_s, u"c"_s, {{u"m"_s, std::nullopt}}, 0), card(u"a"_s, u"c"_s, {{u"m"_s, 12.0}}, 12.0),
                card(u"z"_s, u"c"_s, {}, 0), card(u"aa"_s, u"c"_s, {{u"m"_s, std::nullopt}}, 0)});
        QCOMPARE(sheet.rows.size(), 3); // a card without subject lines gives no row
        QCOMPARE(sheet.rows[0].studentId, u"a"_s);
        QCOMPARE(sheet.rows[1].studentId, u"aa"_s); // unranked by name: "Lastaa" before "Lastb"
        QCOMPARE(sheet.rows[2].studentId, u"b"_s);
        QCOMPARE(sheet.rows[2].average, std::nullopt);
        QCOMPARE(sheet.rows[2].rank, std::nullopt);
        QCOMPARE(sheet.rows[2].remark, std::nullopt);
        QVERIFY(!sheet.rows[2].tie && !sheet.rows[2].passed);
        QCOMPARE(sheet.ranked().size(), 1);
        // One pass out of one ranked pupil; counting the two without an average would give a
        // third.
        QCOMPARE(sheet.passRate(), 1.0);
        QCOMPARE(sheet.mean(), 12.0);
        // The class size counts pupils with a row, marked or not, so it differs from the number
        // with an average. The subject's takers and marked counts below differ in the same way.
        QCOMPARE(sheet.classSummaries.first().size, 3);
        QCOMPARE(sheet.classSummaries.first().withAverage, 1);
        QCOMPARE(sheet.subjectSummaries.first().takers, 3);
        QCOMPARE(sheet.subjectSummaries.first().marked, 1);
        int banded = 0;
        for (const AverageBand& band : sheet.distribution())
            banded += band.count;
        QCOMPARE(banded, 1);
    }

    void subjectFilterWeighsTheSubjectsItKeeps()
    {
        // "xm" has coefficient 2: (9 * 2 + 13 * 1) / 3 = 10.333..., not rounded.
        const Broadsheet sheet = sheetOf({card(u"p"_s, u"c"_s, {{u"xm"_s, 9.0}, {u"f"_s, 13.0}, {u"e"_s, 20.0}}, 14),
                                             card(u"q"_s, u"c"_s, {{u"e"_s, 20.0}}, 20)},
            QSet<QString> {u"xm"_s, u"f"_s});
        // Pupil q takes nothing but "e", which the filter removes, so no line is left and q gets
        // no row.
        QCOMPARE(sheet.rows.size(), 1);
        QCOMPARE(sheet.subjects.size(), 2);
        // With a filter the average is worked out again from the kept lines, and the card's own
        // general average of 14 is not used.
        QCOMPARE(*sheet.rows.first().average, 31.0 / 3);
        QVERIFY(!sheet.rows.first().marks.contains(u"e"_s));
    }

    void departmentsGroupTheColumns()
    {
        // Two cases are set apart on purpose: "xart" has a department whose name is empty, while
        // "sport" is missing from the map and so has no department.
        const QHash<QString, SubjectDepartment> departments {{u"phy"_s, {u"d-sci"_s, u"Sciences"_s}},
            {u"bio"_s, {u"d-sci"_s, u"Sciences"_s}}, {u"eng"_s, {u"d-lang"_s, u"Languages"_s}},
            {u"xart"_s, {u"d-blank"_s, QString()}}};
        const Broadsheet sheet = sheetOf(
            {card(u"p"_s, u"c"_s,
                 {{u"phy"_s, 12.0}, {u"sport"_s, 15.0}, {u"eng"_s, 8.0}, {u"bio"_s, std::nullopt}, {u"xart"_s, 11.0}},
                 11.5),
                card(u"q"_s, u"c"_s, {{u"phy"_s, 14.0}}, 14.0)},
            std::nullopt, departments);
        // Subjects are ordered inside a department too: "bio" comes before "phy", although the
        // card lists them the other way round.
        QStringList keys;
        for (const BroadsheetSubject& subject : sheet.subjects)
            keys << subject.key;
        // The department without a name first, then by name, and the subjects without a department last.
        QCOMPARE(keys, (QStringList {u"xart"_s, u"eng"_s, u"bio"_s, u"phy"_s, u"sport"_s}));
        // Three departments come from the map and the fourth gathers the subjects without one,
        // under an empty key.
        QCOMPARE(sheet.departments.size(), 4);
        QCOMPARE(sheet.departments.last().key, QString());
        // Pupil q has 14.0 against 11.5 and so takes the first row, leaving p in the second.
        const BroadsheetRow& p = sheet.rows[1];
        QCOMPARE(p.studentId, u"p"_s);
        QCOMPARE(p.departmentAverages.value(u"d-sci"_s), 12.0); // bio has no mark
        QCOMPARE(sheet.rows[0].departmentAverages.value(u"d-lang"_s), std::nullopt);
        // value() gives an empty optional for a missing key as well, so the size is what shows
        // that q has an entry for each of the four departments, even those without a mark.
        QCOMPARE(sheet.rows[0].departmentAverages.size(), 4);
        // The figures follow the order of the department columns: the unnamed one, Languages,
        // Sciences, then the subjects without a department.
        const QList<DepartmentFigure> figures = sheet.departmentFigures();
        QCOMPARE(figures[2].name, u"Sciences"_s);
        // The mean runs over the pupils' department averages: (12 + 14) / 2 = 13.
        QCOMPARE(figures[2].mean, 13.0);
        QCOMPARE(figures[1].passRate, 0.0);
        QCOMPARE(figures[1].mean, 8.0);
    }

    void classesBestFirstWithoutAverageLast()
    {
        // Class c1 holds two pupils with 11 and 9, so its mean is 10 and one of them passes. It
        // comes after c3 with 14 and before c2, which has no average to compare.
        const Broadsheet sheet
            = sheetOf({card(u"a"_s, u"c1"_s, {{u"m"_s, 11.0}}, 11), card(u"b"_s, u"c2"_s, {{u"m"_s, std::nullopt}}, 0),
                card(u"c"_s, u"c3"_s, {{u"m"_s, 14.0}}, 14), card(u"d"_s, u"c1"_s, {{u"m"_s, 9.0}}, 9)});
        QCOMPARE(sheet.classSummaries.size(), 3);
        QCOMPARE(sheet.classSummaries[0].className, u"Class c3"_s);
        QCOMPARE(sheet.classSummaries[1].className, u"Class c1"_s);
        QCOMPARE(sheet.classSummaries[1].passed, 1);
        QCOMPARE(sheet.classSummaries[1].mean, 10.0);
        QCOMPARE(sheet.classSummaries[2].mean, std::nullopt);
    }

    void oneDecimalRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("14.25") << 14.25 << u"14.3"_s;
        // The nearest double to 14.35 lies slightly below it, so rounding the binary value would
        // give 14.3. The expected 14.4 requires rounding the decimal digits as written.
        QTest::newRow("14.35") << 14.35 << u"14.4"_s;
        QTest::newRow("0.05") << 0.05 << u"0.1"_s;
        QTest::newRow("10") << 10.0 << u"10.0"_s;
        // A negative value that rounds to zero must lose its minus sign.
        QTest::newRow("-0.04") << -0.04 << u"0.0"_s;
        QTest::newRow("-2.25") << -2.25 << u"-2.3"_s;
        QTest::newRow("19.96") << 19.96 << u"20.0"_s;
    }
    void oneDecimalRoundsHalvesAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(grading::oneDecimal(value), text);
        // A missing mark becomes an empty text, not "0.0", so it cannot be mistaken for a result.
        QCOMPARE(grading::oneDecimal(std::nullopt), QString());
    }
};

QTEST_APPLESS_MAIN(TestBroadsheet)
#include "test_broadsheet.moc"
