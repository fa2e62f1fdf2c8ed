// The register against the server: a pupil added on one device gets the server's student code back by sync, and
// their photo, uploaded in the background, reaches a second device of the school and the pupil's own parent,
// while a parent of another family is refused it.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/local/power_sync_db.h"
#include "data/media/media_cache.h"
#include "data/media/media_store.h"
#include "data/media/media_upload_queue.h"
#include "data/sync/supabase_connector.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/data/student_repository.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;
using sync::testing::valueOf;

namespace {

// Drives the register end to end against a test server that is started and seeded once and shared
// through m_server. One test then walks a pupil and a photo from a first device to the server, to
// a second device and to the storage downloads of other accounts. Its steps depend on each other:
// the local database must be ready and published in the globals before the pupil is added, sync
// must be connected before the code can come back, and both uploads must be done before anyone
// fetches the picture.
QByteArray png(int width, int height)
{
    // The fill is one plain colour, so later checks can only tell pictures apart by their size,
    // not by their content.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save writes through the device, so the buffer has to be open for writing first; the
    // PNG ends up in bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether the client may download the object.
bool downloads(const session::BackendClient& client, const QString& path)
{
    // A thrown error and an empty body both give false, so callers get a plain yes or no whatever
    // the cause.
    try {
        return !async::runTask(client.storage(u"student-photos"_s).download(path)).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

class TestStudentsBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the test functions, so the accounts and rows below are there
    // for all of them.
    void initTestCase()
    {
        m_server = std::make_unique<Server>();
        // The statements are gathered in one string because the person rows need the account ids
        // that signUp hands back; the school comes first since later rows refer to it.
        std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('S', 'School', 'K7QDMX');";
        for (const char* actor : {"principal", "secretary", "parent", "other"}) {
            const auto [token, uid] = m_server->signUp(std::string(actor) + "@school.local");
            m_tokens[actor] = token;
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '" + uid
                + "', '" + actor + "');";
        }
        // "other" is linked to pupil x1 in the same school, while "parent" gets neither a role nor
        // a link yet. That lets the later refusals turn on which pupil is asked for, not on the
        // school.
        m_server->sql(sql
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
              "('r1', 'S', 'p-principal', 'principal', 1), ('r2', 'S', 'p-secretary', 'secretary', 1);"
              "INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1);"
              "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'L1', '1A');"
              "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('x1', 'S', 'Other', 'Child');"
              "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES "
              "('g0', 'S', 'p-other', 'x1');");
    }

    void pupilAndPhotoTravel()
    {
        QTemporaryDir dir;
        auto database = std::make_shared<local::Database>(dir.filePath(u"local.db"_s));
        async::runTask(database->waitForReady());
        // The repository below is constructed without a database, so the globals are filled before
        // it is used; they are reset at the end of the test.
        local::powerSyncDb = database;
        local::powerSyncReady.set();
        const auto client = sync::testing::signedInClient(*m_server, u"principal@school.local"_s);

        sync::SyncConnection connection(*database);
        const auto connector = std::make_shared<sync::SupabaseConnector>(*client, m_server->url());
        const sync::SyncOptions options = sync::testing::quickSyncOptions(dir.path());
        async::runTask(connection.connect(connector, options));

        // The code is the server's: none locally, the server's form once the row has been round.
        const students::StudentRepository register_;
        // The class c1 is the one seeded on the server, and the returned id is the key for every
        // later lookup of this pupil.
        const QString id = async::runTask(register_.addStudent(u"S"_s, u" Ada "_s, u"Lovelace"_s, u"female"_s,
            u"2012-01-02"_s, u"c1"_s, std::nullopt, std::nullopt, std::nullopt));
        QCOMPARE(valueOf(*database, u"SELECT student_code IS NULL FROM student"_s), u"1"_s);
        // The QTRY macros keep the event loop running while they poll, which lets sync work go on
        // during the wait of up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            !valueOf(*database, u"SELECT student_code FROM student WHERE id = '"_s + id + u"'"_s).isEmpty(), 15000);
        const QString code = valueOf(*database, u"SELECT student_code FROM student WHERE id = '"_s + id + u"'"_s);
        // The prefix is the seeded school_code, followed by exactly four digits, as in
        // K7QDMX-STU-0001; the anchors reject anything before or after.
        QVERIFY2(QRegularExpression(u"^K7QDMX-STU-\\d{4}$"_s).match(code).hasMatch(), qPrintable(code));
        // Comparing with the server's own row shows that both sides hold one and the same code,
        // not merely two of the right form.
        QCOMPARE(QString::fromStdString(
                     m_server->scalar("SELECT student_code FROM student WHERE id = '" + id.toStdString() + "'")),
            code);

        // The photo: cached and queued here, uploaded in the background, its paths carried by sync.
        const auto store = std::make_shared<media::FileMediaStore>(dir.filePath(u"media"_s));
        const auto cache = std::make_shared<media::MediaCache>(store, client);
        const auto queue = std::make_shared<media::MediaUploadQueue>(client, cache);
        const students::StudentPhotoRepository photos(cache, queue, store);
        // The source is deliberately not square, so the square sizes checked further down cannot
        // come from an untouched copy.
        const QString path = async::runTask(photos.setPhoto(u"S"_s, png(1000, 800), id));
        // group_concat joins the states of all queue rows, so "done,done" demands exactly two
        // entries, the picture and its thumbnail, both finished.
        QTRY_COMPARE_WITH_TIMEOUT(
            valueOf(*database, u"SELECT group_concat(state) FROM media_upload_queue"_s), u"done,done"_s, 15000);
        // The path is a column of the student row and travels by sync, apart from the file upload,
        // so it needs its own wait.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(m_server->scalar(
                                      "SELECT photo_path FROM student WHERE id = '" + id.toStdString() + "'")),
            path, 15000);

        // A second device of the school: the row arrives with its paths, and the picture can be fetched.
        sync::testing::Device second(*m_server, m_tokens.at("secretary"));
        QTRY_COMPARE_WITH_TIMEOUT(
            second.value(u"SELECT photo_path FROM student WHERE id = '"_s + id + u"'"_s), path, 15000);
        // Read without a wait of its own: it sits in the same row as photo_path, which has just
        // been seen to arrive.
        const QString thumb = second.value(u"SELECT photo_thumb_path FROM student WHERE id = '"_s + id + u"'"_s);
        const auto secretary = sync::testing::signedInClient(*m_server, u"secretary@school.local"_s);
        const QByteArray fetched = async::runTask(secretary->storage(u"student-photos"_s).download(path));
        // The 1000 by 800 source is stored as a 512 by 512 picture, and its thumbnail as 96 by 96.
        QCOMPARE(QImage::fromData(fetched).size(), QSize(512, 512));
        QCOMPARE(QImage::fromData(async::runTask(secretary->storage(u"student-photos"_s).download(thumb))).size(),
            QSize(96, 96));

        // The pupil's parent reads it; a parent of another family of the same school does not.
        m_server->sql("INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES ('g1', 'S', "
                      "'p-parent', '"
            + id.toStdString() + "')");
        // The guardian link was written straight to the server just before, so this parent's
        // access rests on that row and not on anything the first device did.
        QVERIFY(downloads(*sync::testing::signedInClient(*m_server, u"parent@school.local"_s), path));
        QVERIFY(!downloads(*sync::testing::signedInClient(*m_server, u"other@school.local"_s), path));
        // The thumbnail is an object with its own path, so its refusal is checked separately from
        // the full picture's.
        QVERIFY(!downloads(*sync::testing::signedInClient(*m_server, u"other@school.local"_s), thumb));

        // Sync is stopped and the queue left to run dry before the globals are reset, so that
        // background work does not meet a database that has been taken away.
        async::runTask(connection.disconnect());
        QTRY_VERIFY(!queue->isDraining());
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }

private:
    std::unique_ptr<Server> m_server;
    // Keyed by the bare actor name, such as "secretary", without the mail domain.
    std::map<std::string, QString> m_tokens;
};

QTEST_MAIN(TestStudentsBackend)
#include "test_students_backend.moc"
