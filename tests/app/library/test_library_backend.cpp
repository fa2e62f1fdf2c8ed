// The library's repository against the server in-process (SQLite, and PostgreSQL beside scripts/with-postgres):
// where an upload lands and what its row holds, review and promotion, and what another school cannot do.
#include "library_fixture.h"

#include "core/session/backend_error.h"
#include "core/session/storage_bucket.h"
#include "core/session/table_query.h"

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

using namespace library_test;
using namespace quillora::library;
using quillora::async::runTask;

namespace {

// A fixed instant handed to the repository as its clock, so the values derived from the time can
// be written out in advance. In milliseconds it is 1772440200000, the number expected in the first
// file name.
const QDateTime kAt = QDateTime(QDate(2026, 3, 2), QTime(8, 30), QTimeZone::utc());

// Builds the upload the tests vary by its two arguments. With review set, the role is student and
// the stored row is expected to be pending; without it, the role is teacher and the row is
// published at once. The content is 15 bytes long, which is the size checked later, and uploaderId
// is left for the caller to fill.
MaterialUpload lessonUpload(bool review, const QString& fileName)
{
    return MaterialUpload {.review = review,
        .title = u"Fractions"_s,
        .authors = u"A. Bell"_s,
        .description = u"Chapter 3"_s,
        .categoryName = u"Maths"_s,
        .type = LibraryMaterialType::pdf,
        .scope = LibraryScope::school,
        .schoolId = u"S"_s,
        .fileName = fileName,
        .bytes = QByteArray("%PDF-1.4 lesson"),
        .uploaderRole = review ? std::optional(u"student"_s) : std::optional(u"teacher"_s)};
}

} // namespace

