/*
 * Checks the label map and the lookup built on it. The map must keep the order of the message
 * table, and an entry must give its text from whichever catalogue it is called with.
 * translateLabel takes a text as shown on screen, English or French, finds the message it belongs
 * to and returns that message in the wanted catalogue; a text that belongs to no message comes
 * back unchanged. The table of labels is run against the English, French and bilingual catalogues
 * in turn.
 */
#include "l10n/catalogues.h"
#include "l10n/label_map.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::l10n;

class LabelTranslationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapFollowsTheMessageTable()
    {
        const AppLocalizationLabelMap& labels = appLocalizationLabels();
        // A message added or removed changes this count. A failed comparison leaves the test, so
        // the first and last entries are only read from a map of the expected size.
        QCOMPARE(labels.size(), 2647);
        QCOMPARE(labels.begin()->key(), u"aboutOwnerBody"_s);
        QCOMPARE(std::prev(labels.end())->key(), u"reportCardsSignatureMissing"_s);

        // Runs that stand outside the alphabetical order of their block.
        const auto position = [&](const QString& key) {
            // The index is the distance from the first entry, so the entries must lie in one
            // contiguous block. A missing key gives -1, and two missing neighbours still fail
            // below, as -1 is compared with 0.
            const AppLocalizationLabel* entry = labels.find(key);
            return entry ? entry - &*labels.begin() : -1;
        };
        QCOMPARE(position(u"deptTeachersEyebrow"_s), position(u"deptDetailReject"_s) + 1);
        QCOMPARE(position(u"printHeldWholeClass"_s) + 1, position(u"printAction"_s));
        QCOMPARE(labels.find(u"noSuchKey"_s), nullptr);
    }

    void entriesGiveTheCatalogueTexts()
    {
        const AppLocalizationLabel& entry = *appLocalizationLabels().find(u"languageBilingual"_s);
        QCOMPARE(entry.message(), MessageKey::languageBilingual);
        QCOMPARE(entry(AppLocalizationsEn()), u"Bilingual"_s);
        QCOMPARE(entry(AppLocalizationsFr()), u"Bilingue"_s);
        QCOMPARE(entry(AppLocalizationsBilingual()), u"Bilingual / Bilingue"_s);
    }

    void translateLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("bilingual");

        QTest::newRow("Class") << u"Class"_s << u"Class"_s << u"Classe"_s << u"Class / Classe"_s;
        QTest::newRow("from French") << u"Classe"_s << u"Class"_s << u"Classe"_s << u"Class / Classe"_s;
        // Found by its French text, the label still has to come out as Primary in English, so the
        // lookup runs in both directions.
        QTest::newRow("French text of the first key")
            << u"Principal"_s << u"Primary"_s << u"Principal"_s << u"Primary / Principal"_s;
        QTest::newRow("Grade") << u"Grade"_s << u"Grade"_s << u"Note"_s << u"Grade / Note"_s;
        // Note is also the French text of Grade, yet here it is read as an English label.
        // Translating into French twice would therefore turn Grade into Note and then into
        // Remarque.
        QTest::newRow("Note") << u"Note"_s << u"Note"_s << u"Remarque"_s << u"Note / Remarque"_s;
        QTest::newRow("Position") << u"Position"_s << u"Position"_s << u"Rang"_s << u"Position / Rang"_s;
        QTest::newRow("Medium") << u"Medium"_s << u"Medium"_s << u"Moyenne"_s << u"Medium / Moyenne"_s;
        QTest::newRow("Email") << u"Email"_s << u"Email"_s << u"E-mail"_s << u"Email / E-mail"_s;
        QTest::newRow("All") << u"All"_s << u"All"_s << u"Toutes"_s << u"All / Toutes"_s;
        QTest::newRow("Sexe") << u"Sexe"_s << u"Gender"_s << u"Sexe"_s << u"Gender / Sexe"_s;
        QTest::newRow("Nom") << u"Nom"_s << u"Last name"_s << u"Nom"_s << u"Last name / Nom"_s;
        // When both languages agree, the bilingual text is given once, not as "Code / Code".
        QTest::newRow("equal texts") << u"Code"_s << u"Code"_s << u"Code"_s << u"Code"_s;
        // The texts are joined untrimmed, so the blank after the colon and the one before the
        // slash both remain.
        QTest::newRow("trailing space is part of the text")
            << u"Report card: "_s << u"Report card: "_s << u"Bulletin : "_s << u"Report card:  / Bulletin : "_s;
        QTest::newRow("a French text is a text of its own")
            << u"Profil mis à jour."_s << u"Profile updated."_s << u"Profil mis à jour."_s
            << u"Profile updated. / Profil mis à jour."_s;
        // Matching is exact: one extra blank or a different case makes the label unknown.
        QTest::newRow("trailing blank: unknown") << u"Class "_s << u"Class "_s << u"Class "_s << u"Class "_s;
        QTest::newRow("other case: unknown") << u"class"_s << u"class"_s << u"class"_s << u"class"_s;
        QTest::newRow("subject name") << u"Mathématiques"_s << u"Mathématiques"_s << u"Mathématiques"_s
                                      << u"Mathématiques"_s;
        QTest::newRow("date") << u"12/03/2025"_s << u"12/03/2025"_s << u"12/03/2025"_s << u"12/03/2025"_s;
        QTest::newRow("empty") << QString() << QString() << QString() << QString();
        QTest::newRow("blank") << u"  "_s << u"  "_s << u"  "_s << u"  "_s;
    }

    void translateLabel()
    {
        QFETCH(QString, label);
        // The full name is needed because inside this class translateLabel means the slot, which
        // hides the function.
        QTEST(quillora::l10n::translateLabel(label, AppLocalizationsEn()), "english");
        QTEST(quillora::l10n::translateLabel(label, AppLocalizationsFr()), "french");
        QTEST(quillora::l10n::translateLabel(label, AppLocalizationsBilingual()), "bilingual");
    }
};

QTEST_GUILESS_MAIN(LabelTranslationTest)
#include "test_label_translation.moc"
