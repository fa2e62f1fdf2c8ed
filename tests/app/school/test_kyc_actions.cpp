// The verification page driven against the server through its controls: Save draft writes what was typed and
// chosen, Submit makes the school pending and the waiting view follows the synced row, a document lands at its own
// path with a row that syncs down and that other schools and the school's parents cannot read; every action is
// busy while it runs and a failure leaves the form as typed. The form at narrow and wide widths, and screenshots.
#include "../widgets/kit_fixture.h"
#include "support/sync_devices.h"

#include "core/adaptive/motion.h"
#include "core/async/run_task.h"
#include "core/platform/engine_access.h"
#include "core/session/backend_client.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/picker_field_box.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/two_column_grid.h"
#include "data/local/power_sync_db.h"
#include "data/sync/supabase_connector.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/branding_image.h"
#include "features/school/presentation/kyc_page.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/fake_file_selector.h"
#include "support/screenshots/screenshot.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// Encodes a square of one colour as PNG bytes without touching the disk. `side` tells the pictures
// apart by size: 64 for the badge set up in advance, 16 for the one uploaded during a test, 4 for
// a picked identity file.
QByteArray pngOf(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The interface in English or French for as long as it lives.
struct Language {
    explicit Language(bool french)
    {
        widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(french ? QLocale::French : QLocale::English)));
    }
    // Goes back to English whatever was set before. As a destructor it also runs when a failed
    // check returns early from the French row, so the tests that compare English wording do not
    // inherit French.
    ~Language() { widgets::setUiTexts(l10n::lookupAppLocalizations(QLocale(QLocale::English))); }
};

// The values a principal types, by field.
const std::pair<const char*, QString> typedDetails[] = {{"country", u"Cameroon"_s}, {"region", u"  South West "_s},
    {"city", u"Buea"_s}, {"address", u"Molyko, behind the stadium"_s}, {"ownerName", u"Ndip Besong"_s},
    {"registrationNumber", u"SW/2024/117"_s}, {"vicePrincipals", u"two"_s}, {"principalName", u"Ekema Mbua"_s},
    {"principalPhone", u"+237 677 000 111"_s}};

} // namespace

// Each test opens its own page with show(), while the server, the signed-in principal, the device
// database and its sync connection are made once in initTestCase() and shared. Rows therefore
// outlive the test that wrote them, and the tests keep to different schools: SA for drafts and
// documents, SE for submitting, SD for failures and the filled picture, SC for layout and the
// empty picture. Actions go in through the page's controls; results are read straight from the
// server, or awaited in the device's rows and the page.
class TestKycActions : public QObject {
    Q_OBJECT

    std::unique_ptr<sync::testing::Server> m_server;
    // One signed-in client serves both directions: repositories write through it and the sync
    // connector is built on it.
    std::shared_ptr<session::BackendClient> m_principal;
    // Holds the device's database file and is handed to the sync options. It is declared before
    // the database, so it is destroyed after it and the file is not deleted while still open.
    QTemporaryDir m_dir;
    std::shared_ptr<local::Database> m_database;
    // Passed with m_ready to each repository. The badge upload in initTestCase() builds a
    // repository before the handle is assigned, so that call has to manage with the client alone.
    local::DatabaseHandle m_handle;
    local::ReadyFlag m_ready;
    // Refers to *m_database, so it has to be destroyed first, which its later declaration ensures.
    // Tests disconnect it to hold rows back from the device and call connectSync() to let them
    // through.
    std::unique_ptr<sync::SyncConnection> m_sync;
    std::shared_ptr<sync::SupabaseConnector> m_connector;
    // Answers the page's file dialogs with `path` and keeps the arguments it was asked with. An
    // empty path acts as a dialog closed without a choice, and is the state each test starts in.
    testing::FakeFileSelector m_files;
    QTemporaryDir m_picked;

