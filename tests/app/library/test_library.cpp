// The library's materials and rights, and a material's detail sheet and viewer in a window: which viewer a
// material opens, its notices, a PDF and a picture shown from the server in-process, a video closed while it
// starts, and screenshots of the PDF and the picture.
#include "library_fixture.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "features/library/data/material_rows.h"
#include "features/library/domain/library_rights.h"
#include "features/library/domain/upload_file_rules.h"
#include "features/library/presentation/material_detail_sheet.h"
#include "features/library/presentation/material_viewer_page.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace library_test;
using namespace quillora;
using namespace quillora::library;
using quillora::async::runTask;

namespace {

// A QVariantMap returns both keys() and values() in ascending key order, so each column name lines
// up with its value.
local::Row materialRow(const QVariantMap& values)
{
    auto columns = std::make_shared<QStringList>(values.keys());
    return local::Row(columns, values.values());
}

// Returns a null string when no notice is shown, so callers can test for "no notice" with
// isEmpty().
QString noticeIn(const QWidget* window)
{
    const auto* label = window->findChild<QLabel*>(u"material-viewer-notice-text"_s);
    return label ? label->text() : QString();
}

} // namespace

// The server, the teacher's repository and the two uploaded files are made once in initTestCase()
// and shared by all tests. The scope and window belong to a single test: openWindow() builds them
// and cleanup() removes them. Tests that only check rules, such as sizeLabel() and rights(), open
// no window.
class TestLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryServer> m_school;
    std::shared_ptr<const LibraryRepository> m_teacher;
    // Declared before the window so that it is destroyed after it, the same order that
    // openWindow() and cleanup() follow.
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    QString m_pdfPath;
    QString m_picturePath;

    // A window of `width` whose scope reads the teacher's repository, as the library page's window does.
    void openWindow(int width = 1280)
    {
        // The old window goes before its scope is replaced, so its widgets never outlive the scope
        // they are attached to.
        m_window.reset();
        m_scope = std::make_unique<state::ProviderScope>(
            std::vector<state::Override> {libraryRepositoryProvider.overrideWithValue(m_teacher)});
        m_window = std::make_unique<QWidget>();
        // The scope is attached before the window is shown and before any viewer is added, so
        // widgets created later find the overridden repository.
        m_scope->attach(m_window.get());
        m_window->resize(width, 820);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The viewer is a child of the window, which deletes it unless the test deletes it first.
    MaterialViewerPage* openViewer(const LibraryMaterial& material)
    {
        auto* viewer = new MaterialViewerPage(material, m_window.get());
        viewer->open();
        return viewer;
    }

    // Uploads as the teacher into school S and returns the storage path, not the material's id,
    // since the path is what a viewer needs to fetch the file.
    QString upload(const QString& fileName, LibraryMaterialType type, const QByteArray& bytes)
    {
        const QString id = runTask(m_teacher->uploadMaterial({.title = fileName,
            .type = type,
            .scope = LibraryScope::school,
            .schoolId = u"S"_s,
            .fileName = fileName,
            .bytes = bytes}));
        // uploadMaterial() returns only the id, so the path is read back from the stored row
        // through a second teacher client.
        const auto client = m_school->client(u"teacher"_s);
        return runTask(client->from(u"library_material"_s).select(u"storage_path"_s).eq(u"id"_s, id).single())
            .value(u"storage_path"_s)
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        theme::applyTheme(theme::ThemeMode::light);
        m_school = std::make_unique<LibraryServer>();
        m_teacher = m_school->repository(u"teacher"_s);
        // The extension is in capitals and the type is document, so the PDF tests also depend on
        // the viewer recognising ".PDF" whatever its case.
        m_pdfPath = upload(u"Lesson 3.PDF"_s, LibraryMaterialType::document, samplePdf(u"Fractions, lesson 3"_s));
        m_picturePath = upload(u"stripes.png"_s, LibraryMaterialType::image, samplePicture());
    }
    void cleanup()
    {
        // The window is destroyed before the scope it is attached to.
        m_window.reset();
        m_scope.reset();
    }
    void cleanupTestCase() { m_school.reset(); }

    void sizeLabel_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("label");
        const qint64 gb = 1024ll * 1024 * 1024;
        // The unit is chosen before rounding, and values below ten get one decimal. 10239 bytes is
        // 9.999 KB and shows as "10.0 KB", while 10240 shows as "10 KB". 1048575 is still below a
        // megabyte, so it rounds to "1024 KB" instead of moving up. Zero, negative and unknown
        // sizes give no label.
        const QList<std::tuple<const char*, qint64, bool, QString>> rows {{"none", 0, false, QString()},
            {"zero", 0, true, QString()}, {"negative", -5, true, QString()}, {"one byte", 1, true, u"1 B"_s},
            {"last bytes", 1023, true, u"1023 B"_s}, {"first kilobyte", 1024, true, u"1.0 KB"_s},
            {"half", 1536, true, u"1.5 KB"_s}, {"just under ten", 10239, true, u"10.0 KB"_s},
            {"ten", 10240, true, u"10 KB"_s}, {"rounds within its unit", 1048575, true, u"1024 KB"_s},
            {"first megabyte", 1048576, true, u"1.0 MB"_s}, {"gigabytes", 5 * gb, true, u"5.0 GB"_s},
            {"no unit past GB", 2 * gb * 1024, true, u"2048 GB"_s}};
        for (const auto& [tag, bytes, known, label] : rows)
            QTest::newRow(tag) << bytes << known << label;
    }
    void sizeLabel()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, known);
        QFETCH(QString, label);
        LibraryMaterial material;
        // For the "none" row the 0 is ignored and the size is left unset, which keeps "unknown"
        // apart from "zero".
        material.sizeBytes = known ? std::optional(bytes) : std::nullopt;
        QCOMPARE(material.sizeLabel(), label);
    }

    void rights_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QList<bool>>("rights"); // upload, student, review, remove
        QTest::newRow("student") << QStringList {u"student"_s} << QList<bool> {false, true, false, false};
        // Rights add up over all roles, and a repeated role changes nothing: teacher brings the
        // upload right and student brings isStudent.
        QTest::newRow("student who teaches")
            << QStringList {u"teacher"_s, u"student"_s, u"teacher"_s} << QList<bool> {true, true, false, false};
        QTest::newRow("head of department") << QStringList {u"hod"_s} << QList<bool> {true, false, false, false};
        // A class master may review but not remove; of the roles listed here only the IT officer
        // may do both.
        QTest::newRow("class master") << QStringList {u"class_master"_s} << QList<bool> {true, false, true, false};
        QTest::newRow("IT officer") << QStringList {u"school_it"_s} << QList<bool> {true, false, true, true};
        QTest::newRow("parent") << QStringList {u"parent"_s} << QList<bool> {false, false, false, false};
        QTest::newRow("secretary") << QStringList {u"secretary"_s} << QList<bool> {false, false, false, false};
        QTest::newRow("no role") << QStringList {} << QList<bool> {false, false, false, false};
    }
    void rights()
    {
        QFETCH(QStringList, roles);
        QFETCH(QList<bool>, rights);
        const LibraryRights of = LibraryRights::of(roles);
        // The order of this list must match the order of the expected values in rights_data().
        QCOMPARE((QList<bool> {of.canUpload, of.isStudent, of.canReview, of.canRemove}), rights);
    }

    void fromRow_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("scope");
        const QVariantMap base {{u"id"_s, u"m"_s}};
        // Builds a row with the id and one more column, so each case differs from the bare row in
        // a single value.
        const auto with = [&](const QString& column, const QVariant& value) {
            QVariantMap row = base;
            row.insert(column, value);
            return row;
        };
        const int pdf = int(LibraryMaterialType::pdf);
        const int school = int(LibraryScope::school);
        QTest::newRow("pdf") << with(u"material_type"_s, u"pdf"_s) << pdf << school;
        QTest::newRow("PDF in capitals") << with(u"material_type"_s, u"PDF"_s) << pdf << school;
        // An unknown type and a missing one both fall back to pdf instead of being refused.
        QTest::newRow("epub") << with(u"material_type"_s, u"epub"_s) << pdf << school;
        QTest::newRow("no type") << base << pdf << school;
        QTest::newRow("video") << with(u"material_type"_s, u"video"_s) << int(LibraryMaterialType::video) << school;
        // The scope is matched exactly: "General" is not recognised and falls back to school, the
        // narrower scope, while "general" is accepted.
        QTest::newRow("General in capitals") << with(u"scope"_s, u"General"_s) << pdf << school;
        QTest::newRow("general") << with(u"scope"_s, u"general"_s) << pdf << int(LibraryScope::general);
    }
    void fromRow()
    {
        QFETCH(QVariantMap, row);
        QFETCH(int, type);
        QFETCH(int, scope);
        const LibraryMaterial material = materialFromRow(materialRow(row));
        QCOMPARE(int(material.materialType), type);
        QCOMPARE(int(material.scope), scope);
        QCOMPARE(material.title, QString(u""_s));
        QVERIFY(!material.title.isNull() || material.title.isEmpty());
        // Columns absent from the row become empty optionals, not an empty path or a size of 0.
        QVERIFY(!material.storagePath && !material.sizeBytes);
    }
    void fromRowRefusesBrokenRows()
    {
        // A row without an id is refused, and so is a title that is present but not text. A
        // missing title is accepted, as fromRow() shows.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)materialFromRow(materialRow({{u"title"_s, u"T"_s}})));
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, (void)materialFromRow(materialRow({{u"id"_s, u"m"_s}, {u"title"_s, 12}})));
        // A fractional size is cut, not rounded: 2048.7 becomes 2048.
        QCOMPARE(materialFromRow(materialRow({{u"id"_s, u"m"_s}, {u"size_bytes"_s, 2048.7}})).sizeBytes, 2048);
    }

    void pickedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        // The name is split at its last dot, and the extension is compared without regard to case.
        // "notes.tar.gz" therefore keeps the title "notes.tar", a name without a dot is kept
        // whole, and ".hidden" leaves an empty title. Extensions with no type of their own count
        // as document.
        QTest::newRow("PDF in capitals") << u"Lesson 3.PDF"_s << int(LibraryMaterialType::pdf) << u"Lesson 3"_s;
        QTest::newRow("e-book") << u"Novel.epub"_s << int(LibraryMaterialType::book) << u"Novel"_s;
        QTest::newRow("slides") << u"slides.pptx"_s << int(LibraryMaterialType::document) << u"slides"_s;
        QTest::newRow("video in capitals") << u"clip.MOV"_s << int(LibraryMaterialType::video) << u"clip"_s;
        QTest::newRow("picture") << u"map.jpeg"_s << int(LibraryMaterialType::image) << u"map"_s;
        QTest::newRow("two dots") << u"notes.tar.gz"_s << int(LibraryMaterialType::document) << u"notes.tar"_s;
        QTest::newRow("no dot") << u"README"_s << int(LibraryMaterialType::document) << u"README"_s;
        QTest::newRow("only a leading dot") << u".hidden"_s << int(LibraryMaterialType::document) << QString();
    }
    void pickedFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, title);
        QCOMPARE(int(detectMaterialType(name)), type);
        QCOMPARE(nameWithoutExtension(name), title);
        // Pins the number of accepted extensions, so adding or dropping one has to be reflected
        // here.
        QCOMPARE(libraryUploadExtensions().size(), 17);
    }
    void objectPaths()
    {
        const std::optional<QString> school(u"S"_s);
        // The path is the scope's folder, then the type, the number passed in and the extension
        // after the last dot. The extension keeps its case, so "a.JPG" ends in ".JPG".
        QCOMPARE(LibraryRepository::objectPath(LibraryScope::school, school, LibraryMaterialType::image, 7, u"a.JPG"_s),
            u"school/S/image_7.JPG"_s);
        // The general scope leaves the school out of the path even when one is given.
        QCOMPARE(
            LibraryRepository::objectPath(LibraryScope::general, school, LibraryMaterialType::pdf, 7, u"a.tar.gz"_s),
            u"general/pdf_7.gz"_s);
        // A trailing dot counts as an empty extension and keeps the dot; only a name with no dot
        // at all gets ".bin".
        QCOMPARE(LibraryRepository::objectPath(LibraryScope::school, school, LibraryMaterialType::pdf, 7, u"a."_s),
            u"school/S/pdf_7."_s);
        QCOMPARE(LibraryRepository::objectPath(LibraryScope::school, school, LibraryMaterialType::pdf, 7, u"a"_s),
            u"school/S/pdf_7.bin"_s);
    }

    void viewerKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        // Runs through the enum values 0 to 4. A missing file is decided before the type is looked
        // at, so even a pdf or video material reports noFile.
        for (int type = 0; type < 5; ++type)
            QTest::addRow("type %d without a file", type) << type << QString() << int(ViewerKind::noFile);
        const int document = int(LibraryMaterialType::document);
        QTest::newRow("document in capitals .PDF") << document << u"school/S/document_1.PDF"_s << int(ViewerKind::pdf);
        QTest::newRow("word-processor document")
            << document << u"school/S/document_1.docx"_s << int(ViewerKind::notAvailable);
        QTest::newRow("book as epub") << int(LibraryMaterialType::book) << u"general/book_1.epub"_s
                                      << int(ViewerKind::notAvailable);
        // The path "pdf" has no dot, so it has no extension and must not be taken for a PDF.
        QTest::newRow("short path") << document << u"pdf"_s << int(ViewerKind::notAvailable);
        // For the pdf type the path is not consulted, so ".bin" still opens as a PDF. Only types
        // such as document depend on the extension.
        QTest::newRow("pdf whatever its path")
            << int(LibraryMaterialType::pdf) << u"general/pdf_1.bin"_s << int(ViewerKind::pdf);
        QTest::newRow("video") << int(LibraryMaterialType::video) << u"x.mp4"_s << int(ViewerKind::video);
        QTest::newRow("image") << int(LibraryMaterialType::image) << u"x.png"_s << int(ViewerKind::image);
    }
    void viewerKinds()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(int, kind);
        LibraryMaterial material {.id = u"m"_s, .materialType = LibraryMaterialType(type)};
        // The null path stands for "no file": the optional stays unset rather than holding an
        // empty string.
        if (!path.isNull())
            material.storagePath = path;
        QCOMPARE(int(viewerKindFor(material)), kind);
    }

    void viewerNotices()
    {
        openWindow();
        openViewer({.id = u"m"_s, .title = u"Empty"_s, .materialType = LibraryMaterialType::video});
        QTRY_COMPARE(noticeIn(m_window.get()), u"This material has no file."_s);
        m_window->findChild<QToolButton*>(u"material-viewer-back"_s)->click();
        // The first viewer has to be gone before the second opens, because noticeIn() searches the
        // whole window and could otherwise find the old notice.
        QTRY_VERIFY(!m_window->findChild<MaterialViewerPage*>());

        openViewer({.id = u"d"_s,
            .title = u"Essay"_s,
            .materialType = LibraryMaterialType::document,
            .storagePath = u"school/S/document_1.docx"_s});
        QTRY_VERIFY(noticeIn(m_window.get()).startsWith(u"An in-app preview for this format is not available yet."_s));
        // The unsupported format shows only its notice, with no PDF view created beside it.
        QVERIFY(!m_window->findChild<QWidget*>(u"library-pdf"_s));
    }

    void pdfAndPictureFromTheServer()
    {
        openWindow();
        auto* pdf = openViewer({.id = u"p"_s,
            .title = u"Lesson 3"_s,
            .materialType = LibraryMaterialType::document,
            .storagePath = m_pdfPath});
        // The file comes from the server asynchronously, so the check is retried while the event
        // loop runs.
        QTRY_VERIFY(pdf->findChild<QWidget*>(u"library-pdf"_s));
        QVERIFY(noticeIn(pdf).isEmpty());
        delete pdf;
        auto* picture = openViewer({.id = u"i"_s,
            .title = u"Stripes"_s,
            .materialType = LibraryMaterialType::image,
            .storagePath = m_picturePath});
        QTRY_VERIFY(picture->findChild<QWidget*>(u"library-picture"_s));
        // The loading indicator may either be removed or merely hidden once the picture is up;
        // both count as finished.
        QVERIFY(!picture->findChild<QWidget*>(u"library-viewer-loading"_s)
            || !picture->findChild<QWidget*>(u"library-viewer-loading"_s)->isVisible());
        delete picture;
        // A file that is no picture says so.
        auto* broken = openViewer(
            {.id = u"b"_s, .title = u"Broken"_s, .materialType = LibraryMaterialType::image, .storagePath = m_pdfPath});
        // The stored PDF is opened as an image. The viewer follows the material's type, so it
        // tries to show the bytes as a picture and reports the failure.
        QTRY_COMPARE(noticeIn(broken), u"Could not display this image."_s);
        // Another school's file is not opened.
        auto* missing = openViewer({.id = u"x"_s,
            .title = u"Missing"_s,
            .materialType = LibraryMaterialType::pdf,
            .storagePath = u"school/T/pdf_1.pdf"_s});
        // The path lies in school T's folder while the teacher belongs to school S. Only the start
        // of the message is compared, leaving the reported reason open.
        QTRY_VERIFY(noticeIn(missing).startsWith(u"Could not open: "_s));
    }

    void videoClosedWhileStartingLeavesNoPlayer()
    {
        openWindow();
        // The content is plain filler, since the viewer is deleted before playback could begin.
        const QString path = upload(u"clip.mp4"_s, LibraryMaterialType::video, QByteArray(4096, '\x01'));
        auto* viewer = openViewer(
            {.id = u"v"_s, .title = u"Clip"_s, .materialType = LibraryMaterialType::video, .storagePath = path});
        // Checked at once, without retrying: the viewer must still be starting when it is deleted,
        // or the test would not cover an early close.
        QVERIFY(viewer->findChild<QWidget*>(u"library-viewer-loading"_s));
        delete viewer;
        // The signed address it asked for arrives after it closed: nothing is made of it.
        runTask(m_teacher->signedUrl(path));
        quillora::testing::settle();
        QVERIFY(!m_window->findChild<QWidget*>(u"video-player"_s));
        QVERIFY(!m_window->findChild<MaterialViewerPage*>());
    }

    void detailSheet()
    {
        openWindow();
        const LibraryMaterial material {.id = u"p"_s,
            .title = u"Lesson 3"_s,
            .materialType = LibraryMaterialType::document,
            .storagePath = m_pdfPath,
            .sizeBytes = 2048};
        // Started without waiting for its result, because the test still has to look at the sheet
        // and click in it.
        async::run(showMaterialDetail(m_window.get(), material, false), u"library test"_s);
        QTRY_VERIFY(m_window->findChild<widgets::AppSheet*>());
        // The last argument above is false, which leaves out the remove button. The material has
        // neither authors nor a description, and those labels are left out rather than shown
        // empty.
        QVERIFY(!m_window->findChild<QToolButton*>(u"material-sheet-remove"_s));
        QVERIFY(!m_window->findChild<QLabel*>(u"material-sheet-authors"_s));
        QVERIFY(!m_window->findChild<QLabel*>(u"material-sheet-description"_s));
        QCOMPARE(m_window->findChild<QLabel*>(u"material-sheet-view-only"_s)->text(),
            u"View-only. Materials are read inside Quillora and cannot be downloaded."_s);
        m_window->findChild<QPushButton*>(u"material-sheet-open"_s)->click();
        QTRY_VERIFY(m_window->findChild<QWidget*>(u"library-pdf"_s));
        // Opening the material must also close the sheet, so that it does not stay over the
        // viewer.
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());
    }

    // The PDF and the picture in the viewer, wide and narrow, in both languages and both themes.
    void screenshots_data() { testing::addPageScreenshotRows({{u"pdf"_s, 0}, {u"picture"_s, 1}}); }
    // Each row supplies a width, a language and a view number, where 0 is the PDF and 1 the
    // picture.
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(int, view);
        // Language and theme are set before the window is built, so its widgets are created with
        // the row's texts and colours. Both objects stay in scope until the capture and the
        // legibility check are done.
        const testing::ShownLanguage language(french);
        const testing::RowTheme theme;
        openWindow(width);
        auto* viewer = openViewer({.id = u"s"_s,
            .title = view == 0 ? u"Fractions, lesson 3"_s : u"Stripes"_s,
            .materialType = view == 0 ? LibraryMaterialType::pdf : LibraryMaterialType::image,
            .storagePath = view == 0 ? m_pdfPath : m_picturePath});
        QTRY_VERIFY(viewer->findChild<QWidget*>(view == 0 ? u"library-pdf"_s : u"library-picture"_s));
        // The widget can exist before it has finished painting, so pending events are run before
        // the capture.
        quillora::testing::settle();
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or barely painted window has only a few colours and fails here, before a useless
        // screenshot is kept.
        QVERIFY(testing::distinctColours(image) > 8);
        // The row's tag names the image, which keeps the screenshots of different rows apart.
        QVERIFY(!testing::keepScreenshot(image, u"library"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"material viewer"_s);
    }
};

QTEST_MAIN(TestLibrary)
#include "test_library.moc"
