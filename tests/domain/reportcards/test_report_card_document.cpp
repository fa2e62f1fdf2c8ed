// The report card document: the sample card, derived values, copies and the term result kept of a card.
#include "quillora_domain/reportcards/report_card_document.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::reportcards;
using quillora::grading::TermResult;

using OptionalInt = std::optional<int>;
// Lets an optional be a column of a data table, so that "no value" can be an expected result like
// any number.
Q_DECLARE_METATYPE(OptionalInt)

class TestReportCardDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The totals grow with the number of lines asked for. From 8 to 10 lines they gain 3 of
    // coefficient and 50 points, and both added subjects pass. Changing the sample's subjects or
    // marks changes these rows.
    void sampleTotals_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("totalCoefficient");
        QTest::addColumn<double>("totalPoints");
        QTest::addColumn<int>("subjectsPassed");
        QTest::newRow("template previews") << 10 << 23.0 << 290.0 << 8;
        QTest::newRow("sign-in panel") << 8 << 20.0 << 240.0 << 6;
        QTest::newRow("no lines") << 0 << 0.0 << 0.0 << 0;
    }
    void sampleTotals()
    {
        QFETCH(int, lines);
        const ReportCardDocument sample = ReportCardDocument::sample(lines);
        QCOMPARE(sample.lines.size(), lines);
        // QTEST fetches the expected value from the named column itself. The types must match
        // exactly, so the column has to be declared with the type of the member.
        QTEST(sample.totalCoefficient, "totalCoefficient");
        QTEST(sample.totalPoints, "totalPoints");
        QTEST(sample.subjectsPassed, "subjectsPassed");
    }

    void sampleContent()
    {
        // 13 is one more than the number of different subjects, which brings the repeat into view.
        const ReportCardDocument sample = ReportCardDocument::sample(13);
        QCOMPARE(sample.student.fullName(), u"Orlane Vessamo"_s);
        QCOMPARE(sample.sequences.size(), 2);
        QCOMPARE(sample.sequences[1].name, u"Sequence 2"_s);
        QCOMPARE(sample.generalAverage, 12.4);
        QVERIFY(sample.passed);
        QCOMPARE(sample.placement.rank, 7);
        QCOMPARE(sample.attendance.ratePercent(), 95);
        QVERIFY(sample.decision.promoted);
        // The 13th line starts the subjects again; the 11th does not pass.
        const ReportSubjectLine& thirteenth = sample.lines[12];
        QCOMPARE(thirteenth.subjectName, u"Mathematics"_s);
        QCOMPARE(thirteenth.rank, 1);
        QCOMPARE(thirteenth.coefficient, 1.0);
        const ReportSubjectLine& eleventh = sample.lines[10];
        QCOMPARE(eleventh.subjectName, u"Literature"_s);
        // Both marks, 8 and 9, lie under the pass mark of 10, so the line fails.
        QCOMPARE(eleventh.marks[0].mark, 8.0);
        QCOMPARE(eleventh.marks[1].mark, 9.0);
        QVERIFY(!eleventh.passed);
        QCOMPARE(sample.lines[0].remark, u"Steady progress"_s);
        QCOMPARE(sample.lines[1].remark, std::nullopt);
        QCOMPARE(sample.lines[2].groupName, u"Humanities"_s);
        // Two samples built separately are equal, so no field that takes part in the comparison
        // may depend on the clock or on chance.
        QCOMPARE(ReportCardDocument::sample(10), ReportCardDocument::sample(10));
    }

    // The space is added only between two names that are both present, so a single name has no
    // stray space at either end.
    void fullName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << u"Ama"_s << u"Nkem"_s << u"Ama Nkem"_s;
        QTest::newRow("last only") << u""_s << u"Nkem"_s << u"Nkem"_s;
        QTest::newRow("first only") << u"Ama"_s << u""_s << u"Ama"_s;
        QTest::newRow("neither") << u""_s << u""_s << u""_s;
    }
    void fullName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        const ReportStudent student {.firstName = first, .lastName = last};
        QTEST(student.fullName(), "expected");
    }

    // Late pupils count as attending: (58 + 2) / 63 is 95.2 percent, which gives 95. One of 8 is
    // 12.5 and goes up to 13. With a total of 0 there is no rate at all, whatever the other counts
    // say, which avoids a division by zero.
    void ratePercent_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("late");
        QTest::addColumn<int>("total");
        QTest::addColumn<OptionalInt>("expected");
        QTest::newRow("58 present, 2 late of 63") << 58 << 2 << 63 << OptionalInt(95);
        QTest::newRow("no records") << 5 << 1 << 0 << OptionalInt();
        QTest::newRow("a half goes up") << 1 << 0 << 8 << OptionalInt(13); // 12.5
        QTest::newRow("all attended") << 18 << 2 << 20 << OptionalInt(100);
    }
    void ratePercent()
    {
        QFETCH(int, present);
        QFETCH(int, late);
        QFETCH(int, total);
        const ReportAttendance attendance {.present = present, .late = late, .total = total};
        QTEST(attendance.ratePercent(), "expected");
    }

    // `copyWith` takes an optional student and optional signatures. What is left out is taken over
    // from the card, and the card itself does not change.
    void copies()
    {
        const ReportCardDocument card = ReportCardDocument::sample(4);
        QCOMPARE(card.copyWith(), card);

        const QList<ReportSignature> signers {{.role = SignerRole::vicePrincipal, .fullName = u"Ebot Tanyi"_s}};
        // The first argument is passed as empty to reach the second, so the student stays the
        // same.
        const ReportCardDocument signed_ = card.copyWith(std::nullopt, signers);
        QCOMPARE(signed_.signatures, signers);
        QCOMPARE(signed_.student, card.student);
        QCOMPARE(signed_.lines, card.lines);
        QCOMPARE(signed_.placement, card.placement);

        ReportStudent withPhoto = card.student;
        // The hex escape ends before the P, which is not a hex digit, so the bytes are 0x89
        // followed by the three letters.
        withPhoto.photo = QByteArray("\x89PNG");
        const ReportCardDocument photographed = card.copyWith(withPhoto);
        QCOMPARE(photographed.student.photo, QByteArray("\x89PNG"));
        QCOMPARE(photographed.signatures, card.signatures);
        QCOMPARE(photographed.scale(), 20.0);
        QCOMPARE(photographed.passMark(), 10.0);
        QCOMPARE(photographed.schemaKind(), u"cumulative_average"_s);
    }

    void termResults()
    {
        // 9 subject rows, 7 with an average, 5 of them passed.
        ReportCardDocument card {.generalAverage = 11.2, .subjectsPassed = 5, .passed = true};
        for (int i = 0; i < 9; ++i) {
            ReportSubjectLine line;
            if (i < 7)
                line.average = i < 5 ? 12.0 : 8.0;
            line.passed = i < 5;
            card.lines.append(line);
        }
        const TermResult result = card.termResult();
        // The two lines without an average are left out of the term result.
        QCOMPARE(result.subjects.size(), 7);
        QCOMPARE(result.subjectsPassed, 5);
        // The card's own average is carried over and not worked out again: the lines alone would
        // give (5 x 12 + 2 x 8) / 7, about 10.9.
        QCOMPARE(result.generalAverage, 11.2);
        QVERIFY(result.passed);

        // Lines without any average leave nothing to keep, so the result equals an empty one. The
        // card has no rank either, as its placement was never filled.
        const ReportCardDocument nothing {.lines = {ReportSubjectLine {}, ReportSubjectLine {}}};
        QCOMPARE(nothing.termResult(), TermResult {});
        QVERIFY(!nothing.isRanked());
    }
};

// The application object is a QCoreApplication, enough for code that draws nothing.
QTEST_GUILESS_MAIN(TestReportCardDocument)
#include "test_report_card_document.moc"
