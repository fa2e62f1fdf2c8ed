// The report card page in the real program on an X server of its own: the sign-in screen's brand panel shows
// the built-in Cameroonian secondary term template on the sample card, tilted beside the form. The real window
// is judged against the same screen drawn off screen; the panel and the card as the window shows them are kept
// among the test artefacts.
#include "real_session.h"

#include "features/sign_in/presentation/card_preview_layer.h"
#include "support/screenshots/screenshot.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

class TestRealCardCanvas : public QObject {
    Q_OBJECT

    RealSession m_session {u"card_canvas"_s};

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), "the server, the reference or the program did not start"); }

    void theBrandPanelShowsTheSampleCard()
    {
        sign_in::CardPreviewLayer* preview = nullptr;
        QVERIFY(RealSession::within(
            20s, [&] { return (preview = m_session.visible<sign_in::CardPreviewLayer>(u"brand_card_preview"_s)); }));
        QVERIFY(!preview->card().isNull());
        QCOMPARE(preview->card().deviceIndependentSize().width(), sign_in::CardPreviewLayer::cardWidth);
        QStringList faults;
        QVERIFY(m_session.sameScreen(u"sign-in-brand-panel"_s, 30s, &faults));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // The panel and the card's visible part, cut from the real window where the reference has them.
        const QImage window = m_session.windowPicture();
        QWidget* panel = m_session.visible<QWidget>(u"brand_panel"_s);
        QVERIFY(panel);
        const QRect panelRect(panel->mapTo(m_session.reference(), QPoint(0, 0)), panel->size());
        testing::keepScreenshot(window.copy(panelRect), u"card_canvas"_s, u"brand-panel"_s);
        const QRect card = QRectF(preview->mapTo(m_session.reference(), QPoint(0, 0)) + preview->cardRect().topLeft(),
            preview->cardRect().size())
                               .toAlignedRect()
                               .intersected(panelRect);
        QVERIFY(!card.isEmpty());
        const QImage shown = window.copy(card);
        testing::keepScreenshot(shown, u"card_canvas"_s, u"builtin-cm-secondary-term-sample"_s);
        // The card is paper on the dark panel: most of what it covers is light.
        int light = 0;
        for (int y = 0; y < shown.height(); y += 4) {
            for (int x = 0; x < shown.width(); x += 4)
                light += qGray(shown.pixel(x, y)) > 200 ? 1 : 0;
        }
        QVERIFY2(light * 16 > shown.width() * shown.height() / 3, qPrintable(QString::number(light)));
    }
};

QTEST_MAIN(TestRealCardCanvas)
#include "test_real_card_canvas.moc"