    // The window is attached to this scope, so the window has to go first. show() and cleanup()
    // reset them in that order, and the order of declaration gives the same on destruction.
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as a child widget, so it dangles once the window is reset; show() and
    // cleanup() null it just before that. The helpers below dereference it and may be called only
    // after show().
    school::KycPage* m_page = nullptr;

    // Builds a new repository on each call over the same client and database, so one used directly
    // by a test and the one inside the page see the same data.
    std::shared_ptr<const school::SchoolRepository> repository() const
    {
        return std::make_shared<const school::SchoolRepository>(m_principal, m_handle, m_ready);
    }

    void connectSync() { async::runTask(m_sync->connect(m_connector, sync::testing::quickSyncOptions(m_dir.path()))); }

    std::string server(const std::string& query) { return m_server->scalar(query); }

    // The page of `schoolId` in a window `width` wide, once its form shows.
    void show(const QString& schoolId, int width = 900, int height = 800)
    {
        // Takes down the previous page before its scope is replaced, which lets a test call show()
        // twice, as screenshots() does for two schools.
        m_page = nullptr;
        m_window.reset();
        // The page finds its repository through the scope, so the override has to be in place and
        // attached to the window before the page is created.
        m_scope = std::make_unique<state::ProviderScope>(
            std::vector<state::Override> {school::schoolRepositoryProvider.overrideWithValue(repository())});
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, height);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new school::KycPage(schoolId, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The fields may not exist yet when the window appears, so this polls for one. Existing is
        // not enough, since a stacked widget keeps hidden views alive, hence the second wait for
        // the form to be the view in front.
        QTRY_VERIFY_WITH_TIMEOUT(field("country"), 10000);
        QTRY_COMPARE(shownView(), u"form"_s);
    }

    // Tells the stack's views apart by the current widget: two are known by object name, and of
    // the others the one holding a line edit is the form and the rest count as a message.
    QString shownView() const
    {
        QWidget* current = m_page->findChild<QStackedWidget*>()->currentWidget();
        if (current->objectName() == u"kycWaiting")
            return u"waiting"_s;
        if (current->objectName() == u"kycLoading")
            return u"loading"_s;
        return current->findChild<QLineEdit*>() ? u"form"_s : u"message"_s;
    }

    // Null while the form has not been built, which is what show() polls on. The object names are
    // a contract with the page: renaming a field there makes the callers dereference null.
    QLineEdit* field(const char* name) const
    {
        return m_page->findChild<QLineEdit*>(u"kycField_"_s + QLatin1String(name));
    }
    QPushButton* button(const QString& name) const { return m_page->findChild<QPushButton*>(name); }
    QPushButton* saveDraft() const { return button(u"kycSaveDraft"_s); }
    QPushButton* submit() const { return button(u"kycSubmit"_s); }
    QPushButton* documentButton(const QString& docType) const { return button(u"kycDocument_"_s + docType); }
    QString message() const { return widgets::transientMessageIn(m_window.get()); }
    // Gives an empty string when the label is hidden, whatever text it still holds, so comparing
    // with QString() means that nothing is required any more.
    QString missing() const
    {
        const QLabel* label = m_page->findChild<QLabel*>(u"kycMissing"_s);
        return label->isVisible() ? label->text() : QString();
    }

