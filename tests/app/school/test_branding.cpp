// A school's branding pictures against the server: the upload's refusals, the path it stores and the row it
// points, replacing and removing; the cached download, the letterhead built from the local row and its badge, the
// picture widgets, and a list printed with the school's letterhead.
#include "../widgets/kit_fixture.h"
#include "support/sync_devices.h"

#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/localization/school_language_source.h"
#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/print/print_list_button.h"
#include "core/session/active_school.h"
#include "core/session/backend_client.h"
#include "core/state/provider_scope.h"
#include "core/state/settled.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "engine/engine_messenger.h"
#include "features/home/presentation/school_brand.h"
#include "features/school/data/school_repository.h"
#include "features/school/domain/branding.h"
#include "features/school/presentation/branding_image.h"
#include "features/school/presentation/branding_picker_tile.h"
#include "features/school/presentation/branding_providers.h"
#include "features/school/presentation/letterhead_provider.h"
#include "features/school/presentation/school_print.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/fake_printing.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// The buffer writes straight into the byte array it was given, so the array holds the whole
// encoded picture when it is returned. The result is a real PNG, which matters wherever a test
// decodes what it downloaded; the upload tests that only check rules or storage use plain text
// bytes instead.
QByteArray pngOf(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Lets a plain test function wait for a coroutine: the task is moved in, driven to its end, and
// its result is returned. An exception thrown inside the task comes out here, which is what the
// try blocks around uploads rely on.
template <class T> T await(QCoro::Task<T> task)
{
    return async::runTask(std::move(task));
}

} // namespace

// Qt Test runs the slots in the order they are declared, all against one server, one local
// database and one clock set up once. Server rows, stored pictures and the clock carry over from
// one test to the next, so each test first uploads or writes the state it checks.
class TestBranding : public QObject {
    Q_OBJECT

    async::FakeClock m_clock {QDateTime(QDate(2024, 3, 5), QTime(14, 7), QTimeZone::utc())};
    // Declared after the clock it points at, so it is destroyed first and the override never
    // outlives the clock.
    std::unique_ptr<async::ClockOverride> m_clockOverride;
    std::unique_ptr<sync::testing::Server> m_server;
    std::shared_ptr<session::BackendClient> m_principal;
    std::shared_ptr<session::BackendClient> m_teacher;
    // Holds the local database file. Declared before the database so that the members using the
    // file are destroyed before the folder is removed.
    QTemporaryDir m_dir;
    std::shared_ptr<local::Database> m_database;
    local::DatabaseHandle m_handle;
    local::ReadyFlag m_ready;
    engine::EngineMessenger m_messenger;
    std::shared_ptr<testing::KeptPrints> m_prints;

    // The client decides who is acting: the principal may change branding, the teacher may not.
    // Both kinds of repository share the same local database handle and ready flag.
    std::shared_ptr<const school::SchoolRepository> repository(std::shared_ptr<session::BackendClient> client) const
    {
        return std::make_shared<const school::SchoolRepository>(std::move(client), m_handle, m_ready);
    }

    // A scope whose active school is SA, read from the local row, with the principal's client.
    std::unique_ptr<state::ProviderScope> scope(std::optional<QString> activeSchool = u"SA"_s) const
    {
        // Each call builds a new scope with nothing read yet, so a test that wants a changed row
        // or path read afresh takes another scope. Passing no school stands for a session without
        // an active one.
        return std::make_unique<state::ProviderScope>(
            std::vector<state::Override> {school::schoolRepositoryProvider.overrideWithValue(repository(m_principal)),
                session::activeSchoolIdProvider.overrideWithValue(activeSchool)});
    }

    // Writes only the local row, never the server's, and goes through the applier's transaction.
    // The path is put into the JSON text as it is, so it must hold no quotes or backslashes.
    void putLocalSchool(const QString& badgePath)
    {
        // The values are chosen for the letterhead's edge cases: a city with spaces around it, a
        // region of spaces only, and an empty school phone beside a filled principal's phone.
        const QString json = u"{\"name\":\"Lycée de Bonabéri\",\"school_code\":\"X\",\"city\":\" Douala \","
                             "\"region\":\"  \",\"country\":\"Cameroon\",\"phone\":\"\","
                             "\"principal_phone\":\"+237 600 000 000\",\"badge_path\":\"%1\"}"_s.arg(badgePath);
        async::runTask(m_database->applierTransaction(
            [json](local::ApplierContext& context) { context.put(u"school"_s, u"SA"_s, json.toUtf8()); }));
    }

