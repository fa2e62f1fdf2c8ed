// The class cards viewer in the real program on an X server of its own, driven by X input: a class master of the
// demonstration school opens Report cards, views all cards of their class, chooses "Card numbers" in the choice
// of cards, types "1-3" and prints; the program's print lands as one PDF whose three pages show those pupils.
// Then the principal issues, signs and releases a whole class's cards from the viewer's steps.
#include "real_session.h"
#include "server_accounts.h"

#include "core/async/run_task.h"
#include "core/widgets/adaptive_form.h"
#include "features/reportcards/presentation/class_cards_viewer.h"
#include "support/legibility/legibility.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

namespace {

template <typename T> T* shownAnywhere(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* found : top->findChildren<T*>(name)) {
            if (found->isVisible())
                return found;
        }
    }
    return nullptr;
}

} // namespace

class TestRealClassCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_session.start());
        m_classMaster = m_session.account(
            u"class_master"_s, {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s, u"hod"_s});
        m_principal = m_session.account(u"principal"_s);
    }

    void aClassMasterPrintsThreeCardsOfTheirClassByNumber()
    {
        QVERIFY(m_session.signInAs(m_classMaster));
        reportcards::ClassCardsViewer* viewer = openViewer(u"00-class-masters-cards"_s);
        QVERIFY(viewer);
        const QList<reportcards::ReportRow> rows = viewer->printableRows();
        QVERIFY(rows.size() >= 3);
        expectSameScreen(u"01-class-cards"_s);

        m_session.click(m_session.visible<QPushButton>(u"viewer-print"_s));
        QRadioButton* numbers = nullptr;
        QVERIFY(RealSession::within(20s, [&] { return (numbers = shownAnywhere<QRadioButton>(u"print-mode-3"_s)); }));
        m_session.click(numbers);
        widgets::AdaptiveTextField* field = nullptr;
        QVERIFY(RealSession::within(
            10s, [&] { return (field = shownAnywhere<widgets::AdaptiveTextField>(u"print-numbers"_s)); }));
        m_session.typeInto(field->lineEdit(), u"1-3"_s);
        expectSameScreen(u"02-which-cards"_s);
        // The print itself is the real program's: the reference has no printer.
        m_session.clickWindow(shownAnywhere<QPushButton>(u"print-go"_s));

        QString printed;
        QVERIFY2(RealSession::within(120s,
                     [&] {
                         const QFileInfoList files
                             = QDir(m_session.app().printFolder()).entryInfoList({u"*.pdf"_s}, QDir::Files);
                         if (files.isEmpty())
                             return false;
                         printed = files.first().filePath();
                         return true;
                     }),
            "the program printed nothing");
        QByteArray pdf;
        QVERIFY(RealSession::within(20s, [&] {
            QFile file(printed);
            pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return quillora::testing::pdfPageCount(pdf) == 3;
        }));
        const QString text = quillora::testing::pdfPages(pdf).join(u'\n');
        for (int i = 0; i < 3; ++i) {
            const QString lastName = rows[i].fullName.section(u' ', -1);
            QVERIFY2(text.contains(lastName, Qt::CaseInsensitive), qPrintable(rows[i].fullName));
        }
        if (auto* cancel = shownAnywhere<QPushButton>(u"print-cancel"_s))
            cancel->click();
        QVERIFY(m_session.signOut());
    }

    // Each step is clicked in the real window alone; the server hears of it from the real program.
    void thePrincipalIssuesSignsAndReleasesAClass()
    {
        QVERIFY(m_session.signInAs(m_principal));
        reportcards::ClassCardsViewer* viewer = openViewer(u"00-principals-cards"_s);
        QVERIFY(viewer);
        const QList<reportcards::ReportRow> rows = viewer->printableRows();
        QVERIFY(!rows.isEmpty());
        const auto principal = async::runTask(
            testing::signedIn(m_session.backend().url(), m_session.backend().publicKey(), m_principal));
        async::runTask(testing::saveOwnSignature(principal, rows.first().studentId, u"The Principal"_s));
        const QList<std::pair<QString, QString>> steps {
            {u"issue"_s, u"issued"_s}, {u"sign_principal"_s, u"signed"_s}, {u"release"_s, u"released"_s}};
        for (const auto& [action, status] : steps) {
            // The step's button stands where the reference has it, whatever the reference's cards' states.
            QPushButton* button = nullptr;
            QVERIFY2(RealSession::within(
                         60s, [&] { return (button = m_session.visible<QPushButton>(u"bulk-"_s + action)); }),
                qPrintable(action));
            m_session.clickWindow(button);
            for (const auto& row : {rows.first(), rows.last()}) {
                QVERIFY2(RealSession::within(120s,
                             [&] {
                                 const QJsonObject card
                                     = async::runTask(testing::cardAsSeenBy(principal, row.studentId));
                                 return card[u"status"].toString() == status;
                             }),
                    qPrintable(row.fullName + u": "_s + status));
            }
        }
        testing::keepScreenshot(m_session.windowPicture(), m_session.area(), u"03-class-released"_s);
    }

private:
    // Report cards (its picture kept as `shot`), then "View all cards" of the class the page chose; the viewer once
    // its cards are drawn.
    reportcards::ClassCardsViewer* openViewer(const QString& shot)
    {
        QWidget* viewAll = nullptr;
        reportcards::ClassCardsViewer* viewer = nullptr;
        const bool opened = m_session.open(home::AppSection::reportCards) && RealSession::within(120s, [&] {
            return (viewAll = m_session.visible<QWidget>(u"reportCardsViewAll"_s));
        });
        if (!opened)
            return nullptr;
        // The class's cards have loaded in the window too, its button where the reference has it.
        expectSameScreen(shot);
        m_session.click(viewAll);
        const bool drawn = RealSession::within(20s, [&] {
            return (viewer = m_session.visible<reportcards::ClassCardsViewer>(u"classCardsViewer"_s));
        }) && RealSession::within(180s, [&] { return !viewer->documents().isEmpty() && !viewer->isDrawing(); });
        return drawn ? viewer : nullptr;
    }

    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 30s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    RealSession m_session {u"real-class-cards"_s};
    testing::DemoAccount m_classMaster;
    testing::DemoAccount m_principal;
};

QTEST_MAIN(TestRealClassCards)
#include "test_real_class_cards.moc"
