/*
 * Tests how a pushed row is weighed against the server's copy, along with the timestamp parsing
 * and the response codes around that decision. Times enter as text, go through UtcTimestamp::parse
 * and reach ConflictPolicy::resolve as optionals, so a missing or unreadable time is a case of its
 * own. The resulting record is checked for its outcome and for its text and JSON forms. Slots
 * ending in _data fill the rows that Qt Test then feeds one by one to the slot of the same name.
 */
#include "quillora_domain/sync/conflict_policy.h"

#include <QTest>

using namespace quillora::domain;

// Registers the optional with Qt's meta-type system, through which the two version columns of
// resolve_data travel to QFETCH.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// A null pointer stands for a missing time; other text is parsed, and may still come back empty.
std::optional<UtcTimestamp> at(const char* text)
{
    return text ? UtcTimestamp::parse(QString::fromLatin1(text)) : std::nullopt;
}

// Any negative number stands for a missing version, so -1 in a row becomes nullopt while 0 stays a
// real version.
std::optional<qint64> v(int version)
{
    return version < 0 ? std::nullopt : std::optional<qint64>(version);
}

} // namespace

class TestConflictPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timestampsParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso");
        // The offset is taken off to reach UTC: 11:00 at +01:00 is 10:00Z. Whole seconds are still
        // written with three decimals.
        QTest::newRow("offset") << "2026-01-05T11:00:00+01:00"
                                << "2026-01-05T10:00:00.000Z";
        // Six decimals are written when the milliseconds alone would lose digits.
        QTest::newRow("micros") << "2026-01-05T10:00:00.123456Z"
                                << "2026-01-05T10:00:00.123456Z";
        QTest::newRow("no offset is utc") << "2026-01-05 10:00:00.5"
                                          << "2026-01-05T10:00:00.500Z";
        // Subtracting a negative offset moves the clock forward: 05:30 plus 4:30 is 10:00Z.
        QTest::newRow("negative offset") << "2026-01-05T05:30:00-04:30"
                                         << "2026-01-05T10:00:00.000Z";
        QTest::newRow("not a date") << "yesterday"
                                    << "";
        QTest::newRow("bad month") << "2026-13-05T10:00:00Z"
                                   << "";
    }

    void timestampsParse()
    {
        QFETCH(QString, text);
        QFETCH(QString, iso);
        const auto parsed = UtcTimestamp::parse(text);
        // A failed parse gives a null QString, which compares equal to the empty text of the
        // failing rows.
        QCOMPARE(parsed ? parsed->toIsoString() : QString(), iso);
    }

    void resolve_data()
    {
        QTest::addColumn<std::optional<qint64>>("localVersion");
        QTest::addColumn<std::optional<qint64>>("serverVersion");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("server");
        QTest::addColumn<ConflictOutcome>("outcome");
        const auto row = [](const char* name, int lv, int sv, const char* l, const char* s, ConflictOutcome o) {
            QTest::newRow(name) << v(lv) << v(sv) << QString::fromLatin1(l) << QString::fromLatin1(s) << o;
        };
        row("newer version", 3, 2, "", "", ConflictOutcome::apply);
        // With equal versions the hour by which the server is ahead doesn't matter: versions are
        // weighed before times.
        row("same version", 2, 2, "2026-01-05T10:00:00Z", "2026-01-05T11:00:00Z", ConflictOutcome::apply);
        row("older version, 10 s newer", 1, 2, "2026-01-05T10:00:10Z", "2026-01-05T10:00:00Z",
            ConflictOutcome::applyAndLog);
        // An older version wins only when its time leads by more than the two-second tolerance;
        // one second is too little, ten are enough.
        row("older version, 1 s newer", 1, 2, "2026-01-05T10:00:01Z", "2026-01-05T10:00:00Z",
            ConflictOutcome::keepServer);
        row("exactly the tolerance", -1, -1, "2026-01-05T10:00:02Z", "2026-01-05T10:00:00Z",
            ConflictOutcome::keepServer);
        row("a microsecond past it", -1, -1, "2026-01-05T10:00:02.000001Z", "2026-01-05T10:00:00Z",
            ConflictOutcome::applyAndLog);
        row("server newer", -1, -1, "2026-01-05T10:00:00Z", "2026-01-05T10:05:00Z", ConflictOutcome::keepServer);
        row("no server time, versions", 1, 2, "2026-01-05T10:00:00Z", "", ConflictOutcome::applyAndLog);
        // A lone server version can't be compared, so nothing marks the local row as older and it
        // is applied without a log entry.
        row("no server time, no versions", -1, 2, "2026-01-05T10:00:00Z", "", ConflictOutcome::apply);
        row("local time unreadable", -1, -1, "not a time", "2026-01-05T10:00:00Z", ConflictOutcome::keepServer);
    }

    void resolve()
    {
        QFETCH(std::optional<qint64>, localVersion);
        QFETCH(std::optional<qint64>, serverVersion);
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(ConflictOutcome, outcome);
        const auto record = ConflictPolicy().resolve(QStringLiteral("mark"), QStringLiteral("m1"),
            UtcTimestamp::parse(local), UtcTimestamp::parse(server), localVersion, serverVersion);
        QCOMPARE(record.outcome, outcome);
        QCOMPARE(record.localVersion, localVersion);
        QCOMPARE(record.table, QStringLiteral("mark"));
    }

    void recordForms()
    {
        const auto record = ConflictPolicy().resolve(
            QStringLiteral("mark"), QStringLiteral("m1"), at("2026-01-05T10:00:10Z"), std::nullopt, v(1), v(-1));
        // The local version is known and the server's is not, so the text prints v1 beside vnull,
        // where the JSON form has a bare null.
        QCOMPARE(record.toString(),
            QStringLiteral("conflict mark/m1 -> apply (local 2026-01-05 10:00:10.000Z v1, server null vnull)"));
        QCOMPARE(record.toJson(),
            QByteArray(R"({"table":"mark","row_id":"m1","outcome":"apply","local_modified":"2026-01-05T10:00:10.000Z",)"
                       R"("server_modified":null,"local_version":1,"server_version":null})"));
    }

    void fatalCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fatal");
        QTest::newRow("unique") << "23505" << true;
        QTest::newRow("foreign key") << "23503" << true;
        QTest::newRow("bad value") << "22P02" << true;
        QTest::newRow("privilege") << "42501" << true;
        QTest::newRow("no table") << "42P01" << false;
        // Starts with the fatal 23505 but has six characters, so matching by prefix would wrongly
        // accept it.
        QTest::newRow("too long") << "235050" << false;
        QTest::newRow("rest code") << "PGRST116" << false;
        QTest::newRow("empty") << "" << false;
    }

    void fatalCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, fatal);
        QCOMPARE(isFatalResponseCode(code), fatal);
    }
};

QTEST_APPLESS_MAIN(TestConflictPolicy)
#include "test_conflict_policy.moc"
