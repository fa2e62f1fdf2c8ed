// The `match` and `imatch` filters' pattern engine: what it finds, what it refuses, and that hostile patterns over
// long texts neither end the process nor run for long.
#include "db/pattern.h"

#include <QElapsedTimer>
#include <QTest>

using quillora::backend::Pattern;
using quillora::backend::PatternError;
using quillora::backend::PatternSubjectError;

// The constructor compiles a pattern and search runs it, and the two refuse different things: the
// constructor throws PatternError for a pattern it will not take, search throws
// PatternSubjectError for a text that is too long. The tests cover the answers first, then refused
// patterns, then running time at the longest accepted text.
class TestBackendPatterns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void search_data();
    void search();
    void refusedPatterns_data();
    void refusedPatterns();
    void hostilePatternsStayBounded_data();
    void hostilePatternsStayBounded();
    void longTextsAreRefused();
};

// A pattern is found anywhere in the text unless ^ or $ pins it, so "bc" is found in "abcd" and
// "^bc" is not.
void TestBackendPatterns::search_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("found");
    QTest::newRow("anywhere") << "bc"
                              << "abcd" << false << true;
    QTest::newRow("absent") << "x"
                            << "abcd" << false << false;
    QTest::newRow("anchored start") << "^ab"
                                    << "abcd" << false << true;
    QTest::newRow("anchored start, elsewhere") << "^bc"
                                               << "abcd" << false << false;
    QTest::newRow("anchored end") << "cd$"
                                  << "abcd" << false << true;
    QTest::newRow("whole") << "^a.*d$"
                           << "abcd" << false << true;
    QTest::newRow("alternation") << "^(cat|dog)s?$"
                                 << "dogs" << false << true;
    QTest::newRow("alternation, none") << "^(cat|dog)$"
                                       << "cow" << false << false;
    QTest::newRow("bracket range") << "^[A-C][0-9]+$"
                                   << "B42" << false << true;
    QTest::newRow("negated bracket") << "^[^0-9]+$"
                                     << "abc" << false << true;
    QTest::newRow("negated bracket, digit") << "^[^0-9]+$"
                                            << "ab1" << false << false;
    QTest::newRow("named class") << "^[[:digit:]]{3}-[[:alpha:]]+$"
                                 << "123-abc" << false << true;
    QTest::newRow("bound exact") << "^a{3}$"
                                 << "aaa" << false << true;
    QTest::newRow("bound exact, too many") << "^a{3}$"
                                           << "aaaa" << false << false;
    QTest::newRow("bound range") << "^a{2,3}$"
                                 << "aaa" << false << true;
    QTest::newRow("bound open") << "^a{2,}$"
                                << "aaaaa" << false << true;
    // Once C++ has read the escapes, the pattern is ^\d+\s\w+\.$ and takes 12, a space, ab and a
    // literal dot.
    QTest::newRow("escapes") << "^\\d+\\s\\w+\\.$"
                             << "12 ab." << false << true;
    QTest::newRow("case matters") << "ABC"
                                  << "abc" << false << false;
    QTest::newRow("case ignored") << "ABC"
                                  << "xabcx" << true << true;
    QTest::newRow("case ignored in a range") << "^[a-c]+$"
                                             << "ABC" << true << true;
    // Each dot must take a whole character. In UTF-8 é and è are two bytes long, so a dot that
    // took one byte would fail here.
    QTest::newRow("non-ASCII letter") << "^.l.ve$" << QString::fromUtf8("élève") << false << true;
    QTest::newRow("non-ASCII case") << QString::fromUtf8("ÉCOLE") << QString::fromUtf8("école") << true << true;
    QTest::newRow("empty pattern") << ""
                                   << "anything" << false << true;
    QTest::newRow("phone prefix") << "^\\+237"
                                  << "+237600000001" << false << true;
    // search answers just yes or no, so a lazy quantifier cannot change the result; the row shows
    // that the syntax is accepted.
    QTest::newRow("lazy quantifier") << "a.*?c"
                                     << "abbc" << false << true;
    // A brace that is not followed by a number is an ordinary character, not an error.
    QTest::newRow("literal brace") << "a{b"
                                   << "xa{b" << false << true;
}

void TestBackendPatterns::search()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, found);
    const Pattern compiled(pattern.toStdString(), ignoreCase);
    QCOMPARE(compiled.search(text.toStdString()), found);
}

void TestBackendPatterns::refusedPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("open group") << "(ab";
    QTest::newRow("closing group") << "ab)";
    QTest::newRow("open bracket") << "[ab";
    QTest::newRow("quantifier first") << "*a";
    QTest::newRow("reversed range") << "[z-a]";
    QTest::newRow("reversed bound") << "a{3,2}";
    QTest::newRow("bound too large") << "a{1000}";
    QTest::newRow("back reference") << "(a)\\1";
    QTest::newRow("unknown class") << "[[:nothing:]]";
    // ASCII letters take one byte each, so this is one byte over the limit.
    QTest::newRow("too long") << QString(Pattern::maxPatternBytes + 1, QLatin1Char('a'));
    // Short to write, but the bounds multiply: 100 times 100 times 100 is 1,000,000 copies of a.
    // The next row does the same with an empty group, 200 four times over, which makes
    // 1,600,000,000 repeats.
    QTest::newRow("too many states") << "(((a{100}){100}){100})";
    QTest::newRow("nested empty repeats") << "((((){200}){200}){200}){200}";
    // The parentheses balance, so the refusal is not about an unclosed or stray one.
    QTest::newRow("deep nesting") << QString(200, QLatin1Char('(')) + QString(200, QLatin1Char(')'));
}

void TestBackendPatterns::refusedPatterns()
{
    QFETCH(QString, pattern);
    // The exception has to come from the constructor; no text is searched here.
    QVERIFY_THROWS_EXCEPTION(PatternError, Pattern(pattern.toStdString(), false));
}

void TestBackendPatterns::hostilePatternsStayBounded_data()
{
    QTest::addColumn<QString>("pattern");
    // None of these can match a text made of the letter a alone, so the engine cannot stop early
    // at a success. A backtracking matcher would try each way to split the letters: for (a+)+b, 30
    // of them split in 2^29 ways, over 500 million.
    for (const char* pattern : {"(a+)+b", "(a|aa)*b", "(a*)*b", "((a*)*)*c", "(a|a)*b", "(.*a){20}b", "(a?){25}a{25}b",
             "^(([a-z])+.)+[A-Z]([a-z])+$", "(\\w+\\s?)*$x"})
        QTest::newRow(pattern) << QString::fromLatin1(pattern);
}

void TestBackendPatterns::hostilePatternsStayBounded()
{
    QFETCH(QString, pattern);
    const std::string text(Pattern::maxSubjectBytes, 'a');
    const Pattern compiled(pattern.toStdString(), false);
    QElapsedTimer timer;
    // Started after compilation, so the limit of 5000 ms covers the search alone.
    timer.start();
    QVERIFY(!compiled.search(text));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestBackendPatterns::longTextsAreRefused()
{
    const Pattern compiled("a", false);
    // The pattern matches at the very first letter, yet one byte more must still be refused: an
    // early match does not excuse the length.
    QVERIFY(compiled.search(std::string(Pattern::maxSubjectBytes, 'a')));
    QVERIFY_THROWS_EXCEPTION(PatternSubjectError, compiled.search(std::string(Pattern::maxSubjectBytes + 1, 'a')));
}

QTEST_GUILESS_MAIN(TestBackendPatterns)
#include "test_backend_patterns.moc"
