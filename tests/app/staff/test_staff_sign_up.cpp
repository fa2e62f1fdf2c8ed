// A member of staff's sign-up details: which lines each form lists and in what order, the printed sheet as a reader
// sees it (pdftotext) in one language and in both, the on-screen block in a window, and printing it.
#include "../students/sign_up_sheet_fixture.h"

#include "core/async/run.h"
#include "core/localization/document_language.h"
#include "core/widgets/snack_bar.h"
#include "features/staff/data/staff_sign_up_pdf.h"
#include "features/staff/presentation/staff_sign_up_block.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::staff;
using namespace students_test;
using l10n::DocumentLanguage;
using testing::pdfShows;
using Line = StaffSignUpLine;

Q_DECLARE_METATYPE(QList<quillora::staff::StaffSignUpLine>)

namespace {

// Ada Ngono, teacher, whose personal address is the school's one written otherwise.
StaffSignUpDetails ada()
{
    StaffSignUpDetails details;
    details.fullName = u" Ada Ngono "_s;
    details.staffCode = u"LYB001-STF-007"_s;
    details.schoolEmail = u"adangono.teacher@lyb.example.org"_s;
    details.email = u" AdaNgono.Teacher@LYB.example.org "_s;
    details.phone = u" 677 000 111 "_s;
    details.department = std::nullopt;
    details.roleLabel = u"Teacher"_s;
    return details;
}

} // namespace

