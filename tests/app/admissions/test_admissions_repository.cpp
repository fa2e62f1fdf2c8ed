// Admission applications in the local database: what creating and updating one write (the year, the day, the
// status, the details by their known names only), an accepted application's main columns kept, the status
// codes, and the live list newest first with its class, level and year.
#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/admissions/presentation/admission_providers.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include "support/local_database_fixture.h"

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::admissions;

// Each test gets its own temporary database, writes through the repository or by plain SQL, and
// reads the result back as text with value(), so that a whole row can be compared with one string.
// Waiting is done by async::runTask for single calls and by QTRY_VERIFY for the watched list.
class TestAdmissionsRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each data row too, so no row sees the applications or queued writes
    // of the one before.
    void init() { m_database = std::make_unique<testing::LocalDatabaseFixture>(); }
    void cleanup() { m_database.reset(); }

    void createStoresASubmittedApplication_data()
    {
        QTest::addColumn<bool>("currentYear");
        QTest::newRow("with a current year") << true;
        QTest::newRow("without a current year") << false;
    }
    void createStoresASubmittedApplication()
    {
        QFETCH(bool, currentYear);
        // Two decoys: y0 is of school S but not current, yT is current but of school T. Neither
        // may be taken for S, so without y1 the year must stay NULL.
        execute(u"INSERT INTO academic_year (id, school_id, label, is_current) VALUES ('y0', 'S', '2024', 0), "
                "('yT', 'T', '2025', 1)"_s);
        if (currentYear)
            execute(u"INSERT INTO academic_year (id, school_id, label, is_current) VALUES ('y1', 'S', '2025', 1)"_s);
        // ps_crud is PowerSync's queue of local changes and the rows inserted above are queued as
        // well. Emptying it leaves only what create() writes to be counted below.
        execute(u"DELETE FROM ps_crud"_s);
        // The names carry spaces and a tab that must be trimmed, while the guardian's name is
        // expected back with its spaces, exactly as given.
        const QString id = async::runTask(m_repository.create(u"S"_s,
            {.firstName = u" Ada "_s,
                .lastName = u"\tLovelace "_s,
                .dateOfBirth = u"2014-05-06"_s,
                .gender = u"female"_s,
                .guardianName = u" Mrs L "_s,
                .appliedSubClassId = u"c1"_s}));
        // 36 characters is a UUID written with its hyphens and without braces.
        QCOMPARE(id.size(), 36);
        // In SQLite, joining with NULL gives NULL, hence the COALESCE around the year. The "10" in
        // the expected text is two values side by side: 1 for notes being NULL, then version 0.
        QCOMPARE(value(u"SELECT first_name || '|' || last_name || '|' || status || '|' || applied_on || '|' || "
                       "COALESCE(academic_year_id, 'NULL') || '|' || (notes IS NULL) || version || '|' || "
                       "guardian_name || '|' || applied_sub_class_id FROM admission_application"_s),
            u"Ada|Lovelace|submitted|%1|%2|10| Mrs L |c1"_s.arg(
                QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate), currentYear ? u"y1"_s : u"NULL"_s));
        // No details: one write.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"1"_s);
    }

    void detailsByTheirKnownNames()
    {
        // Of these five keys only father_name leaves a value: the blank and the missing one become
        // NULL, and the last two are not detail names, so they are dropped. Were a key put into
        // the statement unchecked, "status" would overwrite the submitted status.
        const QString id = async::runTask(m_repository.create(u"S"_s, {.firstName = u"A"_s, .lastName = u"B"_s},
            {{u"father_name"_s, u"  Charles  "_s}, {u"mother_email"_s, u"   "_s}, {u"nationality"_s, std::nullopt},
                {u"status"_s, u"accepted"_s}, {u"first_name); DROP TABLE student; --"_s, u"x"_s}}));
        QCOMPARE(value(u"SELECT father_name || '|' || (mother_email IS NULL) || (nationality IS NULL) || '|' || status "
                       "|| '|' || first_name FROM admission_application"_s),
            u"Charles|11|submitted|A"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM student"_s), u"0"_s); // the table is still there
        // A later write names only its keys: the rest keep their values.
        execute(u"DELETE FROM ps_crud"_s);
        async::runTask(m_repository.writeDetails(id, {{u"home_address"_s, u" Bastos "_s}}));
        QCOMPARE(value(u"SELECT father_name || '|' || home_address FROM admission_application"_s), u"Charles|Bastos"_s);
        // With no known key in the map there is nothing to write, so the queue still holds only
        // the home_address change.
        async::runTask(m_repository.writeDetails(id, {{u"unknown"_s, u"x"_s}}));
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"1"_s);
    }

    void updateKeepsAnAcceptedApplication_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        // A submitted application takes the new names, and its note becomes NULL because the
        // update gives none.
        QTest::newRow("submitted") << u"submitted"_s << u"Cy|New|NULL|Douala"_s;
        // Once accepted, the names and the note stay as they were, yet the detail is still stored:
        // only the main columns are kept.
        QTest::newRow("accepted") << u"accepted"_s << u"Ada|Old|note|Douala"_s;
    }
    void updateKeepsAnAcceptedApplication()
    {
        QFETCH(QString, status);
        QFETCH(QString, expected);
        execute(u"INSERT INTO admission_application (id, school_id, first_name, last_name, notes, status) VALUES "
                "('a1', 'S', 'Ada', 'Old', 'note', '%1')"_s.arg(status));
        async::runTask(m_repository.update(u"a1"_s, {.firstName = u" Cy "_s, .lastName = u"New"_s}, std::nullopt,
            {{u"place_of_birth"_s, u" Douala "_s}}));
        QCOMPARE(value(u"SELECT first_name || '|' || last_name || '|' || COALESCE(notes, 'NULL') || '|' || "
                       "place_of_birth FROM admission_application"_s),
            expected);
    }

    void statusCodes_data()
    {
        // The code is a QVariant so that a row can also carry a database NULL, which is not the
        // same as an empty string.
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("open");
        QTest::newRow("draft") << QVariant(u"draft"_s) << int(AdmissionStatus::draft) << true;
        QTest::newRow("under_review") << QVariant(u"under_review"_s) << int(AdmissionStatus::underReview) << true;
        QTest::newRow("offered") << QVariant(u"offered"_s) << int(AdmissionStatus::offered) << true;
        QTest::newRow("accepted") << QVariant(u"accepted"_s) << int(AdmissionStatus::accepted) << false;
        QTest::newRow("withdrawn") << QVariant(u"withdrawn"_s) << int(AdmissionStatus::withdrawn) << false;
        // From here on the codes are not known ones: a strange word, a wrong case, an empty text
        // and NULL are all read as submitted, which counts as open.
        QTest::newRow("admitted") << QVariant(u"admitted"_s) << int(AdmissionStatus::submitted) << true;
        QTest::newRow("capitals") << QVariant(u"Accepted"_s) << int(AdmissionStatus::submitted) << true;
        QTest::newRow("empty") << QVariant(QString()) << int(AdmissionStatus::submitted) << true;
        QTest::newRow("NULL") << QVariant() << int(AdmissionStatus::submitted) << true;
    }
    void statusCodes()
    {
        QFETCH(QVariant, code);
        QFETCH(int, status);
        QFETCH(bool, open);
        const AdmissionStatus parsed = parseAdmissionStatus(code);
        QCOMPARE(int(parsed), status);
        QCOMPARE(isOpen(parsed), open);
        // The way back to the code is checked only for the other statuses, because several codes
        // fall back to submitted: "admitted" could not be recovered from it.
        if (status != int(AdmissionStatus::submitted))
            QCOMPARE(admissionStatusCode(parsed), code.toString());
    }

    void listNewestFirst()
    {
        // Ada and Ben applied on the same day, so only created_at, 08:00 against 09:00, can put
        // Ben first. The application of school T has the latest day of all and would head the list
        // if the school were not filtered.
        execute(u"INSERT INTO level (id, school_id, name) VALUES ('L1', 'S', 'Form 1');"
                "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'L1', '1A');"
                "INSERT INTO academic_year (id, school_id, label) VALUES ('y1', 'S', '2025/2026');"
                "INSERT INTO admission_application (id, school_id, first_name, last_name, applied_on, created_at, "
                "applied_sub_class_id, academic_year_id, status, mother_name) VALUES "
                "('old', 'S', 'Old', NULL, '2025-01-01', '2025-01-01T08:00:00Z', NULL, NULL, 'rejected', NULL), "
                "('a', 'S', 'Ada', 'One', '2025-03-01', '2025-03-01T08:00:00Z', 'c1', 'y1', NULL, '  '), "
                "('b', 'S', 'Ben', 'Two', '2025-03-01', '2025-03-01T09:00:00Z', NULL, NULL, 'offered', ' Mum '), "
                "('x', 'T', 'Other', 'School', '2025-04-01', NULL, NULL, NULL, NULL, NULL)"_s);
        state::ProviderScope scope {
            {admissionsRepositoryProvider.overrideWithValue(std::make_shared<const AdmissionsRepository>(nullptr))}};
        QObject owner;
        state::AsyncValue<QList<Admission>> latest;
        // Every new state replaces the last one, so the checks below see the newest list and not
        // the loading state before it.
        state::watch(scope, &owner, admissionsProvider(u"S"_s),
            [&](const state::AsyncValue<QList<Admission>>& v) { latest = v; });
        QTRY_VERIFY(latest.hasValue());
        const QList<Admission>& list = latest.value();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).id, u"b"_s);
        QCOMPARE(list.at(1).id, u"a"_s);
        // A NULL last name must leave no trailing space in the full name.
        QCOMPARE(list.at(2).fullName(), u"Old"_s);
        QCOMPARE(int(list.at(2).status), int(AdmissionStatus::rejected));
        const Admission& ada = list.at(1);
        QCOMPARE(ada.appliedClassName, std::optional(u"1A"_s));
        QCOMPARE(ada.levelName, std::optional(u"Form 1"_s));
        QCOMPARE(ada.academicYear, std::optional(u"2025/2026"_s));
        QCOMPARE(int(ada.status), int(AdmissionStatus::submitted));
        // There is an entry for every known detail, filled or not, although Ada's row names only
        // mother_name.
        QCOMPARE(ada.details.size(), AdmissionDetail::all().size());
        // These rows were inserted by SQL, past the repository's own trimming, so it is the
        // reading that turns blanks into no value and " Mum " into "Mum".
        QCOMPARE(ada.detail(u"mother_name"_s), std::optional<QString>());
        QCOMPARE(list.at(0).detail(u"mother_name"_s), std::optional(u"Mum"_s));
        QCOMPARE(list.at(0).detail(u"not_a_detail"_s), std::optional<QString>());
    }

    void theDetailNames()
    {
        const QStringList& all = AdmissionDetail::all();
        QCOMPARE(all.size(), 21);
        // The positions count from zero and pin the order of the names as well as their spelling.
        QCOMPARE(all.at(5), u"father_name"_s);
        QCOMPARE(all.at(16), u"mother_email"_s);
        QCOMPARE(all.last(), u"guardian_occupation"_s);
        QCOMPARE(AdmissionDetail::parent(u"mother"_s, u"phone"_s), u"mother_phone"_s);
    }

private:
    // Runs the statements one after another, waiting for each. The text is cut at every semicolon,
    // so none may stand inside a quoted value.
    void execute(const QString& sql)
    {
        for (const QString& statement : sql.split(u';', Qt::SkipEmptyParts))
            async::runTask(local::powerSyncDb->execute(statement));
    }
    // Gives the first column of the first row as text, so counts compare as "1". No row and a NULL
    // both come back empty, which is why the queries spell NULL out where it matters.
    QString value(const QString& sql)
    {
        const auto rows = async::runTask(local::powerSyncDb->getAll(sql));
        return rows.isEmpty() ? QString() : rows.front().value(0).toString();
    }

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    // Built once with the test object, before any database exists, and used with each test's new
    // one, so it must not hold on to a database between calls.
    const AdmissionsRepository m_repository {nullptr};
};

QTEST_GUILESS_MAIN(TestAdmissionsRepository)
#include "test_admissions_repository.moc"
