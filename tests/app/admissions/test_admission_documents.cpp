// The three admission documents as a reader sees them (pdftotext): the form's labels and values, the list's count,
// order and codes, the letter's greeting, codes and bilingual layout; a page image of each kept as an artefact.
#include "../widgets/kit_fixture.h"

#include "core/localization/document_language.h"
#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "engine/engine_messenger.h"
#include "features/admissions/presentation/admission_documents.h"
#include "l10n/catalogues.h"
#include "plugins/pdf_render_plugin.h"
#include "quillora/engine/channels.h"
#include "support/fake_clock.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QImage>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::admissions;
using l10n::DocumentLanguage;
using testing::pdfShows;

namespace {

DocumentCatalogue catalogue(DocumentLanguage::Value language)
{
    return l10n::l10nForDocument(language);
}

// The school code CSE24 comes back in the letter tests, which look for it on a line of its own.
// Expected texts either stop at "Collège Saint" or use a wildcard for the hyphen, so they do not
// depend on which character the PDF text gives for it.
print::SchoolLetterhead letterhead()
{
    print::LetterheadSource source;
    source.name = u"Collège Saint-Esprit"_s;
    source.schoolCode = u"CSE24"_s;
    source.address = u"BP 45"_s;
    source.city = u"Yaoundé"_s;
    source.country = u"Cameroon"_s;
    source.phone = u"+237 699 000 111"_s;
    return print::SchoolLetterhead::from(source, std::nullopt);
}

// Level, class and student id may be left out, which is how the tests make applications with gaps.
// The id is built from the two names, so applications with the same names share an id.
Admission application(QString first, QString last, std::optional<QString> level = std::nullopt,
    std::optional<QString> className = std::nullopt, std::optional<QString> studentId = std::nullopt)
{
    Admission a;
    // The id must be built before the two names are moved from below.
    a.id = first + last;
    a.firstName = std::move(first);
    a.lastName = std::move(last);
    a.levelName = std::move(level);
    a.appliedClassName = std::move(className);
    a.studentId = std::move(studentId);
    // Puts a key with no value for each known detail, so a test sets just the details it is about
    // and the others stay present but empty.
    for (const QString& name : AdmissionDetail::all())
        a.details.insert(name, std::nullopt);
    return a;
}

// Runs a coroutine to its end from a plain test slot. After a timeout, or when the task leaves no
// value, the result is a default-constructed T: for a document that is an empty byte array, so the
// text looked for in it is not found.
template <class T> T awaited(QCoro::Task<T> task)
{
    auto state = kit_test::start(std::move(task));
    // qWaitFor keeps the event loop running, which lets work that continues through events finish.
    // A plain blocking wait would hold that work up. The limit is 30 seconds.
    if (!QTest::qWaitFor([&state] { return state->done; }, 30000))
        return {};
    return state->value.value_or(T());
}

// Both linesOf and flowing are built on this text. laidOutLines uses pdfPages instead, because a
// table row can be compared as one line only when its cells stay side by side.
QString rawText(const QByteArray& pdf)
{
    return testing::poppler(u"pdftotext"_s, pdf);
}

// The lines of the raw text, trimmed, without empty ones.
QStringList linesOf(const QByteArray& pdf)
{
    QStringList lines;
    for (const QString& line : rawText(pdf).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

// The lines as laid out on the page, runs of blanks cut to one, without empty ones.
QStringList laidOutLines(const QByteArray& pdf)
{
    QStringList lines;
    // Pages are joined by a line break, so the last line of one page does not run into the first
    // line of the next.
    for (const QString& line : testing::pdfPages(pdf).join(u'\n').split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line.simplified());
    }
    return lines;
}

// The raw text on one line: the lines joined by blanks.
QString flowing(const QByteArray& pdf)
{
    // simplified() also turns line breaks into single blanks, so a sentence can be found even
    // where the page layout wrapped it.
    return rawText(pdf).simplified();
}

} // namespace

// Each test builds a document with awaited, reads it back as text and compares that with the
// expected wording. The clock, the assets folder and the messenger are set once in initTestCase
// and shared by all tests, so a test that changed them would affect those after it.
class TestAdmissionDocuments : public QObject {
    Q_OBJECT

