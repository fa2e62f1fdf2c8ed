// Every section a principal's shell opens follows a change of the interface language while it is open: after
// English to French, and after French to English, its page shows the texts of the same page built in that
// language, over the demonstration school's rows.
#include "app/root/feature_pages.h"
#include "core/async/run_task.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/widgets/interface_texts.h"
#include "data/demo/demo_school.h"
#include "data/local/power_sync_db.h"
#include "features/home/domain/app_section.h"
#include "features/home/domain/role_sections.h"
#include "features/home/presentation/section_pages.h"
#include "features/sync_status/data/sync_status_source.h"
#include "home_fixture.h"
#include "l10n/catalogues.h"
#include "support/legibility/shown_text_list.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using home::AppSection;
using home_test::ShellHarness;

// Makes the enum known to the meta-type system, which the addColumn and QFETCH calls below rely on
// to carry a section in the test table.
Q_DECLARE_METATYPE(AppSection)

namespace {

// The school is generated on the first call and kept for the whole run, so the shells whose texts
// are compared show the same rows.
const demo::DemoSchool& languageSchool()
{
    static const demo::DemoSchool school = [] {
        demo::SchoolSize size;
        size.pupils = 40;
        size.classes = 2;
        size.subjects = 6;
        size.attendanceDays = 2;
        size.lessonsPerDay = 2;
        return demo::generateSchool(size, 7);
    }();
    return school;
}

// Turns every generated row into a put operation. The first cell of a row serves as its id, so
// each table must have its key in the first column.
local::DownloadBatch languageSchoolDownload()
{
    local::DownloadBatch batch;
    for (const auto& table : languageSchool().tables) {
        for (const auto& row : table.rows)
            batch.ops.push_back(
                {local::DownloadOp::Kind::put, table.name, row.first().toString(), demo::rowJson(table, row)});
    }
    return batch;
}

QString schoolName()
{
    // Needs a school table with a name column and at least one row; the name is taken from the
    // first row.
    const demo::GeneratedTable* schools = languageSchool().table(u"school");
    const qsizetype name = schools->columns.indexOf(u"name"_s);
    return schools->rows.front().at(name).toString();
}

// The language is set through the notifier of this shell's own scope, so one shell can change
// while another keeps its language.
void showLanguage(ShellHarness& harness, bool french)
{
    async::runTask(l10n::userLanguageProvider.notifier(*harness.scope)
                       .set(l10n::AppLanguage::fromCode(french ? u"fr"_s : u"en"_s)));
}

// A principal's shell over the school's rows, in the interface language of now, showing `section`.
struct LanguageShell {
    explicit LanguageShell(AppSection section, bool french)
    {
        auto auth = std::make_shared<home_test::FakeAuthRepository>();
        auth->memberships = {home_test::membership({u"principal"_s}, languageSchool().schoolId, schoolName())};
        // No sync connection runs here: its status is one the test holds.
        std::vector<state::Override> extra {sync_status::syncStatusSourceProvider.overrideWithValue(
            std::shared_ptr<sync_status::SyncStatusSource>(std::make_shared<sync_status::ManualSyncStatusSource>()))};
        harness = std::make_unique<ShellHarness>(auth, QSize(1280, 820), false, nullptr, std::move(extra));
        async::runTask(harness->db->applyDownload(languageSchoolDownload()));
        // The handle is global: a shell built while a database is already assigned leaves that one
        // in place.
        if (!local::powerSyncDb.isAssigned()) {
            local::powerSyncDb = harness->db;
            local::powerSyncReady.set();
        }
        // The language is set before sign-in and navigation, so the page is built in it from the
        // start and can serve as a reference.
        showLanguage(*harness, french);
        if (!harness->waitSignedIn())
            qWarning("the shell did not sign in");
        harness->shell->goTo(section);
    }

    QWidget* page() const { return harness->shell->page(); }

    std::unique_ptr<ShellHarness> harness;
};

// Waits until the page shows the same texts for a while: its rows have loaded and it has laid itself out.
bool settled(const LanguageShell& shell, AppSection section)
{
    // A new text list resets the count to 0 and six equal polls after it bring it to 6. Lists A,
    // B, B, B, B, B, B, B therefore end the wait at the seventh B; after 15 seconds without such a
    // run the result is false.
    QStringList last;
    int alike = 0;
    return QTest::qWaitFor(
        [&] {
            if (shell.harness->shell->shownSection() != section || !shell.page())
                return false;
            const QStringList now = testing::shownTextList(shell.page());
            alike = now == last ? alike + 1 : 0;
            last = now;
            return alike >= 6;
        },
        15000);
}

// The widget texts belong to the whole process and not to one shell, so every shell still open has
// to be passed here to stay in step with them.
void switchTo(bool french, std::initializer_list<LanguageShell*> shells)
{
    for (LanguageShell* shell : shells)
        showLanguage(*shell->harness, french);
    widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
}

} // namespace

class SectionLanguagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        home_test::setUpTheme();
        app::registerFeaturePages();
    }

    // Runs even after a row has failed halfway, so French widget texts do not leak into the next
    // section.
    void cleanup() { widgets::setUiTexts(l10n::l10nFor()); }

    void everySectionFollowsTheLanguageBothWays_data()
    {
        QTest::addColumn<AppSection>("section");
        for (const AppSection section : home::orderedSections({u"principal"_s}, u"staff"_s))
            QTest::newRow(qPrintable(home::identifier(section))) << section;
    }
    void everySectionFollowsTheLanguageBothWays()
    {
        QFETCH(AppSection, section);
        const QString name = home::identifier(section);
        widgets::setUiTexts(l10n::l10nFor());
        LanguageShell english(section, false);
        QVERIFY2(settled(english, section), qPrintable(name));

        switchTo(true, {&english});
        // Built after the switch, this shell gives the expected French texts, while the first
        // shell has lived through the change.
        LanguageShell french(section, true);
        QVERIFY2(settled(french, section) && settled(english, section), qPrintable(name));
        QUILLORA_VERIFY_SAME_TEXTS(english.page(), french.page(), name + u" English to French"_s);

        // The roles turn round: the shell built in French now has to follow, and a fresh English
        // one is the reference.
        switchTo(false, {&english, &french});
        LanguageShell again(section, false);
        QVERIFY2(settled(again, section) && settled(french, section), qPrintable(name));
        QUILLORA_VERIFY_SAME_TEXTS(french.page(), again.page(), name + u" French to English"_s);
    }
};

QTEST_MAIN(SectionLanguagesTest)
#include "test_section_languages.moc"