class TestStaffSignUp : public QObject, protected SignUpSheetFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpPrinting(); }
    void init() { openSchool(); }
    void cleanup() { closeSchool(); }

    // The block hides a personal address that is blank or the school's (ignoring case and blanks) and puts the
    // role after the phone; the sheet always lists the personal address, after the role. A blank role label hides
    // the role in both.
    void theLinesOfEachForm_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<Line>>("block");
        QTest::addColumn<QList<Line>>("sheet");
        const QList<Line> sheetAll {Line::name, Line::staffCode, Line::schoolCode, Line::schoolEmail, Line::role,
            Line::personalEmail, Line::phone, Line::department};
        QTest::newRow("own address") << u"ada@mail.cm"_s << u"Teacher"_s
                                     << QList<Line> {Line::name, Line::staffCode, Line::schoolCode, Line::schoolEmail,
                                            Line::personalEmail, Line::phone, Line::role, Line::department}
                                     << sheetAll;
        QTest::newRow("the school's address in capitals")
            << u" AdaNgono.Teacher@LYB.example.org "_s << u"Teacher"_s
            << QList<Line> {Line::name, Line::staffCode, Line::schoolCode, Line::schoolEmail, Line::phone, Line::role,
                   Line::department}
            << sheetAll;
        QTest::newRow("blank address, blank role")
            << u"  "_s << u" "_s
            << QList<Line> {Line::name, Line::staffCode, Line::schoolCode, Line::schoolEmail, Line::phone,
                   Line::department}
            << QList<Line> {Line::name, Line::staffCode, Line::schoolCode, Line::schoolEmail, Line::personalEmail,
                   Line::phone, Line::department};
    }
    void theLinesOfEachForm()
    {
        QFETCH(QString, email);
        QFETCH(QString, role);
        QFETCH(QList<Line>, block);
        QFETCH(QList<Line>, sheet);
        StaffSignUpDetails details = ada();
        details.email = email;
        details.roleLabel = role;
        QCOMPARE(staffSignUpBlockLines(details), block);
        QCOMPARE(staffSignUpSheetLines(details), sheet);
    }

    // The sheet in English: title, name, the hand-over sentence, the box with the role before the personal
    // address (listed though it is the school's), "-" for what is missing, then the notes and the footer.
    void theSheetInEnglish()
    {
        StaffSignUpDetails details = ada();
        details.staffCode = u"  "_s;
        const QByteArray pdf = awaited(staffCredentialsPdf(
            details, l10n::l10nForDocument(DocumentLanguage::en), bonaberiLetterhead(), u"Mo Etoa"_s));
        const QString text = flowingText(pdf);
        const QStringList inOrder {u"Staff sign-up details"_s, u"Ada Ngono"_s,
            u"Give these details to Ada Ngono. They create their own account with the school code and their staff "
            "code - no password is issued here."_s,
            u"Name Ada Ngono"_s, u"Staff code -"_s, u"School code LYB001"_s,
            u"School email adangono.teacher@lyb.example.org"_s, u"Role Teacher"_s,
            u"Personal email AdaNgono.Teacher@LYB.example.org"_s, u"Phone number 677 000 111"_s, u"Department -"_s,
            u"How they sign up: open the app, choose Staff"_s, u"No password is printed here."_s};
        const QString late = testing::firstOutOfOrder(text, inOrder);
        QVERIFY2(late.isEmpty(), qPrintable(late + u"\n"_s + text));
        QVERIFY(pdfShows(text, u"Printed by Mo Etoa on 2026-09-07"_s));
        QCOMPARE(testing::pdfPageCount(pdf), 1);
        QVERIFY(testing::poppler(u"pdfinfo"_s, pdf).contains(u"595.28 x 841.89 pts (A4)"_s));

        details.roleLabel = u""_s;
        const QString noRole = flowingText(awaited(staffCredentialsPdf(
            details, l10n::l10nForDocument(DocumentLanguage::en), bonaberiLetterhead(), u"Mo Etoa"_s)));
        QVERIFY2(!pdfShows(noRole, u"Role"_s), qPrintable(noRole));
    }

    void aBilingualSheetCarriesBothLanguages()
    {
        const QString text = flowingText(awaited(staffCredentialsPdf(
            ada(), l10n::l10nForDocument(DocumentLanguage::bilingual), bonaberiLetterhead(), u"Mo Etoa"_s)));
        for (const QString& part : {u"Staff sign-up details / Informations d'inscription du personnel"_s,
                 u"Staff code / Code du personnel"_s, u"School code / Code de l'établissement"_s,
                 u"Phone number / Numéro de téléphone"_s, u"Give these details to Ada Ngono."_s,
                 u"Remettez ces informations à Ada Ngono."_s, u"How they sign up"_s, u"Pour s'inscrire"_s,
                 u"No password is printed here."_s, u"Aucun mot de passe n'est imprimé ici."_s})
            QVERIFY2(pdfShows(text, part), qPrintable(part + u"\n"_s + text));
    }

    // On screen: the sentence only when asked, the values trimmed in the block's order, the school code from the
    // active school once it has loaded.
    void theBlockOnScreen_data()
    {
        QTest::addColumn<bool>("intro");
        QTest::newRow("with the sentence") << true;
        QTest::newRow("without it") << false;
    }
    void theBlockOnScreen()
    {
        QFETCH(bool, intro);
        StaffCredentialsBlock* block = showBlock(ada(), intro);
        QVERIFY(block);
        QTRY_COMPARE(labels(block, u"credentialsValue"_s),
            (QStringList {u"Ada Ngono"_s, u"LYB001-STF-007"_s, u"LYB001"_s, u"adangono.teacher@lyb.example.org"_s,
                u"677 000 111"_s, u"Teacher"_s, u"-"_s}));
        QCOMPARE(labels(block, u"credentialsLabel"_s),
            (QStringList {u"Name"_s, u"Staff code"_s, u"School code"_s, u"School email"_s, u"Phone number"_s, u"Role"_s,
                u"Department"_s}));
        QCOMPARE(labels(block, u"staffCredentialsIntro"_s).size(), intro ? 1 : 0);
        QCOMPARE(labels(block, u"staffCredentialsHowTo"_s).size(), 1);
        const auto* name = block->findChildren<QLabel*>(u"credentialsValue"_s).first();
        QVERIFY(name->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // Print asks nothing of a one-language school and goes out under the dialog's default name; a failure says so.
    void printing()
    {
        StaffCredentialsBlock* block = showBlock(ada(), true);
        QVERIFY(block);
        async::run(printStaffCredentials(m_window.get(), ada()), u"test"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_prints->prints.size(), 1, 20000);
        QCOMPARE(m_prints->prints.first().name, u"Document"_s);
        QVERIFY(pdfShows(flowingText(m_prints->prints.first().pdf), u"School code LYB001"_s));

        m_prints->failure = u"no printer"_s;
        async::run(printStaffCredentials(m_window.get(), ada()), u"test"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            widgets::transientMessageIn(m_window.get()), u"Could not prepare that sheet."_s, 20000);
    }

private:
    StaffCredentialsBlock* showBlock(const StaffSignUpDetails& details, bool intro)
    {
        m_scope = scopeFor({u"principal"_s});
        m_window = shownWindow(*m_scope, 800, 600);
        auto* column = new QVBoxLayout(m_window.get());
        auto* block = new StaffCredentialsBlock(details, intro, m_window.get());
        column->addWidget(block);
        column->addStretch(1);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get()) ? block : nullptr;
    }
};

QTEST_MAIN(TestStaffSignUp)
#include "test_staff_sign_up.moc"