    // Clicks into the field, clears it and types `text` key by key.
    void type(const char* name, const QString& text)
    {
        QLineEdit* edit = field(name);
        // The click gives the field focus as a user would. Key events then edit it, which makes
        // the line edit emit textEdited; setText() would not emit that signal.
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Two of the values are awkward on purpose: the region has spaces around it and the number of
    // vice principals is a word. The fields keep them exactly so, while the server ends up with
    // `South West` and 0.
    void typeDetails()
    {
        for (const auto& [name, text] : typedDetails)
            type(name, text);
    }

    // Opens a picker field and taps the row with `title`.
    void choose(const QString& picker, const QString& title)
    {
        auto* box = m_page->findChild<widgets::PickerFieldBox*>(picker);
        QTest::mouseClick(box, Qt::LeftButton);
        widgets::MobileListTile* row = nullptr;
        // The assignment sits inside the polled condition, so the search is repeated until the
        // picker's list has opened and `row` holds the tile that was found last.
        QTRY_VERIFY((row = rowTitled(title)));
        QTest::mouseClick(row, Qt::LeftButton);
        // Waits until the choice has reached the field, so that the caller's next step does not
        // run against the old value.
        QTRY_COMPARE(box->shownText(), title);
    }

    // Searches the whole window rather than the page, and passes over hidden tiles because
    // findChildren() returns those too. Null means the row is not showing yet, and choose() goes
    // on polling.
    widgets::MobileListTile* rowTitled(const QString& title) const
    {
        for (widgets::MobileListTile* tile : m_window->findChildren<widgets::MobileListTile*>()) {
            if (tile->isVisible() && tile->title() == title)
                return tile;
        }
        return nullptr;
    }

    // Whether the Submit button shows the turning arc in place of its picture (animations are off: a still arc).
    bool submitShowsProgress() const
    {
        // Both icons are drawn at the same size and in the Disabled mode, whether or not the
        // button is enabled at the time. Greying therefore cannot cause a difference, and unequal
        // pixels mean a different picture.
        const QSize size = submit()->iconSize();
        const QIcon spinner = widgets::ProgressSpinner::icon(2, theme::ColorRole::onSurface, nullptr);
        return submit()->icon().pixmap(size, QIcon::Disabled).toImage()
            == spinner.pixmap(size, QIcon::Disabled).toImage();
    }

    // Save draft, Submit and the document buttons are all disabled, and Submit turns to progress.
    void verifyBusy() const
    {
        // Nothing here polls: callers run it directly after the click, so the page has to turn
        // busy within the click itself and not when the first reply arrives.
        QVERIFY(!saveDraft()->isEnabled());
        QVERIFY(!submit()->isEnabled());
        QVERIFY(submitShowsProgress());
        for (const char* kind : {"school_license", "principal_id", "teaching_license"})
            QVERIFY(!documentButton(QString::fromLatin1(kind))->isEnabled());
    }

    // Returns the full path to put in m_files.path. The file is closed and its bytes flushed when
    // `file` goes out of scope, before the caller clicks; picking the same name again overwrites
    // it.
    QString pickedFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_picked.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the picked file");
        file.write(bytes);
        return file.fileName();
    }

private Q_SLOTS:
    void initTestCase()
    {
        kit_test::setUpTheme();
        adaptive::Motion::instance().setAnimationsEnabled(false);
        // Routes file dialogs to m_files, so a document button opens no real dialog that would
        // wait for a user.
        platform::setMessengerForTesting(&m_files);
        m_server = std::make_unique<sync::testing::Server>();
        // SE begins with the categories general and evening, in that order;
        // submitLeadsToTheWaitingView() expects the same pair back after the form has been sent.
        std::string sql = "INSERT INTO school (id, name, verification_status) VALUES"
                          " ('SA', 'Lycée Bilingue de Buea', 'unverified'), ('SB', 'Other School', 'unverified'),"
                          " ('SC', 'Collège de Limbé', 'unverified'), ('SD', 'Institut de Kumba', 'unverified'),"
                          " ('SE', 'Lycée de Tiko', 'unverified');"
                          "UPDATE school SET categories = '[\"general\",\"evening\"]' WHERE id = 'SE';";
        int n = 0;
        // Appends to the shared `sql` and numbers the rows through the captured counter, so the
        // six calls below give the ids r1 to r6 without a clash.
        const auto member = [&](const std::string& person, const std::string& school, const std::string& role) {
            sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r"
                + std::to_string(++n) + "', '" + school + "', '" + person + "', '" + role + "', 1);";
        };
        // The server hands out the account id at sign-up. Storing it as auth_user_id ties the
        // account to a person with a readable id, such as p-principal, which the later checks on
        // uploads and events look for.
        for (const char* who : {"principal", "intruder", "parent"}) {
            const auto [token, uid] = m_server->signUp(std::string(who) + "@school.local");
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(who) + "', '" + uid
                + "', '" + who + "');";
        }
        for (const char* school : {"SA", "SC", "SD", "SE"})
            member("p-principal", school, "principal");
        // The two outsiders differ from the principal in one respect each: the intruder has the
        // same role but at another school, and the parent belongs to SA but with another role. A
        // refusal thus tests the school and the role separately.
        member("p-intruder", "SB", "principal");
        member("p-parent", "SA", "parent");
        m_server->sql(sql);
        m_principal = sync::testing::signedInClient(*m_server, u"principal@school.local"_s);
        // Gives SD a badge from the start, so that typing the details is enough to enable Submit
        // there. It goes through the real upload, which leaves a stored picture for the page to
        // load.
        async::runTask(repository()->uploadBranding(pngOf(64), u"crest.png"_s, u"SD"_s, u"badge"_s));

        m_database = std::make_shared<local::Database>(m_dir.filePath(u"local.db"_s));
        async::runTask(m_database->waitForReady());
        m_handle.assign(m_database);
        m_ready.set();
        m_sync = std::make_unique<sync::SyncConnection>(*m_database);
        m_connector = std::make_shared<sync::SupabaseConnector>(*m_principal, m_server->url());
        connectSync();
        // SD is the one school with a badge at this point, so the count becomes 1 once its row has
        // arrived. Waiting here also shows that sync works before a test depends on it.
        QTRY_COMPARE_WITH_TIMEOUT(
            sync::testing::valueOf(*m_database, u"SELECT COUNT(*) FROM school WHERE badge_path IS NOT NULL"_s), u"1"_s,
            10000);
    }

