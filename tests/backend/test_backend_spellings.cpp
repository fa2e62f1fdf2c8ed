// One spelling of every code: Unicode blanks, invisible characters, full-width forms and dash look-alikes fold
// into the plain code alike for the rate limit, the claim and the look-up, so that no other spelling of a pupil's
// code earns new tries at the pupil's date of birth.
#include "support/backend_fixture.h"

#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

class TestBackendSpellings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_server.reset(); }

    void otherSpellingsShareTheClaimLimit_data();
    void otherSpellingsShareTheClaimLimit();
    void otherSpellingsFindTheSameAccount_data();
    void otherSpellingsFindTheSameAccount();

private:
    Reply claim(const QString& code, const char* dateOfBirth)
    {
        return m_server->send("POST", "/student/signup",
            text(QJsonObject {{QLatin1String("student_code"), code},
                {QLatin1String("date_of_birth"), QLatin1String(dateOfBirth)},
                {QLatin1String("password"), QLatin1String("secret-pass")}}));
    }

    std::unique_ptr<BackendFixture> m_server;
};

void TestBackendSpellings::init()
{
    m_server = std::make_unique<BackendFixture>([](Settings& settings) {
        settings.openRatePerAddress = 1000;
        settings.openRatePerIdentifier = 100;
        settings.claimRatePerIdentifier = 5;
    });
    const QJsonObject teacher = m_server->signUp("teacher@school.test");
    m_server->sql("INSERT INTO school (id, name, school_code) VALUES ('S', 'School', 'K7QDMX');"
                  "INSERT INTO student (id, school_id, first_name, last_name, student_code, date_of_birth) VALUES "
                  "('x1', 'S', 'Ada', 'Pupil', 'S2500003', '2011-04-09');"
                  "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-t', '"
        + BackendFixture::uid(teacher)
        + "', 'Teacher');"
          "INSERT INTO staff_employment (id, school_id, person_id, staff_code) VALUES ('e1', 'S', 'p-t', "
          "'K7QDMX-STF-002');");
}

void TestBackendSpellings::otherSpellingsShareTheClaimLimit_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("no-break space") << QStringLiteral("S2500003\u00a0");
    QTest::newRow("en quad") << QStringLiteral("S2500003\u2000");
    QTest::newRow("ideographic space before") << QStringLiteral("\u3000S2500003");
    QTest::newRow("zero-width space inside") << QStringLiteral("S2500\u200b003");
    QTest::newRow("full-width letters and digits")
        << QStringLiteral("\uff33\uff12\uff15\uff10\uff10\uff10\uff10\uff13");
}

// Five wrong dates of birth with the plain code use up the code's tries: every other spelling is refused too,
// even with the right date.
void TestBackendSpellings::otherSpellingsShareTheClaimLimit()
{
    QFETCH(QString, spelling);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(claim(QStringLiteral("S2500003"), "2010-01-01").status, 403);
    const Reply guessed = claim(spelling, "2010-01-02");
    QCOMPARE(guessed.status, 429);
    QCOMPARE(claim(spelling, "2011-04-09").status, 429);
}

void TestBackendSpellings::otherSpellingsFindTheSameAccount_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("non-breaking hyphens") << QStringLiteral("K7QDMX\u2011STF\u2011002");
    QTest::newRow("en dash and minus sign") << QStringLiteral("K7QDMX\u2013STF\u2212002");
    QTest::newRow("full-width hyphen, no-break space after") << QStringLiteral("k7qdmx\uff0dstf-002\u00a0");
}

// The look-up folds the same way: whichever way the staff code is written, it names the one account.
void TestBackendSpellings::otherSpellingsFindTheSameAccount()
{
    QFETCH(QString, spelling);
    const Reply reply
        = m_server->send("POST", "/auth/resolve-login", text(QJsonObject {{QLatin1String("identifier"), spelling}}));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.object().value(QLatin1String("email")).toString(), QStringLiteral("teacher@school.test"));
}

QTEST_GUILESS_MAIN(TestBackendSpellings)
#include "test_backend_spellings.moc"