    async::FakeClock m_clock {QDateTime(QDate(2025, 9, 1), QTime(8, 30)).toUTC()};
    // Declared after the clock it refers to, so it is destroyed before it. It is a pointer because
    // the override starts in initTestCase and not when the test object is built.
    std::unique_ptr<async::ClockOverride> m_clockOverride;
    engine::EngineMessenger m_messenger;

    // Page 1 of a document as the page-rendering plug-in draws it, kept under `name`.
    void keepPageImage(const QByteArray& pdf, const QString& name)
    {
        // The callback fills this local variable and it is read straight after the call, so the
        // helper relies on the plug-in answering before invokeMethod returns.
        QVariant answer;
        m_messenger.invokeMethod(engine::channels::pdfRender,
            {u"renderPage"_s, QVariantMap {{u"data"_s, pdf}, {u"page"_s, 0}, {u"scale"_s, 2.0}}},
            [&answer](engine::MethodResult result) { answer = result.value; });
        const QImage page = QImage::fromData(answer.toByteArray());
        // An A4 page of 595.28 x 841.89 points at scale 2.0 is 1190.56 x 1683.78, which gives 1191
        // x 1684 whole pixels. An answer that is no readable image gives a null image and fails
        // here. A failed check leaves this helper, not the calling test, so pageImages goes on to
        // its next document.
        QCOMPARE(page.size(), QSize(1191, 1684));
        // An empty page would have a single colour, so this shows that something was drawn.
        QVERIFY(testing::distinctColours(page) > 2);
        QVERIFY(!testing::keepScreenshot(page, u"admissions"_s, name).isEmpty());
    }

private Q_SLOTS:
    void initTestCase()
    {
        kit_test::setUpTheme();
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        // Must be in place before a document is made: the line "Printed by Ada Fon on 2025-09-01"
        // takes its date from this fixed clock.
        m_clockOverride = std::make_unique<async::ClockOverride>(m_clock);
        // The channel is installed before delivery starts, and the messenger is handed to the
        // platform last, when it is ready to answer. keepPageImage calls the same messenger
        // directly.
        host::installPdfRenderChannel(m_messenger);
        m_messenger.startDelivering();
        platform::setMessengerForTesting(&m_messenger);
    }

    // The blank form shows every label over an empty line, the office "Date" included, in each language.
    void blankFormShowsEveryLabel_data()
    {
        // The language travels as an int and is cast back to DocumentLanguage::Value in the test
        // body.
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("English") << int(DocumentLanguage::en)
                                 << QStringList {u"Application for admission"_s, u"Candidate"_s, u"Surname"_s,
                                        u"First name"_s, u"Gender"_s, u"Date of birth"_s, u"Place of birth"_s,
                                        u"Nationality"_s, u"Region of origin"_s, u"Division of origin"_s,
                                        u"Class applied for"_s, u"Home address"_s, u"Previous school"_s, u"School"_s,
                                        u"Class"_s, u"Father"_s, u"Mother"_s, u"Full name"_s, u"Occupation"_s,
                                        u"Phone"_s, u"Email"_s, u"Guardian (if the child lives with someone else)"_s,
                                        u"Relationship to the child"_s, u"For office use"_s, u"Decision"_s,
                                        u"Signature"_s, u"Date"_s, u"Printed by Ada Fon on 2025-09-01"_s};
        // The printing date keeps the form 2025-09-01 in French too; only the words around it
        // change.
        QTest::newRow("French") << int(DocumentLanguage::fr)
                                << QStringList {u"Demande d'admission"_s, u"Candidat"_s, u"Nom"_s, u"Prénom"_s,
                                       u"Sexe"_s, u"Date de naissance"_s, u"Lieu de naissance"_s, u"Nationalité"_s,
                                       u"Région d'origine"_s, u"Département d'origine"_s, u"Classe demandée"_s,
                                       u"Adresse du domicile"_s, u"École précédente"_s, u"École"_s, u"Classe"_s,
                                       u"Père"_s, u"Mère"_s, u"Nom complet"_s, u"Profession"_s, u"Téléphone"_s,
                                       u"E-mail"_s, u"Tuteur (si l'enfant vit chez une autre personne)"_s,
                                       u"Lien avec l'enfant"_s, u"Réservé à l'administration"_s, u"Décision"_s,
                                       u"Signature"_s, u"Date"_s, u"Imprimé par Ada Fon le 2025-09-01"_s};
    }
    // Leaving out the application argument is what asks for the blank form. The search for a stray
    // date uses "2025-08", the month the filled form is tested with, because the printing date in
    // September is expected on the page.
    void blankFormShowsEveryLabel()
    {
        QFETCH(int, language);
        QFETCH(QStringList, labels);
        const QByteArray pdf
            = awaited(admissionFormPdf(catalogue(DocumentLanguage::Value(language)), letterhead(), u"Ada Fon"_s));
        const QString text = rawText(pdf);
        for (const QString& label : labels)
            QVERIFY2(pdfShows(text, label), qPrintable(label + u"\n"_s + text));
        // Labels and the frame only: no value on any line.
        QVERIFY(!text.contains(u"Male"_s) && !text.contains(u"Masculin"_s) && !text.contains(u"2025-08"_s));
        // One or two pages are accepted, so small changes in spacing do not break the test, while
        // a form that spills onto a third page does.
        const int pages = testing::pdfPageCount(pdf);
        QVERIFY2(pages >= 1 && pages <= 2, qPrintable(QString::number(pages)));
        const QString info = testing::poppler(u"pdfinfo"_s, pdf);
        // pdfinfo reports the page size in points and names the paper format it recognises, so
        // this checks the real page and not a setting.
        QVERIFY2(info.contains(u"595.28 x 841.89 pts (A4)"_s), qPrintable(info));
    }