    // Runs after each test and each data row, including those that failed. The picked path is
    // cleared so that the next dialog chooses nothing, and the server is started again in case
    // failuresKeepTheForm() returned while it was down.
    void cleanup()
    {
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_files.path.clear();
        if (!m_server->running())
            m_server->start();
    }

    // Ends syncing while the database and the server still exist; the members are destroyed after
    // this.
    void cleanupTestCase() { async::runTask(m_sync->disconnect()); }

    // What was typed and chosen reaches the server trimmed: two as a count is 0, the categories in the order chosen
    // (the only one left cannot be unselected), the language as its code; the school's name stays as it was.
    void saveDraftWritesTheForm()
    {
        show(u"SA"_s);
        // The registration number and the vice principals are absent from the list although they
        // are typed below: both may stay empty without holding back a submission.
        QCOMPARE(missing(),
            u"Still required: Country, Region, City or town, Address, Owner name, Principal name, Principal phone, "
            "School badge"_s);
        typeDetails();
        choose(u"kycCycles"_s, u"Both cycles"_s);
        choose(u"kycTerms"_s, u"2 terms"_s);
        QTest::mouseClick(button(u"documentLanguage_fr"_s), Qt::LeftButton);
        // General is chosen at the start. Commercial is added, general is taken off, and the next
        // click on commercial changes nothing because it is the last one left. Technical then
        // joins it, giving commercial, technical, which is the order expected from the server.
        QTest::mouseClick(button(u"kycCategory_commercial"_s), Qt::LeftButton);
        QTest::mouseClick(button(u"kycCategory_general"_s), Qt::LeftButton);
        QVERIFY(!button(u"kycCategory_general"_s)->isChecked());
        QTest::mouseClick(button(u"kycCategory_commercial"_s), Qt::LeftButton);
        QVERIFY(button(u"kycCategory_commercial"_s)->isChecked());
        QTest::mouseClick(button(u"kycCategory_technical"_s), Qt::LeftButton);
        QCOMPARE(missing(), u"Still required: School badge"_s);
        QVERIFY(!submit()->isEnabled());

        // A draft can be saved with the badge still missing, a state in which Submit stays
        // disabled.
        QTest::mouseClick(saveDraft(), Qt::LeftButton);
        verifyBusy();
        QTRY_COMPARE_WITH_TIMEOUT(message(), u"School details saved."_s, 10000);
        QVERIFY(saveDraft()->isEnabled());
        QVERIFY(!submitShowsProgress());
        QVERIFY(documentButton(u"school_license"_s)->isEnabled());
        // Joining the columns with || yields NULL as soon as one of them is NULL, so a match also
        // proves that none was left unset.
        QCOMPARE(server("SELECT name || '|' || country || '|' || region || '|' || city || '|' || address || '|' || "
                        "owner_name || '|' || registration_number || '|' || vice_principal_count || '|' || "
                        "principal_name || '|' || principal_phone FROM school WHERE id = 'SA'"),
            std::string("Lycée Bilingue de Buea|Cameroon|South West|Buea|Molyko, behind the stadium|Ndip Besong|"
                        "SW/2024/117|0|Ekema Mbua|+237 677 000 111"));
        // The picker titles are stored as values of their own: `Both cycles` becomes both and `2
        // terms` becomes 2.
        QCOMPARE(server("SELECT type || '|' || term_count || '|' || default_language FROM school WHERE id = 'SA'"),
            std::string("both|2|fr"));
        // Compared as parsed JSON, so spacing in the stored text does not matter while the order
        // of the categories does.
        const QJsonDocument categories = QJsonDocument::fromJson(
            QByteArray::fromStdString(server("SELECT categories FROM school WHERE id = 'SA'")));
        QCOMPARE(categories.array(), (QJsonArray {u"commercial"_s, u"technical"_s}));
        QCOMPARE(server("SELECT verification_status FROM school WHERE id = 'SA'"), std::string("unverified"));

        // The saved row comes back by sync and leaves what is typed alone.
        type("city", u"Limbe"_s);
        // The field already reads Limbe when the saved Buea arrives on the device. Waiting for the
        // row and then settling gives the page its chance to overwrite the field, which it must
        // not take.
        QTRY_COMPARE_WITH_TIMEOUT(
            sync::testing::valueOf(*m_database, u"SELECT city FROM school WHERE id = 'SA'"_s), u"Buea"_s, 10000);
        quillora::testing::settle();
        QCOMPARE(field("city")->text(), u"Limbe"_s);
        // Trimming applies to what is sent; the field itself keeps its spaces even after the
        // trimmed value has come back.
        QCOMPARE(field("region")->text(), u"  South West "_s);
    }

