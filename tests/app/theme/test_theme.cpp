/*
 * Checks the look of the application from its colour roles up to finished widgets: palettes, the
 * generated style sheet, fonts, icon glyphs, and the density and text scale chosen for a window
 * width. Fonts are loaded once before the first test, because later tests measure text and draw
 * glyphs with them. Several tests take their rows from a matching _data function. Applying a theme
 * affects the whole application, so the test that does it goes back to the light theme at its end.
 */
#include "core/theme/fonts.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::theme;

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, ahead of the other tests. The icon font comes from this folder too, so the glyph
    // checks depend on this call as much as the text checks do.
    void initTestCase() { loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void everyRoleHasItsOwnLightAndDarkColour()
    {
        const Theme& light = QuilloraTheme::light();
        const Theme& dark = QuilloraTheme::dark();
        QSet<QString> names;
        // Each entry ties a role to a name and to a member of the colours. Reading the colour by
        // role and through the member pointer must agree, which catches an entry paired with the
        // wrong member; the set catches a name used twice.
        for (const ColorRoleInfo& info : colorRoles()) {
            const QString name(info.name);
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
            QCOMPARE(light.color(info.role), light.colors.*info.member);
            QVERIFY2(light.color(info.role) != dark.color(info.role), qPrintable(name));
        }
        const QPalette lightPalette = light.palette();
        const QPalette darkPalette = dark.palette();
        // The Qt palette is derived separately from the roles, so it gets its own light and dark
        // comparison. The meta enum turns a failing role into its name for the message.
        for (const auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                 QPalette::Button, QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText,
                 QPalette::PlaceholderText, QPalette::ToolTipBase}) {
            QVERIFY2(lightPalette.color(role) != darkPalette.color(role),
                QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(role));
        }
        // The product's own surfaces win over the generated ones.
        QCOMPARE(light.colors.background, QColor(0xEDEFF2));
        QCOMPARE(dark.colors.surface, QColor(0x1B1E22));
    }

    void styleSheetNamesOnlyColoursOfThePalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("compact");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light compact") << false << true;
        QTest::newRow("dark compact") << true << true;
    }

    void styleSheetNamesOnlyColoursOfThePalette()
    {
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        const Theme& theme = QuilloraTheme::of(dark ? ThemeMode::dark : ThemeMode::light, compact);
        const QString sheet = theme.styleSheet();

        // rgb() drops the alpha, so a translucent tint in the sheet still counts as the role
        // colour it is made from.
        QSet<QRgb> palette;
        for (const ColorRoleInfo& info : colorRoles())
            palette.insert(theme.color(info.role).rgb());

        // The pattern takes three to eight digits on purpose, so that short and alpha forms are
        // found and then rejected by the length check: "#fff" captures three digits and fails, as
        // six are required.
        static const QRegularExpression hex(uR"(#([0-9a-fA-F]{3,8})\b)"_s);
        // The match ends after the third number, so one pattern serves rgb() and rgba() and the
        // alpha plays no part in the comparison.
        static const QRegularExpression rgba(uR"(rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+))"_s);
        static const QRegularExpression named(uR"(:\s*(white|black|red|green|blue|gr[ae]y|yellow|orange)\b)"_s);
        int colours = 0;
        for (const auto& match : hex.globalMatch(sheet)) {
            ++colours;
            QVERIFY2(match.captured(1).size() == 6, qPrintable(match.captured()));
            QVERIFY2(palette.contains(QColor(match.captured()).rgb()), qPrintable(match.captured()));
        }
        for (const auto& match : rgba.globalMatch(sheet)) {
            ++colours;
            const QColor color(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
            QVERIFY2(palette.contains(color.rgb()), qPrintable(match.captured()));
        }
        // Without a lower bound, an empty sheet or a pattern that matches nothing would pass both
        // loops unnoticed.
        QVERIFY(colours > 20);
        QVERIFY2(!named.match(sheet).hasMatch(), qPrintable(named.match(sheet).captured()));
        QVERIFY2(!sheet.contains(u'@') && !sheet.contains(u'%'), "a placeholder was left unresolved");

        // Qt reads the whole sheet.
        QTest::failOnWarning(QRegularExpression(u"style ?sheet"_s, QRegularExpression::CaseInsensitiveOption));
        // The warning filter is already in force when the sheet is set, so a complaint from Qt's
        // parser fails the test instead of just being logged.
        QWidget host;
        host.setStyleSheet(sheet);
        QLabel label(&host);
        setTextStyle(&label, TextStyle::titleLarge);
        // Polishing applies the style sheet's font without showing the widget; before it, font()
        // would not yet reflect the sheet. The compact size expected next is nine tenths of the
        // normal one: 22 becomes 19.8 pixels.
        label.ensurePolished();
        // Compact windows get the compact sizes; the letter spacing stays.
        QCOMPARE(label.font().pointSizeF(), pointsFromPixels(compact ? 19.8 : 22));
        QVERIFY(qAbs(label.font().letterSpacing() + 0.2) <= 1.0 / 64); // Qt keeps 1/64 pixel
        QCOMPARE(label.font().weight(), QFont::DemiBold);
    }

    // The program's windows, the dialogs they open and a widget made alone take the theme's look (a button filled
    // with the primary colour); the system's print dialog, a window of its own, keeps the platform's look.
    void thePrintDialogKeepsThePlatformLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void thePrintDialogKeepsThePlatformLook()
    {
        QFETCH(bool, dark);
        applyTheme(dark ? ThemeMode::dark : ThemeMode::light);
        // Counts the pixels that equal the primary colour exactly, so blended edge pixels are left
        // out. grab() renders a widget that was not shown, which is how the lone button is
        // measured, and the colour is read on each call, so the count follows a change of theme.
        const auto primaryPixels = [](QWidget* widget) {
            const QRgb primary = themeColor(ColorRole::primary).rgb();
            const QImage picture = widget->grab().toImage();
            int count = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    count += picture.pixel(x, y) == primary;
            return count;
        };
        QWidget window;
        auto* own = new QPushButton(u"Print"_s, &window);
        QDialog sheet(&window);
        auto* sheetButton = new QPushButton(u"Save"_s, &sheet);
        QPushButton alone(u"Close"_s);
        // The printer is declared before the dialog that points to it, so it is destroyed after
        // it.
        QPrinter printer;
        QPrintDialog system(&printer);
        window.show();
        sheet.show();
        system.show();
        QVERIFY(QTest::qWaitForWindowExposed(&system));
        for (QPushButton* button : {own, sheetButton, &alone})
            QVERIFY2(primaryPixels(button) > 0, qPrintable(button->text()));
        const QList<QPushButton*> systemButtons = system.findChildren<QPushButton*>();
        // An empty list would let the loop below pass without having looked at a button.
        QVERIFY(!systemButtons.isEmpty());
        for (QPushButton* button : systemButtons)
            QVERIFY2(primaryPixels(button) == 0, qPrintable(button->text()));
        // A widget polished alone and then placed in a window takes the window's look, in the next theme too.
        auto* placed = new QPushButton(u"Next"_s);
        // Polishing before there is a parent makes the button take its look on its own first. Once
        // it is placed, its own style sheet must be empty, so that the window's look reaches it
        // and a later theme does too.
        placed->ensurePolished();
        placed->setParent(&window);
        placed->show();
        QVERIFY(placed->styleSheet().isEmpty());
        applyTheme(dark ? ThemeMode::light : ThemeMode::dark);
        QVERIFY(primaryPixels(placed) > 0);
        applyTheme(ThemeMode::light);
    }

    void fontsLoadFromTheAssetsFolder()
    {
        // The leading "assets" gives way to the folder passed in. Of the two names, Inter-Regular
        // also changes its ending from ttf to otf, while Other keeps its own.
        QCOMPARE(fontAssetPath(u"/a"_s, u"assets/fonts/Inter-Regular.ttf"), u"/a/fonts/Inter-Regular.otf"_s);
        QCOMPARE(fontAssetPath(u"/a"_s, u"assets/fonts/Other.ttf"), u"/a/fonts/Other.ttf"_s);
        // This is a second load in the same process, after initTestCase(), and it must still
        // report the families and find no file missing.
        const LoadedFonts loaded = loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        QCOMPARE(loaded.missing, QStringList());
        for (const QString& family : {u"Inter"_s, u"Noto Serif"_s, Icon::fontFamily()})
            QVERIFY2(loaded.families.contains(family), qPrintable(family));
        // QFontInfo tells which font was really resolved; QFont would merely repeat the family
        // that was asked for, even if another one had replaced it.
        QCOMPARE(QFontInfo(textFont(TextStyle::bodyMedium)).family(), u"Inter"_s);

        // A folder that does not exist is reported through the list, with one missing entry for
        // each font asset.
        const LoadedFonts none = loadFonts(u"/nonexistent"_s);
        QCOMPARE(none.missing.size(), qsizetype(fontAssets().size()));
    }

    void iconsResolveByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        for (const char* name : {"home", "explore_off", "error_outline", "translate", "light_mode", "dark_mode",
                 "calendar_today", "chevron_right", "warning"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        QTest::newRow("unknown") << u"no_such_icon"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void iconsResolveByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QCOMPARE(Icon::exists(name), exists);
        // The unknown and the empty name end here; a glyph is drawn just for names that exist.
        if (!exists)
            return;
        // The glyph is drawn in the colour asked for, inside the requested square.
        const QImage image = Icon::pixmap(name, 24, QColor(0x3E4CB8)).toImage();
        QCOMPARE(image.size(), QSize(24, 24));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                inked += pixel.alpha() > 0;
                // Partly transparent edge pixels may carry rounded colours, so the exact
                // comparison is kept to fully opaque ones.
                if (pixel.alpha() == 255)
                    QCOMPARE(pixel.rgb(), QColor(0x3E4CB8).rgb());
            }
        }
        QVERIFY(inked > 10);
    }

    void densityAndTextScaleFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("system");
        QTest::addColumn<bool>("dense");
        QTest::addColumn<double>("scale");
        // The widths 599 and 600 stand on either side of the narrow limit. The same system scale
        // of 1.2 is cut to 1.15 at 599 and passes unchanged at 600, where the cap is 1.3.
        QTest::newRow("599 raises a small scale") << 599 << 0.8 << false << 1.0;
        QTest::newRow("599 caps at 1.15") << 599 << 1.2 << false << 1.15;
        QTest::newRow("600 lets 1.2 through") << 600 << 1.2 << true << 1.2;
        QTest::newRow("600 caps at 1.3") << 600 << 1.5 << true << 1.3;
        QTest::newRow("unknown scale") << 1280 << -1.0 << true << 1.0;
    }

    void densityAndTextScaleFollowTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(double, system);
        QFETCH(bool, dense);
        QFETCH(double, scale);
        // An empty optional compares unequal to compact, so the two checks together say that a
        // narrow window gets no density at all, rather than some other one.
        QCOMPARE(denseOnWide(width) == VisualDensity::compact, dense);
        QCOMPARE(denseOnWide(width).has_value(), dense);
        const bool narrow = width < narrowWidthBelow;
        // The column holds plain doubles, so a negative number marks an unknown system scale and
        // is turned into an empty optional here; the expected result is then 1.0.
        QCOMPARE(limitTextScale(system < 0 ? std::nullopt : std::optional(system), narrow), scale);
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
