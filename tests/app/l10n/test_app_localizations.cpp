/*
 * Checks the wording that the English, French and bilingual message catalogues return, and how a
 * catalogue is found for a locale. Most tests are data-driven: Qt Test runs the slot with the
 * _data suffix first, then calls the test of the same name once per row. A row holds a callable
 * and three expected texts, and the test applies that callable to three const catalogues shared by
 * the whole test object. Messages without arguments travel as member pointers, those with
 * arguments as lambdas wrapped in std::function. The remaining tests cover locale lookup, its
 * failure for an unsupported language, and a scan of the French catalogue for missing accents.
 */
#include "l10n/catalogues.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace quillora::l10n;

using Getter = QString (AppLocalizationMessages::*)() const;
using Message = std::function<QString(const AppLocalizations&)>;
// Test data columns store and fetch their values by meta-type, so the two callable aliases are
// declared as meta-types before a column uses them.
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Message)

class AppLocalizationsTest : public QObject {
    Q_OBJECT

private:
    // Qt Test runs the test functions and their rows on one object, so these catalogues are shared
    // between them. They are const, which keeps one row from changing what the next one reads.
    const AppLocalizationsEn m_english;
    const AppLocalizationsFr m_french;
    const AppLocalizationsBilingual m_bilingual;

    // Columns must exist before the first row is added, so the _data slots that use this call it
    // first. The order here is the order in which their row lambdas stream values: message,
    // English, French, bilingual.
    void addMessageColumns()
    {
        QTest::addColumn<Message>("message");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("bilingual");
    }

    // Shared body of the tests whose columns come from addMessageColumns(). A failed QCOMPARE
    // returns from this helper, not from the slot that called it, so a step added after the call
    // in a slot would still run after a failure.
    void compareMessage()
    {
        // QFETCH finds a column by the variable's name and needs the same type, so these four
        // names must stay equal to the strings in addMessageColumns().
        QFETCH(Message, message);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QFETCH(QString, bilingual);
        QCOMPARE(message(m_english), english);
        QCOMPARE(message(m_french), french);
        QCOMPARE(message(m_bilingual), bilingual);
    }

private Q_SLOTS:
    void lookupChoosesByLanguageAlone_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("cancel");

