// The text-search filters (fts, plfts, phfts, wfts): whole words, ignoring case, with each operator's query
// grammar; never a piece of a word.
#include "db/text_search.h"

#include <QTest>

using quillora::backend::textQueryKindOf;
using quillora::backend::textSearchMatches;

// Qt Test calls matches() once for each row that matches_data() adds, pairing the two by the _data
// suffix. A row holds the operator name, the query, the text searched and whether it should be
// found, so a new case needs a new row and no new code.
class TestBackendTextSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
};

void TestBackendTextSearch::matches_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("found");
    // Most rows search this text. Its last word stands in brackets, so a row that finds "pure"
    // also proves that punctuation is no part of a word.
    const QString subject = QStringLiteral("Further Mathematics (Pure)");
    QTest::newRow("a whole word, any case") << "fts"
                                            << "mathematics" << subject << true;
    QTest::newRow("a letter inside a word") << "fts"
                                            << "c" << subject << false;
    QTest::newRow("the start of a word") << "fts"
                                         << "math" << subject << false;
    // Only the ":*" suffix turns "math" into a prefix that reaches "Mathematics"; the row above
    // shows the bare "math" failing.
    QTest::newRow("a prefix asked for") << "fts"
                                        << "math:*" << subject << true;
    QTest::newRow("and") << "fts"
                         << "further & pure" << subject << true;
    QTest::newRow("and, one missing") << "fts"
                                      << "further & applied" << subject << false;
    QTest::newRow("or") << "fts"
                        << "applied | pure" << subject << true;
    // The text holds both words, so "!pure" is false and makes the whole conjunction false.
    QTest::newRow("not") << "fts"
                         << "mathematics & !pure" << subject << false;
    QTest::newRow("parentheses") << "fts"
                                 << "(applied | pure) & further" << subject << true;
    QTest::newRow("followed by") << "fts"
                                 << "further <-> mathematics" << subject << true;
    // Case folding has to reach beyond ASCII: "É" in the text must equal "é" in the query.
    QTest::newRow("accented words") << "fts"
                                    << "éducation"
                                    << "Éducation civique" << true;
    // The nesting is 20000 levels deep, and the query must still give the right answer, so a
    // parser that recursed without a limit could run out of stack here.
    QTest::newRow("deep nesting stays bounded")
        << "fts" << QString(20000, u'(') + QStringLiteral("pure") + QString(20000, u')') << subject << true;
    // An even number of negations cancels out, so 20000 of them leave plain "pure", which is
    // found. An odd number would turn the expected result round.
    QTest::newRow("deep negation stays bounded")
        << "fts" << QString(20000, u'!') + QStringLiteral("pure") << subject << true;
    QTest::newRow("an empty query") << "fts"
                                    << "" << subject << false;
    QTest::newRow("plain: every word") << "plfts"
                                       << "PURE further" << subject << true;
    QTest::newRow("plain: a piece of a word") << "plfts"
                                              << "mat" << subject << false;
    // Under plfts the signs merely separate words, so this asks for both "pure" and "further" and
    // is found. Read with the fts grammar, "!further" would make it false.
    QTest::newRow("plain: operators are words' edges") << "plfts"
                                                       << "pure & !further" << subject << true;
    QTest::newRow("phrase: in order") << "phfts"
                                      << "further mathematics" << subject << true;
    QTest::newRow("phrase: out of order") << "phfts"
                                          << "mathematics further" << subject << false;
    // Unquoted words need not be in the order of the text, unlike the quoted phrases below.
    QTest::newRow("web: words") << "wfts"
                                << "pure mathematics" << subject << true;
    QTest::newRow("web: a quoted phrase") << "wfts"
                                          << "\"further mathematics\"" << subject << true;
    QTest::newRow("web: a quoted phrase out of order") << "wfts"
                                                       << "\"mathematics further\"" << subject << false;
    QTest::newRow("web: or") << "wfts"
                             << "applied or pure" << subject << true;
    QTest::newRow("web: excluded") << "wfts"
                                   << "mathematics -pure" << subject << false;
    QTest::newRow("web: excluded, absent") << "wfts"
                                           << "mathematics -applied" << subject << true;
}

void TestBackendTextSearch::matches()
{
    QFETCH(QString, op);
    QFETCH(QString, query);
    QFETCH(QString, document);
    QFETCH(bool, found);
    const QByteArray opText = op.toUtf8();
    const QByteArray queryText = query.toUtf8();
    const QByteArray documentText = document.toUtf8();
    // The operator's name goes through textQueryKindOf() first, so a row also checks that its name
    // maps to the right grammar.
    QCOMPARE(
        textSearchMatches(documentText.toStdString(), queryText.toStdString(), textQueryKindOf(opText.toStdString())),
        found);
}

QTEST_GUILESS_MAIN(TestBackendTextSearch)
#include "test_backend_text_search.moc"
