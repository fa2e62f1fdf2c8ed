// The class cards viewer in the real program on an X server of its own, driven by X input: the demonstration
// school's principal opens Report cards, views all cards of the first class, chooses "Card numbers" in the choice
// of cards, types "1-3" and prints; the program's print lands as one PDF whose three pages show those pupils.
#include "real_session.h"

#include "core/widgets/adaptive_form.h"
#include "features/reportcards/presentation/class_cards_viewer.h"
#include "support/legibility/legibility.h"
#include "support/pdf_text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
    void initTestCase() { QVERIFY(m_session.startSignedIn(u"principal"_s, m_principal)); }

    void thePrincipalPrintsThreeCardsByNumber()
    {
        QVERIFY(m_session.open(home::AppSection::reportCards));
        QWidget* viewAll = nullptr;
        QVERIFY(
            RealSession::within(120s, [&] { return (viewAll = m_session.visible<QWidget>(u"reportCardsViewAll"_s)); }));
        // The class's cards have loaded in the window too, its button where the reference has it.
        expectSameScreen(u"00-report-cards"_s);
        m_session.click(viewAll);
        reportcards::ClassCardsViewer* viewer = nullptr;
        QVERIFY(RealSession::within(
            20s, [&] { return (viewer = m_session.visible<reportcards::ClassCardsViewer>(u"classCardsViewer"_s)); }));
        QVERIFY(RealSession::within(180s, [&] { return !viewer->documents().isEmpty() && !viewer->isDrawing(); }));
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
    }

private:
    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 30s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    RealSession m_session {u"real-class-cards"_s};
    testing::DemoAccount m_principal;
};

QTEST_MAIN(TestRealClassCards)
#include "test_real_class_cards.moc"