    // A filled form prints the stored values as they are; the sex only for "male" and "female".
    void filledFormPrintsTheApplication_data()
    {
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("printed");
        QTest::newRow("male") << u"male"_s << u"Male"_s;
        QTest::newRow("female") << u"female"_s << u"Female"_s;
        // This code differs from "male" in its first letter only and must print nothing. The codes
        // are therefore matched with their case, and an unknown code is not copied onto the form.
        QTest::newRow("other code") << u"Male"_s << QString();
        QTest::newRow("none") << QString() << QString();
    }
    void filledFormPrintsTheApplication()
    {
        QFETCH(QString, gender);
        QFETCH(QString, printed);
        Admission a = application(u"Ada"_s, u"Ngono"_s, u"Form 1"_s, u"Form 1 B"_s);
        // A null string in the data table stands for an application without a gender, since the
        // column holds plain strings and not optionals.
        a.gender = gender.isNull() ? std::nullopt : std::optional(gender);
        // Not in the year-first form the other dates use, so finding it unchanged shows that the
        // stored text is printed without being parsed or reformatted.
        a.dateOfBirth = u"06/05/2014"_s;
        a.appliedOn = u"2025-08-14"_s;
        a.previousSchool = u"EP Bastos"_s;
        a.guardianName = u"Mrs Ekane"_s;
        a.guardianEmail = u"ekane@example.cm"_s;
        // Stored with blanks on both sides; the check below looks for the name without them.
        a.details[u"father_name"_s] = u"  Paul Ngono  "_s;
        a.details[u"mother_occupation"_s] = u"Nurse"_s;
        a.details[u"home_address"_s] = u"   "_s;
        a.details[u"guardian_relationship"_s] = u"Aunt"_s;
        const QByteArray pdf
            = awaited(admissionFormPdf(catalogue(DocumentLanguage::en), letterhead(), u"Ada Fon"_s, a));
        const QString text = rawText(pdf);
        for (const QString& value : {u"Ngono"_s, u"Ada"_s, u"06/05/2014"_s, u"Form 1 B"_s, u"EP Bastos"_s,
                 u"Paul Ngono"_s, u"Nurse"_s, u"Mrs Ekane"_s, u"ekane@example.cm"_s, u"Aunt"_s})
            QVERIFY2(text.contains(value), qPrintable(value + u"\n"_s + text));
        QVERIFY2(pdfShows(text, u"2025-08-14"_s), qPrintable(text)); // the office date is the day of the application
        // The surname comes before the first name.
        QVERIFY(text.indexOf(u"Surname"_s) < text.indexOf(u"First name"_s));
        // The line breaks tie the match to the value lines. Without them "Ngono" could be found
        // inside "Paul Ngono", and "Ada" inside "Printed by Ada Fon".
        QVERIFY(text.indexOf(u"\nNgono"_s) < text.indexOf(u"\nAda\n"_s));
        // A null expectation equals neither word, so for the last two data rows both must be
        // missing. The search respects case, so "Female" does not count as containing "Male".
        QCOMPARE(text.contains(u"Male"_s), printed == u"Male");
        QCOMPARE(text.contains(u"Female"_s), printed == u"Female");
    }

