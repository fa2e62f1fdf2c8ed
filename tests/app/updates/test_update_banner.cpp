/*
 * Tests the update feature from raw server reply to visible banner: manifest parsing, the filter
 * for openable addresses, and the banner's texts, buttons, language and timeout. The banner tests
 * replace providers in a ProviderScope before they create the banner, so a prepared manifest takes
 * the place of the network request. The answer arrives through a coroutine, which is why results
 * are awaited with the QTRY macros. Expected texts depend on the installed version, 2.9.0+21,
 * which one test pins on its own.
 */
#include "core/async/completion.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "features/updates/data/update_manifest.h"
#include "features/updates/presentation/update_banner.h"
#include "features/updates/presentation/update_providers.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/legibility/legibility.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;
namespace updates = quillora::updates;
namespace state = quillora::state;

namespace {

QCoro::Task<updates::UpdateManifest> answer(updates::UpdateManifest manifest)
{
    co_return manifest;
}

// Stays suspended until the completion is resolved, which lets a test decide when, or whether, the
// server answers. The parameter is taken by value so that it lives in the coroutine frame for as
// long as the task waits.
QCoro::Task<updates::UpdateManifest> never(quillora::async::Completion<updates::UpdateManifest> pending)
{
    co_return co_await pending;
}

// An empty url becomes nullopt rather than an empty link, so a row that passes {} describes a
// manifest without a download address.
updates::UpdateManifest manifest(QString latest, QString minimum, QString url)
{
    return {latest, minimum, url.isEmpty() ? std::nullopt : std::optional(url), true};
}

} // namespace

class UpdateBannerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quillora::theme::applyTheme(quillora::theme::ThemeMode::light); }

    void manifestParsing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<QString>("latest");
        QTest::newRow("all strings") << 200 << QByteArray(R"({"latest":"2.9.1","minimum_supported":"2.8.0"})") << true
                                     << u"2.9.1"_s;
        // A null version is still a successful fetch that names no release, whereas a wrong type,
        // as in the next row, fails the whole manifest.
        QTest::newRow("nulls and extra keys") << 200 << QByteArray(R"({"latest":null,"x":1})") << true << QString();
        QTest::newRow("latest as a number") << 200 << QByteArray(R"({"latest":2.9})") << false << QString();
        QTest::newRow("not an object") << 200 << QByteArray(R"(["2.9.1"])") << false << QString();
        QTest::newRow("bad json") << 200 << QByteArray("{") << false << QString();
        // The body is valid here, so the row shows that the status alone can reject a reply.
        QTest::newRow("redirect status") << 302 << QByteArray(R"({"latest":"2.9.1"})") << false << QString();
    }
    void manifestParsing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fetched);
        QFETCH(QString, latest);
        const auto parsed = updates::parseUpdateManifest(status, body);
        QCOMPARE(parsed.fetched, fetched);
        // A missing version is turned into an empty string, so that one QString column can also
        // describe the rows without a version.
        QCOMPARE(parsed.latest.value_or(QString()), latest);
    }

    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << u"https://example.test/setup.exe"_s << true;
        // The scheme has to match whatever its case.
        QTest::newRow("http upper case") << u"HTTP://example.test/setup.exe"_s << true;
        QTest::newRow("file") << u"file:///C:/Windows/system32/cmd.exe"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        // Three slashes leave the host empty, so an accepted scheme is not enough.
        QTest::newRow("no host") << u"https:///x"_s << false;
    }
    void onlyWebAddressesOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QCOMPARE(updates::isOpenableDownloadUrl(address), opens);
    }

    void banner_data()
    {
        QTest::addColumn<updates::UpdateManifest>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("later");
        // The installed 2.9.0+21 is not older than a plain 2.9.0, so no banner is expected. With
        // 2.9.0+22, two rows below, the build number alone makes an update.
        QTest::newRow("build number counts: up to date")
            << manifest(u"2.9.0"_s, u"2.8.0"_s, u"https://x.test/q"_s) << QString() << QString() << false;
        QTest::newRow("this release") << manifest(u"2.9.0+21"_s, u"2.9.0"_s, u"https://x.test/q"_s) << QString()
                                      << QString() << false;
        QTest::newRow("next build")
            << manifest(u"2.9.0+22"_s, u"2.9.0"_s, u"https://x.test/q"_s) << u"Update available"_s
            << u"Version 2.9.0+22 is ready. You can keep working and update when it suits you."_s << true;
        QTest::newRow("optional with link")
            << manifest(u"2.9.1"_s, u"2.9.0"_s, u"https://x.test/q"_s) << u"Update available"_s
            << u"Version 2.9.1 is ready. You can keep working and update when it suits you."_s << true;
        // The minimum 3.0 lies above the installed 2.9.0+21, which makes the update mandatory and
        // removes the choice to postpone it.
        QTest::newRow("mandatory with link")
            << manifest(u"3.0.0"_s, u"3.0"_s, u"https://x.test/q"_s) << u"Update required"_s
            << u"This version is no longer supported. Update to version 3.0.0 to continue using Quillora."_s << false;
        QTest::newRow("mandatory without link")
            << manifest(u"3.0.0"_s, u"3.0"_s, {}) << u"Update required"_s
            << u"Ask your school or IT administrator how to update this device."_s << false;
        QTest::newRow("failed check") << updates::UpdateManifest::failed() << QString() << QString() << false;
    }
    void banner()
    {
        // This local hides the free function of the same name inside the method, so
        // overrides(answer) passes the manifest.
        QFETCH(updates::UpdateManifest, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, later);
        // Declared before the banner so that it is destroyed after it.
        state::ProviderScope scope(overrides(answer));
        updates::UpdateBanner banner;
        QList<QUrl> opened;
        // Collects the addresses instead of handing them to the desktop, so the click below can be
        // checked without starting a browser.
        banner.setUrlOpener([&](const QUrl& url) { opened.append(url); });
        QTRY_COMPARE(banner.titleText(), title);
        QCOMPARE(banner.messageText(), message);
        // isHidden() tells a widget's own state and not its parent's, so the button counts as
        // offered only if the banner is not hidden either.
        QCOMPARE(!banner.isHidden() && !banner.laterButton()->isHidden(), later);
        if (title.isEmpty())
            return;
        if (answer.downloadUrl) {
            banner.updateButton()->click();
            // Comparing the whole list also proves that one click opens the address exactly once.
            QCOMPARE(opened, QList<QUrl> {QUrl(*answer.downloadUrl)});
        } else {
            QVERIFY(banner.updateButton()->isHidden());
        }
        if (later) {
            banner.laterButton()->click();
            QVERIFY(banner.isHidden());
        }
    }

    // The banner speaks the interface language, and takes the new one when it changes while the banner shows.
    void theBannerFollowsTheInterfaceLanguage()
    {
        // Held in an optional so that the French display can be ended in the middle of the test,
        // while the same banner stays on screen.
        std::optional<quillora::testing::ShownLanguage> french(std::in_place, true);
        state::ProviderScope scope(overrides(manifest(u"2.9.1"_s, u"2.9.0"_s, u"https://x.test/q"_s)));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The window is the parent and deletes the banner, so the reference must not be used after
        // the window is gone.
        auto& banner = *new updates::UpdateBanner(&window);
        column->addWidget(&banner);
        column->addStretch(1);
        window.resize(900, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!banner.titleText().isEmpty());
        QUILLORA_VERIFY_LEGIBLE(&window, u"update banner"_s);
        QCOMPARE(banner.titleText(), u"Mise à jour disponible"_s);
        QCOMPARE(banner.messageText(),
            u"La version 2.9.1 est prête. Vous pouvez continuer à travailler et mettre à jour quand cela vous convient."_s);
        QCOMPARE(banner.updateButton()->text(), u"Mettre à jour"_s);
        QCOMPARE(banner.laterButton()->text(), u"Plus tard"_s);
        // From here the existing widgets must show English; nothing is rebuilt by the test.
        french.reset();
        QUILLORA_VERIFY_LEGIBLE(&window, u"update banner switched"_s);
        QCOMPARE(banner.titleText(), u"Update available"_s);
        QCOMPARE(banner.messageText(), u"Version 2.9.1 is ready. You can keep working and update when it suits you."_s);
        QCOMPARE(banner.updateButton()->text(), u"Update"_s);
        QCOMPARE(banner.laterButton()->text(), u"Later"_s);
    }

    // Runs without overrides, so it reads the version the build reports. When that version
    // changes, the rows of banner_data() have to be reconsidered too, since they are written
    // around 2.9.0+21.
    void theInstalledVersionCarriesTheBuildNumber()
    {
        state::ProviderScope scope;
        QTRY_VERIFY(scope.read(updates::installedVersionProvider).hasValue());
        QCOMPARE(scope.read(updates::installedVersionProvider).value(), u"2.9.0+21"_s);
    }

    void aCheckWithoutAnswerAfterFiveSecondsShowsNothing()
    {
        quillora::async::FakeClock clock;
        // The fake clock has to be in place before the scope and the banner exist, or the five
        // seconds would be measured on another clock.
        const quillora::async::ClockOverride useClock(clock);
        quillora::async::Completion<updates::UpdateManifest> pending;
        // The lambda is no coroutine itself; it hands a copy to never(), whose frame keeps it.
        state::ProviderScope scope({installedOverride(),
            updates::manifestRequestProvider.overrideWithValue([pending] { return never(pending); })});
        updates::UpdateBanner banner;
        // One millisecond short of the limit the check must still be loading; the next step
        // reaches exactly 5000.
        clock.advance(std::chrono::milliseconds(4999));
        QVERIFY(scope.read(updates::updateManifestProvider).isLoading());
        clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(!scope.read(updates::updateManifestProvider).isLoading());
        // A timeout ends as a normal value with fetched false, not as an error.
        QVERIFY(!scope.read(updates::updateManifestProvider).value().fetched);
        // The late answer would demand an update, as its minimum 9.0.0 exceeds 2.9.0+21. The
        // banner staying hidden after the events have settled therefore shows that it was ignored.
        pending.resolve(manifest(u"9.0.0"_s, u"9.0.0"_s, {}));
        quillora::testing::settle();
        QVERIFY(banner.isHidden());
    }

private:
    static state::Override installedOverride()
    {
        return updates::installedVersionProvider.overrideWithValue(state::AsyncValue<QString>::data(u"2.9.0+21"_s));
    }
    // The manifest is captured by value because the request runs after this function's argument
    // may be gone.
    static std::vector<state::Override> overrides(const updates::UpdateManifest& manifest)
    {
        // The banner compares against the version this build really carries.
        return {updates::manifestRequestProvider.overrideWithValue([manifest] { return answer(manifest); })};
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(UpdateBannerTest)
#include "test_update_banner.moc"