    // The column name is pasted into the query, so pass only literals. A NULL column reads as an
    // empty string here; tests that must tell the two apart ask the server for IS NULL instead.
    std::string serverPath(const char* column) const
    {
        return m_server->scalar(std::string("SELECT ") + column + " FROM school WHERE id = 'SA'");
    }

private Q_SLOTS:
    void initTestCase()
    {
        kit_test::setUpTheme();
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        // Set before the server, the clients and the database are made, so the fixed time is
        // already in force when they start.
        m_clockOverride = std::make_unique<async::ClockOverride>(m_clock);
        // The fake printer is installed on the messenger before delivery starts and before the
        // messenger becomes the platform's, so no print request can arrive without a receiver.
        m_prints = testing::installFakePrinting(m_messenger);
        m_messenger.startDelivering();
        platform::setMessengerForTesting(&m_messenger);

        m_server = std::make_unique<sync::testing::Server>();
        std::string people;
        // For "teacher" this signs up an account and adds the person p-teacher tied to that
        // account's id. The role rows inserted below refer to these person ids, so the two
        // spellings must stay in step.
        for (const char* role : {"teacher", "principal"}) {
            const auto [token, uid] = m_server->signUp(std::string(role) + "@school.local");
            people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(role) + "', '" + uid
                + "', '" + role + "');";
        }
        // The people come first in the batch, then the school, then the roles that name both.
        m_server->sql(people
            + "INSERT INTO school (id, name) VALUES ('SA', 'School A');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'SA', 'p-teacher', 'teacher', 1), ('r2', 'SA', 'p-principal', 'principal', 1);");
        m_principal = sync::testing::signedInClient(*m_server, u"principal@school.local"_s);
        m_teacher = sync::testing::signedInClient(*m_server, u"teacher@school.local"_s);
        m_database = std::make_shared<local::Database>(m_dir.filePath(u"local.db"_s));
        async::runTask(m_database->waitForReady());
        // The handle and the ready flag are filled only once the database has finished opening,
        // since the repositories are built from both.
        m_handle.assign(m_database);
        m_ready.set();
    }

    // Runs after every test and every data row, so a test that counts prints starts from zero.
    void cleanup() { m_prints->prints.clear(); }