    // No applications: the count "0 admitted" and the heading line only; the subtitle when given.
    void emptyList_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("heading");
        QTest::newRow("English") << int(DocumentLanguage::en) << u"0 admitted"_s << u"# Name Sex Code Level Class"_s;
        QTest::newRow("French") << int(DocumentLanguage::fr) << u"0 admis"_s << u"# Nom Sexe Code Niveau Classe"_s;
        // Words that differ are joined by " / ", but "Code" is the same in both languages and
        // stands once.
        QTest::newRow("bilingual") << int(DocumentLanguage::bilingual) << u"0 admitted / 0 admis"_s
                                   << u"# Name / Nom Sex / Sexe Code Level / Niveau Class / Classe"_s;
    }
    void emptyList()
    {
        QFETCH(int, language);
        QFETCH(QString, count);
        QFETCH(QString, heading);
        // The first {} is the empty list of applications, the second the empty table of student
        // codes. The last argument is the subtitle.
        const QByteArray pdf = awaited(admissionListPdf(
            {}, catalogue(DocumentLanguage::Value(language)), letterhead(), u"Ada Fon"_s, {}, u"2025/2026 · Form 1"_s));
        const QStringList lines = linesOf(pdf);
        QVERIFY2(lines.contains(count), qPrintable(lines.join(u'\n')));
        // The heading is looked up in the laid-out lines because its cells share a line there,
        // with the gaps between columns cut to one blank.
        QVERIFY2(laidOutLines(pdf).contains(heading), qPrintable(laidOutLines(pdf).join(u'\n')));
        QVERIFY(lines.contains(u"2025/2026 · Form 1"_s));
        // Both lines were found above, so neither index is -1 and the comparison really shows the
        // subtitle standing before the count.
        QVERIFY(lines.indexOf(u"2025/2026 · Form 1"_s) < lines.indexOf(count));
        QVERIFY(!flowing(pdf).contains(u" 1 "_s + u"Name"_s));
        QCOMPARE(testing::pdfPageCount(pdf), 1);

        const QByteArray untitled
            = awaited(admissionListPdf({}, catalogue(DocumentLanguage::en), letterhead(), u"Ada Fon"_s, {}, {}));
        QVERIFY(!rawText(untitled).contains(u"2025/2026"_s));
    }

