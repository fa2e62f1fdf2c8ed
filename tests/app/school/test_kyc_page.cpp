// The verification page on the device's rows: the form while unverified, the reason of a returned submission, the
// waiting view once the row is pending, and what is still required.
#include "../widgets/kit_fixture.h"
#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/kyc_page.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

// Runs without a server: the repository has no client, and the school's row is put straight into
// the device's database. One page stays open while putSchool() changes the row from rejected to
// pending, so the change of view comes from the watched row alone.
class TestKycPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<local::Database> m_database;
    local::DatabaseHandle m_handle;
    local::ReadyFlag m_ready;

    // Writes through the applier context and not as an SQL statement. The id is fixed, so a second
    // call addresses the same school; `json` is captured by copy and belongs to the transaction's
    // function.
    void putSchool(const QString& json)
    {
        async::runTask(m_database->applierTransaction(
            [json](local::ApplierContext& context) { context.put(u"school"_s, u"SA"_s, json.toUtf8()); }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        kit_test::setUpTheme();
        m_database = std::make_shared<local::Database>(m_dir.filePath(u"local.db"_s));
        async::runTask(m_database->waitForReady());
        // Assigned and flagged ready only after waitForReady(), so the page never reads a database
        // that is still opening.
        m_handle.assign(m_database);
        m_ready.set();
    }

    void viewsFollowTheRow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("fr") << u"fr"_s;
    }
    void viewsFollowTheRow()
    {
        QFETCH(QString, language);
        const bool english = language == u"en";
        widgets::setUiTexts(!english
                ? std::shared_ptr<const widgets::UiTexts>(l10n::lookupAppLocalizations(QLocale(QLocale::French)))
                : std::shared_ptr<const widgets::UiTexts>(l10n::l10nFor()));
        // Country is filled in, which is why the list of required fields checked below begins with
        // Region.
        putSchool(uR"({"name":"Lycée A","verification_status":"rejected","rejection_reason":"Blurred licence",
            "country":"Cameroon"})"_s);
        // Declared before the page, so the page attached to it is destroyed first. The null client
        // is enough because the test presses no button.
        state::ProviderScope scope(std::vector<state::Override> {school::schoolRepositoryProvider.overrideWithValue(
            std::make_shared<const school::SchoolRepository>(nullptr, m_handle, m_ready))});
        school::KycPage page(u"SA"_s);
        scope.attach(&page);
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* stack = page.findChild<QStackedWidget*>();
        QTRY_VERIFY(page.findChild<QLabel*>(u"kycReturned"_s));
        auto* returned = page.findChild<QLabel*>(u"kycReturned"_s);
        // Polled apart from the label's existence, since the label can be there before the row's
        // reason has been filled in.
        QTRY_VERIFY(returned->text().contains(u"Blurred licence"_s));
        QVERIFY(returned->isVisible());
        auto* missing = page.findChild<QLabel*>(u"kycMissing"_s);
        // Exact wording is compared in English only; the French run still checks the reason, the
        // views and legibility.
        if (english) {
            QCOMPARE(returned->text(), u"Returned for changes: Blurred licence"_s);
            QVERIFY(missing->text().startsWith(u"Still required: Region, City or town"_s));
            QVERIFY(missing->text().endsWith(u"School badge"_s));
        }
        testing::keepScreenshot(testing::grabWidget(&page), u"kyc"_s, u"returned_"_s + language);
        testing::settle();
        QUILLORA_VERIFY_LEGIBLE(&page, u"verification form"_s);
        // The missing details hold back Submit but not a draft.
        QVERIFY(!page.findChild<QPushButton*>(u"kycSubmit"_s)->isEnabled());
        QVERIFY(page.findChild<QPushButton*>(u"kycSaveDraft"_s)->isEnabled());

        // The name is given again because the waiting text begins with it.
        putSchool(uR"({"name":"Lycée A","verification_status":"pending"})"_s);
        QTRY_COMPARE(stack->currentWidget()->objectName(), u"kycWaiting"_s);
        QVERIFY(page.findChild<QLabel*>(u"kycPendingBody"_s)->text().startsWith(u"Lycée A "_s));
        testing::keepScreenshot(testing::grabWidget(&page), u"kyc"_s, u"waiting_"_s + language);
        testing::settle();
        QUILLORA_VERIFY_LEGIBLE(&page, u"verification waiting"_s);
        // The texts are global, so English is put back for whatever runs next.
        widgets::setUiTexts(std::shared_ptr<const widgets::UiTexts>(l10n::l10nFor()));
    }
};

QTEST_MAIN(TestKycPage)
#include "test_kyc_page.moc"
