// The recycle bin's rules: reading a kept row, its label, folding rows into deletions a person recognises, the
// row that names a group and the texts the page shows for it.
#include "features/recycle_bin/domain/recycle_groups.h"
#include "features/recycle_bin/presentation/bin_entry.h"
#include "l10n/catalogues.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace quillora;
using recycle_bin::DeletedRow;

namespace {

// A kept row deleted `micros` microseconds after 10:00 UTC on 2026-03-02.
DeletedRow row(const QString& id, const QString& table, qint64 batch, qint64 micros, std::optional<QString> by,
    QJsonObject data = {})
{
    // Splits the offset into minutes, seconds and six digits of fraction: 60001000 microseconds
    // give 60 s and 1000, written 10:01:00.001000. The offset must not be negative and must stay
    // below an hour, since only the minutes after 10 are filled in.
    const qint64 seconds = micros / 1000000;
    const QString time = u"2026-03-02T10:%1:%2.%3+00:00"_s.arg(seconds / 60, 2, 10, QChar(u'0'))
                             .arg(seconds % 60, 2, 10, QChar(u'0'))
                             .arg(micros % 1000000, 6, 10, QChar(u'0'));
    // The batch travels as a double, as numbers in JSON do, and a row without a deleter gets an
    // explicit null.
    QJsonObject json {{u"id"_s, id}, {u"batch_id"_s, double(batch)}, {u"table_name"_s, table}, {u"row_data"_s, data},
        {u"deleted_at"_s, time}, {u"deleted_by"_s, by ? QJsonValue(*by) : QJsonValue()}};
    // Goes through the real reader, so the rows of the grouping tests obey the same rules as rows
    // from the server.
    return DeletedRow::fromJson(json);
}

// Joins the ids of each group with commas. One list then shows both orders at once: {"b,a"} is one
// group with b first, {"b", "a"} is two groups.
QStringList groupIds(const QList<recycle_bin::DeletedGroup>& groups)
{
    QStringList out;
    for (const auto& group : groups)
        out.append(group.ids().join(u','));
    return out;
}

} // namespace