    // Lines by level, class and lower-cased surname, missing names first; the code's last part, whole without a
    // hyphen, empty without a student or a code.
    void listOrderAndCodes()
    {
        // Given out of order on purpose. Fred has no level and comes first, Dan has a level but no
        // class and leads Form 1. Abena, bello and zoa follow within Form 1 A. Atangana comes
        // after zoa because class B counts before the surname, and Eva in Form 2 is last.
        const QList<Admission> given {
            application(u"Zita"_s, u"zoa"_s, u"Form 1"_s, u"Form 1 A"_s, u"s1"_s),
            application(u"Bruno"_s, u"bello"_s, u"Form 1"_s, u"Form 1 A"_s, u"s2"_s),
            application(u"Carine"_s, u"Abena"_s, u"Form 1"_s, u"Form 1 A"_s, u"s3"_s),
            application(u"Dan"_s, u"Yombi"_s, u"Form 1"_s, std::nullopt, u"s4"_s),
            application(u"Eva"_s, u"Mballa"_s, u"Form 2"_s, u"Form 2 A"_s),
            application(u"Fred"_s, u"Owona"_s, std::nullopt, u"Form 2 A"_s, u"gone"_s),
            application(u"Gina"_s, u"Atangana"_s, u"Form 1"_s, u"Form 1 B"_s, u"s5"_s),
        };
        // "CSE24-2025-0042" is shown as 0042 and "X-9" as 9, while "ABC12" has no hyphen and stays
        // whole. "CSE24-" has nothing after its hyphen, so CSE24 is shown: an empty last part is
        // passed over. Fred's student "gone" has no entry here and Eva has no student, so their
        // code cells are empty.
        const QHash<QString, QString> codes {{u"s1"_s, u"CSE24-2025-0042"_s}, {u"s2"_s, u"ABC12"_s},
            {u"s3"_s, u"CSE24-2025-0007"_s}, {u"s4"_s, u"CSE24-"_s}, {u"s5"_s, u"X-9"_s}};
        const QByteArray pdf
            = awaited(admissionListPdf(given, catalogue(DocumentLanguage::en), letterhead(), u"Ada Fon"_s, codes, {}));
        const QString text = laidOutLines(pdf).join(u'\n');
        QVERIFY2(text.contains(u"\n7 admitted\n"_s), qPrintable(text));
        // Empty cells leave no trace once runs of blanks are cut to one: Fred's row, without sex,
        // code and level, reads "1 Fred Owona Form 2 A".
        const QStringList expected {u"1 Fred Owona Form 2 A"_s, u"2 Dan Yombi CSE24 Form 1"_s,
            u"3 Carine Abena 0007 Form 1 Form 1 A"_s, u"4 Bruno bello ABC12 Form 1 Form 1 A"_s,
            u"5 Zita zoa 0042 Form 1 Form 1 A"_s, u"6 Gina Atangana 9 Form 1 Form 1 B"_s,
            u"7 Eva Mballa Form 2 Form 2 A"_s};
        // The line breaks on both sides make a row match as a whole line. Otherwise "2 Dan Yombi
        // CSE24 Form 1" would also match a row that wrongly goes on with a class.
        QStringList wholeLines;
        for (const QString& line : expected)
            wholeLines.append(u'\n' + line + u'\n');
        const QString missing = testing::firstOutOfOrder(text, wholeLines);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + u"\n"_s + text));
    }

    // A long list flows over pages with its heading line once, every candidate numbered in order.
    void longListFlows()
    {
        QList<Admission> many;
        // Level and class are the same throughout, so the surname decides the order. Padding to
        // three digits, N000 to N089, makes text order equal number order; unpadded, N10 would
        // sort before N2.
        for (int i = 0; i < 90; ++i)
            many.append(application(u"Pupil"_s, u"N%1"_s.arg(i, 3, 10, QChar(u'0')), u"Form 1"_s, u"Form 1 A"_s));
        const QByteArray pdf
            = awaited(admissionListPdf(many, catalogue(DocumentLanguage::en), letterhead(), u"Ada Fon"_s, {}, {}));
        const QStringList pages = testing::pdfPages(pdf);
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        // Compares two separate readings of the document, the pages of extracted text and the page
        // count, so no page is lost in the extraction.
        QCOMPARE(testing::pdfPageCount(pdf), int(pages.size()));
        QVERIFY(pages[0].contains(QRegularExpression(u"#\\s+Name\\s+Sex\\s+Code\\s+Level\\s+Class"_s)));
        for (qsizetype i = 1; i < pages.size(); ++i) {
            QVERIFY(!pages[i].contains(QRegularExpression(u"Name\\s+Sex\\s+Code"_s)));
            // Later pages carry a short line with the school and the document title in place of
            // the column headings. The dot in the pattern stands for the hyphen, whatever
            // character the text gives there.
            QVERIFY(pages[i].contains(QRegularExpression(u"Collège Saint.Esprit\\s+·\\s+Final admission list"_s)));
        }
        QStringList numbered;
        // Row numbers start at 1 and the names at 0, so the first row is "1 Pupil N000" and the
        // last "90 Pupil N089". Searching the joined pages shows that the numbering goes on across
        // page breaks.
        for (int i = 0; i < 90; ++i)
            numbered.append(u"%1 Pupil N%2"_s.arg(i + 1).arg(i, 3, 10, QChar(u'0')));
        const QString missing = testing::firstOutOfOrder(laidOutLines(pdf).join(u'\n'), numbered);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // The greeting names the guardian, else "Parent or Guardian"; the opening names pupil, class and school; the
    // codes stand whole in their boxes, the student's box empty without a code.
    void letterGreetingAndCodes_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("guardian");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("opening");
        QTest::newRow("English, no guardian") << int(DocumentLanguage::en) << QString() << u"Dear Parent or Guardian,"_s
                                              << u"that Ada Ngono has been admitted to Form 1 B at Collège Saint"_s;
        // A guardian name of blanks is a value, not a missing one, and must still lead to the
        // general greeting.
        QTest::newRow("English, blank guardian")
            << int(DocumentLanguage::en) << u"   "_s << u"Dear Parent or Guardian,"_s << u"Ada Ngono"_s;
        QTest::newRow("French, no guardian")
            << int(DocumentLanguage::fr) << QString() << u"Cher/Chère Parent ou tuteur,"_s
            << u"que Ada Ngono est admis(e) en Form 1 B à Collège Saint"_s;
        // The blanks around the stored name must be gone from the greeting, since the test
        // compares the whole line.
        QTest::newRow("English, guardian")
            << int(DocumentLanguage::en) << u"  Mrs Ekane "_s << u"Dear Mrs Ekane,"_s << u"Ada Ngono"_s;
    }
    void letterGreetingAndCodes()
    {
        QFETCH(int, language);
        QFETCH(QString, guardian);
        QFETCH(QString, greeting);
        QFETCH(QString, opening);
        Admission a = application(u"Ada"_s, u"Ngono"_s, u"Form 1"_s, u"Form 1 B"_s, u"st1"_s);
        a.guardianName = guardian.isNull() ? std::nullopt : std::optional(guardian);
        const DocumentCatalogue l10n = catalogue(DocumentLanguage::Value(language));
        const QByteArray pdf = awaited(admissionLetterPdf(a, l10n, letterhead(), u"Ada Fon"_s, u"CSE24-2025-0001"_s));
        const QStringList lines = linesOf(pdf);
        QVERIFY2(lines.contains(greeting), qPrintable(lines.join(u'\n')));
        QVERIFY2(flowing(pdf).contains(opening), qPrintable(flowing(pdf)));
        QVERIFY2(pdfShows(rawText(pdf), u"CSE24-2025-0001"_s), qPrintable(rawText(pdf)));
        // linesOf is compared by whole lines, so the school code must stand alone; the student
        // code, which begins with the same letters, cannot satisfy this.
        QVERIFY(lines.contains(u"CSE24"_s));

        // No student code yet: the box keeps its label and shows no value.
        const QByteArray noCode = awaited(admissionLetterPdf(a, l10n, letterhead(), u"Ada Fon"_s));
        const QStringList plain = linesOf(noCode);
        // The label comes from the catalogue the letter was made with, so the check fits the
        // language of the data row.
        QVERIFY(plain.contains(l10n->admissionsLetterStudentCode()));
        QVERIFY(!pdfShows(rawText(noCode), u"2025-0001"_s));
    }

    // Without a class applied for, that place in the opening sentence is empty.
    void letterWithoutClass()
    {
        const Admission a = application(u"Ada"_s, u"Ngono"_s);
        const QByteArray pdf
            = awaited(admissionLetterPdf(a, catalogue(DocumentLanguage::en), letterhead(), u"Ada Fon"_s));
        // The missing class leaves two blanks in a row, which flowing cuts to one; hence "to at"
        // in the expected text.
        QVERIFY2(flowing(pdf).contains(u"Ada Ngono has been admitted to at Collège Saint"_s), qPrintable(flowing(pdf)));
    }

    // In both languages the headings, the code labels, the first bullet, the closing and the greeting stand on
    // one line joined by " / "; the long paragraphs, every step and the other bullets take English then French.
    void bilingualLetter()
    {
        const Admission a = application(u"Ada"_s, u"Ngono"_s, u"Form 1"_s, u"Form 1 B"_s);
        const QByteArray pdf
            = awaited(admissionLetterPdf(a, catalogue(DocumentLanguage::bilingual), letterhead(), u"Ada Fon"_s));
        const QStringList lines = linesOf(pdf);
        const QString all = lines.join(u'\n');
        for (const QString& line : {u"Dear Parent or Guardian / Parent ou tuteur, / Cher/Chère Parent or Guardian / "
                                    u"Parent ou tuteur,"_s,
                 u"Your codes / Vos codes"_s, u"School code / Code de l'école"_s, u"Student code / Code élève"_s,
                 u"Setting up the parent account / Créer le compte parent"_s,
                 u"Setting up the student account / Créer le compte élève"_s,
                 u"What the accounts give you / Ce que les comptes vous apportent"_s,
                 u"We look forward to welcoming your child. / Nous nous réjouissons d'accueillir votre enfant."_s,
                 u"Results and report cards as soon as they are published. / Les résultats et bulletins dès leur "
                 u"publication."_s})
            QVERIFY2(lines.contains(line) || flowing(pdf).contains(line), qPrintable(line + u"\n"_s + all));
        // The expected texts are read from the two single-language catalogues, so rewording a step
        // needs no change here.
        const l10n::AppLocalizationsEn en;
        const l10n::AppLocalizationsFr fr;
        const QString text = flowing(pdf);
        for (const auto& [english, french] :
            QList<std::pair<QString, QString>> {{en.admissionsLetterParentStep1(), fr.admissionsLetterParentStep1()},
                {en.admissionsLetterParentStep2(), fr.admissionsLetterParentStep2()},
                {en.admissionsLetterParentStep3(), fr.admissionsLetterParentStep3()},
                {en.admissionsLetterStudentStep1(), fr.admissionsLetterStudentStep1()},
                {en.admissionsLetterStudentStep2(), fr.admissionsLetterStudentStep2()},
                {en.admissionsLetterBenefit2(), fr.admissionsLetterBenefit2()},
                {en.admissionsLetterBenefit4(), fr.admissionsLetterBenefit4()},
                {en.admissionsLetterCodesNote(), fr.admissionsLetterCodesNote()}})
            QVERIFY2(text.contains(english + u' ' + french), qPrintable(english + u"\n"_s + text));
        // The steps are numbered from 1 for each account.
        QVERIFY(text.contains(u"1. "_s + en.admissionsLetterStudentStep1()));
        // With the check above this shows two separate counts: the parent's third step has number
        // 3, while the student's first step has number 1.
        QVERIFY(text.contains(u"3. "_s + en.admissionsLetterParentStep3()));
    }

    // Page images of the three documents in both languages, kept for a person to look at.
    void pageImages()
    {
        Admission a = application(u"Ada"_s, u"Ngono"_s, u"Form 1"_s, u"Form 1 B"_s, u"st1"_s);
        a.gender = u"female"_s;
        a.dateOfBirth = u"2014-05-06"_s;
        a.appliedOn = u"2025-08-14"_s;
        a.guardianName = u"Mrs Ekane"_s;
        a.details[u"father_name"_s] = u"Paul Ngono"_s;
        const DocumentCatalogue both = catalogue(DocumentLanguage::bilingual);
        keepPageImage(awaited(admissionFormPdf(both, letterhead(), u"Ada Fon"_s)), u"admission_form_blank"_s);
        keepPageImage(awaited(admissionFormPdf(both, letterhead(), u"Ada Fon"_s, a)), u"admission_form_filled"_s);
        // Bruno is given second but is in Form 1 A, so by the order checked in listOrderAndCodes
        // his row stands above Ada's in the image.
        const QList<Admission> list {a, application(u"Bruno"_s, u"Abena"_s, u"Form 1"_s, u"Form 1 A"_s, u"st2"_s)};
        keepPageImage(awaited(admissionListPdf(list, both, letterhead(), u"Ada Fon"_s,
                          {{u"st1"_s, u"CSE24-2025-0001"_s}, {u"st2"_s, u"CSE24-2025-0002"_s}}, u"2025/2026"_s)),
            u"admission_list"_s);
        keepPageImage(awaited(admissionLetterPdf(a, both, letterhead(), u"Ada Fon"_s, u"CSE24-2025-0001"_s)),
            u"admission_letter"_s);
    }
};

// The test class is defined in this source file, so the moc output for its Q_OBJECT has to be
// included below it.
QTEST_MAIN(TestAdmissionDocuments)
#include "test_admission_documents.moc"
