#pragma once

#include "features/reportcards/data/report_image_source.h"
#include "features/reportcards/data/report_reads.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace quillora::testing {
struct LocalDatabaseFixture;
}

namespace quillora::reportcards::testing {

// Reads of the local database that count the statements run.
class CountingReads : public ReportReads {
public:
    QCoro::Task<local::ResultSet> getAll(QString sql, local::Params params) const override;
    mutable int statements = 0;
};

// Pictures of no card: no badge, photo or signer profile.
class NoImages : public ReportImageSource {
public:
    QCoro::Task<std::optional<QByteArray>> schoolBadge(QString) const override;
    QCoro::Task<std::optional<QByteArray>> studentPhoto(
        std::optional<QString>, std::optional<QString>, QString) const override;
    QCoro::Task<std::optional<SignerProfile>> signatureProfile(QString, QString) const override;
};

// A seeded school s1: year y1 with terms t1..t3 (t1 Sep–Dec, t2 Jan–Mar, t3 Apr–Jun; "tx" without dates), class
// c1 of level L1 with `pupils` pupils p00.. whose last names run backwards (p00 sorts last), 15 offerings o00..o14
// of term t1 (coefficient 1 + o mod 5), 2 sequences q1 and q2 of t1, each with 3 tests and one sequence column
// (rule "average") per offering. Pupil p gets in offering o the same score in all 3 tests of a sequence:
// scoreQ1(p, o) and scoreQ2(p, o).
struct ReportClassFixture {
    static int scoreQ1(int pupil, int offering) { return (pupil * 7 + offering * 3) % 21; }
    static int scoreQ2(int pupil, int offering) { return (pupil * 5 + offering * 11 + 4) % 21; }
    static int coefficient(int offering) { return 1 + offering % 5; }
    static QString pupilId(int pupil) { return QStringLiteral("p%1").arg(pupil, 2, 10, QLatin1Char('0')); }
    // The general average in tenths, from the scores alone.
    static int expectedTenths(int pupil);

    // Seeds the rows into the fixture's database.
    static void seed(const quillora::testing::LocalDatabaseFixture& db, int pupils);
    // Stores the pupil's card of term t1 at `status`, and reads a column of it back ("" for NULL or no card).
    static void storeStatus(
        const quillora::testing::LocalDatabaseFixture& db, const QString& studentId, const QString& status);
    static QString storedColumn(
        const quillora::testing::LocalDatabaseFixture& db, const QString& studentId, const QString& column);
};

} // namespace quillora::reportcards::testing