    // Sizes up to 4 MiB and five extensions, whatever their case, are taken; anything else is refused unsent.
    void uploadRules_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal"); // empty: stored, under a path ending in ".<extension>"
        QTest::addColumn<QString>("extension");
        // 4 MiB is 4 * 1024 * 1024 = 4194304 bytes, and the limit itself is still accepted. The
        // capital extension also shows that the stored path uses lower case.
        QTest::newRow("exactly 4 MiB") << qsizetype(4194304) << u"crest.PNG"_s << QString() << u"png"_s;
        QTest::newRow("one byte more") << qsizetype(4194305) << u"crest.png"_s << u"large"_s << QString();
        // The extension is what follows the last dot, so "my.crest.Jpeg" gives "jpeg"; it is
        // lowered but not shortened to "jpg".
        QTest::newRow("jpeg") << qsizetype(10) << u"my.crest.Jpeg"_s << QString() << u"jpeg"_s;
        QTest::newRow("bmp") << qsizetype(10) << u"crest.bmp"_s << u"image"_s << QString();
        QTest::newRow("no dot") << qsizetype(10) << u"crest"_s << u"image"_s << QString();
    }
    void uploadRules()
    {
        QFETCH(qsizetype, size);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QFETCH(QString, extension);
        // The rows share one school, so the path left by an earlier accepted row is emptied first.
        // Otherwise a refused row could not show that it left the column alone.
        m_server->sql("UPDATE school SET badge_path = NULL WHERE id = 'SA'");
        // The content is no picture at all, yet the accepted rows store it: the upload judges by
        // size and name, not by decoding.
        const QByteArray bytes(size, 'x');
        QString path;
        // Stays empty when nothing is thrown, which matches the empty refusal of the accepted
        // rows. An exception of another type is not caught and fails the row.
        QString refused;
        try {
            path = await(repository(m_principal)->uploadBranding(bytes, name, u"SA"_s, u"badge"_s));
        } catch (const school::BrandingTooLarge&) {
            refused = u"large"_s;
        } catch (const school::BrandingNotAnImage&) {
            refused = u"image"_s;
        }
        QCOMPARE(refused, refusal);
        if (!refusal.isEmpty()) {
            QCOMPARE(serverPath("badge_path"), std::string());
            return;
        }
        // The name is made of the school, the slot, the clock's milliseconds and the extension.
        // With the clock at its starting moment the first row gives
        // SA/branding/badge_1709647620000.png.
        const QString expected = u"SA/branding/badge_%1.%2"_s.arg(m_clock.now().toMSecsSinceEpoch()).arg(extension);
        QCOMPARE(path, expected);
        QCOMPARE(QString::fromStdString(serverPath("badge_path")), expected);
        QCOMPARE(await(repository(m_principal)->brandingBytes(path)).size(), size);
    }

    // A replaced picture gets a new path and the old object stays; removal empties the column and keeps the object.
    void replaceAndRemove()
    {
        const auto principal = repository(m_principal);
        const QString first = await(principal->uploadBranding("one", u"wide.webp"_s, u"SA"_s, u"banner"_s));
        // The stamp in the path comes from the clock, which stands still unless moved, so this
        // gives the second upload a later one. The clock is not put back, so later expectations
        // must read it rather than assume the starting time.
        m_clock.advance(std::chrono::milliseconds(5));
        const QString second = await(principal->uploadBranding("two", u"wide.gif"_s, u"SA"_s, u"banner"_s));
        QVERIFY(first != second);
        QCOMPARE(QString::fromStdString(serverPath("banner_path")), second);
        QCOMPARE(await(principal->brandingBytes(first)), QByteArray("one"));
        await(principal->clearBranding(u"SA"_s, u"banner"_s));
        // Asks for NULL itself, because an empty string would look the same through the path
        // helper.
        QCOMPARE(m_server->scalar("SELECT banner_path IS NULL FROM school WHERE id = 'SA'"), std::string("1"));
        QCOMPARE(await(principal->brandingBytes(second)), QByteArray("two"));

        // A teacher manages no branding: the storage refuses the picture and the row keeps its path.
        const QString kept = await(principal->uploadBranding("badge", u"b.png"_s, u"SA"_s, u"badge"_s));
        bool failed = false;
        // Only the fact of a failure is checked, not its type.
        try {
            await(repository(m_teacher)->uploadBranding("mine", u"b.png"_s, u"SA"_s, u"badge"_s));
        } catch (...) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(QString::fromStdString(serverPath("badge_path")), kept);
    }

    // A path is downloaded once per scope; a failed download gives none, and stays none.
    void bytesCachedPerPath()
    {
        const QString path = await(repository(m_principal)->uploadBranding(pngOf(8), u"c.png"_s, u"SA"_s, u"badge"_s));
        const auto providers = scope();
        // Waits until the provider has its final answer, so the check does not see a download
        // still under way.
        const auto bytes = await(state::settled(*providers, school::brandingBytesProvider(path)));
        QVERIFY(bytes && !QImage::fromData(*bytes).isNull());
        QVERIFY(!await(state::settled(*providers, school::brandingBytesProvider(QString()))));
        // Uploads are stamped with the fake clock's milliseconds, so none of them can have
        // produced the stamp 1.
        const QString missing = u"SA/branding/badge_1.png"_s;
        QVERIFY(!await(state::settled(*providers, school::brandingBytesProvider(missing))));
        await(repository(m_principal)->uploadBranding(pngOf(4), u"c.png"_s, u"SA"_s, u"badge"_s)); // another path
        // Renaming the stored object makes the missing path exist on the server. The same scope
        // still answers with none, so the earlier failure was kept and not tried again.
        m_server->sql(
            "UPDATE storage_object SET name = 'SA/branding/badge_1.png' WHERE name = '" + path.toStdString() + "'");
        QVERIFY(!await(state::settled(*providers, school::brandingBytesProvider(missing))));
    }

    // The letterhead of the active school's local row, with its badge when it downloads and without otherwise.
    void letterheadOfTheActiveSchool()
    {
        const QString path = await(repository(m_principal)->uploadBranding(pngOf(8), u"c.png"_s, u"SA"_s, u"badge"_s));
        putLocalSchool(path);
        {
            const auto providers = scope();
            const print::SchoolLetterhead head = await(school::readLetterhead(*providers));
            QCOMPARE(head.schoolName, u"Lycée de Bonabéri"_s);
            // " Douala " is trimmed, the blank region is skipped, and "Cameroon" is joined with a
            // comma, so no empty part leaves a stray separator.
            QCOMPARE(head.locality, u"Douala, Cameroon"_s);
            QCOMPARE(head.addressLine(), u"Douala, Cameroon"_s);
            // The school's own phone is empty, so the principal's number takes its place.
            QCOMPARE(head.phone, u"+237 600 000 000"_s);
            QCOMPARE(head.schoolCode, u"X"_s);
            QVERIFY(head.badge && !QImage::fromData(*head.badge).isNull());
        }
        // No object has this name, so the download fails; the letterhead must still come back with
        // the school's texts and only lack the badge.
        putLocalSchool(u"SA/branding/gone.png"_s);
        {
            const auto providers = scope();
            const print::SchoolLetterhead head = await(school::readLetterhead(*providers));
            QCOMPARE(head.schoolName, u"Lycée de Bonabéri"_s);
            QVERIFY(!head.badge);
        }
        const auto signedOut = scope(std::nullopt);
        QCOMPARE(await(school::readLetterhead(*signedOut)), print::SchoolLetterhead());
    }

    // The picture box: the empty box without a path or when the bytes cannot be had, the picture once downloaded;
    // the tile's texts and buttons follow whether a picture is set and required.
    void pictureWidgets()
    {
        const QString path = await(repository(m_principal)->uploadBranding(pngOf(8), u"c.png"_s, u"SA"_s, u"badge"_s));
        const auto providers = scope();
        const auto window = kit_test::shownWindow(600, 400);
        // The widgets below receive no scope of their own and are children of this window, so the
        // scope is attached before they are made.
        providers->attach(window.get());
        auto* none
            = new school::BrandingImage(std::nullopt, 72, 72, school::BrandingFit::contain, nullptr, window.get());
        auto* gone = new school::BrandingImage(
            u"SA/branding/none.png"_s, 72, 72, school::BrandingFit::contain, nullptr, window.get());
        auto* shown = new school::BrandingImage(path, 72, 72, school::BrandingFit::contain, nullptr, window.get());
        // Checked at once, since without a path there is nothing to wait for. The other two boxes
        // depend on a download and are polled.
        QCOMPARE(none->shown(), school::BrandingImage::Shown::fallback);
        QTRY_COMPARE(shown->shown(), school::BrandingImage::Shown::picture);
        QTRY_COMPARE(gone->shown(), school::BrandingImage::Shown::fallback);

        // Two opposite cases: a required picture that is not set shows the missing mark and
        // Upload, an optional one that is set shows Replace and Remove.
        auto* badge = new school::BrandingPickerTile(
            u"SA"_s, u"badge"_s, u"School badge"_s, u"Your crest."_s, std::nullopt, true, 72, 72, window.get());
        auto* banner = new school::BrandingPickerTile(
            u"SA"_s, u"banner"_s, u"Banner"_s, u"Wide."_s, path, false, 120, 60, window.get());
        badge->move(0, 100);
        banner->move(0, 220);
        badge->show();
        banner->show();
        QVERIFY(badge->findChild<QWidget*>(u"brandingMissing"_s));
        QCOMPARE(badge->findChild<QLabel*>(u"brandingNone"_s)->text(), u"Not set"_s);
        QCOMPARE(badge->findChild<QPushButton*>(u"brandingUpload"_s)->text(), u"Upload"_s);
        QVERIFY(!badge->findChild<QPushButton*>(u"brandingRemove"_s));
        QCOMPARE(banner->findChild<QPushButton*>(u"brandingUpload"_s)->text(), u"Replace"_s);
        QVERIFY(banner->findChild<QPushButton*>(u"brandingRemove"_s));
        QVERIFY(!banner->findChild<QLabel*>(u"brandingNone"_s));

        // A picture over the limit is refused with its message; a file that is not an image with another.
        QTemporaryDir files;
        QFile large(files.filePath(u"big.png"_s));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // One byte over the limit, with an accepted extension, so size is the only ground for
        // refusal. The file is closed before the upload so that all bytes are on disk.
        large.write(QByteArray(4194305, 'x'));
        large.close();
        await(badge->upload(large.fileName()));
        QCOMPARE(widgets::transientMessageIn(window.get()), u"That image is too large. Choose one under 4 MB."_s);
        // A refusal must also release the tile, so that the user can pick another file.
        QVERIFY(!badge->isBusy() && badge->findChild<QPushButton*>(u"brandingUpload"_s)->isEnabled());
        QFile text(files.filePath(u"notes.txt"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello");
        text.close();
        await(badge->upload(text.fileName()));
        QCOMPARE(widgets::transientMessageIn(window.get()), u"That file is not an image."_s);

        // The shell's brand shows the active school's badge once downloaded, and the product's mark without one.
        putLocalSchool(path);
        auto* brand = new home::SchoolBrand(u"SA"_s, 32, true, window.get());
        brand->show();
        QTRY_VERIFY(brand->showsBadgeImage());
        QCOMPARE(brand->shownName(), u"Lycée de Bonabéri"_s);
        // The same widget is kept while the local row changes, so this checks that the brand
        // follows the row. Without a badge it still stands for the school.
        putLocalSchool(QString());
        QTRY_VERIFY(!brand->showsBadgeImage());
        QVERIFY(brand->showsSchool());

        // Removing goes to the server.
        await(banner->remove());
        QCOMPARE(m_server->scalar("SELECT banner_path IS NULL FROM school WHERE id = 'SA'"), std::string("1"));
    }

    // A list printed through the button: nothing to print without rows, nothing on cancel, else the school's
    // letterhead and the printer's name.
    void listPrintsWithTheLetterhead()
    {
        struct Row {
            QString name;
        };
        // Without a badge path the letterhead needs no picture from the server.
        putLocalSchool(QString());
        const auto providers = scope();
        const auto window = kit_test::shownWindow(900, 700);
        providers->attach(window.get());
        QList<Row> rows;
        const QList<widgets::TableColumn<Row>> columns {
            widgets::textColumn<Row>(u"Name"_s, [](const Row& row) { return row.name; })};
        // The callback captures the rows by reference, so filling the list later changes what the
        // next click prints. It starts the print and returns at once, which is why every outcome
        // below is polled.
        auto* button = new print::PrintListButton(
            [&] { async::run(school::printListWithPrompt(window.get(), columns, rows, u"SA"_s, u"Level list"_s)); },
            std::nullopt, window.get());
        button->show();
        QCOMPARE(button->text(), u"Print list"_s);
        // A button without a callback has nothing to run and is disabled.
        QVERIFY(!print::PrintListButton(nullptr).isEnabled());

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(window.get()), u"There is nothing to print."_s);

        rows = {{u"Form 1"_s}, {u"Form 2"_s}};
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(window->findChild<QPushButton*>(u"printCancel"_s));
        QTest::mouseClick(window->findChild<QPushButton*>(u"printCancel"_s), Qt::LeftButton);
        // The prompt is put away, and the print ends there.
        QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<QPushButton*>(u"printCancel"_s), 10000);
        // Lets pending work run before the check; an empty print list right after the prompt
        // closes could just mean that a print had not arrived yet.
        testing::settle();
        QVERIFY(m_prints->prints.isEmpty());

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(window->findChild<QLineEdit*>(u"printTitleField"_s));
        auto* field = window->findChild<QLineEdit*>(u"printTitleField"_s);
        QCOMPARE(field->text(), u"Level list"_s);
        // A title of spaces only counts as none, so the print falls back to the suggested "Level
        // list" that the field opened with.
        field->setText(u"  "_s);
        QTest::mouseClick(window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE(m_prints->prints.size(), 1);
        QCOMPARE(m_prints->prints[0].name, u"Level list"_s);
        QTemporaryDir folder;
        QFile pdf(folder.filePath(u"list.pdf"_s));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write(m_prints->prints[0].pdf);
        pdf.close();
        QProcess text;
        // The tool reads the saved PDF and the dash sends its text to standard output. It must be
        // installed where the tests run; if it cannot start, the wait below returns false and the
        // test fails.
        text.start(u"pdftotext"_s, {pdf.fileName(), u"-"_s});
        QVERIFY(text.waitForFinished(30000));
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        // The letterhead prints the name in capitals, accented letters included. The extracted
        // text is shown on failure, to tell a missing letterhead from one that was extracted
        // differently.
        QVERIFY2(shown.contains(u"LYCÉE DE BONABÉRI"_s), qPrintable(shown));
        QVERIFY(shown.contains(u"Form 2"_s));
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so its generated code has
// to be included here, after the class.
QTEST_MAIN(TestBranding)
#include "test_branding.moc"
