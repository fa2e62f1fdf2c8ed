// Pupils' photos on the device: a picked picture becomes two pinned JPEGs in the media cache, two queued uploads
// and the paths on the pupil's row; a picture too large or not a picture stores nothing; the avatar shows the
// photo, or the initials when there is none or its bytes do not decode.
#include "../media/media_fixture.h"

#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "data/media/image_processing.h"
#include "data/media/media_cache.h"
#include "data/media/media_providers.h"
#include "data/media/media_store.h"
#include "data/media/media_upload_queue.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/presentation/student_avatar.h"
#include "features/students/presentation/student_photo_field.h"
#include "support/event_loop.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using media::MediaKind;
using media::MediaRef;
using students::StudentPhotoRepository;

// The refFor table keeps optional paths in QTest columns, which carry their values by meta type;
// an absent path and an empty one have to reach the test as two different things.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Encodes in memory: the buffer writes straight into bytes, and the format name picks the encoder,
// so one image can be had as PNG or as JPEG.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One colour and a lossless format make the result repeatable: the same size and colour give the
// same bytes. The tests lean on this when they expect an equal path for an equal picture, or
// compare chosen() with a second call.
QByteArray picture(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return encoded(image, "PNG");
}

} // namespace

// Every test runs on a fresh chain built by init: a file store, a cache over it, an upload queue
// over the cache and the repository over all three. Pictures go in through the repository, the
// cache or the form field, and the outcome is read back from the store's files, from SQL and from
// the widgets on screen.
class TestStudentPhotos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Builds from the bottom up, since each constructor takes objects made on the lines before it.
    void init()
    {
        m_fixture = std::make_unique<media::testing::MediaFixture>();
        m_store = std::make_shared<media::FileMediaStore>(m_fixture->mediaFolder());
        m_cache = std::make_shared<media::MediaCache>(m_store, m_fixture->client);
        m_queue = std::make_shared<media::MediaUploadQueue>(m_fixture->client, m_cache);
        m_repository = std::make_unique<StudentPhotoRepository>(m_cache, m_queue, m_store);
        // This is the one pupil in the database, so later queries may read from student without a
        // WHERE clause and still get exactly one row.
        run(u"INSERT INTO student (id, school_id, first_name, last_name) VALUES ('s1', 'S', 'Ada', 'One')"_s);
    }
    void cleanup()
    {
        // A drain of the upload queue may outlast the test that started it. It has to end before
        // the client and the database it works with are taken away.
        QTRY_VERIFY(!m_queue->isDraining());
        // Releases in the reverse order of init. The fixture goes last because the store works in
        // its folder and the cache and the queue use its client.
        m_repository.reset();
        m_queue.reset();
        m_cache.reset();
        m_store.reset();
        m_fixture.reset();
    }

    void setPhotoStoresTwoPinnedPictures()
    {
        // The source is neither square nor small, so 1000 by 800 has to be both squared and scaled
        // down to give the 512 and 96 pixel pictures checked below.
        const QString path = media::testing::run(m_repository->setPhoto(u"S"_s, picture(1000, 800), u"s1"_s));
        // The 16 hex digits are captured because the thumbnail must carry the same ones:
        // S/s1/<digits>.jpg goes with S/s1/<digits>.t.jpg.
        const auto match = QRegularExpression(u"^S/s1/([0-9a-f]{16})\\.jpg$"_s).match(path);
        QVERIFY2(match.hasMatch(), qPrintable(path));
        const QString thumbPath = u"S/s1/"_s + match.captured(1) + u".t.jpg"_s;
        // In SQL a NULL makes the whole concatenation NULL, which value() returns as an empty
        // text, so one unset column fails the comparison. The LIKE pattern gives 1 for a timestamp
        // shaped as a day, a T and a closing Z.
        QCOMPARE(
            value(u"SELECT photo_path || '|' || photo_thumb_path || '|' || (photo_updated_at LIKE '____-__-__T%Z') "
                  "FROM student WHERE id = 's1'"_s),
            path + u'|' + thumbPath + u"|1"_s);

        const QList<std::pair<QString, int>> expected {{path, 512}, {thumbPath, 96}};
        for (const auto& [object, side] : expected) {
            // The pupil's row and the queue hold the path without its bucket, while the store and
            // the cache know the file by bucket and path together.
            const QString key = u"student-photos/"_s + object;
            const auto bytes = media::testing::run(m_store->read(key));
            QVERIFY(bytes);
            QVERIFY(bytes->startsWith("\xFF\xD8\xFF")); // JPEG
            QCOMPARE(QImage::fromData(*bytes).size(), QSize(side, side));
            // The cache row has to name the school and the kind besides being pinned: the full
            // picture gives 1|S|full and the small one 1|S|thumb.
            QCOMPARE(
                value(u"SELECT pinned || '|' || school_id || '|' || kind FROM media_cache WHERE cache_key = ?"_s, key),
                u"1|S|"_s + (side == 512 ? u"full"_s : u"thumb"_s));
        }
        // The inner query sorts by rowid so that the joined text follows the order of queuing, the
        // full picture before its thumbnail.
        QCOMPARE(value(u"SELECT group_concat(object_path || ':' || entity_table || ':' || entity_id, ',') FROM "
                       "(SELECT * FROM media_upload_queue ORDER BY rowid)"_s),
            path + u":student:s1,"_s + thumbPath + u":student:s1"_s);

        // The same picture again: the same paths, written again, and two more uploads.
        QCOMPARE(media::testing::run(m_repository->setPhoto(u"S"_s, picture(1000, 800), u"s1"_s)), path);
        // Two calls with two objects each make 4 rows: the queue does not merge a second upload of
        // a path it already holds.
        QCOMPARE(value(u"SELECT COUNT(*) FROM media_upload_queue WHERE entity_table = 'student'"_s), u"4"_s);
    }

    void badPicturesStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tooLarge");
        QByteArray huge = picture(10, 10);
        // Zero bytes after the end of a valid PNG bring it to 26 × 1024 × 1024 = 27262976 bytes
        // while it stays a tiny 10 by 10 picture. What refuses it is therefore the size in bytes,
        // not the dimensions or a failed decode.
        huge.append(QByteArray(26 * 1024 * 1024 - huge.size(), '\0'));
        QTest::newRow("26 MiB") << huge << true;
        QTest::newRow("text") << QByteArray("not a picture at all") << false;
    }
    void badPicturesStoreNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tooLarge);
        // Two flags rather than one tell the exceptions apart and also catch a call that throws
        // nothing: both would stay false, and each row expects one of them to be true.
        bool tooLargeSeen = false;
        bool unsupportedSeen = false;
        try {
            media::testing::run(m_repository->setPhoto(u"S"_s, bytes, u"s1"_s));
        } catch (const media::ImageTooLargeException&) {
            tooLargeSeen = true;
        } catch (const media::UnsupportedImageException&) {
            unsupportedSeen = true;
        }
        QCOMPARE(tooLargeSeen, tooLarge);
        QCOMPARE(unsupportedSeen, !tooLarge);
        // Reads as no cache rows, no queued uploads and a photo path that is still NULL: 0, 0 and
        // 1.
        QCOMPARE(value(u"SELECT (SELECT COUNT(*) FROM media_cache) || (SELECT COUNT(*) FROM media_upload_queue) || "
                       "(photo_path IS NULL) FROM student"_s),
            u"001"_s);
    }

    void closedDatabaseKeepsTheFilesOnly()
    {
        // With the ready flag down, setPhoto still returns a path and writes the file but leaves
        // the database alone. The flag is shared program state, so it is raised again before the
        // rows are read and before cleanup.
        local::powerSyncReady.resetForTesting();
        const QString path = media::testing::run(m_repository->setPhoto(u"S"_s, picture(300, 200), u"s1"_s));
        QVERIFY(media::testing::run(m_store->read(u"student-photos/"_s + path)));
        local::powerSyncReady.set();
        QCOMPARE(
            value(u"SELECT (SELECT COUNT(*) FROM media_upload_queue) || (photo_path IS NULL) FROM student"_s), u"01"_s);
    }

    // A reference is made from the path of the wanted kind alone. The other path does not stand in
    // for a missing one, in either direction.
    void refFor_data()
    {
        QTest::addColumn<std::optional<QString>>("full");
        QTest::addColumn<std::optional<QString>>("thumb");
        QTest::addColumn<bool>("wantFull");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        QTest::newRow("thumb") << std::optional(u"S/p/h.jpg"_s) << std::optional(u"S/p/h.t.jpg"_s) << false
                               << std::optional(u"S/p/h.t.jpg"_s);
        QTest::newRow("full") << std::optional(u"S/p/h.jpg"_s) << std::optional(u"S/p/h.t.jpg"_s) << true
                              << std::optional(u"S/p/h.jpg"_s);
        QTest::newRow("no thumbnail path: no fallback") << std::optional(u"S/p/h.jpg"_s) << none << false << none;
        // The optional holds a value here, but an empty one, and that counts as no path just like
        // an absent optional.
        QTest::newRow("empty thumbnail path")
            << std::optional(u"S/p/h.jpg"_s) << std::optional(QString()) << false << none;
        QTest::newRow("no full path") << none << std::optional(u"S/p/h.t.jpg"_s) << true << none;
    }
    void refFor()
    {
        QFETCH(std::optional<QString>, full);
        QFETCH(std::optional<QString>, thumb);
        QFETCH(bool, wantFull);
        QFETCH(std::optional<QString>, expected);
        // The second call leaves the kind out on purpose, which checks that thumb is the default.
        const auto ref = wantFull ? StudentPhotoRepository::refFor(full, u"S"_s, thumb, MediaKind::full)
                                  : StudentPhotoRepository::refFor(full, u"S"_s, thumb);
        QCOMPARE(ref.has_value(), expected.has_value());
        // Both sides are empty at this point, and there is no reference to take apart below.
        if (!ref)
            return;
        QCOMPARE(*ref,
            (MediaRef {.bucket = u"student-photos"_s,
                .objectPath = *expected,
                .schoolId = u"S"_s,
                .kind = wantFull ? MediaKind::full : MediaKind::thumb}));
        // Compared by itself as well, so the check on the school holds even if equality of
        // references should leave it out.
        QCOMPARE(ref->schoolId, u"S"_s);
    }

    void avatarShowsThePictureOrTheInitials_data()
    {
        QTest::addColumn<QByteArray>("cached"); // empty: no reference at all
        QTest::addColumn<bool>("picture");
        QTest::newRow("no photo") << QByteArray() << false;
        // These bytes serve as a non-empty marker that asks for a reference. The test caches a
        // green picture of its own for this row, because the pixels of this image are not set.
        QTest::newRow("a photo") << encoded(QImage(QSize(96, 96), QImage::Format_RGB32), "JPEG") << true;
        // The JPEG signature opens the bytes, so a look at the first three would accept them and
        // the decoder has to be the one that fails. The length 12 is 3 signature bytes, 8
        // characters and the literal's closing zero.
        QTest::newRow("bytes that do not decode") << QByteArray("\xFF\xD8\xFF garbage", 12) << false;
    }
    void avatarShowsThePictureOrTheInitials()
    {
        QFETCH(QByteArray, cached);
        // From here on picture is the flag and hides the helper function of that name, which is
        // why the green image is built by hand.
        QFETCH(bool, picture);
        theme::applyTheme(theme::ThemeMode::light);
        const MediaRef ref {.bucket = u"student-photos"_s,
            .objectPath = u"S/s1/abc.t.jpg"_s,
            .schoolId = u"S"_s,
            .kind = MediaKind::thumb};
        if (!cached.isEmpty()) {
            QImage green(96, 96, QImage::Format_RGB32);
            green.fill(QColor(0, 200, 0));
            media::testing::run(m_cache->put(ref, picture ? encoded(green, "JPEG") : cached));
        }
        // The avatar is not handed the cache; it finds it through the scope attached to its
        // window. The scope is declared before the window, so the widgets are destroyed first.
        state::ProviderScope scope {{media::mediaCacheProvider.overrideWithValue(m_cache)}};
        QWidget window;
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* avatar
            = new students::StudentAvatar(u"AO"_s, cached.isEmpty() ? std::nullopt : std::optional(ref), 22, &window);
        layout->addWidget(avatar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An avatar starts without a picture, so the rows expecting false pass this wait at once.
        // Letting the event loop settle and comparing again catches a picture that turns up late.
        QTRY_COMPARE(avatar->showsPicture(), picture);
        quillora::testing::settle();
        QCOMPARE(avatar->showsPicture(), picture);
        QCOMPARE(avatar->initials(), u"AO"_s);

        // What is on screen: the picture's green at the centre, or no green at all and the initials' pixels.
        const QImage shown = avatar->grab().toImage();
        const QColor centre = shown.pixelColor(shown.rect().center());
        // JPEG does not keep colours exactly, so the green of 0, 200, 0 is recognised by wide
        // limits instead of an equal value.
        QCOMPARE(centre.green() > 150 && centre.red() < 80, picture);
        if (!picture) {
            // The colour of the initials differs by cause: primary when the pupil has no photo,
            // onSurfaceVariant when there is a reference whose bytes cannot be shown.
            const QColor ink
                = theme::themeColor(cached.isEmpty() ? theme::ColorRole::primary : theme::ColorRole::onSurfaceVariant);
            int inked = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor pixel = shown.pixelColor(x, y);
                    // Adds 1 for a pixel whose three channel differences sum to less than 60,
                    // which lets the softened edges of letters count. A pixel 15 off in each
                    // channel sums to 45 and counts; one 20 off in each sums to 60 and does not.
                    inked += qAbs(pixel.red() - ink.red()) + qAbs(pixel.green() - ink.green())
                            + qAbs(pixel.blue() - ink.blue())
                        < 60;
                }
            QVERIFY2(inked > 10, qPrintable(QString::number(inked)));
        }
        window.grab().save(artifact(QString::fromLatin1(QTest::currentDataTag())));
    }

    void photoFieldChoosesAndForgets()
    {
        theme::applyTheme(theme::ThemeMode::light);
        QTemporaryDir files;
        // The file closes when the QFile goes out of scope on return, so its bytes are on disk
        // before pickFile opens it.
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(files.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return file.fileName();
        };
        state::ProviderScope scope {{media::mediaCacheProvider.overrideWithValue(m_cache)}};
        QWidget window;
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* field = new students::StudentPhotoField(std::nullopt, &window);
        layout->addWidget(field);
        window.resize(520, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both pointers are used until the end of the test, so the field has to change these
        // buttons in place and not build new ones when its state changes.
        auto* pick = field->findChild<QPushButton*>(u"pickPhoto"_s);
        auto* remove = field->findChild<QPushButton*>(u"removePhoto"_s);
        QCOMPARE(pick->text(), u"Add photo"_s);
        // isVisible also depends on the parents, so this means something only once the window is
        // on screen.
        QVERIFY(!remove->isVisible());
        QVERIFY(field->findChild<QWidget*>(u"photoPlaceholder"_s));

        // The content decides: a PNG named .webp is a picture, a text named .jpg is not.
        field->pickFile(write(u"photo.webp"_s, picture(300, 200)));
        // The choice is there as soon as pickFile returns, while the preview widget may take a
        // turn of the event loop and is waited for.
        QVERIFY(field->chosen());
        QTRY_VERIFY(field->findChild<QWidget*>(u"chosenPhoto"_s));
        QCOMPARE(pick->text(), u"Change photo"_s);
        QVERIFY(remove->isVisible());
        field->pickFile(write(u"notes.jpg"_s, "just some text"));
        QCOMPARE(widgets::transientMessageIn(field), u"That file is not an image."_s);
        // The field keeps the file's own bytes, not a scaled or re-encoded copy; the conversion to
        // JPEG comes with attach.
        QCOMPARE(*field->chosen(), picture(300, 200)); // the earlier choice stays
        field->pickFile(files.filePath(u"missing.png"_s));
        QVERIFY(widgets::transientMessageIn(field).startsWith(u"Upload failed: "_s));
        window.grab().save(artifact(u"photo_field_chosen"_s));

        field->setSaving(true);
        QVERIFY(!pick->isEnabled() && !remove->isEnabled());
        // Saving must be over before the click: a disabled button ignores click(), and the choice
        // would stay.
        field->setSaving(false);
        remove->click();
        QVERIFY(!field->chosen());
        QCOMPARE(pick->text(), u"Add photo"_s);
        QVERIFY(!remove->isVisible());

        // A picture over 25 MiB is taken when chosen and refused when saved; the pupil keeps no photo.
        QByteArray huge = picture(10, 10);
        huge.append(QByteArray(26 * 1024 * 1024 - huge.size(), '\0'));
        field->pickFile(write(u"huge.png"_s, huge));
        QVERIFY(field->chosen());
        // setPhoto throws for this picture, and attach has to turn that into the message below. An
        // exception leaving attach would end the test here.
        media::testing::run(field->attach(*m_repository, u"S"_s, u"s1"_s));
        QCOMPARE(widgets::transientMessageIn(field), u"Could not save the photo: The picture is too large"_s);
        QCOMPARE(value(u"SELECT photo_path IS NULL FROM student"_s), u"1"_s);
        // A picture that fits is stored on the pupil's row.
        field->pickFile(write(u"ok.png"_s, picture(200, 200)));
        media::testing::run(field->attach(*m_repository, u"S"_s, u"s1"_s));
        QCOMPARE(value(u"SELECT photo_path IS NOT NULL FROM student"_s), u"1"_s);
    }

    // Nothing is put into the cache under this reference, so the avatar has no bytes to show and
    // falls back to the initials.
    void photoFieldShowsTheStoredPhoto()
    {
        const MediaRef ref {.bucket = u"student-photos"_s,
            .objectPath = u"S/s1/abc.jpg"_s,
            .schoolId = u"S"_s,
            .kind = MediaKind::full};
        state::ProviderScope scope {{media::mediaCacheProvider.overrideWithValue(m_cache)}};
        QWidget window;
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* field = new students::StudentPhotoField(ref, &window);
        layout->addWidget(field);
        // The names arrive after the field was built, and the avatar has to follow them. The
        // blanks around ada are dropped and the blank last name adds no letter, which leaves A.
        field->setNames(u" ada "_s, u"  "_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(field->findChild<students::StudentAvatar*>());
        // The avatar is looked up again on each try, because the field may replace it while the
        // photo is loading.
        QTRY_COMPARE(field->findChild<students::StudentAvatar*>()->initials(), u"A"_s);
        // A stored photo alone does not change the label, and there is nothing to remove.
        QCOMPARE(field->findChild<QPushButton*>(u"pickPhoto"_s)->text(), u"Add photo"_s);
        QVERIFY(!field->findChild<QPushButton*>(u"removePhoto"_s)->isVisible());
    }

private:
    // Gives the path of a screenshot and creates the folder when needed. Blanks in a data row's
    // name become underscores: "a photo" is saved as student_avatar_a_photo.png.
    static QString artifact(QString name)
    {
        const QString folder = QStringLiteral(QUILLORA_TEST_ARTIFACTS);
        QDir().mkpath(folder);
        return folder + u"/student_avatar_"_s + name.replace(u' ', u'_') + u".png"_s;
    }
    // Runs one statement and waits for it. The name hides the fixture's run inside this class, so
    // tasks are awaited with the full media::testing::run.
    static void run(const QString& sql) { media::testing::run(local::powerSyncDb->execute(sql)); }
    // Returns the first column of the first row as text. No row and a NULL both come back as an
    // empty text, and an empty parameter binds nothing, so a query with a placeholder needs a
    // non-empty one.
    static QString value(const QString& sql, const QString& parameter = {})
    {
        const local::Params params = parameter.isEmpty() ? local::Params() : local::Params {parameter};
        const auto rows = media::testing::run(local::powerSyncDb->getAll(sql, params));
        return rows.isEmpty() ? QString() : rows.front().value(0).toString();
    }

    // Declared first, so it is destroyed last even when cleanup has not emptied the members.
    std::unique_ptr<media::testing::MediaFixture> m_fixture;
    std::shared_ptr<media::FileMediaStore> m_store;
    std::shared_ptr<media::MediaCache> m_cache;
    std::shared_ptr<media::MediaUploadQueue> m_queue;
    std::unique_ptr<StudentPhotoRepository> m_repository;
};

// The avatar and the field are widgets and need the full QApplication that this macro sets up.
QTEST_MAIN(TestStudentPhotos)
#include "test_student_photos.moc"