// One server serves all the tests here, so rows and files left by one test are still there in the
// next. The tests therefore look rows up by the id or path they have just been given, not by
// counting a whole table.
class TestLibraryBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryServer> m_school;

    // Reads the row back as the principal, whichever user is being tested, so a check shows what
    // was stored and does not depend on what that user may see.
    QJsonObject row(const QString& id)
    {
        const auto principal = m_school->client(u"principal"_s);
        return runTask(principal->from(u"library_material"_s).select(u"*"_s).eq(u"id"_s, id).single());
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test and cleanupTestCase once after the last, not
    // around each test.
    void initTestCase() { m_school = std::make_unique<LibraryServer>(); }
    void cleanupTestCase() { m_school.reset(); }

    void schoolUploadLandsWithItsColumns()
    {
        const auto teacher = m_school->repository(u"teacher"_s, [] { return kAt; });
        MaterialUpload upload = lessonUpload(false, u"Lesson 3.PDF"_s);
        // The id comes from the signed-in session, not from a literal, so the row's uploaded_by is
        // compared with the person the server itself reports.
        upload.uploaderId = runTask(teacher->currentPersonId());
        QCOMPARE(upload.uploaderId, std::optional(u"p-teacher"_s));
        const QString id = runTask(teacher->uploadMaterial(upload));
        const QJsonObject stored = row(id);
        // The expected path is scope, school, type, milliseconds and the extension of the given
        // file name with its case kept: school/S/pdf_1772440200000.PDF.
        const QString path = u"school/S/pdf_"_s + QString::number(kAt.toMSecsSinceEpoch()) + u".PDF"_s;
        QCOMPARE(stored.value(u"storage_path"_s).toString(), path);
        QCOMPARE(stored.value(u"scope"_s).toString(), u"school"_s);
        QCOMPARE(stored.value(u"school_id"_s).toString(), u"S"_s);
        QCOMPARE(stored.value(u"status"_s).toString(), u"published"_s);
        // Sixteen characters reach as far as the minute, so differences in how seconds and time
        // zone are written do not matter.
        QCOMPARE(stored.value(u"published_at"_s).toString().left(16), u"2026-03-02T08:30"_s);
        QCOMPARE(stored.value(u"original_name"_s).toString(), u"Lesson 3.PDF"_s);
        QCOMPARE(stored.value(u"size_bytes"_s).toInteger(), 15);
        QCOMPARE(stored.value(u"storage_bucket"_s).toString(), u"library"_s);
        QCOMPARE(stored.value(u"uploaded_by"_s).toString(), u"p-teacher"_s);
        QCOMPARE(stored.value(u"uploaded_by_role"_s).toString(), u"teacher"_s);
        QCOMPARE(stored.value(u"category_name"_s).toString(), u"Maths"_s);
        QCOMPARE(runTask(teacher->downloadBytes(path)), QByteArray("%PDF-1.4 lesson"));

        // A second upload in the same millisecond takes the next name; the first file stays whole.
        MaterialUpload again = lessonUpload(false, u"Lesson 3.PDF"_s);
        // Different content makes an overwrite visible: if the second upload had taken the first
        // path, the last download would return "other".
        again.bytes = "other";
        const QString second = runTask(teacher->uploadMaterial(again));
        // The clock still returns the same instant, so the name ending in 1772440200001 can only
        // come from stepping past the one already taken.
        QCOMPARE(row(second).value(u"storage_path"_s).toString(),
            u"school/S/pdf_"_s + QString::number(kAt.toMSecsSinceEpoch() + 1) + u".PDF"_s);
        QCOMPARE(runTask(teacher->downloadBytes(path)), QByteArray("%PDF-1.4 lesson"));
    }

    // Follows one pupil's submission from pending through promotion to a refused second promotion,
    // then a second submission that is rejected before anyone approves it.
    void reviewAndPromotion()
    {
        const auto pupil = m_school->repository(u"pupil"_s);
        // The file name has no extension, which is why the path is expected to end in .bin.
        const QString id = runTask(pupil->uploadMaterial(lessonUpload(true, u"notes"_s)));
        QJsonObject stored = row(id);
        QCOMPARE(stored.value(u"status"_s).toString(), u"pending"_s);
        QVERIFY(stored.value(u"published_at"_s).isNull());
        QVERIFY(stored.value(u"storage_path"_s).toString().endsWith(u".bin"_s));

        const auto reviewer = m_school->repository(u"class_master"_s);
        // Filled by hand from the stored row, as a reviewer's screen would hold it. The storage
        // path matters most: the general copy is expected to carry the same one.
        LibraryMaterial material {.id = id,
            .title = u"Fractions"_s,
            .authors = u"A. Bell"_s,
            .storagePath = stored.value(u"storage_path"_s).toString(),
            .sizeBytes = 15};
        const std::optional<QString> me = runTask(reviewer->currentPersonId());
        // One call has two effects that are checked separately: the school's own row becomes
        // published with its validator, and a new row appears in the general scope.
        runTask(reviewer->promoteToGeneral(material, me));
        QCOMPARE(row(id).value(u"status"_s).toString(), u"published"_s);
        QCOMPARE(row(id).value(u"validated_by"_s).toString(), u"p-class_master"_s);
        // Promoted twice, by a second reviewer who had it on screen: refused, and still one general copy.
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(reviewer->promoteToGeneral(material, me)));
        const auto principal = m_school->client(u"principal"_s);
        // The copy's id is not known here, so it is found by scope and shared storage path.
        // Exactly one match also shows that the refused second promotion left no row behind.
        const QJsonArray general = runTask(principal->from(u"library_material"_s)
                                               .select(u"*"_s)
                                               .eq(u"scope"_s, u"general"_s)
                                               .eq(u"storage_path"_s, *material.storagePath)
                                               .rows());
        QCOMPARE(general.size(), 1);
        const QJsonObject copy = general.at(0).toObject();
        QCOMPARE(copy.value(u"status"_s).toString(), u"published"_s);
        QCOMPARE(copy.value(u"uploaded_by"_s).toString(), u"p-class_master"_s);
        // A general row belongs to no school, while its uploader is the reviewer who promoted it
        // and not the pupil.
        QVERIFY(copy.value(u"school_id"_s).isNull());

        // A submission rejected meanwhile is not published by a late approval, nor copied.
        const QString other = runTask(pupil->uploadMaterial(lessonUpload(true, u"essay.pdf"_s)));
        // The principal rejects while the class master still has the submission to decide on, so
        // both of the reviewer's calls below act on outdated knowledge.
        runTask(m_school->repository(u"principal"_s)->reject(other, u"Not suitable"_s, std::nullopt));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(reviewer->approveToSchool(other, me)));
        material.id = other;
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(reviewer->promoteToGeneral(material, me)));
        QCOMPARE(row(other).value(u"status"_s).toString(), u"rejected"_s);
        QCOMPARE(row(other).value(u"rejection_reason"_s).toString(), u"Not suitable"_s);
    }

    // Tries each way in twice over: through the repository and directly through the storage and
    // table clients, so a refusal cannot rest on checks made in the repository alone. The
    // teacher's reads at the end show that nothing changed.
    void anotherSchoolReachesNothing()
    {
        const auto teacher = m_school->repository(u"teacher"_s);
        const QString id = runTask(teacher->uploadMaterial(lessonUpload(false, u"plan.pdf"_s)));
        const QString path = row(id).value(u"storage_path"_s).toString();
        const auto intruder = m_school->repository(u"intruder"_s);
        const auto intruderClient = m_school->client(u"intruder"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(intruder->downloadBytes(path)));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(intruder->signedUrl(path)));
        const quillora::session::StorageBucket bucket = intruderClient->storage(u"library"_s);
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(bucket.update(path, "replaced")));
        // Upsert asks to replace an existing file. Without it, the upload could be refused merely
        // because the name is taken, which would say nothing about access.
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(bucket.upload(path, "replaced", {.upsert = true})));
        // This call is not expected to throw, so its lack of effect is proved only by the
        // teacher's download further down.
        runTask(bucket.remove({path}));
        // A row of another school is filtered out of the result: the query succeeds and returns an
        // empty list.
        QVERIFY(runTask(intruderClient->from(u"library_material"_s).select(u"id"_s).eq(u"id"_s, id).rows()).isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(intruder->deleteMaterial(id)));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(intruder->reject(id, u"x"_s, std::nullopt)));
        // Nor its own row pointing into the first school's folder.
        MaterialUpload theirs = lessonUpload(false, u"plan.pdf"_s);
        // The signed-in user is the intruder, while the school named in the upload decides the
        // folder and the row's school_id.
        theirs.schoolId = u"S"_s;
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(intruder->uploadMaterial(theirs)));

        QCOMPARE(runTask(teacher->downloadBytes(path)), QByteArray("%PDF-1.4 lesson"));
        QCOMPARE(row(id).value(u"status"_s).toString(), u"published"_s);
        // The school's remover takes the row out; the file stays for any copy that shares it.
        runTask(m_school->repository(u"principal"_s)->deleteMaterial(id));
        // A promoted copy carries the same storage_path as its school row, so deleting the file
        // along with the row would leave that copy pointing at nothing.
        QCOMPARE(runTask(teacher->downloadBytes(path)), QByteArray("%PDF-1.4 lesson"));
    }
};

// Builds a main with a QCoreApplication: an event loop without a GUI. The .moc include must follow
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLibraryBackend)
#include "test_library_backend.moc"
