// A pull's answer is read in two steps: its head (where it leaves the buckets, whether more follows, the
// buckets' summaries) as soon as it has come, so that the next pull can go out, and its changes while the
// answers before it are stored. Both steps together read what the whole answer says, and an answer cut short
// anywhere is no answer.
#include "data/sync/pulled_answer.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

class TestPulledAnswer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheHeadThenTheChanges_data();
    void readsTheHeadThenTheChanges();
    void anAnswerCutShortIsNone();
};

namespace {

// An answer as the service writes it: the changes after the summaries.
const QByteArray served
    = R"({"checkpoint":"90","next_after":"42","has_more":true,"buckets":[{"name":"school:SA"},{"name":"global"}],)"
      R"("removed_buckets":["old"],"reset_buckets":[],"changes":[{"op_id":"41","bucket":"school:SA","op":"put",)"
      R"("table":"mark","id":"m1","data":{"id":"m1","score":7,"note":"a ] } \" \\ changes"},"checksum":11},)"
      R"({"op_id":"42","bucket":"global","op":"remove","table":"mark","id":"m0"}],"token_expires_in":3000})";

} // namespace

void TestPulledAnswer::readsTheHeadThenTheChanges_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("as the service writes it") << served;
    QTest::newRow("changes first, blanks between the tokens")
        << QByteArray(R"( { "changes" : [ {"op_id":"41","bucket":"school:SA","op":"put","table":"mark","id":"m1",)"
                      R"("data":{"id":"m1","score":7,"note":"a ] } \" \\ changes"},"checksum":11} ,)"
                      R"({"op_id":"42","bucket":"global","op":"remove","table":"mark","id":"m0"} ] ,)"
                      "\n\t"
                      R"("checkpoint" : "90" , "next_after":"42", "has_more": true ,)"
                      R"("buckets":[{"name":"school:SA"},{"name":"global"}],"removed_buckets":["old"]} )");
}

void TestPulledAnswer::readsTheHeadThenTheChanges()
{
    QFETCH(QByteArray, body);
    std::optional<sync::PulledAnswer> answer = sync::readAnswerHead(body);
    QVERIFY(answer);
    QCOMPARE(answer->checkpoint, qint64(90));
    QVERIFY(answer->hasMore);
    QCOMPARE(answer->stored.cursor, qint64(42));
    QVERIFY(!answer->stored.complete);
    QCOMPARE(answer->stored.droppedBuckets, QStringList {u"old"_s});
    QCOMPARE(answer->stored.buckets.size(), std::size_t(2));
    QCOMPARE(answer->stored.buckets[1].name, u"global"_s);
    QVERIFY(answer->stored.changes.empty());

    QVERIFY(sync::readAnswerChanges(body, *answer));
    const auto& changes = answer->stored.changes;
    QCOMPARE(changes.size(), std::size_t(2));
    QCOMPARE(changes[0].kind, local::DownloadChange::Kind::put);
    QCOMPARE(changes[0].opId, qint64(41));
    QCOMPARE(changes[0].checksum, qint64(11));
    // The row is its text as it stands in the answer, held by the answer.
    QCOMPARE(changes[0].data.toByteArray(), QByteArray(R"({"id":"m1","score":7,"note":"a ] } \" \\ changes"})"));
    QVERIFY(changes[0].data.data() >= answer->stored.text.constData()
        && changes[0].data.data() < answer->stored.text.constData() + answer->stored.text.size());
    QCOMPARE(changes[1].kind, local::DownloadChange::Kind::remove);
    QCOMPARE(changes[1].bucket, u"global"_s);
    QCOMPARE(changes[1].id, u"m0"_s);
}

void TestPulledAnswer::anAnswerCutShortIsNone()
{
    QVERIFY(sync::parsePulledAnswer(served));
    for (qsizetype kept = 0; kept < served.size(); ++kept) {
        const QByteArray cut = served.left(kept);
        QVERIFY2(!sync::parsePulledAnswer(cut), qPrintable(u"kept %1 bytes"_s.arg(kept)));
    }
}

QTEST_GUILESS_MAIN(TestPulledAnswer)
#include "test_pulled_answer.moc"
