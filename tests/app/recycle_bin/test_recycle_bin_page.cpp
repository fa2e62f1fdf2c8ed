// The recycle bin against the server: a pupil and its 30 marks deleted on one device come back together from the
// page, with their ids, and reach a second device by sync; the list then no longer shows them. The page's texts in
// English and French, kept as screenshots.
#include "../widgets/kit_fixture.h"
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/provider_scope.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "data/sync/supabase_connector.h"
#include "features/recycle_bin/presentation/bin_layout.h"
#include "features/recycle_bin/presentation/recycle_bin_page.h"
#include "l10n/catalogues.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;

namespace {

// Finds the first visible sheet below any top-level window. Null means that none is open, and the
// cancel step waits for just that before it opens the next one.
widgets::AppSheet* openSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* sheet : top->findChildren<widgets::AppSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
    }
    return nullptr;
}

// A missing label reads as an empty text, so a polling comparison goes on while a layout is being
// rebuilt and does not crash. The widget passed in must not be null.
QString labelText(const QWidget* in, const QString& name)
{
    const auto* label = in->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

} // namespace

class TestRecycleBinPage : public QObject {
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    // One signed-in client serves twice: the first device uploads its deletions through it, and
    // the page lists and restores through it.
    std::shared_ptr<session::BackendClient> m_principal;
    // Kept for the second device, which connects with the token and not with m_principal.
    QString m_principalToken;

private Q_SLOTS:
    // Fills the server by SQL before the principal's client signs in, so the school, the person
    // and the active role already exist at that moment. The person row carries the uid from the
    // sign-up, which is how the page can later show "Mo Etoa" for the deleter's id.
    void initTestCase()
    {
        kit_test::setUpTheme();
        m_server = std::make_unique<Server>();
        const auto [token, uid] = m_server->signUp("principal@bin.local");
        m_principalToken = token;
        // Each row comes after the rows it refers to: the school first, then the person and the
        // role, and the subject before its offering and the assessment.
        std::string sql = "INSERT INTO school (id, name) VALUES ('S1', 'School One');"
                          "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p1', '"
            + uid
            + "', 'Mo Etoa');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'S1', 'p1', 'principal', 1);"
              "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('st1', 'S1', 'Ada', 'Ngo');"
              // The marks' sheet: a test of a subject.
              "INSERT INTO subject (id, school_id, name) VALUES ('sub', 'S1', 'Maths');"
              "INSERT INTO subject_offering (id, school_id, subject_id) VALUES ('o1', 'S1', 'sub');"
              "INSERT INTO assessment (id, school_id, subject_offering_id, kind, max_score) VALUES"
              " ('as1', 'S1', 'o1', 'test', 20);";
        // Adds m0 to m29, all for the same pupil and the same assessment, so the pupil and the
        // marks make 31 records.
        for (int i = 0; i < 30; ++i)
            sql += "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m" + std::to_string(i)
                + "', 'S1', 'as1', 'st1', 12);";
        m_server->sql(sql);
        m_principal = sync::testing::signedInClient(*m_server, u"principal@bin.local"_s);
    }