class TestRecycleGroups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each bad row changes a single field of the good one, so a rejection can only come from that
    // field.
    void readsKeptRows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        // The good row also holds the edge cases that are allowed: a batch of 7.9, which is cut to
        // 7, and null for the data and the deleter.
        const QByteArray good = R"({"id":"a","batch_id":7.9,"table_name":"mark","row_data":null,)"
                                R"("deleted_at":"2026-03-02T10:00:00Z","deleted_by":null})";
        QTest::newRow("null data and deleter") << good << true;
        QTest::newRow("id not a text") << QByteArray(good).replace(R"("id":"a")", R"("id":3)") << false;
        QTest::newRow("batch not a number") << QByteArray(good).replace("7.9", R"("7")") << false;
        QTest::newRow("data a list") << QByteArray(good).replace(R"("row_data":null)", R"("row_data":[1])") << false;
        QTest::newRow("time not a time") << QByteArray(good).replace("2026-03-02T10:00:00Z", "yesterday") << false;
        QTest::newRow("deleter a number")
            << QByteArray(good).replace(R"("deleted_by":null)", R"("deleted_by":1)") << false;
    }
    void readsKeptRows()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (!valid) {
            // Wants this exception type, so an error of another kind fails the test.
            QVERIFY_THROWS_EXCEPTION(recycle_bin::MalformedDeletedRow, DeletedRow::fromJson(object));
            return;
        }
        const DeletedRow kept = DeletedRow::fromJson(object);
        QCOMPARE(kept.batchId, 7);
        // Null data becomes an empty object, so later readers need no case for it, while a null
        // deleter stays "no value" and not an empty id.
        QVERIFY(kept.rowData.isEmpty());
        QVERIFY(!kept.deletedBy);
        QCOMPARE(kept.deletedAt, QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc()));
    }

    // A name goes before a title, and texts are trimmed. A blank text counts as missing, so the
    // next field gets its turn.
    void labelsRows_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("label"); // "-" for none
        QTest::newRow("name first") << QByteArray(R"({"name":" Form 1 ","title":"T"})") << u"Form 1"_s;
        QTest::newRow("blank name, title") << QByteArray(R"({"name":"  ","title":"Test 2"})") << u"Test 2"_s;
        QTest::newRow("full name") << QByteArray(R"({"full_name":"Mo Etoa"})") << u"Mo Etoa"_s;
        // The blank name is passed over, then " Ada " and "Ngo" are trimmed and joined with one
        // space.
        QTest::newRow("first and last") << QByteArray(R"({"name":" ","first_name":" Ada ","last_name":"Ngo"})")
                                        << u"Ada Ngo"_s;
        // A first name that is a number is ignored, and the last name then stands alone without a
        // leading space.
        QTest::newRow("last only") << QByteArray(R"({"first_name":3,"last_name":"Ngo"})") << u"Ngo"_s;
        QTest::newRow("nothing") << QByteArray(R"({"score":12})") << u"-"_s;
    }
    void labelsRows()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, label);
        // The row is built with empty data, which is then replaced by the case's own. A missing
        // label is compared as "-".
        DeletedRow kept = row(u"x"_s, u"student"_s, 1, 0, std::nullopt);
        kept.rowData = QJsonDocument::fromJson(data).object();
        QCOMPARE(kept.label().value_or(u"-"_s), label);
    }

    // A pupil and its marks in one batch make one group named by the pupil.
    void aPupilWithItsMarksIsOneGroup()
    {
        QList<DeletedRow> rows;
        // The marks lie 1 ms apart, from m0 at 0 to m29 at 29 ms, so the list starts with the
        // oldest.
        for (int i = 0; i < 30; ++i)
            rows.append(row(u"m%1"_s.arg(i), u"mark"_s, 4, i * 1000, u"A"_s, {{u"score"_s, 12}}));
        // The pupil stands at index 12 but was deleted at 15 ms, so the input is not in order of
        // time and the grouping has to sort it.
        rows.insert(
            12, row(u"s"_s, u"student"_s, 4, 15000, u"A"_s, {{u"first_name"_s, u"Ada"_s}, {u"last_name"_s, u"Ngo"_s}}));
        const auto groups = recycle_bin::groupDeleted(rows);
        QCOMPARE(groups.size(), 1);
        // The pupil gives the name although it is neither the first row nor the newest.
        QCOMPARE(groups[0].main().id, u"s"_s);
        QCOMPARE(groups[0].ids().size(), 31);
        QCOMPARE(groups[0].ids().first(), u"m29"_s); // newest first
        const auto english = l10n::l10nFor();
        const recycle_bin::BinEntry entry(groups[0], *english, {{u"A"_s, u"Mo Etoa"_s}});
        QCOMPARE(entry.title, u"Student: Ada Ngo"_s);
        QCOMPARE(entry.details, (QStringList {u"Student × 1"_s, u"Mark × 30"_s}));
        QVERIFY(entry.subtitle.startsWith(u"Deleted by Mo Etoa, "_s));
        QCOMPARE(entry.icon, u"person_outline"_s);
        const auto french = l10n::lookupAppLocalizations(QLocale(QLocale::French));
        // With no name known for deleter A, the subtitle leaves the person out and begins with the
        // time; the raw id is not shown.
        const recycle_bin::BinEntry inFrench(groups[0], *french, {});
        QCOMPARE(inFrench.title, u"Élève\u00a0: Ada Ngo"_s);
        QCOMPARE(inFrench.details, (QStringList {u"Élève × 1"_s, u"Note × 30"_s}));
        QVERIFY(inFrench.subtitle.startsWith(u"Supprimé le "_s));
    }

    // Two neighbours in time join when they have the same deleter and either share a batch or lie
    // at most 60 s apart. The cases try each part of that rule at its edge.
    void foldsDeletions_data()
    {
        QTest::addColumn<QList<DeletedRow>>("rows");
        QTest::addColumn<QStringList>("groups"); // ids per group, newest first
        const qint64 s = 1000000;
        // The limit belongs to the group: exactly 60 s still joins, and the case below adds 1000
        // microseconds and splits.
        QTest::newRow("60 s apart join") << QList<DeletedRow> {row(u"a"_s, u"level"_s, 1, 0, u"A"_s),
            row(u"b"_s, u"level"_s, 2, 60 * s, u"A"_s)}
                                         << QStringList {u"b,a"_s};
        QTest::newRow("60.001 s apart split") << QList<DeletedRow> {row(u"a"_s, u"level"_s, 1, 0, u"A"_s),
            row(u"b"_s, u"level"_s, 2, 60 * s + 1000, u"A"_s)}
                                              << QStringList {u"b"_s, u"a"_s};
        // 600 s is far over the limit, so only the shared batch can join these two.
        QTest::newRow("one batch ten minutes apart")
            << QList<DeletedRow> {row(u"a"_s, u"level"_s, 1, 0, u"A"_s), row(u"b"_s, u"level"_s, 1, 600 * s, u"A"_s)}
            << QStringList {u"b,a"_s};
        // The two rows of A are only 10 s apart, but B's row lies between them. Only neighbours
        // are compared, so this makes three groups.
        QTest::newRow("A, B, A interleaved") << QList<DeletedRow> {row(u"a1"_s, u"mark"_s, 1, 0, u"A"_s),
            row(u"b"_s, u"mark"_s, 2, 5 * s, u"B"_s), row(u"a2"_s, u"mark"_s, 3, 10 * s, u"A"_s)}
                                             << QStringList {u"a2"_s, u"b"_s, u"a1"_s};
        // A different deleter splits even when batch and time are the same.
        QTest::newRow("two users at one instant in one batch")
            << QList<DeletedRow> {row(u"a"_s, u"mark"_s, 1, 0, u"A"_s), row(u"b"_s, u"mark"_s, 1, 0, u"B"_s)}
            << QStringList {u"a"_s, u"b"_s};
        // Two missing deleters count as equal, so a and b join over 30 s. c is only 10 s from b
        // but has a known deleter and stays apart.
        QTest::newRow("nobody known groups with nobody") << QList<DeletedRow> {row(u"a"_s, u"mark"_s, 1, 0, {}),
            row(u"b"_s, u"mark"_s, 2, 30 * s, {}), row(u"c"_s, u"mark"_s, 3, 40 * s, u"A"_s)}
                                                         << QStringList {u"c"_s, u"b,a"_s};
        // The gap is measured to the neighbour and not to the start of the group: a and c are 100
        // s apart, yet two steps of 50 s keep them together.
        QTest::newRow("a chain of short gaps") << QList<DeletedRow> {row(u"a"_s, u"mark"_s, 1, 0, u"A"_s),
            row(u"b"_s, u"mark"_s, 2, 50 * s, u"A"_s), row(u"c"_s, u"mark"_s, 3, 100 * s, u"A"_s)}
                                               << QStringList {u"c,b,a"_s};
    }
    void foldsDeletions()
    {
        QFETCH(QList<DeletedRow>, rows);
        QFETCH(QStringList, groups);
        const auto folded = recycle_bin::groupDeleted(rows);
        // Both groups have the same time, so neither is the newer one. Only their number is
        // checked, not their order.
        if (QString::fromLatin1(QTest::currentDataTag()).startsWith(u"two users"_s)) {
            QCOMPARE(folded.size(), 2);
            return;
        }
        QCOMPARE(groupIds(folded), groups);
    }

    // The main row: priority, then a label; unknown tables are "Record" with the document picture.
    void namesGroups()
    {
        const auto english = l10n::l10nFor();
        // The offering comes first in the list but ranks behind the subjects. Of the two subjects
        // x has no label, so y, named "Maths", becomes the main row.
        recycle_bin::DeletedGroup group {{row(u"o"_s, u"subject_offering"_s, 1, 0, {}),
            row(u"x"_s, u"subject"_s, 1, 0, {}), row(u"y"_s, u"subject"_s, 1, 0, {}, {{u"name"_s, u"Maths"_s}})}};
        QCOMPARE(group.main().id, u"y"_s);
        // Two subjects against one offering: the count is kept per table, and the subjects lead.
        QCOMPARE(group.counts().first(), (QPair<QString, int>(u"subject"_s, 2)));
        // This table is not a known one and the row has no label, so the title is the bare word
        // without a colon or a name.
        const recycle_bin::DeletedGroup unknown {{row(u"u"_s, u"enrolment"_s, 1, 0, {})}};
        const recycle_bin::BinEntry entry(unknown, *english, {});
        QCOMPARE(entry.title, u"Record"_s);
        QCOMPARE(entry.icon, u"description"_s);
        QCOMPARE(entry.details, QStringList {u"Record × 1"_s});
        // A known table without a label gets its own word as the title and not "Record".
        const recycle_bin::DeletedGroup window {{row(u"w"_s, u"sequence_window"_s, 1, 0, {})}};
        QCOMPARE(recycle_bin::BinEntry(window, *english, {}).title, u"Sequence"_s);
        // The lower number wins: a pupil at 0 names a group before its marks at 16, and a
        // sequence_window at 17 ranks behind both.
        QCOMPARE(recycle_bin::tablePriority(u"student"_s), 0);
        QCOMPARE(recycle_bin::tablePriority(u"mark"_s), 16);
        QCOMPARE(recycle_bin::tablePriority(u"sequence_window"_s), 17);
    }
};

// No widget is created here and the icons are compared by name, so the tests run without a
// graphical application.
QTEST_GUILESS_MAIN(TestRecycleGroups)
#include "test_recycle_groups.moc"