        // The country must not influence the choice: en-CM yields the plain "en" catalogue and
        // fr-CA the plain "fr" one, the same as a French locale given without a country.
        QTest::newRow("en-CM") << QLocale(QLocale::English, QLocale::Cameroon) << u"en"_s << u"Cancel"_s;
        QTest::newRow("fr-CA") << QLocale(QLocale::French, QLocale::Canada) << u"fr"_s << u"Annuler"_s;
        QTest::newRow("fr") << QLocale(QLocale::French) << u"fr"_s << u"Annuler"_s;
    }

    void lookupChoosesByLanguageAlone()
    {
        QFETCH(QLocale, locale);
        const auto l10n = lookupAppLocalizations(locale);
        // QTEST compares the value with the current row's column of that name, so these two
        // columns need no QFETCH.
        QTEST(l10n->localeName(), "localeName");
        QTEST(l10n->commonCancel(), "cancel");
        QVERIFY(AppLocalizationsDelegate::instance().isSupported(locale));
        // Two lookups for the same locale must give results that compare unequal, so a lookup that
        // handed out one cached catalogue would fail here.
        QVERIFY(lookupAppLocalizations(locale) != lookupAppLocalizations(locale));
    }

    void unsupportedLanguageFails()
    {
        const QLocale german(QLocale::German);
        // The delegate has to answer false without throwing; the lookup below is what throws for
        // the same language.
        QVERIFY(!AppLocalizationsDelegate::instance().isSupported(german));
        QVERIFY(!AppLocalizationsDelegate::instance().isSupported(QLocale(QLocale::Spanish)));
        try {
            (void)lookupAppLocalizations(german);
            // Reached when the lookup returns normally. Without this line a lookup that stopped
            // throwing would let the test pass unnoticed.
            QFAIL("a German catalogue was found");
        } catch (const UnsupportedLocaleError& error) {
            const QString message = QString::fromUtf8(error.what());
            // Just the start of the message is fixed, up to the blank after the full stop, so the
            // explanation that follows may be reworded freely. The language code "de" is part of
            // the checked text.
            QVERIFY2(message.startsWith(u"AppLocalizations.delegate failed to load unsupported locale \"de\". "_s),
                qPrintable(message));
        }
    }

    void englishCatalogueWithoutContext()
    {
        // Calling l10nFor() with no argument must fall back to English. The bilingual catalogue
        // also reports "en" as its locale name, so that name alone cannot tell the two apart; the
        // second check does, because the bilingual text would be "Bilingual / Bilingue".
        QCOMPARE(l10nFor()->localeName(), u"en"_s);
        QCOMPARE(l10nFor()->languageBilingual(), u"Bilingual"_s);
        QCOMPARE(m_bilingual.localeName(), u"en"_s);
    }

    void plainTexts_data()
    {
        // A getter is a pointer to a member of the common base, so one row can be applied to the
        // three catalogues. It fits messages that take no arguments; those with values use the
        // Message columns instead.
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("bilingual");

        QTest::newRow("languageBilingual") << &AppLocalizationMessages::languageBilingual << u"Bilingual"_s
                                           << u"Bilingue"_s << u"Bilingual / Bilingue"_s;
        // When both languages have the same text the bilingual catalogue prints it once, not as
        // "Code / Code".
        QTest::newRow("equal texts once")
            << &AppLocalizationMessages::staffColCode << u"Code"_s << u"Code"_s << u"Code"_s;
        // Texts are joined untrimmed. The English text ends in a blank and the joiner " / " starts
        // with one, which gives the two blanks before the slash.
        QTest::newRow("trailing space kept")
            << &AppLocalizationMessages::reportCardsPageReportCardStatusLabel << u"Report card: "_s << u"Bulletin : "_s
            << u"Report card:  / Bulletin : "_s;
        QTest::newRow("trailing space kept, French") << &AppLocalizationMessages::settingsMinPasses << u"Min passes "_s
                                                     << u"Réussites min. "_s << u"Min passes  / Réussites min. "_s;
        // A line break inside a text does not make the join use two lines. The English text is 40
        // units long and the French 49, both within the limit of 60, so " / " still joins them.
        QTest::newRow("line break inside")
            << &AppLocalizationMessages::landingHeroTitle << u"Run your whole school\nin one calm place."_s
            << u"Gérez tout votre établissement\nen toute sérénité."_s
            << u"Run your whole school\nin one calm place. / Gérez tout votre "
               u"établissement\nen toute sérénité."_s;
        // Here the French text has 66 units, over the limit of 60, so a line break replaces " / "
        // although the English text is short enough.
        QTest::newRow("quotation marks")
            << &AppLocalizationMessages::timetableConflictHint
            << u"Use \"Adjust & regenerate\" to rebuild without clashes."_s
            << u"Utilisez « Ajuster et régénérer » pour reconstruire sans conflits."_s
            << u"Use \"Adjust & regenerate\" to rebuild without clashes.\nUtilisez « Ajuster et régénérer » pour "
               u"reconstruire sans conflits."_s;
        QTest::newRow("registered sign") << &AppLocalizationMessages::printBrandMark
                                         << u"Quillora® by Wendholt Studio"_s << u"Quillora® par Wendholt Studio"_s
                                         << u"Quillora® by Wendholt Studio / Quillora® par Wendholt Studio"_s;
        QTest::newRow("first key") << &AppLocalizationMessages::aboutOwnerTitle << u"Who builds Quillora"_s
                                   << u"Qui développe Quillora"_s << u"Who builds Quillora / Qui développe Quillora"_s;
    }

    void plainTexts()
    {
        QFETCH(Getter, getter);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QFETCH(QString, bilingual);
        // Guards the table itself: a row whose expected text is blank would otherwise pass against
        // a catalogue that returns nothing.
        QVERIFY(!english.trimmed().isEmpty() && !french.trimmed().isEmpty());
        // The same member pointer gives the text of whichever catalogue it is applied to.
        QCOMPARE((m_english.*getter)(), english);
        QCOMPARE((m_french.*getter)(), french);
        QCOMPARE((m_bilingual.*getter)(), bilingual);
    }

    // French texts keep their accents: no message of the French catalogue spells a word without them.
    void frenchTextsKeepTheirAccents_data()
    {
        QTest::addColumn<QString>("unaccented");
        // The word serves as the row's name too, so a failure names the spelling that was found.
        // The case of a word's first letter in this list does not matter, since the pattern
        // accepts both.
        for (const QString& word : {u"Departement"_s, u"Telephone"_s, u"A propos"_s, u"etablissement"_s, u"creee"_s,
                 u"Numero"_s, u"eleve"_s, u"periode"_s, u"annee"_s, u"Parametres"_s, u"donnees"_s, u"Resultat"_s,
                 u"Matiere"_s, u"Categorie"_s, u"Securite"_s, u"prenom"_s, u"deja"_s})
            QTest::newRow(qPrintable(word)) << word;
    }
    void frenchTextsKeepTheirAccents()
    {
        // For "annee" the pattern is an "a" in either case followed by exactly "nnee", with no
        // letter on either side. It finds "Annee" and "annee", but not "année", nor "annees",
        // where a letter follows. The rest of the word is escaped so that it is matched literally.
        QFETCH(QString, unaccented);
        // The word alone, in either case for its first letter, not inside another word.
        const QRegularExpression spelled(u"(?<![\\p{L}])(?i:"_s + unaccented.left(1) + u")"_s
            + QRegularExpression::escape(unaccented.mid(1)) + u"(?![\\p{L}])"_s);
        // Offending texts are collected first and reported together, so one run shows what has to
        // be corrected for this word.
        QStringList found;
        // Walks the keys by number, which relies on MessageKey values running from 0 to
        // messageKeyCount - 1 without gaps.
        for (int index = 0; index < messageKeyCount; ++index) {
            const QString text = m_french.text(MessageKey(index));
            if (spelled.match(text).hasMatch())
                found << text;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u" | "_s)));
    }

    void longTextsRunToTwoLines()
    {
        const QString english = m_english.aboutOwnerBody();
        const QString french = m_french.aboutOwnerBody();
        // States the precondition of the next check: above 60 units the join uses a line break. If
        // the English text is ever shortened to 60 or less, this line points at the cause instead
        // of a puzzling mismatch below.
        QVERIFY(english.size() > 60);
        QCOMPARE(m_bilingual.aboutOwnerBody(), english + u'\n' + french);
    }

    void countedMessages_data()
    {
        addMessageColumns();
        // The Message parameter turns each generic lambda into the std::function type of the
        // column. Streaming a bare lambda would offer its own unnamed type, which does not match
        // the column. The values go in the order set by addMessageColumns().
        const auto row = [](const char* name, Message message, const QString& en, const QString& fr,
                             const QString& both) { QTest::newRow(name) << message << en << fr << both; };

        // French does not treat 0 alike in every message: this one takes the plural, "0 matières",
        // while the level, clash and guided class counts below take the singular, as in "0
        // niveau". Expected texts for 0 therefore have to be checked message by message.
        row(
            "subjects 0", [](auto& l) { return l.departmentsSubjectCount(0); }, u"0 subjects"_s, u"0 matières"_s,
            u"0 subjects / 0 matières"_s);
        row(
            "subjects 1", [](auto& l) { return l.departmentsSubjectCount(1); }, u"1 subject"_s, u"1 matière"_s,
            u"1 subject / 1 matière"_s);
        row(
            "subjects 2", [](auto& l) { return l.departmentsSubjectCount(2); }, u"2 subjects"_s, u"2 matières"_s,
            u"2 subjects / 2 matières"_s);
        // The group's name appears in both halves, as the languages are filled in separately and
        // then joined. French also sets a blank before the colon.
        row(
            "a group's one subject", [](auto& l) { return l.subjectChoiceSummary(u"Sciences"_s, 1); },
            u"Sciences: 1 subject"_s, u"Sciences : 1 matière"_s, u"Sciences: 1 subject / Sciences : 1 matière"_s);
        row(
            "a group's three subjects", [](auto& l) { return l.subjectChoiceSummary(u"Sciences"_s, 3); },
            u"Sciences: 3 subjects"_s, u"Sciences : 3 matières"_s, u"Sciences: 3 subjects / Sciences : 3 matières"_s);
        row(
            "a sequence's dates for 1 level", [](auto& l) { return l.seqDatesSetFor(1); }, u"Dates set for 1 level"_s,
            u"Dates définies pour 1 niveau"_s, u"Dates set for 1 level / Dates définies pour 1 niveau"_s);
        row(
            "a sequence's dates for 0 levels", [](auto& l) { return l.seqDatesSetFor(0); }, u"Dates set for 0 levels"_s,
            u"Dates définies pour 0 niveau"_s, u"Dates set for 0 levels / Dates définies pour 0 niveau"_s);
        // In French the adjective follows the number as well: "jour restant" here, "jours
        // restants" in the next row.
        row(
            "a term's last day", [](auto& l) { return l.calendarDaysLeft(u"Term 1"_s, 1); }, u"Term 1: 1 day left"_s,
            u"Term 1 : 1 jour restant"_s, u"Term 1: 1 day left / Term 1 : 1 jour restant"_s);
        row(
            "a term's days left", [](auto& l) { return l.calendarDaysLeft(u"Term 1"_s, 10); },
            u"Term 1: 10 days left"_s, u"Term 1 : 10 jours restants"_s,
            u"Term 1: 10 days left / Term 1 : 10 jours restants"_s);
        row(
            "clashes 0: French one form shows the count", [](auto& l) { return l.timetableClashCount(0); },
            u"0 timetable clashes"_s, u"0 conflit d'emploi du temps"_s,
            u"0 timetable clashes / 0 conflit d'emploi du temps"_s);
        row(
            "clashes 3", [](auto& l) { return l.timetableClashCount(3); }, u"3 timetable clashes"_s,
            u"3 conflits d'emploi du temps"_s, u"3 timetable clashes / 3 conflits d'emploi du temps"_s);
        row(
            "guided classes 0", [](auto& l) { return l.dashboardGuidedClassesCount(0); }, u"You guide 0 classes."_s,
            u"Vous suivez 0 classe."_s, u"You guide 0 classes. / Vous suivez 0 classe."_s);
        // This message has a text of its own for 0, with no digit in it, in both languages. The
        // rows for 1 and 2 show the count.
        row(
            "enrolled 0: zero form", [](auto& l) { return l.studentsPageEnrolledCount(0); }, u"No students enrolled"_s,
            u"Aucun élève inscrit"_s, u"No students enrolled / Aucun élève inscrit"_s);
        row(
            "enrolled 1", [](auto& l) { return l.studentsPageEnrolledCount(1); }, u"1 enrolled"_s, u"1 inscrit"_s,
            u"1 enrolled / 1 inscrit"_s);
        row(
            "enrolled 2", [](auto& l) { return l.studentsPageEnrolledCount(2); }, u"2 enrolled"_s, u"2 inscrits"_s,
            u"2 enrolled / 2 inscrits"_s);
        row(
            "payment settled 0: both zero texts on one line", [](auto& l) { return l.financePaymentSettled(0); },
            u"Payment recorded. It settled no outstanding charge."_s,
            u"Paiement enregistré. Il n'a soldé aucun frais."_s,
            u"Payment recorded. It settled no outstanding charge. / Paiement enregistré. Il n'a soldé aucun frais."_s);
        row(
            "payment settled 4", [](auto& l) { return l.financePaymentSettled(4); },
            u"Payment recorded. It settled 4 charges."_s, u"Paiement enregistré. Il a soldé 4 frais."_s,
            u"Payment recorded. It settled 4 charges. / Paiement enregistré. Il a soldé 4 frais."_s);
        // The French singular spells out "Un élève", so using it for 0 would state a wrong number;
        // 0 has to take the plural. Both filled texts are 56 units long and stay on one line.
        row(
            "held omitted 0: French one form spells one", [](auto& l) { return l.printHeldOmitted(0, u"-"_s); },
            u"0 pupils were left out because their fees are on hold: -"_s,
            u"0 élèves ont été exclus car leurs frais sont retenus : -"_s,
            u"0 pupils were left out because their fees are on hold: - / 0 élèves ont été exclus car leurs frais sont "
            u"retenus : -"_s);
        // The value counts towards the length: with "Ada N." the English text reaches 61 units,
        // one over the limit, so the halves go on two lines although the French one has 56.
        row(
            "held omitted 1", [](auto& l) { return l.printHeldOmitted(1, u"Ada N."_s); },
            u"One pupil was left out because their fees are on hold: Ada N."_s,
            u"Un élève a été exclu car ses frais sont retenus : Ada N."_s,
            u"One pupil was left out because their fees are on hold: Ada N.\nUn élève a été exclu car ses frais "
            u"sont retenus : Ada N."_s);
        // The arguments run opposite to the text: classes come first in the call, students second.
        // Both are integers, so the compiler would not notice a swap; the unequal values 1 and 32
        // make it show up here.
        row(
            "caseload", [](auto& l) { return l.guidanceCaseloadSummary(1, 32); }, u"32 students · 1 class"_s,
            u"32 élèves · 1 classe"_s, u"32 students · 1 class / 32 élèves · 1 classe"_s);
        // The class count is the first argument and the period count the second. Each number picks
        // its own word form, so this row has one period with several classes and the next row the
        // reverse.
        row(
            "placed summary", [](auto& l) { return l.timetableAdminPlacedSummary(3, 1); },
            u"Placed 1 period across 3 classes."_s, u"1 période placée sur 3 classes."_s,
            u"Placed 1 period across 3 classes. / 1 période placée sur 3 classes."_s);
        row(
            "placed summary, one class", [](auto& l) { return l.timetableAdminPlacedSummary(1, 12); },
            u"Placed 12 periods across 1 class."_s, u"12 périodes placées sur 1 classe."_s,
            u"Placed 12 periods across 1 class. / 12 périodes placées sur 1 classe."_s);
        // The blanks on both sides of the dot are doubled and must survive, as must the fixed
        // words after the counted part.
        row(
            "sub-classes with suffix", [](auto& l) { return l.classesSubClassCountTapToOpen(2); },
            u"2 sub-classes  ·  tap to open"_s, u"2 sous-classes  ·  appuyer pour ouvrir"_s,
            u"2 sub-classes  ·  tap to open / 2 sous-classes  ·  appuyer pour ouvrir"_s);
        row(
            "more 0", [](auto& l) { return l.ttGridMoreCount(0); }, u"+0 more"_s, u"+0 autres"_s,
            u"+0 more / +0 autres"_s);
        // The arguments are the number after A, the days, then the numbers after E, L and P, which
        // is not the order of the text. The fourth one is printed after "L" in English and after
        // "R" in French.
        row(
            "a pupil's one day", [](auto& l) { return l.attendanceStudentTotals(0, 1, 0, 0, 1); },
            u"P 1  A 0  L 0  E 0  ·  1 day"_s, u"P 1  A 0  R 0  E 0  ·  1 jour"_s,
            u"P 1  A 0  L 0  E 0  ·  1 day / P 1  A 0  R 0  E 0  ·  1 jour"_s);
        row(
            "a pupil's days", [](auto& l) { return l.attendanceStudentTotals(1, 5, 0, 1, 3); },
            u"P 3  A 1  L 1  E 0  ·  5 days"_s, u"P 3  A 1  R 1  E 0  ·  5 jours"_s,
            u"P 3  A 1  L 1  E 0  ·  5 days / P 3  A 1  R 1  E 0  ·  5 jours"_s);
        row(
            "a fee owed by one pupil", [](auto& l) { return l.feeSetupCharged(1, u"Term 1"_s); },
            u"Fee set. 1 student now owes it for Term 1."_s, u"Frais définis. 1 élève les doit pour Term 1."_s,
            u"Fee set. 1 student now owes it for Term 1. / Frais définis. 1 élève les doit pour Term 1."_s);
        row(
            "one elective chosen", [](auto& l) { return l.myElectivesChosen(u"Form 1"_s, 1); },
            u"Form 1: 1 elective subject"_s, u"Form 1 : 1 matière optionnelle"_s,
            u"Form 1: 1 elective subject / Form 1 : 1 matière optionnelle"_s);
        row(
            "a group's one elective", [](auto& l) { return l.groupSummary(2, 1); }, u"2 compulsory, 1 elective"_s,
            u"2 obligatoires, 1 optionnelle"_s, u"2 compulsory, 1 elective / 2 obligatoires, 1 optionnelle"_s);
        row(
            "one change not saved", [](auto& l) { return l.syncNotSaved(1); },
            u"1 thing could not be saved to the server."_s, u"1 élément n'a pas pu être enregistré sur le serveur."_s,
            u"1 thing could not be saved to the server. / 1 élément n'a pas pu être enregistré sur le serveur."_s);
        // French changes the verb with the count, "n'a" to "n'ont", as well as the noun and
        // participle. The plural French text has 56 units, so the halves still share a line.
        row(
            "changes not saved", [](auto& l) { return l.syncNotSaved(4); },
            u"4 things could not be saved to the server."_s,
            u"4 éléments n'ont pas pu être enregistrés sur le serveur."_s,
            u"4 things could not be saved to the server. / 4 éléments n'ont pas pu être enregistrés sur le "
            u"serveur."_s);
        row(
            "saved for one choice", [](auto& l) { return l.tbSavedForChoices(1); }, u"Saved for 1 choice."_s,
            u"Enregistré pour 1 choix."_s, u"Saved for 1 choice. / Enregistré pour 1 choix."_s);
        row(
            "at most one elective", [](auto& l) { return l.subjectChoiceAtMost(1); },
            u"Choose at most 1 elective subject."_s, u"Choisissez au plus 1 matière optionnelle."_s,
            u"Choose at most 1 elective subject. / Choisissez au plus 1 matière optionnelle."_s);
        row(
            "one due date moved", [](auto& l) { return l.calendarSaved(1); },
            u"Calendar saved. 1 fee due date updated."_s, u"Calendrier enregistré. 1 échéance de frais mise à jour."_s,
            u"Calendar saved. 1 fee due date updated. / Calendrier enregistré. 1 échéance de frais mise à jour."_s);
        // The French text has 63 units against 44 in English, and one long half is enough to put
        // both on separate lines.
        row(
            "due dates moved", [](auto& l) { return l.calendarFeeModeSaved(3); },
            u"Fee timing updated. 3 fee due dates updated."_s,
            u"Mode de paiement mis à jour. 3 échéances de frais mises à jour."_s,
            u"Fee timing updated. 3 fee due dates updated.\nMode de paiement mis à jour. 3 échéances de frais "
            u"mises à jour."_s);
    }

    void countedMessages() { compareMessage(); }

    void messagesWithValues_data()
    {
        addMessageColumns();
        const auto row = [](const char* name, Message message, const QString& en, const QString& fr,
                             const QString& both) { QTest::newRow(name) << message << en << fr << both; };

        // The text is a label followed by a single value at its end, so the bilingual form joins
        // the two labels and prints the value once, after the English separator ": ".
        row(
            "letterhead: label and value", [](auto& l) { return l.printLetterheadCode(u"X12"_s); },
            u"School code: X12"_s, u"Code de l'établissement : X12"_s, u"School code / Code de l'établissement: X12"_s);
        // The caller passes both names, English first. The single-language catalogues each pick
        // their own, and the bilingual one joins the two.
        row(
            "a template's name in its language", [](auto& l) { return l.tbBuiltinName(u"Standard"_s, u"Classique"_s); },
            u"Standard"_s, u"Classique"_s, u"Standard / Classique"_s);
        row(
            "page of", [](auto& l) { return l.printPageOf(2, 5); }, u"Page 2 of 5"_s, u"Page 2 sur 5"_s,
            u"Page 2 of 5 / Page 2 sur 5"_s);
        // The second argument is printed first: the call passes 50 000 and then 20 000, and the
        // text reads "20 000 of 50 000". Filling slots by position instead of by index would swap
        // the amounts.
        row(
            "value 1 first", [](auto& l) { return l.parentFeesPaidOf(u"50 000"_s, u"20 000"_s); },
            u"Paid 20 000 of 50 000"_s, u"Payé 20 000 sur 50 000"_s,
            u"Paid 20 000 of 50 000 / Payé 20 000 sur 50 000"_s);
        // Five different numbers, so that an exchanged pair of arguments cannot go unseen: 1 is
        // printed after A, 20 as the days, 2 after E, 3 after L or R, and 14 after P.
        row(
            "five values, double blanks", [](auto& l) { return l.attendanceStudentTotals(1, 20, 2, 3, 14); },
            u"P 14  A 1  L 3  E 2  ·  20 days"_s, u"P 14  A 1  R 3  E 2  ·  20 jours"_s,
            u"P 14  A 1  L 3  E 2  ·  20 days / P 14  A 1  R 3  E 2  ·  20 jours"_s);
        // The filled texts are equal, so the bilingual form shows one of them.
        row(
            "same text in both", [](auto& l) { return l.gradesMarkFieldLabel(20, u"Test 1"_s); }, u"Test 1 /20"_s,
            u"Test 1 /20"_s, u"Test 1 /20"_s);
        // An invalid QVariant is written as the word "null"; it is neither dropped nor treated as
        // an error.
        row(
            "null value", [](auto& l) { return l.binDeletedBy(QVariant(), u"12/03/2025"_s); },
            u"Deleted by null, 12/03/2025"_s, u"Supprimé par null, 12/03/2025"_s,
            u"Deleted by null, 12/03/2025 / Supprimé par null, 12/03/2025"_s);
        row(
            "joined after formatting", [](auto& l) { return l.financeOwedTotal(u"15 000 FCFA"_s); },
            u"15 000 FCFA outstanding"_s, u"15 000 FCFA restant dû"_s,
            u"15 000 FCFA outstanding / 15 000 FCFA restant dû"_s);
        row(
            "quoted sign-in text", [](auto& l) { return l.pwResetCodeSteps(u"Ada"_s, u"ada.n"_s); },
            u"Give this code to Ada. On the sign-in screen they tap \"Have a reset code from your school?\", type "
            u"their login (ada.n), this code, then a new password twice."_s,
            u"Remettez ce code à Ada. Sur l'écran de connexion, cette personne touche « Vous avez un code de "
            u"réinitialisation de votre école ? », saisit son identifiant (ada.n), ce code, puis deux fois un "
            u"nouveau mot de passe."_s,
            u"Give this code to Ada. On the sign-in screen they tap \"Have a reset code from your school?\", type "
            u"their login (ada.n), this code, then a new password twice.\nRemettez ce code à Ada. Sur l'écran de "
            u"connexion, cette personne touche « Vous avez un code de réinitialisation de votre école ? », saisit "
            u"son identifiant (ada.n), ce code, puis deux fois un nouveau mot de passe."_s);
    }

    void messagesWithValues() { compareMessage(); }

    // Shares and "label: value" texts put together by the screens: French sets "%" and ":" off the word before
    // them with a space the line never breaks at; the bilingual catalogue, for printed documents, writes English.
    void typography_data()
    {
        addMessageColumns();
        const auto row = [](const char* name, Message message, const QString& en, const QString& fr,
                             const QString& both) { QTest::newRow(name) << message << en << fr << both; };
        // The French blank before "%" is U+00A0, written as an escape because it looks like an
        // ordinary space in the source. The bilingual catalogue gives the English form alone here,
        // with no " / " join.
        row(
            "a percentage", [](auto& l) { return l.percentText(75); }, u"75%"_s, u"75\u00a0%"_s, u"75%"_s);
        // 0.125 is exact in binary, so the share is exactly 12.5 percent and tests the tie: it
        // must go up to 13, where rounding half to even would give 12.
        row(
            "a share rounded", [](auto& l) { return l.shareText(0.125); }, u"13%"_s, u"13\u00a0%"_s, u"13%"_s);
        row(
            "a label and its value", [](auto& l) { return l.labelledText(u"Sequence 1"_s, u"1A"_s); },
            u"Sequence 1: 1A"_s, u"Sequence 1\u00a0: 1A"_s, u"Sequence 1: 1A"_s);
        // With an empty value the label ends at the colon, with no blank after it, so the caller
        // can place something else behind it.
        row(
            "a label before what follows", [](auto& l) { return l.labelledText(u"Class"_s, {}); }, u"Class:"_s,
            u"Class\u00a0:"_s, u"Class:"_s);
    }
    void typography() { compareMessage(); }
};

// Runs the tests with a core application and no GUI. The .moc include that follows is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AppLocalizationsTest)
#include "test_app_localizations.moc"
