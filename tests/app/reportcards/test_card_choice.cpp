// The choice of cards in the class cards viewer and the bulk steps of the member's roles: number lists with
// ranges held to the class (a range of 10^12 answers at once), codes in any case, the ticked pupils in ticking
// order, and which bulk steps and signer role each set of roles gets.
#include "features/reportcards/domain/card_choice.h"
#include "features/reportcards/domain/card_workflow_roles.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::reportcards;

Q_DECLARE_METATYPE(QList<qint64>)

class TestCardChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbers_data()
    {
        // What was typed, how many cards the class has, and the numbers expected in order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cards");
        QTest::addColumn<QList<qint64>>("expected");
        // A range is read upwards whichever way it is typed, so 5-3 gives 3, 4, 5. Pieces keep the
        // order in which they were typed, so 8 comes before 1.
        QTest::newRow("ranges either way, first appearance")
            << u"5-3, 8;1"_s << qint64(30) << QList<qint64> {3, 4, 5, 8, 1};
        // The spaces split the text into 1, a lone hyphen and 5, and the hyphen gives nothing.
        QTest::newRow("spaced hyphen is three pieces") << u"1 - 5"_s << qint64(30) << QList<qint64> {1, 5};
        QTest::newRow("words ignored") << u"abc, 2"_s << qint64(30) << QList<qint64> {2};
        // Cards count from 1, so 0 is as far outside as 99.
        QTest::newRow("outside the class") << u"0, 99"_s << qint64(30) << QList<qint64> {};
        QTest::newRow("a range past the class") << u"28-999999999999"_s << qint64(30) << QList<qint64> {28, 29, 30};
        // The upper end is beyond what a qint64 holds, yet the range is cut to the class of 3
        // instead of being dropped.
        QTest::newRow("too long for 64 bits") << u"1-99999999999999999999999"_s << qint64(3) << QList<qint64> {1, 2, 3};
        // The 2 and the 3 come out once each although typed again, and the empty piece between the
        // commas adds nothing.
        QTest::newRow("signs and repeats") << u"+2 -2 2,,3 3"_s << qint64(30) << QList<qint64> {2, 3};
        // A malformed piece is dropped whole: neither 1-2 nor 4 is saved from it, though both
        // would be within the class.
        QTest::newRow("not a range") << u"1-2-3 4-"_s << qint64(30) << QList<qint64> {};
        QTest::newRow("empty") << u"  ;, "_s << qint64(30) << QList<qint64> {};
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cards);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(parseNumbers(text, cards), expected);
    }

    void aHugeRangeAnswersAtOnce()
    {
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(parseNumbers(u"1-999999999999"_s, 30).size(), 30);
        // Stepping through 10^12 numbers would take far longer, so the range has to be cut to the
        // class before it is walked.
        QVERIFY(timer.elapsed() < 100);
    }

    void choices()
    {
        const QStringList printable {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
        // Pupil b has an empty code and d has none; a blank entry must not pick either of them.
        const QHash<QString, QString> codes {
            {u"a"_s, u"STU-0040"_s}, {u"b"_s, u""_s}, {u"c"_s, u"stu-0012"_s}, {u"e"_s, u"STU-0099"_s}};
        QCOMPARE(chosenPupils(CardChoice::wholeClass, printable, {}, codes, {}), printable);
        QCOMPARE(
            chosenPupils(CardChoice::ticked, printable, {u"d"_s, u"a"_s}, codes, {}), (QStringList {u"d"_s, u"a"_s}));
        // Typed with c's code first, yet the answer follows the order of the printable pupils: a,
        // then c.
        QCOMPARE(chosenPupils(CardChoice::byCode, printable, {}, codes, u"stu-0012 ,STU-0040"_s),
            (QStringList {u"a"_s, u"c"_s}));
        QCOMPARE(chosenPupils(CardChoice::byCode, printable, {}, codes, u" , "_s), QStringList());
        // Numbers are places in the printable list, from 1. The text gives 3, 4, 5 and 1, with 8
        // past the five pupils, and the answer comes in list order.
        QCOMPARE(chosenPupils(CardChoice::byNumber, printable, {}, codes, u"5-3, 8;1"_s),
            (QStringList {u"a"_s, u"c"_s, u"d"_s, u"e"_s}));
        QCOMPARE(chosenPupils(CardChoice::byNumber, printable, {}, codes, u"0, 99"_s), QStringList());
    }

    void bulkSteps_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("signer"); // -1 none, 0 principal, 1 vice-principal
        QTest::newRow("class master") << QStringList {u"class_master"_s} << QStringList {u"issue"_s} << -1;
        QTest::newRow("vice-principal") << QStringList {u"vice_principal"_s} << QStringList {u"sign_vp"_s} << 1;
        const QStringList leader {u"issue"_s, u"sign_principal"_s, u"release"_s};
        QTest::newRow("principal") << QStringList {u"principal"_s} << leader << 0;
        QTest::newRow("proprietor") << QStringList {u"proprietor"_s} << leader << 0;
        // The steps of both roles are merged in working order, not in the order of the roles, and
        // the principal's signature wins.
        QTest::newRow("both") << QStringList {u"vice_principal"_s, u"principal"_s}
                              << QStringList {u"issue"_s, u"sign_vp"_s, u"sign_principal"_s, u"release"_s} << 0;
        QTest::newRow("teacher") << QStringList {u"teacher"_s, u"secretary"_s} << QStringList {} << -1;
    }
    void bulkSteps()
    {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, actions);
        QFETCH(int, signer);
        QStringList got;
        for (const BulkStep& step : bulkStepsFor(roles)) {
            got << step.action;
            // Released cards are left out of each bulk step.
            QVERIFY(!step.statuses.contains(u"released"_s));
        }
        QCOMPARE(got, actions);
        const std::optional<SignerRole> role = signerRoleFor(roles);
        // Turns the role into the column's number: none is -1, principal 0, vice-principal 1.
        QCOMPARE(role ? int(*role == SignerRole::vicePrincipal) : -1, signer);
        const QList<BulkStep> principal = bulkStepsFor({u"principal"_s});
        // Entry 1 is the principal's signing step, after issue. It takes cards that are only
        // issued too, so the vice-principal need not have signed first.
        QCOMPARE(principal[1].statuses, (QStringList {u"issued"_s, u"vp_signed"_s}));
    }
};

QTEST_GUILESS_MAIN(TestCardChoice)
#include "test_card_choice.moc"