    // With everything typed the badge is still required; once an uploaded badge syncs down Submit may be pressed.
    // It saves the details (a category no chip shows among them), makes the school pending with one submitted event,
    // and says so; the form stays until the pending row has synced down, then the waiting view takes its place.
    void submitLeadsToTheWaitingView()
    {
        show(u"SE"_s);
        typeDetails();
        QCOMPARE(missing(), u"Still required: School badge"_s);
        QVERIFY(!submit()->isEnabled());
        // Uploaded behind the page's back, so the page can learn of the badge only from the synced
        // row.
        async::runTask(repository()->uploadBranding(pngOf(16), u"crest.png"_s, u"SE"_s, u"badge"_s));
        QTRY_VERIFY_WITH_TIMEOUT(submit()->isEnabled(), 10000);
        QCOMPARE(missing(), QString());

        // Holds the pending row back from the device. With sync running the waiting view could
        // replace the form before the checks below have looked at it.
        async::runTask(m_sync->disconnect());
        QTest::mouseClick(submit(), Qt::LeftButton);
        verifyBusy();
        QTRY_COMPARE_WITH_TIMEOUT(message(), u"Submitted for verification."_s, 10000);
        QCOMPARE(server("SELECT verification_status FROM school WHERE id = 'SE'"), std::string("pending"));
        QVERIFY(!server("SELECT submitted_at FROM school WHERE id = 'SE'").empty());
        // group_concat would list a second event after a comma, so this one string checks the
        // event, the person behind it and that it happened once.
        QCOMPARE(server("SELECT group_concat(event || ':' || actor_person_id) FROM school_verification_event WHERE "
                        "school_id = 'SE'"),
            std::string("submitted:p-principal"));
        QCOMPARE(server("SELECT principal_name || '|' || vice_principal_count FROM school WHERE id = 'SE'"),
            std::string("Ekema Mbua|0"));
        // A category no chip shows stays and is sent back.
        QCOMPARE(
            QJsonDocument::fromJson(QByteArray::fromStdString(server("SELECT categories FROM school WHERE id = 'SE'")))
                .array(),
            (QJsonArray {u"general"_s, u"evening"_s}));
        // The server says pending, but the device's row has not changed, and the view follows the
        // device's row. Submit is enabled again because the action has ended.
        quillora::testing::settle();
        QCOMPARE(shownView(), u"form"_s);
        QVERIFY(submit()->isEnabled());

        connectSync();
        QTRY_COMPARE_WITH_TIMEOUT(shownView(), u"waiting"_s, 10000);
        QCOMPARE(m_page->findChild<QLabel*>(u"kycPendingBody"_s)->text(),
            u"Lycée de Tiko has been submitted for verification. A super-admin will review your details and "
            "documents. The rest of the app unlocks once approved."_s);
    }

