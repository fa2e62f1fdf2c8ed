// A lesson note's coverage, the term it belongs to, and where a new note stands in its notebook.
#include "support/local_database_fixture.h"

#include "core/state/stream.h"
#include "features/lesson_notes/data/lesson_note_repository.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::lesson_notes;
using quillora::async::runTask;

// The database is rebuilt around each test function, while the repository member stays the same
// for the whole run. It is handed no database here, so the fixture has to exist before a test
// calls it.
class TestLessonNotes : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    LessonNoteRepository m_notes;

    // The title is padded with spaces on purpose: noteTerm() expects to read back "Fractions",
    // which shows that addNote() trims what it stores.
    NewLessonNote note(const QString& title, int coverage = 0) const
    {
        return {.schoolId = u"S"_s,
            .subjectId = u"maths"_s,
            .classId = u"c5a"_s,
            .authorId = u"p-me"_s,
            .title = u"  "_s + title + u" "_s,
            .coverage = coverage};
    }

private Q_SLOTS:
    void init() { m_database = std::make_unique<testing::LocalDatabaseFixture>(); }
    void cleanup() { m_database.reset(); }

    void coverage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("coverage");
        QTest::addColumn<double>("share");
        // Parsing and clamping are separate steps. parseCoverage() keeps out-of-range numbers, so
        // " 150 " gives 150 and "-5" gives -5, while coverageShare() limits the result to between
        // 0 and 1. Text that is no number counts as 0.
        QTest::newRow("not a number") << u"abc"_s << 0 << 0.0;
        QTest::newRow("empty") << QString() << 0 << 0.0;
        QTest::newRow("past the whole") << u" 150 "_s << 150 << 1.0;
        QTest::newRow("negative") << u"-5"_s << -5 << 0.0;
        QTest::newRow("half") << u"+50"_s << 50 << 0.5;
    }
    void coverage()
    {
        QFETCH(QString, entry);
        QFETCH(int, coverage);
        QFETCH(double, share);
        QCOMPARE(parseCoverage(entry), coverage);
        QCOMPARE(coverageShare(parseCoverage(entry)), share);
    }

    // A note belongs to the current term of the current year, not to the first term the school ever had.
    void noteTerm()
    {
        // With no year or term stored yet, the answer is an empty optional rather than an error.
        QCOMPARE(runTask(m_notes.noteTermId(u"S"_s)), std::nullopt);
        // School T gets a current year and a current term of its own, so a lookup that forgot to
        // filter by school could return 'tt'.
        m_database->execute(u"INSERT INTO academic_year (id, school_id, label, is_current) VALUES ('y1', 'S', "
                            "'2024', 0), ('y2', 'S', '2025', 1), ('yt', 'T', '2025', 1)"_s);
        m_database->execute(u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, is_current) VALUES "
                            "('t1-old', 'S', 'y1', 'Term 1', 1, 0), ('t2-new', 'S', 'y2', 'Term 2', 2, 0), "
                            "('t3-new', 'S', 'y2', 'Term 3', 3, 0), ('tt', 'T', 'yt', 'Term 1', 1, 1)"_s);
        // No term of school S is marked current yet, so the first one by sequence within the
        // current year is chosen: t2-new (2) before t3-new (3). t1-old has sequence 1 but sits in
        // the year that is not current.
        QCOMPARE(runTask(m_notes.noteTermId(u"S"_s)), std::optional(u"t2-new"_s));
        // Once a term carries the current flag, the flag wins over the lower sequence of t2-new.
        m_database->execute(u"UPDATE term SET is_current = 1 WHERE id = 't3-new'"_s);
        QCOMPARE(runTask(m_notes.noteTermId(u"S"_s)), std::optional(u"t3-new"_s));

        runTask(m_notes.addNote(note(u"Fractions"_s, 150)));
        // Joining the columns with || checks them all at once, since a single null column would
        // make the whole value null. The coverage is stored as entered, 150, without clamping.
        QCOMPARE(m_database->value(u"SELECT term_id || '|' || status || '|' || title || '|' || coverage_percent || "
                                   "'|' || author_person_id FROM lesson_note"_s),
            u"t3-new|draft|Fractions|150|p-me"_s);
    }

    // A note written here has no date yet: it stands last until the server's copy brings one.
    void newNoteStandsLastUntilDated()
    {
        // 'nx' has the latest date of the three but another class, so it would head the list if
        // the class filter failed.
        m_database->execute(u"INSERT INTO lesson_note (id, school_id, subject_id, sub_class_id, title, created_at) "
                            "VALUES ('n1', 'S', 'maths', 'c5a', 'Older', '2026-01-01T08:00:00Z'), ('n2', 'S', 'maths', "
                            "'c5a', 'Newer', '2026-02-01T08:00:00Z'), ('nx', 'S', 'maths', 'c6b', 'Elsewhere', "
                            "'2026-03-01T08:00:00Z')"_s);
        runTask(m_notes.addNote(note(u"Today"_s)));
        QList<LessonNote> listed;
        auto source = m_notes.watchNotes(u"S"_s, u"c5a"_s, u"maths"_s).release();
        // Each emission replaces the whole list, so titles() reflects the latest one.
        source->start([&](const QList<LessonNote>& notes) { listed = notes; }, [](std::exception_ptr) {});
        const auto titles = [&] {
            QStringList shown;
            for (const LessonNote& one : listed)
                shown << one.title;
            return shown;
        };
        QTRY_COMPARE(titles(), (QStringList {u"Newer"_s, u"Older"_s, u"Today"_s}));
        // The date is written straight to the table, so the new order can only arrive if the
        // running watch notices the change. 2 March is later than both other dates, which moves
        // the note from last to first.
        m_database->execute(u"UPDATE lesson_note SET created_at = '2026-03-02T08:00:00Z' WHERE title = 'Today'"_s);
        QTRY_COMPARE(titles(), (QStringList {u"Today"_s, u"Newer"_s, u"Older"_s}));
    }
};

QTEST_GUILESS_MAIN(TestLessonNotes)
#include "test_lesson_notes.moc"
