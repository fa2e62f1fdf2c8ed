/*
 * Checks how language codes, locales, school rows and stored settings become an interface or
 * document language. Most tests are tables of input and expected result, where the shared
 * "automatic" value stands for no language chosen. Parsing comes first, then the resolution that
 * weighs the user's choice, the school and the device, and finally the stores that keep the
 * choice. The store tests share one settings file in a temporary directory, which is deleted
 * before each test.
 */
#include "core/localization/app_language.h"
#include "core/localization/document_language.h"
#include "core/localization/interface_language.h"
#include "core/localization/language_preference_store.h"
#include "l10n/catalogues.h"
#include "language_test_support.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora::l10n;

class AppLanguagesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Each call opens a new object on the same file and hands it to the caller. QSettings writes
    // pending changes when destroyed, so a later object reads what an earlier one left.
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(m_dir.filePath(u"settings.ini"_s), QSettings::IniFormat);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The directory outlives the single test, so a preference written by one row would
        // otherwise be read by the next. A file that does not exist yet is no error here.
        QFile::remove(m_dir.filePath(u"settings.ini"_s));
    }

    void appLanguageFromCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Language>("language");

        // Case, outer blanks and the country part do not matter, but the two letters must stand
        // alone or be followed by a separator: " en-GB " gives English, "fren" gives nothing.
        QTest::newRow("upper case") << u"EN"_s << Language(AppLanguage::en);
        QTest::newRow("blanks and country") << u" en-GB "_s << Language(AppLanguage::en);
        QTest::newRow("underscore") << u"fr_CM"_s << Language(AppLanguage::fr);
        QTest::newRow("language alone") << u"fr"_s << Language(AppLanguage::fr);
        QTest::newRow("word") << u"english"_s << automatic;
        QTest::newRow("prefix without separator") << u"fren"_s << automatic;
        QTest::newRow("too short") << u"e"_s << automatic;
        QTest::newRow("bilingual") << u"bilingual"_s << automatic;
        QTest::newRow("empty") << QString() << automatic;
    }

    void appLanguageFromCode()
    {
        QFETCH(QString, code);
        QFETCH(Language, language);
        QCOMPARE(AppLanguage::tryFromCode(code), language);
        // The two parsers differ only for unknown codes: "fren" gives no language from tryFromCode
        // and English from fromCode.
        QCOMPARE(AppLanguage::fromCode(code), language.value_or(AppLanguage::en));
    }

    void appLanguageNames()
    {
        const AppLanguage french = AppLanguage::fr;
        QCOMPARE(french.ownName(), u"Français"_s);
        QCOMPARE(french.englishName(), u"French"_s);
        QCOMPARE(french.toString(), u"AppLanguage.fr"_s);
        QCOMPARE(french.locale().language(), QLocale::French);
        // A locale in neither language falls back to English.
        QCOMPARE(AppLanguage::fromLocale(QLocale(QLocale::German)), AppLanguage::en);
    }

    // Unlike the interface language, a document language can be bilingual, and there is no empty
    // result: unknown, empty and null codes all give English.
    void documentLanguageFromCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<DocumentLanguage>("language");

        QTest::newRow("capital and trailing blank") << u"Bilingual "_s << DocumentLanguage(DocumentLanguage::bilingual);
        QTest::newRow("French with country") << u"fr_CM"_s << DocumentLanguage(DocumentLanguage::fr);
        QTest::newRow("French, dash") << u"fr-CA"_s << DocumentLanguage(DocumentLanguage::fr);
        QTest::newRow("upper case") << u"FR"_s << DocumentLanguage(DocumentLanguage::fr);
        QTest::newRow("English") << u"en"_s << DocumentLanguage(DocumentLanguage::en);
        QTest::newRow("other language") << u"de"_s << DocumentLanguage(DocumentLanguage::en);
        QTest::newRow("empty") << u""_s << DocumentLanguage(DocumentLanguage::en);
        QTest::newRow("missing") << QString() << DocumentLanguage(DocumentLanguage::en);
    }

    void documentLanguageFromCode()
    {
        QFETCH(QString, code);
        QTEST(DocumentLanguage::fromCode(code), "language");
    }

    void documentLanguageChoices()
    {
        const DocumentLanguage bilingual = DocumentLanguage::bilingual;
        // The lists are compared in order, and the outer parentheses keep the commas of the braces
        // from splitting the macro's arguments. A bilingual setting allows all three choices, a
        // French one only French.
        QCOMPARE(bilingual.issuable(),
            (QList<DocumentLanguage> {DocumentLanguage::en, DocumentLanguage::fr, DocumentLanguage::bilingual}));
        QCOMPARE(DocumentLanguage(DocumentLanguage::fr).issuable(), QList<DocumentLanguage> {DocumentLanguage::fr});
        QCOMPARE(bilingual.toString(), u"DocumentLanguage.bilingual"_s);

        // Only the word for bilingual is translated by the catalogue passed in. A single language
        // keeps its own name, so French reads "Français" even in the English catalogue.
        QCOMPARE(bilingual.label(AppLocalizationsBilingual()), u"Bilingual / Bilingue"_s);
        QCOMPARE(bilingual.label(AppLocalizationsFr()), u"Bilingue"_s);
        QCOMPARE(DocumentLanguage(DocumentLanguage::fr).label(AppLocalizationsEn()), u"Français"_s);
        QCOMPARE(DocumentLanguage(DocumentLanguage::en).label(AppLocalizationsFr()), u"English"_s);
    }

    void documentCatalogue_data()
    {
        QTest::addColumn<DocumentLanguage>("language");
        QTest::addColumn<QString>("text");

        QTest::newRow("en") << DocumentLanguage(DocumentLanguage::en) << u"Bilingual"_s;
        QTest::newRow("fr") << DocumentLanguage(DocumentLanguage::fr) << u"Bilingue"_s;
        QTest::newRow("bilingual") << DocumentLanguage(DocumentLanguage::bilingual) << u"Bilingual / Bilingue"_s;
    }

    void documentCatalogue()
    {
        QFETCH(DocumentLanguage, language);
        // This text differs in all three catalogues, so it shows which one was returned.
        QTEST(l10nForDocument(language)->languageBilingual(), "text");
    }

    // The rows fix the order of precedence: the user's choice, then the school's language, then
    // the device, and English when the device's language is not supported.
    void interfaceLanguage_data()
    {
        QTest::addColumn<Language>("userChoice");
        QTest::addColumn<Language>("schoolLanguage");
        QTest::addColumn<QLocale>("device");
        QTest::addColumn<AppLanguage>("expected");

        const QLocale french(QLocale::French, QLocale::Cameroon);
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        const QLocale german(QLocale::German);
        QTest::newRow("French device") << automatic << automatic << french << AppLanguage(AppLanguage::fr);
        QTest::newRow("German device") << automatic << automatic << german << AppLanguage(AppLanguage::en);
        QTest::newRow("French school, any device")
            << automatic << Language(AppLanguage::fr) << english << AppLanguage(AppLanguage::fr);
        QTest::newRow("the user's choice first")
            << Language(AppLanguage::en) << Language(AppLanguage::fr) << french << AppLanguage(AppLanguage::en);
        // A bilingual school yields no interface language of its own, so the French device
        // decides.
        QTest::newRow("bilingual school follows the device")
            << automatic << schoolInterfaceLanguage(u"bilingual"_s) << french << AppLanguage(AppLanguage::fr);
    }

    void interfaceLanguage()
    {
        QFETCH(Language, userChoice);
        QFETCH(Language, schoolLanguage);
        QFETCH(QLocale, device);
        bool schoolAsked = false;
        // The school is passed as a function so that the test can see whether it was consulted; it
        // must be asked exactly when the user has made no choice.
        const auto school = [&] {
            schoolAsked = true;
            return schoolLanguage;
        };
        QTEST(resolveUiLanguage(userChoice, school, device), "expected");
        QCOMPARE(schoolAsked, !userChoice.has_value());
    }

    void schoolRows()
    {
        QCOMPARE(schoolInterfaceLanguage(u"fr"_s), Language(AppLanguage::fr));
        QCOMPARE(schoolInterfaceLanguage(QVariant()), automatic);
        // A null value that still has a string type counts as missing, just like an invalid
        // QVariant.
        QCOMPARE(schoolInterfaceLanguage(QVariant(QMetaType::fromType<QString>())), automatic);
        QCOMPARE(schoolDocumentLanguage(u"bilingual"_s), DocumentLanguage::bilingual);
        QCOMPARE(schoolDocumentLanguage(QVariant()), DocumentLanguage::en);
    }

    void storedPreference_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Language>("read");

        QTest::newRow("missing") << QVariant() << automatic;
        QTest::newRow("auto") << QVariant(u"auto"_s) << automatic;
        QTest::newRow("unknown code") << QVariant(u"xx"_s) << automatic;
        QTest::newRow("fr") << QVariant(u"fr"_s) << Language(AppLanguage::fr);
        QTest::newRow("en with country") << QVariant(u"en_GB"_s) << Language(AppLanguage::en);
    }

    void storedPreference()
    {
        QFETCH(QVariant, stored);
        // The "missing" row writes nothing, so the key is absent from the file. For the others the
        // temporary settings object is destroyed at the end of the statement, before the store
        // reads.
        if (stored.isValid())
            settings()->setValue(QString::fromLatin1(kLanguagePreferenceKey), stored);
        QTEST(SharedPrefsLanguagePreferenceStore(settings()).read(), "read");
    }

    void preferencePersistsBetweenRuns()
    {
        {
            // The inner scope destroys the store and its settings before the next read, which
            // stands for a new run of the program.
            SharedPrefsLanguagePreferenceStore store(settings());
            QCoro::waitFor(store.write(AppLanguage::fr));
        }
        QCOMPARE(SharedPrefsLanguagePreferenceStore(settings()).read(), Language(AppLanguage::fr));
        {
            SharedPrefsLanguagePreferenceStore store(settings());
            QCoro::waitFor(store.write(automatic));
        }
        // Going back to automatic stores the word "auto" instead of leaving the old "fr" behind.
        QCOMPARE(settings()->value(QString::fromLatin1(kLanguagePreferenceKey)).toString(), u"auto"_s);
        QCOMPARE(SharedPrefsLanguagePreferenceStore(settings()).read(), automatic);
    }

    void unavailableSettingsFallBackToMemory()
    {
        // Must be announced before the call that logs it. The test also fails if the warning does
        // not appear, and its text ends with the exception's message.
        QTest::ignoreMessage(QtWarningMsg, "Language preference unavailable (using automatic): no keyring");
        // The return type is spelled out because a body that only throws would be deduced as void.
        const auto store = openLanguagePreferenceStore(
            []() -> std::unique_ptr<QSettings> { throw std::runtime_error("no keyring"); });
        QVERIFY(dynamic_cast<InMemoryLanguagePreferenceStore*>(store.get()));
        QCOMPARE(store->read(), automatic);
        // The fallback store still remembers a choice for as long as the object lives.
        QCoro::waitFor(store->write(AppLanguage::fr));
        QCOMPARE(store->read(), Language(AppLanguage::fr));

        QVERIFY(dynamic_cast<SharedPrefsLanguagePreferenceStore*>(
            openLanguagePreferenceStore([this] { return settings(); }).get()));
    }
};

// No widgets are used, so a core application is enough; it supplies the event loop for the QCoro
// waits.
QTEST_GUILESS_MAIN(AppLanguagesTest)
#include "test_app_languages.moc"
