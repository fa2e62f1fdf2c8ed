// Screenshots of the bootstrap screen inside the root app, in light and dark, English and French, at 1280 and 599
// pixels wide, kept as test artefacts (test-artifacts/bootstrap/<theme>-<language>-<width>.png).
#include "app/root/desktop_menu_bar.h"
#include "app/root/quillora_app.h"
#include "core/adaptive/motion.h"
#include "core/async/run_task.h"
#include "core/localization/app_language.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/router/router_view.h"
#include "core/state/provider_scope.h"
#include "core/theme/theme_mode_controller.h"
#include "features/bootstrap/presentation/bootstrap_screen.h"

#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

class TestBootstrapScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { adaptive::Motion::instance().setAnimationsEnabled(false); }

    // A picture of a widget that no window shows, or that cannot repaint, would pass for a screen a person
    // never sees: the screenshot library refuses it.
    void onlyWidgetsThatAWindowShowsAreGrabbed()
    {
        QWidget window;
        auto* label = new QLabel(u"shown"_s, &window);
        QVERIFY(!quillora::testing::whyNotOnScreen(label).isEmpty());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(quillora::testing::whyNotOnScreen(label), QString());
        label->hide();
        QVERIFY(quillora::testing::whyNotOnScreen(label).contains(u"hidden"_s));
        label->show();
        label->setUpdatesEnabled(false);
        QVERIFY(quillora::testing::whyNotOnScreen(&window).contains(u"updates disabled"_s));
        QLabel orphan(u"never shown"_s);
        QVERIFY(quillora::testing::whyNotOnScreen(&orphan).contains(u"not shown"_s));
    }

    void bootstrapScreen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("tagline");
        const QString english = u"Offline-first school management"_s;
        const QString french = u"Gestion scolaire hors ligne d'abord"_s;
        for (const bool dark : {false, true}) {
            for (const auto& [language, tagline] : {std::pair(u"en"_s, english), std::pair(u"fr"_s, french)}) {
                for (const int width : {1280, 599}) {
                    const QString name = (dark ? u"dark-"_s : u"light-"_s) + language + u'-' + QString::number(width);
                    QTest::newRow(qPrintable(name)) << dark << language << width << tagline;
                }
            }
        }
    }
    void bootstrapScreen()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, tagline);

        state::ProviderScope scope;
        async::runTask(l10n::userLanguageProvider.notifier(scope).set(l10n::AppLanguage::fromCode(language)));
        app::QuilloraApp root;
        if (dark)
            theme::themeModeProvider.notifier(scope).toggle();
        root.resize(width, 720);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        auto* screen = qobject_cast<bootstrap::BootstrapScreen*>(root.routerView()->currentPage());
        QVERIFY(screen);
        QTRY_COMPARE(screen->isWide(), width >= 600);
        auto* title = screen->findChild<QLabel*>(u"bootstrap_title"_s);
        QVERIFY(title);
        QVERIFY(title->isVisible());
        QCOMPARE(title->text(), u"Quillora"_s);
        QTRY_COMPARE(screen->taglineText(), tagline);

        const QImage shot = testing::grabWidget(&root);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY2(!testing::keepScreenshot(shot, u"bootstrap"_s, name).isEmpty(), "the screenshot was not written");
        QCOMPARE(shot.size(), QSize(width, 720));
        QVERIFY(testing::distinctColours(shot) > 8);
        QUILLORA_VERIFY_LEGIBLE(&root, u"bootstrap screen"_s);

        // The title sits inside the picture, centred, and its text is drawn there (not the backdrop alone).
        const QRect titleArea(title->mapTo(&root, QPoint(0, 0)), title->size());
        QVERIFY(QRect(QPoint(0, 0), shot.size()).contains(titleArea));
        QVERIFY(qAbs(titleArea.center().x() - width / 2) <= 2);
        QVERIFY(testing::distinctColours(shot.copy(titleArea)) > 2);

        // The backdrop's top-left corner below the menu bar is the theme's surface colour.
        const int below = root.menuBar()->menuBar()->height() + 4;
        const int lightness = QColor(shot.pixel(4, below)).lightness();
        QVERIFY2(dark ? lightness < 80 : lightness > 200, qPrintable(QString::number(lightness)));

        // The progress bar's track is drawn in the theme shown, also when the theme changed after the screen was
        // built. The moving bar covers at most one end of the track, so the other end shows the track itself.
        auto* progress = screen->findChild<QProgressBar*>(u"bootstrap_progress"_s);
        QVERIFY(progress);
        const auto lightnessAt = [&](int x) {
            return QColor(shot.pixel(progress->mapTo(&root, QPoint(x, progress->height() / 2)))).lightness();
        };
        const int left = lightnessAt(1);
        const int right = lightnessAt(progress->width() - 2);
        QVERIFY2(dark ? std::min(left, right) < 100 : std::max(left, right) > 180,
            qPrintable(u"%1 %2"_s.arg(left).arg(right)));
    }
};

QTEST_MAIN(TestBootstrapScreenshots)
#include "test_bootstrap_screenshots.moc"
