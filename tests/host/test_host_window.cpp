/*
 * Checks the parts that make up the host window: its placement on the screen, command line
 * conversion, delayed showing, plugin registration and the channels for stored secrets and links.
 * The geometry, argument and link tests call plain functions with tables of values. The window
 * tests open a real window on a test application library and let the event loop bring the first
 * frame. The channel tests need no window: they create a messenger, install a handler backed by a
 * store in memory and send calls through it. A messenger delivers calls only after
 * startDelivering, so the order of those steps matters.
 */
#include "engine/engine.h"
#include "engine/engine_messenger.h"
#include "plugins/secure_storage_plugin.h"
#include "plugins/url_launcher_plugin.h"
#include "quillora/engine/channels.h"
#include "support/event_loop.h"
#include "window/command_line.h"
#include "window/engine_host_window.h"
#include "window/window_geometry.h"

#include <QApplication>
#include <QMap>
#include <QTest>

namespace {

using namespace quillora;

// The data folder does not exist on purpose; only the library path is then replaced, so the window
// loads the test application.
engine::EngineProject fixtureProject()
{
    engine::EngineProject project = engine::EngineProject::fromDataFolder(QStringLiteral("/nonexistent"));
    project.applicationLibraryPath = QStringLiteral(HOST_TEST_APP);
    return project;
}

// Counts how often a widget is shown.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // Passing the event on keeps it going to the window; returning true here would swallow it.
        return QObject::eventFilter(watched, event);
    }
};

// Keeps secrets in a map and calls done before returning. The helper call() depends on this, as it
// does not wait for a late reply.
class MemorySecretStore final : public host::SecretStore {
public:
    QMap<QString, QString> values;
    void write(const QString& key, const QString& value, Done done) override
    {
        values.insert(key, value);
        done({});
    }
    void read(const QString& key, ReadDone done) override
    {
        // value() gives an empty string for an unknown key, so contains() is needed to tell a
        // missing secret from an empty one.
        done(values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt, {});
    }
    void remove(const QString& key, Done done) override
    {
        values.remove(key);
        done({});
    }
};

// Sends a call and returns its reply. The reply must arrive before invokeMethod returns, because
// the lambda refers to a local variable; the messenger therefore has to be delivering already. If
// no reply comes, the preset "no_reply" error is returned and the caller's check fails.
engine::MethodResult call(
    engine::Messenger& messenger, const QString& channel, const QString& method, const QVariantMap& arguments = {})
{
    engine::MethodResult result = engine::MethodResult::error(QStringLiteral("no_reply"), {});
    messenger.invokeMethod(channel, {method, arguments}, [&result](engine::MethodResult r) { result = std::move(r); });
    return result;
}

} // namespace

class TestHostWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowRectangleFollowsTheMonitorDpi_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("100 %") << 96.0 << QRect(10, 10, 1280, 720);
        // 120 dpi is 1.25 times 96. The corner scales along with the size: 10 becomes 12.5 and is
        // cut to 12, while 1280 x 720 becomes 1600 x 900.
        QTest::newRow("125 %") << 120.0 << QRect(12, 12, 1600, 900);
        QTest::newRow("150 %") << 144.0 << QRect(15, 15, 1920, 1080);
        // At a factor of 1.75 the corner is 17.5, which rounding would turn into 18.
        QTest::newRow("175 % truncates") << 168.0 << QRect(17, 17, 2240, 1260);
        QTest::newRow("112.5 % truncates") << 108.0 << QRect(11, 11, 1440, 810);
    }

    void windowRectangleFollowsTheMonitorDpi()
    {
        QFETCH(double, dpi);
        QFETCH(QRect, expected);
        QCOMPARE(host::scaledWindowRect(QPoint(10, 10), QSize(1280, 720), dpi), expected);
    }

    void windowStaysInsideTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("room enough") << QRect(10, 10, 1280, 720) << QRect(0, 0, 1920, 1040) << QRect(10, 10, 1280, 720);
        // The right edge would be at 10 + 1280 = 1290, past 1280. The window moves left to 0 and
        // keeps its size; the height fits, so y stays 10.
        QTest::newRow("as wide as the screen")
            << QRect(10, 10, 1280, 720) << QRect(0, 0, 1280, 800) << QRect(0, 10, 1280, 720);
        // Moving alone does not help here, so the size is cut to the area as well.
        QTest::newRow("smaller screen") << QRect(10, 10, 1280, 720) << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600);
        // The area starts at y 32 below the panel, so the window moves down from 10. It still
        // fits: 32 + 720 = 752, and the area ends at 768.
        QTest::newRow("panel above") << QRect(10, 10, 1280, 720) << QRect(0, 32, 1366, 736) << QRect(10, 32, 1280, 720);
        QTest::newRow("second screen") << QRect(10, 10, 1280, 720) << QRect(1920, 0, 1920, 1080)
                                       << QRect(1920, 10, 1280, 720);
        // An empty area must leave the rectangle alone and not shrink it to nothing.
        QTest::newRow("no area known") << QRect(10, 10, 1280, 720) << QRect() << QRect(10, 10, 1280, 720);
    }

    void windowStaysInsideTheAvailableArea()
    {
        QFETCH(QRect, wanted);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(host::fitWindowRect(wanted, available), expected);
    }

    // The first place of the window follows the screen: four fifths of its area, centred, within bounds.
    void theFirstPlaceComesFromTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // Four fifths of 1920 x 1040 are 1536 x 832. Half of what is left gives the corner: 384 /
        // 2 = 192 and 208 / 2 = 104.
        QTest::newRow("full HD with a panel") << QRect(0, 0, 1920, 1040) << QRect(192, 104, 1536, 832);
        // The width 1092.8 is cut to 1092. The height 588.8 is raised to the least height of 600,
        // and the centring uses that raised value: (736 - 600) / 2 = 68.
        QTest::newRow("laptop") << QRect(0, 0, 1366, 736) << QRect(137, 68, 1092, 600);
        // The least size gives way to the screen: a window never starts larger than its area.
        QTest::newRow("smaller than the least") << QRect(0, 0, 900, 560) << QRect(0, 0, 900, 560);
        // Four fifths would be 3072 x 1680; the upper bounds hold it to 1600 x 1000, and the
        // corner is centred for that size.
        QTest::newRow("very large") << QRect(0, 0, 3840, 2100) << QRect(1120, 550, 1600, 1000);
        // The corner is counted from the area's own origin: 1920 + 192 = 2112, and 32 + (1048 -
        // 838) / 2 = 137.
        QTest::newRow("second screen, panel above") << QRect(1920, 32, 1920, 1048) << QRect(2112, 137, 1536, 838);
        QTest::newRow("no area known") << QRect() << QRect(0, 0, 1280, 720);
    }

    void theFirstPlaceComesFromTheAvailableArea()
    {
        QFETCH(QRect, available);
        // QTEST compares with the column of that name directly, so expected needs no QFETCH.
        QTEST(host::defaultWindowRect(available), "expected");
    }

    void argumentsAfterTheProgramNameArriveAsUtf8()
    {
        // Two entries are not valid UTF-8: the bytes ff fe, and ed a0 80, which encode a
        // surrogate. Each must arrive as an empty string and not vanish, so that the arguments
        // after it keep their positions.
        const char* argv[] = {"quillora", "a", "b c", "", "\xff\xfe", "caf\xc3\xa9", "\xed\xa0\x80"};
        const auto arguments = host::commandLineArguments(7, argv);
        const std::vector<std::string> expected {"a", "b c", "", "", "caf\xc3\xa9", ""};
        QCOMPARE(arguments, expected);
        // With a count of 1 there is only the program name, and the rest of argv must not be read.
        QVERIFY(host::commandLineArguments(1, argv).empty());
    }

    void windowIsHiddenUntilTheFirstFrameThenShownOnce()
    {
        host::EngineHostWindow window(fixtureProject());
        ShowCounter counter;
        // The filter goes in before open() so that no show event can be missed.
        window.installEventFilter(&counter);
        QVERIFY(window.open(QStringLiteral("Quillora"), QPoint(10, 10), QSize(1280, 720)));
        // open() succeeds while the window is still hidden. The first frame comes through the
        // event loop, which QTRY_VERIFY keeps running until the window is visible.
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillora"));
        // The test screen is smaller than the window: it is held inside the screen's available area.
        const QRect available = window.screen()->availableGeometry();
        QCOMPARE(window.size(), host::fitWindowRect(QRect(10, 10, 1280, 720), available).size());
        QVERIFY(window.findChild<QWidget*>(QStringLiteral("test_app_label")));

        // Another redraw after the first frame must not show the window again. The window's own
        // count and the show events seen by the filter are checked separately.
        window.viewController()->forceRedraw();
        quillora::testing::settle();
        QCOMPARE(window.timesShown(), 1);
        QCOMPARE(counter.shows, 1);
    }

    void pluginsAreRegisteredInOrder()
    {
        host::EngineHostWindow window(fixtureProject());
        QVERIFY(window.open(QStringLiteral("Quillora"), QPoint(10, 10), QSize(640, 480)));
        // The lists are compared as they stand, so a change in the order of registration fails
        // here.
        const QStringList expected {QStringLiteral("DeepLinksPlugin"), QStringLiteral("FileSelectorPlugin"),
            QStringLiteral("SecureStoragePlugin"), QStringLiteral("PdfRenderPlugin"), QStringLiteral("PrintingPlugin"),
            QStringLiteral("UrlLauncherPlugin")};
        QCOMPARE(window.viewController()->engine()->registeredPlugins(), expected);
        auto& messenger = window.viewController()->engine()->messenger();
        // A registered name alone does not prove that a plugin listens, so each channel is checked
        // for a handler too.
        for (const QString& channel :
            {engine::channels::deepLinks, engine::channels::fileSelector, engine::channels::secureStorage,
                engine::channels::pdfRender, engine::channels::printing, engine::channels::urlLauncher})
            QVERIFY2(messenger.hasHandler(channel), qPrintable(channel));
    }

    void unknownChannelsAndMethodsAnswerNotImplemented()
    {
        engine::EngineMessenger messenger;
        messenger.startDelivering();
        // A call nobody handles still has to be answered. Silence would leave the "no_reply" error
        // from call(), which is not the same as not implemented.
        QVERIFY(call(messenger, QStringLiteral("quillora/nothing"), QStringLiteral("anything")).isNotImplemented());
        host::installSecureStorageChannel(messenger, std::make_shared<MemorySecretStore>());
        QVERIFY(call(messenger, engine::channels::secureStorage, QStringLiteral("format")).isNotImplemented());
    }

    void callsBeforeRegistrationWaitForThePlugins()
    {
        engine::EngineMessenger messenger;
        std::optional<engine::MethodResult> early;
        // The messenger is not delivering yet, so this call has to be held back; early stays empty
        // until then.
        messenger.invokeMethod(engine::channels::secureStorage,
            {QStringLiteral("read"), QVariantMap {{QStringLiteral("key"), QStringLiteral("k")}}},
            [&early](engine::MethodResult r) { early = std::move(r); });
        QVERIFY(!early);
        // The handler must be installed before delivery starts. In the other order the held call
        // would meet a channel without a handler.
        host::installSecureStorageChannel(messenger, std::make_shared<MemorySecretStore>());
        messenger.startDelivering();
        // The key "k" was never stored, and reading it still counts as a success.
        QVERIFY(early && early->isSuccess());
    }

    void secureStorageRoundTripsThroughTheChannel()
    {
        engine::EngineMessenger messenger;
        messenger.startDelivering();
        auto store = std::make_shared<MemorySecretStore>();
        host::installSecureStorageChannel(messenger, store);
        // Builds the argument map. A null value leaves "value" out, as read and delete need only
        // the key; an empty but non-null string would be sent.
        const auto key = [](const QString& k, const QString& v = {}) {
            QVariantMap args {{QStringLiteral("key"), k}};
            if (!v.isNull())
                args.insert(QStringLiteral("value"), v);
            return args;
        };
        const QString channel = engine::channels::secureStorage;

        QVERIFY(call(messenger, channel, QStringLiteral("read"), key(QStringLiteral("session"))).value.isNull());
        QVERIFY(
            call(messenger, channel, QStringLiteral("write"), key(QStringLiteral("session"), QStringLiteral("s3cr3t")))
                .isSuccess());
        QCOMPARE(call(messenger, channel, QStringLiteral("read"), key(QStringLiteral("session"))).value.toString(),
            QStringLiteral("s3cr3t"));
        // The store in memory has no containsKey of its own; the answer has to come from the
        // layers above it.
        QCOMPARE(call(messenger, channel, QStringLiteral("containsKey"), key(QStringLiteral("session"))).value,
            QVariant(true));
        QVERIFY(call(messenger, channel, QStringLiteral("delete"), key(QStringLiteral("session"))).isSuccess());
        // The test shares the store with the channel and can look into it directly, so a delete
        // that only reports success does not pass.
        QVERIFY(store->values.isEmpty());
        // A write without key and value must come back as an error with this code.
        QCOMPARE(call(messenger, channel, QStringLiteral("write"), {}).errorCode, QStringLiteral("invalid_argument"));
    }

    void onlyWebAndMailAddressesOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("https") << QStringLiteral("https://example.org/privacy") << true;
        QTest::newRow("http") << QStringLiteral("http://example.org") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:office@example.org") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        // A web address needs a host. The mailto row passes without one, so the rule applies only
        // to http and https.
        QTest::newRow("no host") << QStringLiteral("https://") << false;
        QTest::newRow("relative") << QStringLiteral("privacy.html") << false;
    }

    void onlyWebAndMailAddressesOpen()
    {
        QFETCH(QString, url);
        QFETCH(bool, launchable);
        // StrictMode keeps QUrl from repairing a malformed address, so the check sees the text as
        // it was given.
        QCOMPARE(host::isLaunchableUrl(QUrl(url, QUrl::StrictMode)), launchable);
    }
};

// The window tests use widgets, so they need the full QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestHostWindow)
#include "test_host_window.moc"
