// Signature profiles against a recording backend: reading none or a row; saving a new signature uploads one
// object "<school>/<person>/signature-<ms>.png" without overwriting, upserts the row on (school_id, person_id)
// and then removes the replaced picture; removing a picture stores null; a failed clean-up is ignored; picture
// extensions come from an allow-list. The sheet refuses an empty name and a picture over 1 MiB, keeps one of
// exactly 1 MiB, and writes nothing when dismissed. A signer without a profile is told so at signing.
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/fake_file_selector.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/platform/engine_access.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "features/reportcards/data/signature_profile_repository.h"
#include "features/reportcards/presentation/report_providers.h"
#include "features/reportcards/presentation/signature_check.h"
#include "features/reportcards/presentation/signature_profile_sheet.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;

namespace {

// Gives a real, decodable PNG, because some tests need the content to be recognised as a picture
// and not just the file name.
QByteArray pngBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device that is open for writing; the bytes land in the array behind the
    // buffer.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Fixture for the repository, the sheet and the check before signing. The tests steer the backend
// through two members: m_row is the answer to a profile read and m_removeStatus the status of a
// storage removal. The handlers read them when a request arrives, so a test may change them at any
// point after init, even between two calls.
class TestSignatureProfiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        // Picking a file goes through this fake from here on; a test sets m_selector.path before
        // it calls pick.
        platform::setMessengerForTesting(&m_selector);
    }

    void init()
    {
        // A new backend per test starts with an empty request list, which the checks on order and
        // counts rely on. The client has to be made after it, because it is given the backend's
        // URL.
        m_backend = std::make_unique<FakeBackend>();
        m_client = std::make_shared<session::BackendClient>(session::BackendConfig {m_backend->url(), u"anon"_s},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        // An empty array stands for "no profile saved", the starting point of every test here.
        m_row = u"[]"_s.toUtf8();
        // Captures this rather than a copy of the row, so that later changes to m_row are seen.
        m_backend->on(
            "GET", "/rest/v1/signature_profile", [this](const auto&) { return FakeBackend::json(200, m_row); });
        m_backend->on("POST", "/rest/v1/signature_profile", [](const auto&) { return FakeBackend::Reply {201, {}}; });
        m_backend->on("DELETE", "/storage/v1/object/signatures",
            [this](const auto&) { return FakeBackend::json(m_removeStatus, "[]"); });
        m_removeStatus = 200;
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("ext");
        // The single byte "x" is no picture, so these first three rows pass on the name alone.
        // They also show that case is folded, that "jpeg" is not shortened to "jpg", and that the
        // part after the last dot counts.
        QTest::newRow("png") << u"sign.png"_s << QByteArray("x") << u"png"_s;
        QTest::newRow("upper-case jpeg") << u"Sign.JPEG"_s << QByteArray("x") << u"jpeg"_s;
        QTest::newRow("jpg") << u"a.b.jpg"_s << QByteArray("x") << u"jpg"_s;
        // With no usable extension the content decides: the PNG bytes give "png", also where the
        // name says webp, which is not on the list.
        QTest::newRow("no dot, png inside") << u"scan"_s << pngBytes() << u"png"_s;
        QTest::newRow("webp name, png inside") << u"scan.webp"_s << pngBytes() << u"png"_s;
        // Neither the name nor the content names an accepted picture type, so there is no
        // extension; the empty string stands for that.
        QTest::newRow("not a picture") << u"evil.php"_s << QByteArray("<?php") << QString();
    }
    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, ext);
        QCOMPARE(pictureExtension(name, bytes).value_or(QString()), ext);
    }

    void loadReadsTheRowOrNone()
    {
        const SignatureProfileRepository profiles(m_client);
        // load takes the person first and the school second, while the data for save starts with
        // the school. The filters checked below show which is which.
        QVERIFY(!async::runTask(profiles.load(u"P"_s, u"S"_s)));
        m_row
            = R"([{"full_name":null,"title":"The Principal","signature_path":"S/P/signature-1.png","stamp_path":null}])";
        const std::optional<SignatureProfile> profile = async::runTask(profiles.load(u"P"_s, u"S"_s));
        QVERIFY(profile);
        // A null name is read as an empty string, whereas a null picture path stays an empty
        // optional, so "no picture" can be told from a path.
        QCOMPARE(*profile, (SignatureProfile {QString(), u"The Principal"_s, u"S/P/signature-1.png"_s, std::nullopt}));
        // Two loads were made, and the last request belongs to the one that found a row.
        const QByteArray target = m_backend->requestsTo("/rest/v1/signature_profile").last().target;
        QVERIFY(target.contains("school_id=eq.S"));
        QVERIFY(target.contains("person_id=eq.P"));
        QVERIFY(!async::runTask(profiles.image(std::nullopt)));
        QVERIFY(!async::runTask(profiles.image(u"S/P/missing.png"_s))); // 404 answers none
    }

    void replacingTheSignatureUploadsThenPointsThenRemoves()
    {
        async::FakeClock clock;
        // The upload path contains the current time in milliseconds. With the clock fixed before
        // save runs, the path can be worked out here and registered as a route.
        const async::ClockOverride overriding(clock);
        const QString ms = QString::number(clock.now().toMSecsSinceEpoch());
        const QByteArray uploadPath = "/storage/v1/object/signatures/S/P/signature-" + ms.toUtf8() + ".png";
        m_backend->on("POST", uploadPath, [](const auto&) { return FakeBackend::json(200, R"({"Key":"k"})"); });
        // The old row has both pictures, but the save below replaces just the signature; the stamp
        // has to survive.
        m_row
            = R"([{"full_name":"Old","title":null,"signature_path":"S/P/signature-1.png","stamp_path":"S/P/stamp-1.png"}])";
        const SignatureProfileRepository profiles(m_client);
        // The name has blanks around it and the title is nothing but blanks, to show how both are
        // cleaned before they are stored.
        async::runTask(profiles.save({u"S"_s, u"P"_s, u"  Ada Lovelace "_s, u"   "_s,
            PickedPicture {pngBytes(), u"png"_s}, std::nullopt, false, false}));

        QStringList order;
        for (const FakeBackend::Request& request : m_backend->requests)
            order << QString::fromUtf8(request.method + ' ' + request.path);
        // The old row is read first, since it holds the stamp path to keep and the signature path
        // to remove. Uploading before the row is written means the row does not point at a picture
        // that is not there yet, and removing last means it no longer points at the old one when
        // that goes.
        QCOMPARE(order,
            (QStringList {u"GET /rest/v1/signature_profile"_s, u"POST "_s + QString::fromUtf8(uploadPath),
                u"POST /rest/v1/signature_profile"_s, u"DELETE /storage/v1/object/signatures"_s}));
        const FakeBackend::Request upload = m_backend->requestsTo(uploadPath).first();
        // Without the upsert header the storage is not asked to overwrite an object of the same
        // name.
        QVERIFY(upload.header("x-upsert") != "true");
        QCOMPARE(upload.header("content-type"), QByteArray("image/png"));
        const FakeBackend::Request write = m_backend->requestsTo("/rest/v1/signature_profile").last();
        // The conflict columns make this an upsert, so a second save for the same school and
        // person updates the row instead of adding one.
        QVERIFY(write.target.contains("on_conflict=school_id,person_id"));
        // The body may be a single object or an array holding one; both forms are accepted.
        const QJsonObject row = QJsonDocument::fromJson(write.body).isArray()
            ? QJsonDocument::fromJson(write.body).array().first().toObject()
            : write.json();
        QCOMPARE(row[u"full_name"].toString(), u"Ada Lovelace"_s);
        // A title of blanks is stored as null, not as an empty string.
        QVERIFY(row[u"title"].isNull());
        QCOMPARE(row[u"signature_path"].toString(), u"S/P/signature-"_s + ms + u".png"_s);
        QCOMPARE(row[u"stamp_path"].toString(), u"S/P/stamp-1.png"_s);
        const QJsonArray removed
            = m_backend->requestsTo("/storage/v1/object/signatures").first().json()[u"prefixes"].toArray();
        // The stamp is still in use, so its path must not be in the list.
        QCOMPARE(removed, (QJsonArray {u"S/P/signature-1.png"_s}));
    }

    void removingTheStampStoresNullAndAFailedCleanUpIsIgnored()
    {
        m_row = R"([{"full_name":"Ada","title":"Head","signature_path":null,"stamp_path":"S/P/stamp-1.png"}])";
        // Makes the removal of the old picture fail after the row has been written.
        m_removeStatus = 500;
        const SignatureProfileRepository profiles(m_client);
        // The final flag asks for the stamp to be removed. An error from the clean-up would come
        // out of runTask and fail the test, so getting past this line is part of the check.
        async::runTask(profiles.save({u"S"_s, u"P"_s, u"Ada"_s, u"Head"_s, std::nullopt, std::nullopt, false, true}));
        const FakeBackend::Request write = m_backend->requestsTo("/rest/v1/signature_profile").last();
        const QJsonObject row = QJsonDocument::fromJson(write.body).isArray()
            ? QJsonDocument::fromJson(write.body).array().first().toObject()
            : write.json();
        // Null has to be written outright; the old path would otherwise stay in the row.
        QVERIFY(row[u"stamp_path"].isNull());
        QVERIFY(row[u"signature_path"].isNull());
        QCOMPARE(row[u"title"].toString(), u"Head"_s);
        // One request shows that the clean-up was tried, and that its failure did not lead to a
        // second attempt.
        QCOMPARE(m_backend->requestsTo("/storage/v1/object/signatures").size(), 1);
    }

    void theSheetRefusesAnEmptyNameAndLargePictures()
    {
        QTemporaryDir dir;
        // Builds a picture file of an exact size by adding zero bytes after a valid PNG. The
        // decoder stops at the PNG's end marker, so the padded file still loads. The size must be
        // at least that of the bare PNG.
        const auto fileOf = [&](const QString& name, qsizetype size) {
            QByteArray bytes = pngBytes();
            bytes.append(QByteArray(size - bytes.size(), '\0'));
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return file.fileName();
        };
        // Hands the sheet a repository that talks to the fake backend. The scope is attached to
        // the window before the sheet opens there.
        state::ProviderScope scope {{signatureProfileRepositoryProvider.overrideWithValue(
            std::make_shared<const SignatureProfileRepository>(m_client))}};
        QWidget window;
        scope.attach(&window);
        window.resize(900, 700);
        window.show();
        // Starts as true, so the false checked at the end must have come from the sheet.
        bool result = true;
        bool done = false;
        // Runs alongside the test, which has to go on and work the form while the sheet is open.
        // It writes to locals of this function, hence the wait for done before the end.
        async::run([&]() -> QCoro::Task<> {
            auto showing = showSignatureProfileSheet(&window, u"P"_s, u"S"_s);
            result = co_await showing;
            done = true;
        });
        SignatureForm* form = nullptr;
        QTRY_VERIFY((form = findForm()) != nullptr);
        // Opening the sheet reads the profile. That request has to be over before the count is
        // taken, or it would look like one sent by save.
        QTRY_VERIFY(!form->isLoading());
        const qsizetype before = m_backend->requests.size();

        // No profile is stored, so the name field is still empty.
        async::runTask(form->save());
        QCOMPARE(form->message(), u"Type the name to print"_s);
        QCOMPARE(m_backend->requests.size(), before);

        // One byte over the limit: 1 MiB is 1048576 bytes, so this file has 1048577.
        m_selector.path = fileOf(u"big.png"_s, kSignaturePictureLimit + 1);
        async::runTask(form->pick(u"signature"_s));
        QCOMPARE(form->message(), u"That image is over 1 MB. Use a smaller one."_s);
        // An empty preview shows that the refused picture was not taken into the form.
        QVERIFY(form->findChild<QLabel*>(u"sig-preview-signature"_s)->pixmap().isNull());

        // The limit itself is still allowed.
        m_selector.path = fileOf(u"exact.png"_s, kSignaturePictureLimit);
        async::runTask(form->pick(u"signature"_s));
        QVERIFY(!form->findChild<QLabel*>(u"sig-preview-signature"_s)->pixmap().isNull());
        QCOMPARE(form->findChild<QPushButton*>(u"sig-pick-signature"_s)->text(), u"Replace"_s);

        widgets::AppSheet::of(form)->dismiss();
        QTRY_VERIFY(done);
        QVERIFY(!result);
        QCOMPARE(m_backend->requests.size(), before); // nothing sent, nothing uploaded
    }

    // Signing asks first whether the signer has a saved profile: without one it says so, offers the signature
    // sheet, and signs nothing; with one, or for a step that is no signature, it goes ahead at once.
    void signingWithoutAProfileSaysSoAndOffersOne()
    {
        state::ProviderScope scope {{signatureProfileRepositoryProvider.overrideWithValue(
            std::make_shared<const SignatureProfileRepository>(m_client))}};
        QWidget window;
        scope.attach(&window);
        window.resize(900, 700);
        window.show();
        std::optional<bool> ready;
        // Starts a check and returns while it may still be waiting for an answer from the sheet,
        // so the action is copied into the coroutine; ready and window belong to the test and are
        // used by reference.
        const auto ask = [&](QString action) {
            // Cleared first, so that the waits below cannot pass on the answer to the previous
            // question.
            ready.reset();
            async::run([&, action]() -> QCoro::Task<> {
                auto checking = readyToSign(&window, action, u"P"_s, u"S"_s);
                ready = co_await checking;
            });
        };
        // Issuing is not a signature, so the missing profile does not matter.
        ask(u"issue"_s);
        QTRY_COMPARE(ready, std::optional(true));
        // The backend still answers with an empty array, so the check stays open until the sheet
        // is closed.
        ask(u"sign_principal"_s);
        widgets::AppSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<widgets::AppSheet*>()) != nullptr);
        QVERIFY(sheet->findChild<QLabel*>(u"appSheetTitle"_s));
        QCOMPARE(sheet->findChild<QLabel*>(u"appSheetTitle"_s)->text(), u"My signature"_s);
        bool told = false;
        // The sheet has several labels and the notice may go on after this sentence, so a label
        // that starts with it is enough.
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            told = told || label->text().startsWith(u"You have no saved signature yet, so nothing was signed."_s);
        QVERIFY(told);
        // Closing the sheet without saving leaves the signer without a profile, so the answer is
        // no.
        sheet->dismiss();
        QTRY_COMPARE(ready, std::optional(false));
        // The same person has a profile from now on. The next check has to read it afresh and must
        // not reuse the earlier "none".
        m_row
            = R"([{"full_name":"Pat Principal","title":null,"signature_path":"S/P/signature-1.png","stamp_path":null}])";
        ask(u"sign_vp"_s);
        QTRY_COMPARE(ready, std::optional(true));
    }

    // At 1280 by 800 the sheet holds the whole form once it has loaded (a body as tall as the form, not a strip
    // to scroll), and never reaches past the window; narrow, it is a bottom sheet. Legible either way.
    void theSheetFitsTheWindow_data() { quillora::testing::addPageScreenshotRows(); }
    void theSheetFitsTheWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Both are named objects that live until the test returns, and they come before the
        // widgets so that the sheet is built under the row's settings.
        const quillora::testing::RowTheme theme;
        const quillora::testing::ShownLanguage language(french);
        m_row = R"([{"full_name":"Pat Principal","title":"Principal","signature_path":null,"stamp_path":null}])";
        state::ProviderScope scope {{signatureProfileRepositoryProvider.overrideWithValue(
            std::make_shared<const SignatureProfileRepository>(m_client))}};
        QWidget window;
        scope.attach(&window);
        window.resize(width, 800);
        window.show();
        // Positions on the screen mean little until the window is shown, and the checks below
        // compare them.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        async::run([&]() -> QCoro::Task<> {
            auto showing = showSignatureProfileSheet(&window, u"P"_s, u"S"_s);
            co_await showing;
        });
        SignatureForm* form = nullptr;
        QTRY_VERIFY((form = findForm()) != nullptr);
        QTRY_VERIFY(!form->isLoading());
        widgets::AppSheet* sheet = widgets::AppSheet::of(form);
        // A scroll range with maximum 0 means the whole form is visible. A dialog whose form is
        // longer has to use at least 85% of the window's height, 680 of 800, before scrolling is
        // accepted.
        auto* body = sheet->findChild<QScrollArea*>(u"appSheetScroll"_s);
        // The sheet may lie inside the test window or have a window of its own; host is the widget
        // whose outline counts in either case.
        QWidget* host = sheet->window() == &window ? static_cast<QWidget*>(sheet) : sheet->window();
        // The form has no height until it has been laid out, and measuring earlier would compare
        // empty sizes.
        QTRY_VERIFY(body->widget()->height() > 0);
        quillora::testing::settle();
        // Both rectangles are in screen coordinates, so the comparison works for either kind of
        // host.
        const QRect onScreen(window.mapToGlobal(QPoint(0, 0)), window.size());
        const QRect sheetOnScreen(host->mapToGlobal(QPoint(0, 0)), host->size());
        QVERIFY2(onScreen.contains(sheetOnScreen),
            qPrintable(u"sheet %1 high at %2 in a window %3 high at %4"_s.arg(host->height())
                           .arg(sheetOnScreen.top())
                           .arg(window.height())
                           .arg(onScreen.top())));
        // The whole form shows, or the sheet takes all the height the window leaves it.
        if (sheet->presentation() == widgets::AppSheet::Presentation::dialog)
            QVERIFY2(body->verticalScrollBar()->maximum() == 0 || host->height() >= window.height() * 0.85,
                qPrintable(u"a body of %1 for a form of %2"_s.arg(body->height()).arg(body->widget()->height())));
        // Checked on the host, so the sheet's own title and buttons are covered as well as the
        // form.
        QUILLORA_VERIFY_LEGIBLE(host, u"signature sheet"_s);
        sheet->dismiss();
    }

private:
    // Looks through the top-level widgets because the sheet may not be a child of the test window.
    // It gives null while the form does not exist yet, so callers repeat the call with
    // QTRY_VERIFY.
    static SignatureForm* findForm()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* form = top->findChild<SignatureForm*>())
                return form;
        }
        return nullptr;
    }

    // A member, so it lives as long as the test object and outlasts the tests that pick files
    // through it.
    quillora::testing::FakeFileSelector m_selector;
    std::unique_ptr<FakeBackend> m_backend;
    // Shared with the repositories the tests create. init replaces it together with the backend,
    // since its URL belongs to that one backend.
    std::shared_ptr<session::BackendClient> m_client;
    QByteArray m_row;
    int m_removeStatus = 200;
};

QTEST_MAIN(TestSignatureProfiles)
#include "test_signature_profiles.moc"
