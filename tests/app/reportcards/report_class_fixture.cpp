#include "report_class_fixture.h"

#include "support/local_database_fixture.h"

#include "features/reportcards/data/report_repository.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards::testing {

namespace {

// Coefficients run from 1 to 5 three times over, so they add up to 45.
constexpr int offerings = 15;

QString joined(const QStringList& values)
{
    return values.join(u',');
}

} // namespace

QCoro::Task<local::ResultSet> CountingReads::getAll(QString sql, local::Params params) const
{
    // Counted before the read starts, so a statement that fails is counted too.
    ++statements;
    auto task = ReportReads::getAll(std::move(sql), std::move(params));
    co_return co_await task;
}

QCoro::Task<std::optional<QByteArray>> NoImages::schoolBadge(QString) const
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> NoImages::studentPhoto(
    std::optional<QString>, std::optional<QString>, QString) const
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<SignerProfile>> NoImages::signatureProfile(QString, QString) const
{
    co_return std::nullopt;
}

// The id comes from ReportRepository::cardId, so the row carries the id that the repository
// derives for this pupil and term. Values are spliced into the SQL and must not contain quotes.
void ReportClassFixture::storeStatus(
    const quillora::testing::LocalDatabaseFixture& db, const QString& studentId, const QString& status)
{
    db.execute(u"INSERT INTO report_card (id, school_id, student_id, term_id, status, version) VALUES "
               "('%1', 's1', '%2', 't1', '%3', 0)"_s.arg(
                   ReportRepository::cardId(u"s1"_s, studentId, u"t1"_s), studentId, status));
}

// The column is spliced in unquoted, so it has to be a valid column name or SQL expression.
QString ReportClassFixture::storedColumn(
    const quillora::testing::LocalDatabaseFixture& db, const QString& studentId, const QString& column)
{
    return db.value(u"SELECT COALESCE(%1, '') FROM report_card WHERE student_id = '%2' AND term_id = 't1'"_s.arg(
        column, studentId));
}

// Works in whole numbers, so no floating-point error can tip a rounding. The three tests of a
// sequence share one score, so their average is that score and needs no step here.
int ReportClassFixture::expectedTenths(int pupil)
{
    // Subject average (q1 + q2) / 2; general average sum(c * avg) / sum(c) = sum(c * (q1 + q2)) / (2 sum(c)).
    long numerator = 0;
    long coefficients = 0;
    for (int o = 0; o < offerings; ++o) {
        numerator += coefficient(o) * (scoreQ1(pupil, o) + scoreQ2(pupil, o));
        coefficients += coefficient(o);
    }
    const long denominator = 2 * coefficients;
    // For pupil 0 the numerator is 852 and the denominator 90, an average of 9.467: (20 * 852 +
    // 90) / 180 gives 95 tenths after integer division.
    return int((20 * numerator + denominator) / (2 * denominator)); // tenths, halves up
}

// Needs at least one pupil, since without any the student and mark inserts would end after VALUES.
// The ids are fixed, so it is meant for an empty database.
void ReportClassFixture::seed(const quillora::testing::LocalDatabaseFixture& db, int pupils)
{
    db.execute(u"INSERT INTO school (id, name, city, badge_path) VALUES ('s1', 'Lycée Bilingue', 'Buea', "
               "'s1/badge.png')"_s);
    db.execute(u"INSERT INTO academic_year (id, school_id, label) VALUES ('y1', 's1', '2024-2025')"_s);
    db.execute(u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on, ends_on) VALUES "
               "('t1','s1','y1','Term 1',1,'2024-09-02','2024-12-20'),"
               "('t2','s1','y1','Term 2',2,'2025-01-06','2025-03-28'),"
               "('t3','s1','y1','Term 3',3,'2025-04-14','2025-06-27'),"
               "('tx','s1','y1','Undated',4,NULL,NULL)"_s);
    db.execute(u"INSERT INTO level (id, school_id, name, order_index, allows_subject_choice) VALUES "
               "('L1','s1','Form 1',1,0)"_s);
    db.execute(u"INSERT INTO person (id, full_name) VALUES ('m1','Grace Master')"_s);
    db.execute(u"INSERT INTO sub_class (id, school_id, level_id, name, class_master_person_id) VALUES "
               "('c1','s1','L1','Form 1A','m1')"_s);
    db.execute(u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight) VALUES "
               "('q1','s1','y1','t1','Sequence 1',1,1),('q2','s1','y1','t1','Sequence 2',2,1)"_s);

    QStringList students;
    for (int p = 0; p < pupils; ++p) {
        // With 30 pupils p00 becomes Last030 and p29 Last001. The zero padding makes text order
        // match number order.
        students.append(
            u"('%1','s1','First%1','Last%2','c1')"_s.arg(pupilId(p)).arg(pupils - p, 3, 10, QLatin1Char('0')));
    }
    db.execute(u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES "_s
        + joined(students));

    QStringList subjects;
    QStringList offeringRows;
    QStringList assessments;
    QStringList marks;
    for (int o = 0; o < offerings; ++o) {
        const QString oid = u"o%1"_s.arg(o, 2, 10, QLatin1Char('0'));
        subjects.append(u"('sub%1','s1','Subject %1',%2)"_s.arg(o).arg(coefficient(o)));
        offeringRows.append(u"('%1','s1','sub%2','c1','t1')"_s.arg(oid).arg(o));
        for (const QString& q : {u"q1"_s, u"q2"_s}) {
            const QString column = u"%1-%2-seq"_s.arg(oid, q);
            // The sequence column gets no marks of its own. Its rule is to average the tests, so
            // its value has to be computed from them.
            assessments.append(
                u"('%1','s1','%2','t1','%3','sequence','average','%3 mark','2024-10-01T00:00:00Z')"_s.arg(
                    column, oid, q));
            for (int t = 0; t < 3; ++t) {
                const QString test = u"%1-%2-test%3"_s.arg(oid, q).arg(t);
                // The first arg call fills %1 to %3 and leaves %4 for the test number, which dates
                // the tests 20, 21 and 22 September, before the sequence column.
                assessments.append(
                    u"('%1','s1','%2','t1','%3','test',NULL,'Test %4','2024-09-2%4T00:00:00Z')"_s.arg(test, oid, q)
                        .arg(t));
                for (int p = 0; p < pupils; ++p) {
                    const int score = q == u"q1" ? scoreQ1(p, o) : scoreQ2(p, o);
                    // The id joins test and pupil and is therefore unique. Each pupil gets 15 * 2
                    // * 3 = 90 marks, from 0 to 20.
                    marks.append(u"('%1-%2','s1','%1','%2',%3)"_s.arg(test, pupilId(p)).arg(score));
                }
            }
        }
    }
    db.execute(u"INSERT INTO subject (id, school_id, name, coefficient) VALUES "_s + joined(subjects));
    db.execute(u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, term_id) VALUES "_s
        + joined(offeringRows));
    db.execute(u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, kind, rule, "
               "name, created_at) VALUES "_s
        + joined(assessments));
    db.execute(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES "_s + joined(marks));
}

} // namespace quillora::reportcards::testing
