// The school's identity details as a save writes them, what a submission still lacks, and where a verification
// document is stored.
#include "features/school/domain/school_identity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::school;

namespace {

// The least that these tests set: a school id and a country, with all else left at its default. A
// test adds its one detail on top, so a column beyond those of this base comes from that detail.
KycDetails required()
{
    KycDetails details;
    details.schoolId = u"s1"_s;
    details.country = u"Cameroon"_s;
    return details;
}

// QJsonObject keeps its keys sorted, so the compact text is the same whatever order the columns
// were inserted in, and a whole object can be compared as one string.
QString json(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class TestSchoolIdentity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Here `field` picks the detail to set and `column` the key to look up in the result, as the
    // two differ: "short" sets shortName, which is written as short_name.
    void saveWritesItsColumns_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("written"); // the column's JSON value; empty: not written
        QTest::newRow("blank name") << "name"
                                    << "   "
                                    << "name"
                                    << "";
        QTest::newRow("name with blanks") << "name"
                                          << "  Lycée  "
                                          << "name"
                                          << "\"Lycée\"";
        // Neither "EN" in capitals nor "de" is written: a language that is not accepted leaves the
        // column out and does not fail the save.
        QTest::newRow("language EN") << "language"
                                     << "EN"
                                     << "default_language"
                                     << "";
        QTest::newRow("language de") << "language"
                                     << "de"
                                     << "default_language"
                                     << "";
        QTest::newRow("language bilingual") << "language"
                                            << "bilingual"
                                            << "default_language"
                                            << "\"bilingual\"";
        // Lower case, with blanks and accented letters dropped and not turned into plain ones:
        // "lycemoderne2", cut to eight characters, gives "lycemode".
        QTest::newRow("short name") << "short"
                                    << "  Lycée Moderne 2 "
                                    << "short_name"
                                    << "\"lycemode\"";
        QTest::newRow("short name with an accent first") << "short"
                                                         << "École 1"
                                                         << "short_name"
                                                         << "\"cole1\"";
        // The given text is not blank, so the column is written although no character survives.
        // The blank row below leaves the column out instead.
        QTest::newRow("short name of accents only") << "short"
                                                    << "éàù"
                                                    << "short_name"
                                                    << "\"\"";
        QTest::newRow("blank short name") << "short"
                                          << "  "
                                          << "short_name"
                                          << "";
        // "none" matches no branch of the test, so this row checks the base details alone: an
        // address that was never set is still written, as an empty string.
        QTest::newRow("empty address") << "none"
                                       << ""
                                       << "address"
                                       << "\"\"";
    }
    void saveWritesItsColumns()
    {
        QFETCH(QString, field);
        QFETCH(QString, given);
        QFETCH(QString, column);
        QFETCH(QString, written);
        KycDetails details = required();
        if (field == u"name")
            details.name = given;
        else if (field == u"language")
            details.defaultLanguage = given;
        else if (field == u"short")
            details.shortName = given;
        const QJsonObject columns = kycColumns(details);
        // An empty `written` means the key must be absent. An empty JSON string is spelled as two
        // quote characters in the table, so the two cases stay apart.
        QCOMPARE(columns.contains(column), !written.isEmpty());
        // QJsonDocument takes only an array or an object at its top, so the value is wrapped in an
        // array. The text ["Lycée"] then loses its first and last character, which leaves "Lycée"
        // with its quotes.
        if (!written.isEmpty())
            QCOMPARE(QString::fromUtf8(QJsonDocument(QJsonArray {columns.value(column)}).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1),
                written);
    }

    void optionalDetailsAreWrittenOnlyWhenGiven()
    {
        // Six columns are written even when blank, so a save can empty them. The name, short name,
        // language, type, counts and categories stay out until given, and the school id is not
        // among the columns.
        QCOMPARE(json(kycColumns(required())),
            uR"({"address":"","city":"","country":"Cameroon","principal_name":"","principal_phone":"","region":""})"_s);
        KycDetails details = required();
        details.vicePrincipalCount = 2;
        details.termCount = 3;
        details.categories = QStringList {u"general"_s, u"arts"_s};
        details.type = u"both"_s;
        const QJsonObject columns = kycColumns(details);
        QCOMPARE(columns.value(u"vice_principal_count"_s).toInt(), 2);
        QCOMPARE(columns.value(u"term_count"_s).toInt(), 3);
        // The parentheses keep the macro from reading the comma inside the braces as the start of
        // another argument.
        QCOMPARE(columns.value(u"categories"_s).toArray(), (QJsonArray {u"general"_s, u"arts"_s}));
        QCOMPARE(columns.value(u"type"_s).toString(), u"both"_s);
    }

    void missingListsWhatIsBlank()
    {
        // The vectors are compared element by element, so this also fixes the order in which
        // missing details are listed.
        const std::vector<KycRequirement> all = {KycRequirement::name, KycRequirement::country, KycRequirement::region,
            KycRequirement::city, KycRequirement::address, KycRequirement::ownerName, KycRequirement::principalName,
            KycRequirement::principalPhone, KycRequirement::badge};
        KycInput blank;
        // Blanks alone count as missing, so region stays in the expected list.
        blank.region = u"  "_s;
        QCOMPARE(KycCompleteness::missing(blank), all);
        // The values go by position: eight texts, then the flag for the badge. A field added or
        // moved in KycInput changes what this line means.
        const KycInput filled {u"S"_s, u"C"_s, u"R"_s, u"T"_s, u"A"_s, u"O"_s, u"P"_s, u"1"_s, false};
        QCOMPARE(KycCompleteness::missing(filled), std::vector {KycRequirement::badge});
        KycInput complete = filled;
        complete.hasBadge = true;
        QVERIFY(KycCompleteness::missing(complete).empty());
    }

    // The extension keeps its capitals, only the part after the last dot counts ("a.b.jpeg" gives
    // "jpeg"), and a name without a dot gets "bin".
    void documentPathKeepsTheExtension_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("path");
        QTest::newRow("capitals") << "licence.PDF"
                                  << "s1/school/school_license_42.PDF";
        QTest::newRow("no dot") << "scan"
                                << "s1/school/school_license_42.bin";
        QTest::newRow("two dots") << "a.b.jpeg"
                                  << "s1/school/school_license_42.jpeg";
    }
    void documentPathKeepsTheExtension()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, path);
        // The path is built as school id, folder, then kind and number joined by an underscore:
        // s1, school, school_license and 42 give "s1/school/school_license_42" before the
        // extension.
        QCOMPARE(documentPath(u"s1"_s, u"school"_s, u"school_license"_s, 42, fileName), path);
    }
};

// No widget is created here, so the test runs without a GUI application. The moc include after it
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSchoolIdentity)
#include "test_school_identity.moc"