    // Nothing chosen: nothing happens. A chosen file is stored at its own path, case of its extension kept, with
    // one row that syncs down and turns the row to Replace; another school and the school's parents cannot read
    // it. A second upload of the same kind adds another object and row.
    void documentUploadSyncsDown()
    {
        show(u"SA"_s);
        QCOMPARE(documentButton(u"school_license"_s)->text(), u"Upload"_s);
        // m_files.path is empty here, so the dialog returns no file; its arguments are recorded
        // all the same and checked next.
        QTest::mouseClick(documentButton(u"school_license"_s), Qt::LeftButton);
        QCOMPARE(m_files.lastArguments.value(u"label"_s).toString(), u"Documents"_s);
        QCOMPARE(m_files.lastArguments.value(u"extensions"_s).toStringList(),
            (QStringList {u"pdf"_s, u"png"_s, u"jpg"_s, u"jpeg"_s}));
        QVERIFY(saveDraft()->isEnabled());
        quillora::testing::settle();
        QCOMPARE(message(), QString());
        QCOMPARE(server("SELECT COUNT(*) FROM school_document"), std::string("0"));

        m_files.path = pickedFile(u"licence.PDF"_s, "%PDF-1.4 licence");
        QTest::mouseClick(documentButton(u"school_license"_s), Qt::LeftButton);
        verifyBusy();
        QTRY_COMPARE_WITH_TIMEOUT(message(), u"Uploaded licence.PDF."_s, 10000);
        QVERIFY(saveDraft()->isEnabled());
        QCOMPARE(server("SELECT category || '|' || doc_type || '|' || original_name || '|' || uploaded_by || '|' || "
                        "status FROM school_document WHERE school_id = 'SA'"),
            std::string("school|school_license|licence.PDF|p-principal|uploaded"));
        const QString path
            = QString::fromStdString(server("SELECT storage_path FROM school_document WHERE school_id = 'SA'"));
        // The path is made of the school, the category, the kind and a number of thirteen digits.
        // The extension comes from the picked name, so licence.PDF keeps its capitals.
        QVERIFY2(
            QRegularExpression(u"^SA/school/school_license_\\d{13}\\.PDF$"_s).match(path).hasMatch(), qPrintable(path));
        // The button changes with the synced row, which may come after the message. The other kind
        // still reads Upload, so a row affects its own kind only.
        QTRY_COMPARE_WITH_TIMEOUT(documentButton(u"school_license"_s)->text(), u"Replace"_s, 10000);
        QCOMPARE(documentButton(u"principal_id"_s)->text(), u"Upload"_s);

        // The principal's own download comes first: it proves that the object exists, so the
        // failures that follow are refusals and not a wrong path.
        const session::StorageBucket mine = m_principal->storage(u"school-documents"_s);
        QCOMPARE(async::runTask(mine.download(path)), QByteArray("%PDF-1.4 licence"));
        for (const QString& who : {u"intruder"_s, u"parent"_s}) {
            const auto client = sync::testing::signedInClient(*m_server, who + u"@school.local"_s);
            const session::StorageBucket theirs = client->storage(u"school-documents"_s);
            QVERIFY_THROWS_EXCEPTION(std::exception, async::runTask(theirs.download(path)));
            // Listing does not have to fail; what matters is that the answer does not reveal the
            // file's name.
            const QJsonArray listed = async::runTask(theirs.list(u"SA/school"_s));
            QVERIFY2(!QJsonDocument(listed).toJson().contains("school_license"), qPrintable(who));
        }

        // A name without an extension is stored with .bin, which the query below uses to tell the
        // second object from the first.
        m_files.path = pickedFile(u"scan"_s, "second");
        QTest::mouseClick(documentButton(u"school_license"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(message(), u"Uploaded scan."_s, 10000);
        QCOMPARE(server("SELECT COUNT(*) FROM school_document WHERE school_id = 'SA' AND storage_path LIKE "
                        "'SA/school/school_license_%.bin'"),
            std::string("1"));
        // The first object still has its own bytes, so Replace adds a file and does not overwrite
        // the earlier one.
        QCOMPARE(async::runTask(mine.download(path)), QByteArray("%PDF-1.4 licence"));
    }

    // Without the server each action says why after its own prefix, ends busy, and keeps what was typed.
    void failuresKeepTheForm_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("save draft") << u"kycSaveDraft"_s << u"Could not save: "_s;
        QTest::newRow("submit") << u"kycSubmit"_s << u"Could not submit: "_s;
        QTest::newRow("upload") << u"kycDocument_principal_id"_s << u"Upload failed: "_s;
    }
    void failuresKeepTheForm()
    {
        QFETCH(QString, action);
        QFETCH(QString, prefix);
        // SD has its badge already, so the typed details enable Submit and each of the three
        // actions can be clicked from the same state.
        show(u"SD"_s);
        typeDetails();
        QTRY_VERIFY_WITH_TIMEOUT(submit()->isEnabled(), 10000);
        m_files.path = pickedFile(u"id.png"_s, pngOf(4));
        // Stopped only after the form is ready and Submit enabled, so the failure falls on the
        // action and not on loading the page.
        m_server->stop();
        QTest::mouseClick(button(action), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(message().startsWith(prefix), 10000);
        // The prefix alone is not enough: some reason has to follow it.
        QVERIFY2(message().size() > prefix.size(), qPrintable(message()));
        QVERIFY(saveDraft()->isEnabled());
        QVERIFY(submit()->isEnabled());
        QVERIFY(documentButton(u"principal_id"_s)->isEnabled());
        for (const auto& [name, text] : typedDetails)
            QCOMPARE(field(name)->text(), text);
        // The server has to run again before it can be queried; its rows survive the stop.
        m_server->start();
        // COALESCE keeps an unset name from turning the whole joined string into NULL. The
        // expected `unverified|` means that neither the status nor the details were written.
        QCOMPARE(server("SELECT verification_status || '|' || COALESCE(principal_name, '') FROM school WHERE id = "
                        "'SD'"),
            std::string("unverified|"));
        QCOMPARE(server("SELECT COUNT(*) FROM school_document WHERE school_id = 'SD'"), std::string("0"));
    }

    // Fields sit two a row on a wide page, the odd last one beside an empty half, and one a row below 520.
    void narrowPagesTakeOneFieldARow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("wide") << 900 << 2;
        QTest::newRow("narrow") << 480 << 1;
    }
    void narrowPagesTakeOneFieldARow()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        show(u"SC"_s, width);
        const QList<widgets::TwoColumnGrid*> grids = m_page->findChildren<widgets::TwoColumnGrid*>(u"kycFieldGrid"_s);
        QCOMPARE(grids.size(), 4);
        for (const widgets::TwoColumnGrid* grid : grids)
            QCOMPARE(grid->columns(), columns);
        // Positions are mapped to the page because each field sits in a parent of its own, where
        // its plain x and y would say nothing about the others.
        const auto top = [this](const char* name) { return field(name)->mapTo(m_page, QPoint()).y(); };
        const auto left = [this](const char* name) { return field(name)->mapTo(m_page, QPoint()).x(); };
        // Polled because the layout may settle after the window is shown. With two columns country
        // and region share a row; with one they share a left edge instead. City, the third field,
        // starts at country's left edge in both cases.
        QTRY_COMPARE(top("country") == top("region"), columns == 2);
        QCOMPARE(left("country") == left("region"), columns == 1);
        QCOMPARE(left("city"), left("country"));
        const int fieldWidth = field("country")->width();
        // The field's parent is its cell, and the cell's parent is the grid.
        const int gridWidth = field("country")->parentWidget()->parentWidget()->width();
        // With two columns the gap between them makes a field narrower than half the grid; with
        // one it fills the grid exactly.
        QVERIFY2(columns == 2 ? fieldWidth < gridWidth / 2 : fieldWidth == gridWidth,
            qPrintable(u"%1 of %2"_s.arg(fieldWidth).arg(gridWidth)));
        // The setup card's odd last field keeps half the row.
        QCOMPARE(field("vicePrincipals")->width(), fieldWidth);
        quillora::testing::settle();
        const QImage image = testing::grabWidget(m_window.get());
        QVERIFY(!testing::keepScreenshot(image, u"kyc"_s, u"form_"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
    }

    // The page as a new school first sees it, and once its details are typed and its badge is set.
    void screenshots_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("en") << false;
        QTest::newRow("fr") << true;
    }
    void screenshots()
    {
        QFETCH(bool, french);
        // Set before show(), so the page is built with these texts, and kept until the function
        // returns.
        const Language language(french);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        show(u"SC"_s, 1000, 1800);
        QCOMPARE(saveDraft()->text(), french ? u"Enregistrer le brouillon"_s : u"Save draft"_s);
        QVERIFY(missing().startsWith(french ? u"Encore requis : Pays"_s : u"Still required: Country"_s));
        quillora::testing::settle();
        QImage image = testing::grabWidget(m_window.get());
        // A blank or half-painted window would have few colours, so this catches an empty picture
        // before it is kept.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"kyc"_s, u"empty_"_s + tag).isEmpty());

        show(u"SD"_s, 1000, 1800);
        typeDetails();
        // Replaces the word typed by typeDetails() with a real number for the picture.
        type("vicePrincipals", u"2"_s);
        QTRY_VERIFY(submit()->isEnabled());
        QCOMPARE(missing(), QString());
        // The badge is loaded separately from the form, so the picture is taken only once the
        // image itself is showing.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_page->findChild<school::BrandingImage*>()->shown() == school::BrandingImage::Shown::picture, 10000);
        quillora::testing::settle();
        image = testing::grabWidget(m_window.get());
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"kyc"_s, u"filled_"_s + tag).isEmpty());
    }
};

// Creates a QApplication, which the widgets need. The .moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestKycActions)
#include "test_kyc_actions.moc"
