// The settings page in a window, signed in through a fake auth repository: the cards each role sees, the page
// without an active school, the recycle bin opened over the section, the interface language and the legal
// documents.
#include "../home/home_fixture.h"

#include "core/async/run_task.h"
#include "core/localization/language_preference_store.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/state/provider_scope.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/mfa_card.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/settings/presentation/recycle_bin_entry.h"
#include "features/settings/presentation/settings_card.h"
#include "features/settings/presentation/settings_page.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/screenshots/screenshot.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// A settings page in its own window with the providers it needs. The constructor returns before
// sign-in has finished, so tests call signedIn() before they look at the content.
struct Page {
    explicit Page(
        QList<auth::SchoolMembership> memberships, int width = 1000, QLocale::Language language = QLocale::English)
        : repository(std::make_shared<home_test::FakeAuthRepository>())
    {
        // Set before the scope and the page exist, so the sign-in already finds the memberships of
        // the row.
        repository->memberships = std::move(memberships);
        // With no stored preference, the language follows the device locale, which is how
        // `language` decides what the page opens in. The MFA factors are given as an empty list
        // that is already loaded, so that card has nothing to wait for.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override> {
            auth::authRepositoryProvider.overrideWithValue(repository),
            profile::mfaFactorsProvider.overrideWithValue(state::AsyncValue<QList<profile::MfaFactor>>::data({})),
            l10n::languagePreferenceStoreProvider.overrideWithValue(
                std::make_shared<l10n::InMemoryLanguagePreferenceStore>()),
            l10n::deviceLocaleReaderProvider.overrideWithValue(
                std::function<QLocale()>([language] { return QLocale(language); })),
        });
        scope->attach(&window);
        auto* layout = new QVBoxLayout(&window);
        // The page hands over what it wants opened, and `pushed` takes ownership, so a test can
        // inspect it without a navigation stack.
        page = new settings::SettingsPage([this](std::unique_ptr<QWidget> opened) { pushed = std::move(opened); });
        layout->addWidget(page);
        window.resize(width, 1600);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
    bool signedIn()
    {
        // Keeps the event loop turning for up to five seconds and returns false if the sign-in has
        // not completed by then.
        return QTest::qWaitFor([this] { return scope->read(auth::authControllerProvider).authenticated(); }, 5000);
    }
    // The cards' titles, top to bottom.
    QStringList cards() const
    {
        QList<QWidget*> found;
        for (auto* card : page->findChildren<settings::SettingsCard*>())
            found << card;
        for (auto* card : page->findChildren<profile::MfaCard*>())
            found << card;
        // The two card types are collected in separate passes, so `found` is not in the order on
        // screen. Each position is mapped to the page first, because y() alone is relative to a
        // card's own parent.
        std::sort(found.begin(), found.end(),
            [this](QWidget* a, QWidget* b) { return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y(); });
        QStringList titles;
        for (QWidget* card : found) {
            // An MfaCard is not a SettingsCard and fails the cast, so its first label is taken as
            // the title.
            if (auto* frame = qobject_cast<settings::SettingsCard*>(card))
                titles << frame->title();
            else
                titles << card->findChild<QLabel*>()->text();
        }
        return titles;
    }

    std::shared_ptr<home_test::FakeAuthRepository> repository;
    // Declared before the window and therefore destroyed after it, so the widgets never outlive
    // the scope they are attached to.
    std::unique_ptr<state::ProviderScope> scope;
    QWidget window;
    settings::SettingsPage* page = nullptr;
    std::unique_ptr<QWidget> pushed;
};

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        home_test::setUpTheme();
        QLocale::setDefault(QLocale(QLocale::English));
    }

    void noActiveSchool()
    {
        // Signed in but with no membership, so there is no school to make active: the page shows
        // its message and not a single card.
        Page page({});
        QVERIFY(page.signedIn());
        QTRY_VERIFY(page.page->findChild<QLabel*>(u"settingsNoActiveSchool"_s));
        QCOMPARE(page.page->findChild<QLabel*>(u"settingsNoActiveSchool"_s)->text(), u"No active school."_s);
        QCOMPARE(page.cards(), QStringList {});
    }

    void cardsByRole_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("recycleBin");
        QTest::newRow("principal") << QStringList {u"principal"_s} << true;
        // Holding a second role takes nothing away: one of the two is enough to show the recycle
        // bin.
        QTest::newRow("proprietor") << QStringList {u"teacher"_s, u"proprietor"_s} << true;
        QTest::newRow("vice-principal") << QStringList {u"vice_principal"_s} << false;
    }
    void cardsByRole()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, recycleBin);
        Page page({home_test::membership(roles)});
        QVERIFY(page.signedIn());
        QStringList expected {u"Language"_s, u"Sign-in security"_s, u"Role permissions (reference)"_s};
        // The bin belongs between the permissions and the privacy card, and the comparison checks
        // the order as well as the titles.
        if (recycleBin)
            expected << u"Recycle bin"_s;
        expected << u"Privacy and terms"_s;
        QTRY_COMPARE(page.cards(), expected);
        // The reference lists the same 8 actions whichever role is looking at it.
        QCOMPARE(page.page->findChildren<QLabel*>(u"permissionAction"_s).size(), 8);
        QCOMPARE(page.page->findChildren<QLabel*>(u"permissionRoles"_s).last()->text(), u"Super Admin"_s);
    }

    // Every card legible at both widths, in both languages and both themes.
    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Theme and language are set up before the page, so its widgets are built with those of
        // the row.
        const testing::RowTheme theme;
        const testing::ShownLanguage language(french);
        Page page({home_test::membership({u"principal"_s})}, width, french ? QLocale::French : QLocale::English);
        QVERIFY(page.signedIn());
        // The three legal rows serve as the sign that the page has been filled in.
        QTRY_COMPARE(page.page->findChildren<QPushButton*>(u"legalRow"_s).size(), 3);
        quillora::testing::settle();
        // The permission lines in the language shown, role names included.
        const auto actions = page.page->findChildren<QLabel*>(u"permissionAction"_s);
        const auto roles = page.page->findChildren<QLabel*>(u"permissionRoles"_s);
        QCOMPARE(
            actions.first()->text(), french ? u"Saisir les notes (classes attribuées)"_s : u"Enter marks (assigned)"_s);
        QCOMPARE(roles.first()->text(), french ? u"Enseignant, Professeur principal"_s : u"Teacher, Class master"_s);
        // The row's tag goes into the name, which tells the pictures of the different rows apart.
        testing::keepScreenshot(
            testing::grabWidget(&page.window), u"settings"_s, QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(&page.window, u"settings page"_s);
    }

    // The page opened in the other language, then switched to the row's from the language setting, shows the
    // texts of the page opened in the row's language, and stays legible.
    void theLanguageSwitchMatchesAPageBuiltInIt_data() { testing::addPageScreenshotRows(); }
    void theLanguageSwitchMatchesAPageBuiltInIt()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const testing::ShownLanguage before(!french);
        // Opens in the language the row does not ask for: a French row starts from an English
        // device.
        Page switched({home_test::membership({u"principal"_s})}, width, french ? QLocale::English : QLocale::French);
        QVERIFY(switched.signedIn());
        QTRY_COMPARE(switched.page->findChildren<QPushButton*>(u"legalRow"_s).size(), 3);
        // Goes through the same provider as the language setting, and runTask returns when the
        // change is complete, before the second page is built.
        async::runTask(l10n::userLanguageProvider.notifier(*switched.scope)
                           .set(l10n::AppLanguage::fromCode(french ? u"fr"_s : u"en"_s)));
        const testing::ShownLanguage after(french);
        // This page gets the language from its device locale and the other one from a preference,
        // so a text that was not updated by the switch shows up as a difference.
        Page built({home_test::membership({u"principal"_s})}, width, french ? QLocale::French : QLocale::English);
        QVERIFY(built.signedIn());
        QTRY_COMPARE(built.page->findChildren<QPushButton*>(u"legalRow"_s).size(), 3);
        quillora::testing::settle();
        QUILLORA_VERIFY_SAME_TEXTS(&switched.window, &built.window, u"settings page"_s);
        QUILLORA_VERIFY_LEGIBLE(&switched.window, u"settings page after a language switch"_s);
    }

    void recycleBinOpensOverTheSection()
    {
        QStringList opened;
        // The registration is not tied to a Page, and the function refers to the local `opened`,
        // so it is replaced by an empty one at the end of the test.
        settings::registerRecycleBinPage([&opened](const QString& schoolId) {
            opened << schoolId;
            return std::make_unique<QLabel>(u"bin of "_s + schoolId);
        });
        Page page({home_test::membership({u"principal"_s})});
        QVERIFY(page.signedIn());
        QPushButton* open = nullptr;
        QTRY_VERIFY((open = page.page->findChild<QPushButton*>(u"recycleBinOpen"_s)));
        QCOMPARE(open->text(), u"Open the recycle bin"_s);
        QTest::mouseClick(open, Qt::LeftButton);
        // The id passed on is that of the active school from the fixture's membership, and the
        // page is created during the click itself, with no wait.
        QCOMPARE(opened, QStringList {u"s1"_s});
        QVERIFY(page.pushed);
        // The cast holds because the function registered above creates a QLabel.
        QCOMPARE(static_cast<QLabel*>(page.pushed.get())->text(), u"bin of s1"_s);
        settings::registerRecycleBinPage({});
    }

    void languageAndLegalDocuments()
    {
        Page page({home_test::membership({u"principal"_s})});
        QVERIFY(page.signedIn());
        QWidget* selector = nullptr;
        QTRY_VERIFY((selector = page.page->findChild<QWidget*>(u"appLanguageSelector"_s)));
        const auto buttons = selector->findChildren<QAbstractButton*>();
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons[0]->text(), u"Automatic"_s);
        // No preference is stored at the start, so Automatic is the choice in force.
        QVERIFY(buttons[0]->isChecked());
        QStringList titles;
        for (const auto* row : page.page->findChildren<QPushButton*>(u"legalRow"_s))
            titles << row->findChild<QLabel*>(u"legalRowTitle"_s)->text() + u" | "_s
                    + row->findChild<QLabel*>(u"legalRowUpdated"_s)->text().section(u' ', 0, 1);
        QCOMPARE(titles.size(), 3);
        QVERIFY2(titles.first().endsWith(u"| Last updated"_s), qPrintable(titles.first()));
        QTest::mouseClick(buttons[2], Qt::LeftButton);
        // Picking French stores an explicit choice.
        QTRY_COMPARE(
            page.scope->read(l10n::userLanguageProvider), std::optional(l10n::AppLanguage(l10n::AppLanguage::fr)));
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        // Automatic clears the choice: the value becomes an empty optional, not the language the
        // device happens to have.
        QTRY_COMPARE(page.scope->read(l10n::userLanguageProvider), std::optional<l10n::AppLanguage>());
    }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
