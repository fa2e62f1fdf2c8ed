// Token, one-time code and password primitives of the backend, against published vectors.
#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "crypto/password.h"
#include "crypto/totp.h"

#include <QTest>

using namespace quillora::backend;

// Calls the primitives directly and passes the time in as an argument, so no result depends on the
// clock.
class TestBackendCrypto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void totpMatchesRfc6238_data();
    void totpMatchesRfc6238();
    void totpAcceptsOneStepOfDrift();
    void base32RoundTrips();
    void jwtRejectsTampering();
    void passwordHashVerifies();
};

// RFC 6238 Appendix B: the seeds are the ASCII digits repeated to the hash's length.
void TestBackendCrypto::totpMatchesRfc6238_data()
{
    QTest::addColumn<qint64>("time");
    // Carried as int and cast back to OtpHash in the test function.
    QTest::addColumn<int>("hash");
    QTest::addColumn<QString>("code");
    const struct {
        qint64 time;
        const char* sha1;
        const char* sha256;
        const char* sha512;
    } vectors[] = {
        {59, "94287082", "46119246", "90693936"},
        {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"},
        {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"},
        {20000000000, "65353130", "77737706", "47863826"},
    };
    // Each vector becomes three rows, one per hash, named like "sha1 59"; six vectors give 18
    // rows.
    for (const auto& v : vectors) {
        QTest::addRow("sha1 %lld", v.time) << v.time << int(OtpHash::sha1) << QString::fromLatin1(v.sha1);
        QTest::addRow("sha256 %lld", v.time) << v.time << int(OtpHash::sha256) << QString::fromLatin1(v.sha256);
        QTest::addRow("sha512 %lld", v.time) << v.time << int(OtpHash::sha512) << QString::fromLatin1(v.sha512);
    }
}

void TestBackendCrypto::totpMatchesRfc6238()
{
    QFETCH(qint64, time);
    QFETCH(int, hash);
    QFETCH(QString, code);
    const std::string digits = "1234567890";
    const std::size_t length = hash == int(OtpHash::sha1) ? 20 : hash == int(OtpHash::sha256) ? 32 : 64;
    std::string seed;
    // Appends whole blocks of ten and may overshoot: for sha256 the seed grows to 40 characters
    // and is then cut to 32, ending in "12".
    while (seed.size() < length)
        seed += digits;
    seed.resize(length);
    // The vectors have eight digits, so the length is passed explicitly.
    QCOMPARE(QString::fromStdString(totp(seed, time, 8, OtpHash(hash))), code);
}

void TestBackendCrypto::totpAcceptsOneStepOfDrift()
{
    const std::string key = "12345678901234567890";
    // A multiple of 30, so it is the first second of a step: 30 seconds either way is exactly one
    // step, and 60 back is two.
    const std::int64_t now = 1234567890;
    QVERIFY(totpMatches(key, totp(key, now - 30), now));
    QVERIFY(totpMatches(key, totp(key, now + 30), now));
    QVERIFY(!totpMatches(key, totp(key, now - 60), now));
    // Right key and right step, but eight digits: a code of another length must not match.
    QVERIFY(!totpMatches(key, totp(key, now, 8), now));
}

void TestBackendCrypto::base32RoundTrips()
{
    QCOMPARE(QString::fromStdString(base32Encode("foobar")), QStringLiteral("MZXW6YTBOI"));
    // Encoding leaves out the padding, while decoding accepts both padding and lower case.
    QCOMPARE(base32Decode("mzxw6ytboi======").value(), std::string("foobar"));
    // The digit 1 is not in the base32 alphabet, so decoding must report failure.
    QVERIFY(!base32Decode("MZXW1").has_value());
    const std::string secret = randomBytes(20);
    QCOMPARE(base32Decode(base32Encode(secret)).value(), secret);
}

void TestBackendCrypto::jwtRejectsTampering()
{
    const std::string secret = "a secret of sufficient length for HS256";
    const std::string token
        = signJwt({{QLatin1String("sub"), QLatin1String("u1")}, {QLatin1String("exp"), 2000.0}}, secret);
    QCOMPARE(verifyJwt(token, secret, 1000).status, JwtStatus::valid);
    QCOMPARE(verifyJwt(token, secret, 1000).claims.value(QLatin1String("sub")).toString(), QStringLiteral("u1"));
    // The expiry second itself already counts as expired: with exp 2000 the token fails at 2000.
    QCOMPARE(verifyJwt(token, secret, 2000).status, JwtStatus::expired);
    QCOMPARE(verifyJwt(token, "another secret", 1000).status, JwtStatus::badSignature);
    std::string forged = token;
    const auto dot = forged.find('.');
    // Swaps only the payload and keeps the old header and signature, so the signature no longer
    // fits the content.
    forged.replace(dot + 1, forged.find('.', dot + 1) - dot - 1, base64UrlEncode(R"({"sub":"admin","exp":2000})"));
    QCOMPARE(verifyJwt(forged, secret, 1000).status, JwtStatus::badSignature);
    QCOMPARE(verifyJwt("not-a-token", secret, 1000).status, JwtStatus::malformed);
}

void TestBackendCrypto::passwordHashVerifies()
{
    // A low cost keeps the test quick. verifyPassword is not told the cost because the encoded
    // hash carries it along with the salt.
    const PasswordCost cheap {1, 8192};
    const std::string hash = hashPassword("correct horse", cheap);
    QVERIFY(QString::fromStdString(hash).startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(verifyPassword(hash, "correct horse"));
    QVERIFY(!verifyPassword(hash, "correct horsE"));
    // Each hash gets its own salt, so equal passwords give different strings.
    QVERIFY(hash != hashPassword("correct horse", cheap));
}

QTEST_GUILESS_MAIN(TestBackendCrypto)
#include "test_backend_crypto.moc"
