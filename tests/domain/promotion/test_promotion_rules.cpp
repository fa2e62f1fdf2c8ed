// The end-of-year rules: the outcome an average proposes, the stream letters of a class name and the class a
// promoted pupil moves to.
#include "quillora_domain/promotion/next_class.h"
#include "quillora_domain/promotion/promotion.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::promotion;

// The data tables below use these types as columns, and QVariant can hold them only once they are
// registered.
Q_DECLARE_METATYPE(PromotionOutcome)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ClassRecord)

class TestPromotionRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The bound of 10 is inclusive, and 9.99 is not rounded up to it. The last level matters only
    // to a pupil who passes: promote becomes graduate, while a repeat stays a repeat.
    void proposesByTheAverage_data()
    {
        QTest::addColumn<double>("average");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<PromotionOutcome>("outcome");
        QTest::newRow("10.0 moves up") << 10.0 << false << PromotionOutcome::promote;
        QTest::newRow("10.0 on the last level leaves") << 10.0 << true << PromotionOutcome::graduate;
        QTest::newRow("9.99 repeats") << 9.99 << false << PromotionOutcome::repeat;
        QTest::newRow("9.99 on the last level repeats") << 9.99 << true << PromotionOutcome::repeat;
        QTest::newRow("18.5 moves up") << 18.5 << false << PromotionOutcome::promote;
    }
    void proposesByTheAverage()
    {
        QFETCH(double, average);
        QFETCH(bool, terminal);
        QFETCH(PromotionOutcome, outcome);
        QCOMPARE(proposedOutcome(average, terminal), outcome);
    }

    void namesOutcomesBothWays()
    {
        // Each outcome must come back unchanged from its own name, so a name altered on one side
        // alone fails here.
        for (const PromotionOutcome outcome :
            {PromotionOutcome::promote, PromotionOutcome::repeat, PromotionOutcome::graduate})
            QCOMPARE(outcomeNamed(outcomeName(outcome)), std::optional(outcome));
        QCOMPARE(outcomeName(PromotionOutcome::graduate), u"graduate"_s);
        // Names are matched with their exact case, so the capital letter makes this unknown.
        QCOMPARE(outcomeNamed(u"Promote"_s), std::nullopt);
        QCOMPARE(outcomeNamed(QString()), std::nullopt);
    }

    void onlyHeadsApprove()
    {
        // One approving role among several is enough.
        QVERIFY(mayApprovePromotion({u"teacher"_s, u"principal"_s}));
        QVERIFY(mayApprovePromotion({u"proprietor"_s}));
        // Roles are compared as whole names: vice_principal contains principal and still gives no
        // right to approve.
        QVERIFY(!mayApprovePromotion({u"vice_principal"_s, u"teacher"_s, u"hod"_s}));
        QVERIFY(!mayApprovePromotion({}));
    }

    // The stream is the run of plain letters at the end of the name, in upper case. A run of one
    // or two letters counts; a longer one, as in Terminale, is a word and gives no stream.
    void readsTheStream_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stream");
        QTest::newRow("Form 1A") << u"Form 1A"_s << u"A"_s;
        QTest::newRow("lower case") << u"6e b"_s << u"B"_s;
        QTest::newRow("no letters") << u"Form 2"_s << QString();
        QTest::newRow("a word") << u"Terminale"_s << QString();
        QTest::newRow("two letters") << u"Seconde AB"_s << u"AB"_s;
        // Read from the end, m and e are plain letters and è stops the run, which leaves ME.
        QTest::newRow("the accent ends the run") << u"6ème"_s << u"ME"_s;
        QTest::newRow("blanks around") << u"  Form 3c  "_s << u"C"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void readsTheStream()
    {
        QFETCH(QString, name);
        QFETCH(QString, stream);
        QCOMPARE(streamOf(name), stream);
    }

    void findsTheNextClass_data()
    {
        QTest::addColumn<QList<ClassRecord>>("classes");
        QTest::addColumn<ClassRecord>("current");
        QTest::addColumn<std::optional<QString>>("next");
        // The fields are the id, the order of the level and the name from which the stream is
        // read.
        const ClassRecord f1b {u"f1b"_s, 1, u"Form 1B"_s};
        const ClassRecord f1c {u"f1c"_s, 1, u"Form 1C"_s};
        const QList<ClassRecord> twoStreams {
            f1b, f1c, {u"f2a"_s, 2, u"Form 2A"_s}, {u"f2b"_s, 2, u"Form 2B"_s}, {u"f3b"_s, 3, u"Form 3B"_s}};
        const QList<ClassRecord> oneClass {f1b, f1c, {u"f2"_s, 2, u"Form 2"_s}};
        const QList<ClassRecord> gap {{u"l1"_s, 1, u"Form 1"_s}, {u"l2"_s, 2, u"Form 2"_s}, {u"l4"_s, 4, u"Form 4"_s}};
        QTest::newRow("same stream") << twoStreams << f1b << std::optional(u"f2b"_s);
        // Level 2 has 2A and 2B but no 2C. With two candidates and no matching stream, nothing is
        // proposed.
        QTest::newRow("no class of the stream among two") << twoStreams << f1c << std::optional<QString>();
        // Form 2 has no stream letter, but it is the only class of its level, so Form 1C moves
        // there.
        QTest::newRow("the only class") << oneClass << f1c << std::optional(u"f2"_s);
        // Form 2 has order 2, so order 3 is looked for. It does not exist, and the search does not
        // skip ahead to Form 4.
        QTest::newRow("no level of the next order") << gap << gap[1] << std::optional<QString>();
        QTest::newRow("the last level") << twoStreams << twoStreams[4] << std::optional<QString>();
    }
    void findsTheNextClass()
    {
        QFETCH(QList<ClassRecord>, classes);
        QFETCH(ClassRecord, current);
        QFETCH(std::optional<QString>, next);
        const std::optional<ClassRecord> found = nextClassFor(classes, current);
        // Only the ids are compared, and an empty optional on both sides means that no class was
        // expected and none was found.
        QCOMPARE(found ? std::optional(found->id) : std::nullopt, next);
    }
};

// Runs the tests without creating an application object, so code that needs one, such as an event
// loop, cannot be tested here.
QTEST_APPLESS_MAIN(TestPromotionRules)
#include "test_promotion_rules.moc"
