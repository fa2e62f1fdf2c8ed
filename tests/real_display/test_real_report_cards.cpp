// The report card workflow in the real program on an X server of its own, driven by X input: the demonstration
// school's principal opens Report cards, where the first class is chosen by itself, opens a pupil's sheet and
// issues, signs and releases the pupil's card with the mouse. The server then serves the released card to the
// pupil's parent and refuses it to the parent of another family.
#include "real_session.h"
#include "server_accounts.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/local/power_sync_db.h"
#include "features/reportcards/presentation/report_cards_page.h"
#include "features/reportcards/presentation/student_report_sheet.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::cardAsSeenBy;
using quillora::testing::RealSession;
using quillora::testing::saveOwnSignature;
using quillora::testing::signedIn;

namespace {

// Makes the parent a guardian of the pupil, as the school's office records it.
QCoro::Task<> linkParent(std::shared_ptr<session::BackendClient> principal, QString parentEmail, QString studentId)
{
    auto findingPupil = principal->from(u"student"_s).select(u"school_id"_s).eq(u"id"_s, studentId).rows();
    const QJsonArray pupil = co_await findingPupil;
    auto findingParent = principal->from(u"person"_s).select(u"id"_s).eq(u"email"_s, parentEmail).rows();
    const QJsonArray parent = co_await findingParent;
    if (pupil.isEmpty() || parent.isEmpty())
        throw std::runtime_error("the pupil or the parent is not known to the principal");
    auto linking = principal->from(u"guardian_link"_s)
                       .insert(QJsonObject {{u"school_id"_s, pupil.at(0)[u"school_id"]}, {u"student_id"_s, studentId},
                           {u"guardian_person_id"_s, parent.at(0)[u"id"]}, {u"relationship"_s, u"mother"_s}})
                       .execute();
    co_await linking;
}

} // namespace

class TestRealReportCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        m_principal = m_session.account(u"principal"_s);
        for (const testing::DemoAccount& account : m_session.accounts()) {
            if (account.roles.contains(u"parent"_s))
                m_parents.append(account);
        }
        QVERIFY(!m_principal.email.isEmpty());
        QVERIFY2(m_parents.size() >= 2, "the demonstration school has two families with accounts");
    }

    void thePrincipalIssuesSignsAndReleasesACard()
    {
        QVERIFY(m_session.signInAs(m_principal));
        QVERIFY(m_session.open(home::AppSection::reportCards));
        QWidget* row = nullptr;
        QVERIFY(RealSession::within(120s, [&] { return (row = m_session.visible<QWidget>(u"reportCardsRow"_s)); }));
        expectSameScreen(u"01-class-results"_s);
        m_studentId = row->property("studentId").toString();
        auto* page = m_session.visible<reportcards::ReportCardsPage>(u"reportCardsPage"_s);
        QVERIFY(page);
        QString fullName;
        for (const reportcards::ReportRow& shown : page->shownRows()) {
            if (shown.studentId == m_studentId)
                fullName = shown.fullName;
        }
        QVERIFY(!fullName.isEmpty());

        m_session.click(row);
        reportcards::StudentReportSheet* sheet = nullptr;
        QVERIFY(RealSession::within(20s, [&] {
            return (sheet = m_session.reference()->window()->findChild<reportcards::StudentReportSheet*>())
                || (sheet = findSheet());
        }));
        QVERIFY(RealSession::within(20s, [&] { return sheet->findChild<QPushButton*>(u"sheetAction_issue"_s); }));
        // The sheet is a dialog of its own, titled with the pupil's name, in both programs.
        qulonglong dialog = 0;
        QVERIFY(RealSession::within(20s, [&] { return (dialog = m_session.display().findWindow(fullName)) != 0; }));

        m_principalClient
            = async::runTask(signedIn(m_session.backend().url(), m_session.backend().publicKey(), m_principal));
        async::runTask(saveOwnSignature(m_principalClient, m_studentId, u"The Principal"_s));
        // Each step is clicked in the real window only; the server hears of it from the real program.
        const QList<std::pair<QString, QString>> steps {
            {u"issue"_s, u"issued"_s}, {u"sign_principal"_s, u"signed"_s}, {u"release"_s, u"released"_s}};
        for (const auto& [action, status] : steps) {
            QVERIFY2(sameSheet(sheet, dialog), qPrintable(action));
            auto* button = sheet->findChild<QPushButton*>(u"sheetAction_"_s + action);
            QVERIFY2(button, qPrintable(action));
            const QRect onScreen = m_session.display().windowRect(dialog);
            m_session.display().click(onScreen.topLeft() + button->mapTo(sheet->window(), button->rect().center()));
            QVERIFY2(RealSession::within(60s,
                         [&] {
                             const QJsonObject card = async::runTask(cardAsSeenBy(m_principalClient, m_studentId));
                             return card[u"status"].toString() == status;
                         }),
                qPrintable(status));
            // The reference follows by the same step, so that the next button stands where it stands in the window.
            if (action != u"release")
                async::runTask(sheet->advance(action));
        }
        m_pdfPath = async::runTask(cardAsSeenBy(m_principalClient, m_studentId))[u"pdf_path"].toString();
        QVERIFY(!m_pdfPath.isEmpty());
    }

    void thePupilsParentOpensTheReleasedCardAndAnotherFamilyCannot()
    {
        QVERIFY(m_principalClient && !m_pdfPath.isEmpty());
        async::runTask(linkParent(m_principalClient, m_parents[0].email, m_studentId));
        const auto parent
            = async::runTask(signedIn(m_session.backend().url(), m_session.backend().publicKey(), m_parents[0]));
        QCOMPARE(async::runTask(cardAsSeenBy(parent, m_studentId))[u"status"].toString(), u"released"_s);
        const QByteArray pdf = async::runTask(parent->storage(u"report-cards"_s).download(m_pdfPath));
        QVERIFY(pdf.startsWith("%PDF"));

        const auto other
            = async::runTask(signedIn(m_session.backend().url(), m_session.backend().publicKey(), m_parents[1]));
        QVERIFY(async::runTask(cardAsSeenBy(other, m_studentId)).isEmpty());
        bool refused = false;
        try {
            async::runTask(other->storage(u"report-cards"_s).download(m_pdfPath));
        } catch (...) {
            refused = true;
        }
        QVERIFY(refused);
    }

private:
    static reportcards::StudentReportSheet* findSheet()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* sheet = top->findChild<reportcards::StudentReportSheet*>())
                return sheet;
        }
        return nullptr;
    }

    // Scrolls the sheet to its end in both programs and waits until the real dialog looks like the reference's.
    bool sameSheet(reportcards::StudentReportSheet* sheet, qulonglong dialog)
    {
        auto* scroll = sheet->window()->findChild<QScrollArea*>(u"appSheetScroll"_s);
        const QRect onScreen = m_session.display().windowRect(dialog);
        QImage shown;
        QImage wanted;
        const bool same = RealSession::within(60s, [&] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            m_session.display().wheelDown(onScreen.center());
            shown = m_session.display().screenshot().copy(onScreen);
            wanted = testing::grabWidget(sheet->window());
            return RealSession::sameness(shown, wanted) > 0.95;
        });
        testing::keepScreenshot(shown, m_session.area(), u"sheet"_s);
        testing::keepScreenshot(wanted, m_session.area(), u"sheet-offscreen"_s);
        return same;
    }

    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 20s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    RealSession m_session {u"real-report-cards"_s};
    testing::DemoAccount m_principal;
    QList<testing::DemoAccount> m_parents;
    std::shared_ptr<session::BackendClient> m_principalClient;
    QString m_studentId;
    QString m_pdfPath;
};

QTEST_MAIN(TestRealReportCards)
#include "test_real_report_cards.moc"