    // Follows the 31 records all the way: present on both devices, deleted on one, gone from the
    // other, listed in the bin, left alone by a cancel, restored, and back on the second device.
    void aDeletedPupilComesBackWithItsMarks()
    {
        // Waits until the second device holds all 30 marks. Without this, the later wait for 0
        // could pass on a database that had not been filled yet.
        sync::testing::Device second(*m_server, m_principalToken);
        QTRY_COMPARE_WITH_TIMEOUT(second.value(u"SELECT COUNT(*) FROM mark"_s), u"30"_s, 15000);

        // One device deletes the marks and the pupil in one transaction and uploads it.
        QTemporaryDir dir;
        // The directory is declared before the database, so the database is destroyed first and
        // its file is removed afterwards.
        local::Database device(dir.filePath(u"local.db"_s));
        async::runTask(device.waitForReady());
        // Puts the same ids as on the server into this device's database, so the deletions
        // uploaded below hit the server's own rows.
        async::runTask(device.applierTransaction([](local::ApplierContext& context) {
            context.put(u"student"_s, u"st1"_s, R"({"school_id":"S1","first_name":"Ada","last_name":"Ngo"})");
            for (int i = 0; i < 30; ++i)
                context.put(u"mark"_s, u"m%1"_s.arg(i),
                    R"({"school_id":"S1","assessment_id":"as1","student_id":"st1","score":12})");
        }));
        // The marks go before the pupil they refer to. Both statements share one transaction, and
        // the check after the upload wants a single batch_id over all the kept rows.
        async::runTask(device.writeTransaction([](local::WriteContext& tx) -> QCoro::Task<> {
            co_await tx.execute(u"DELETE FROM mark WHERE student_id = 'st1'"_s);
            co_await tx.execute(u"DELETE FROM student WHERE id = 'st1'"_s);
        }));
        sync::SupabaseConnector connector(*m_principal, QUrl());
        async::runTask(connector.uploadData(device));
        QCOMPARE(m_server->scalar("SELECT COUNT(DISTINCT batch_id) FROM deleted_record"), std::string("1"));
        // The deletion must have reached the second device before the restore; otherwise the 30
        // marks counted at the end could be the old ones.
        QTRY_COMPARE_WITH_TIMEOUT(second.value(u"SELECT COUNT(*) FROM mark"_s), u"0"_s, 15000);

        // Declared before the page, so the scope that hands it the client outlives it.
        state::ProviderScope scope({session::backendClientProvider.overrideWithValue(m_principal)});
        recycle_bin::RecycleBinPage page(u"S1"_s);
        scope.attach(&page);
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE_WITH_TIMEOUT(page.entries().size(), 1, 10000);
        const recycle_bin::BinEntry& entry = page.entries().first();
        QCOMPARE(entry.title, u"Student: Ada Ngo"_s);
        // The counts are per table, with the pupil's table first: 1 and 30, which add up to the 31
        // ids of the group.
        QCOMPARE(entry.details, (QStringList {u"Student × 1"_s, u"Mark × 30"_s}));
        QVERIFY(entry.subtitle.startsWith(u"Deleted by Mo Etoa, "_s));
        QCOMPARE(entry.group.ids().size(), 31);
        recycle_bin::BinLayout* layout = page.shownLayout();
        // 1000 pixels of width give the wide layout; the 420 further down give the mobile one.
        QVERIFY(layout && layout->objectName() == u"recycleBinWide"_s);
        QCOMPARE(labelText(layout, u"binEntryDetails"_s), u"Student × 1 · Mark × 30"_s);
        testing::keepScreenshot(testing::grabWidget(&page), u"recycle_bin"_s, u"wide_en"_s);
        QUILLORA_VERIFY_LEGIBLE(&page, u"recycle bin, wide"_s);

        // Changes the language while the page is open; the shown entry must follow. The layout is
        // asked for again after each change of language or width, and the earlier pointer is not
        // used again.
        widgets::setUiTexts(
            std::shared_ptr<const widgets::UiTexts>(l10n::lookupAppLocalizations(QLocale(QLocale::French))));
        // The French title has a no-break space before its colon, so a plain space would not
        // match.
        QTRY_COMPARE(labelText(page.shownLayout(), u"binEntryTitle"_s), u"Élève\u00a0: Ada Ngo"_s);
        QVERIFY(labelText(page.shownLayout(), u"binEntrySubtitle"_s).startsWith(u"Supprimé par Mo Etoa, "_s));
        page.resize(420, 760);
        QTRY_VERIFY(page.shownLayout() && page.shownLayout()->objectName() == u"recycleBinMobile"_s);
        QTRY_COMPARE(page.shownLayout()->restoreButtons().size(), 1);
        testing::keepScreenshot(testing::grabWidget(&page), u"recycle_bin"_s, u"mobile_fr"_s);
        QUILLORA_VERIFY_LEGIBLE(&page, u"recycle bin, phone"_s);
        // The interface texts are shared and not the page's own. They go back to English here
        // because the sheet and the message below are compared in English.
        widgets::setUiTexts(std::shared_ptr<const widgets::UiTexts>(l10n::l10nFor()));
        page.resize(1000, 700);
        QTRY_VERIFY(page.shownLayout() && page.shownLayout()->objectName() == u"recycleBinWide"_s);
        // Waits until the new wide layout has its button, which the next step clicks.
        QTRY_COMPARE(page.shownLayout()->restoreButtons().size(), 1);

        // Cancelling sends nothing.
        QTest::mouseClick(page.shownLayout()->restoreButtons().first(), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = openSheet()));
        // The question repeats the entry's title, and the message below it counts all the records
        // of the group, not the single entry.
        QCOMPARE(labelText(sheet, u"appSheetTitle"_s), u"Restore Student: Ada Ngo?"_s);
        QCOMPARE(labelText(sheet, u"confirmMessage"_s), u"31 records come back as they were when deleted."_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"confirmCancel"_s), Qt::LeftButton);
        // The cancelled sheet has to be gone before the next click, or openSheet() could return it
        // again in place of the new one.
        QTRY_VERIFY(!openSheet());
        // All 31 kept rows, the pupil and its 30 marks, are still waiting to be restored.
        QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM deleted_record WHERE restored_at IS NULL"), std::string("31"));

        QTest::mouseClick(page.shownLayout()->restoreButtons().first(), Qt::LeftButton);
        QTRY_VERIFY((sheet = openSheet()));
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        // The message counts records, so one entry gives 31. A lower number would mean that a part
        // of the group stayed behind.
        QTRY_COMPARE_WITH_TIMEOUT(widgets::transientMessageIn(&page), u"Restored 31."_s, 10000);
        // The list empties without any further action by the user, and the layout then shows its
        // label for an empty bin.
        QTRY_COMPARE_WITH_TIMEOUT(page.entries().size(), 0, 10000);
        QTRY_VERIFY(page.shownLayout() && page.shownLayout()->findChild<QLabel*>(u"binEmpty"_s));

        // The rows are back with their ids, and the second device has them again.
        QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM mark WHERE student_id = 'st1'"), std::string("30"));
        QTRY_COMPARE_WITH_TIMEOUT(
            second.value(u"SELECT COUNT(*) FROM mark WHERE student_id = 'st1'"_s), u"30"_s, 15000);
        QCOMPARE(second.value(u"SELECT first_name FROM student WHERE id = 'st1'"_s), u"Ada"_s);
    }
};

// Widgets are shown, clicked and grabbed here, so the test needs a full QApplication.
QTEST_MAIN(TestRecycleBinPage)
#include "test_recycle_bin_page.moc"
