/*
 * Checks the size rules behind the adaptive layouts, mostly at the exact width or height where the
 * result flips. Data-driven tests feed sizes to ShapeRecord, PageHeader and the tile rows, while
 * AdaptiveScreen is tested by resizing one live window. The tile test first asks balanceRows for
 * the plain numbers and then makes sure that a shown OverviewStrip places its tiles in the same
 * rows.
 */
#include "core/adaptive/adaptive_screen.h"
#include "core/widgets/overview_strip.h"
#include "core/widgets/page_header.h"
#include "kit_fixture.h"

#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora::adaptive;
using namespace quillora::widgets;

Q_DECLARE_METATYPE(QList<QSize>)

class TestKitLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }

    void shapeFollowsWidthAndTallestHeight_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<ScreenShape>("expected");
        // Both limits belong to the wide shape: 600 by 520 is wide, and one pixel less in either
        // direction is mobile.
        QTest::newRow("600 by 520") << QList<QSize> {{600, 520}} << ScreenShape::wide;
        QTest::newRow("599 wide") << QList<QSize> {{599, 520}} << ScreenShape::mobile;
        QTest::newRow("519 high") << QList<QSize> {{600, 519}} << ScreenShape::mobile;
        // The greatest height seen at the current width counts, so at 1000 the earlier 700 still
        // decides after the height falls to 400.
        QTest::newRow("shorter at the same width") << QList<QSize> {{1000, 700}, {1000, 400}} << ScreenShape::wide;
        // A new width starts afresh: at 999 only the height 400 has been seen, which is under 520.
        QTest::newRow("then narrower") << QList<QSize> {{1000, 700}, {1000, 400}, {999, 400}} << ScreenShape::mobile;
        // Only the current width is remembered. The 700 seen at 1000 is forgotten once 999 comes
        // between, so 400 decides.
        QTest::newRow("back to a width judges afresh")
            << QList<QSize> {{1000, 700}, {999, 700}, {1000, 400}} << ScreenShape::mobile;
        QTest::newRow("taller at the same width") << QList<QSize> {{700, 400}, {700, 600}} << ScreenShape::wide;
    }

    void shapeFollowsWidthAndTallestHeight()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(ScreenShape, expected);
        // The verdict depends on the sizes judged before, so each data row needs a record of its
        // own; only the verdict on the last size is compared.
        ShapeRecord record;
        ScreenShape shape {};
        for (const QSize size : sizes)
            shape = record.judge(size);
        QCOMPARE(shape, expected);
    }

    void adaptiveScreenSwitchesAndKeepsBothContents()
    {
        int built = 0;
        // Makes a builder that counts its calls in built and names its widget, so the test can
        // tell which content is current and how often one was made.
        const auto builder = [&built](const char* name) {
            return [&built, name] {
                ++built;
                auto widget = std::make_unique<QWidget>();
                widget->setObjectName(QString::fromLatin1(name));
                return widget;
            };
        };
        auto window = kit_test::shownWindow(600, 520);
        auto* screen = new AdaptiveScreen(builder("mobile"), builder("wide"), window.get());
        screen->show();
        QTRY_COMPARE(screen->current()->objectName(), u"wide"_s);
        QVERIFY(!AdaptiveScreen::isMobile(screen));

        window->resize(599, 520);
        QTRY_COMPARE(screen->current()->objectName(), u"mobile"_s);
        QVERIFY(AdaptiveScreen::isMobile(screen));
        window->resize(800, 600);
        QTRY_COMPARE(screen->current()->objectName(), u"wide"_s);
        // Wide, mobile and wide again took two builds in all: the first wide content was kept
        // while the mobile one showed, and then used again.
        QCOMPARE(built, 2);
    }

    void headerActionsMoveUnderTheTitleOnNarrowWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("599") << 599 << true;
        QTest::newRow("600") << 600 << false;
    }

    void headerActionsMoveUnderTheTitleOnNarrowWindows()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        auto window = kit_test::shownWindow(width, 400);
        auto* action = new QPushButton(u"Add"_s);
        auto* header = new PageHeader({u"Classes"_s, u"Form 1"_s, u"school"_s, u"12 pupils"_s}, {action});
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(header);
        column->addStretch();
        header->show();
        QTRY_COMPARE(header->actionsStacked(), stacked);
        QTRY_VERIFY(action->isVisible());
        auto* title = header->findChild<QWidget*>(u"pageHeaderTitle"_s);
        // The label is found as a plain QWidget, so its text is read through the property system.
        // It was given as "Classes" and must come out in capitals.
        QCOMPARE(header->findChild<QWidget*>(u"pageHeaderEyebrow"_s)->property("text").toString(), u"CLASSES"_s);
        // Title and action may sit in different containers, so both corners are mapped to the
        // header's coordinates before they are compared.
        const QPoint titleTop = title->mapTo(header, QPoint(0, 0));
        const QPoint actionTop = action->mapTo(header, QPoint(0, 0));
        if (stacked)
            QVERIFY(actionTop.y() >= titleTop.y() + title->height());
        else
            QVERIFY(actionTop.x() >= titleTop.x() + title->width());
    }

    void tilesSpreadOverBalancedRows_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("4 in 500") << 4 << 500 << QList<int> {2, 2};
        QTest::newRow("7 in 600") << 7 << 600 << QList<int> {4, 3};
        // Six tiles with five gaps of 8 get (832 - 40) / 6 = 132 pixels each. One pixel less and
        // they split into 3 and 3, not 5 and 1.
        QTest::newRow("6 in 832") << 6 << 832 << QList<int> {6};
        QTest::newRow("6 in 831") << 6 << 831 << QList<int> {3, 3};
        QTest::newRow("9 in 700") << 9 << 700 << QList<int> {5, 4};
        QTest::newRow("1 in 100") << 1 << 100 << QList<int> {1};
        QTest::newRow("none") << 0 << 700 << QList<int> {};
    }

    void tilesSpreadOverBalancedRows()
    {
        QFETCH(int, tiles);
        QFETCH(int, width);
        QFETCH(QList<int>, rows);
        QCOMPARE(balanceRows(tiles, width), rows);

        QList<StatTile::Fields> fields;
        for (int i = 0; i < tiles; ++i)
            fields.append({u"Pupils"_s, QString::number(i * 100), u"groups"_s, false});
        OverviewStrip strip(u"Overview"_s, fields);
        // When the strip gives no positive height for the width, 200 is used so that the widget
        // still gets a real size.
        strip.resize(width, strip.heightForWidth(width) > 0 ? strip.heightForWidth(width) : 200);
        strip.show();
        QCOMPARE(strip.rows(), rows);
        // Without tiles the strip must ask for no room. The return also keeps rows.first() below
        // from being called on an empty list.
        if (tiles == 0) {
            QCOMPARE(strip.sizeHint(), QSize(0, 0));
            return;
        }
        // Equal widths and heights within the first row, 8 apart.
        const QList<StatTile*> placed = strip.tiles();
        QCOMPARE(placed.size(), tiles);
        for (int i = 1; i < rows.first(); ++i) {
            QCOMPARE(placed[i]->y(), placed[0]->y());
            // The tiles share what the gaps leave, which need not divide evenly: 700 less 32 over
            // 5 tiles is 133.6, hence the tolerance of one pixel.
            QVERIFY(qAbs(placed[i]->width() - placed[0]->width()) <= 1);
            QCOMPARE(placed[i]->height(), placed[0]->height());
            QVERIFY(qAbs(placed[i]->x() - placed[i - 1]->x() - placed[i - 1]->width() - 8) <= 1);
        }
    }
};

QTEST_MAIN(TestKitLayout)
#include "test_kit_layout.moc"
