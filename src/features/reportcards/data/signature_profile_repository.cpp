/*
 * Reads and writes a signer's row in the `signature_profile` table and moves the pictures that row
 * names to and from the storage bucket. The row holds object names only, so showing a picture
 * takes load() for the names and then image() for the bytes. save() calls load() itself, sends new
 * pictures through upload(), writes the row and only then removes the replaced objects. An error
 * before or during the row write thus leaves the earlier pictures in the bucket.
 */
#include "features/reportcards/data/signature_profile_repository.h"

#include "core/async/clock.h"
#include "core/session/backend_client.h"
#include "core/session/storage_bucket.h"
#include "core/session/table_query.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

const QString bucketName = u"signatures"_s;

// A missing key, a JSON null, a value of another type and an empty string all come out as none, so
// callers have one state to test.
std::optional<QString> textOrNone(const QJsonValue& value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// The counterpart of textOrNone(): none is written as an explicit null, which reads back as none.
QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Encoding covers the slash too, so an id cannot add a level to the path: "a/b" becomes "a%2Fb".
// The encoded bytes are plain ASCII, which Latin-1 reads unchanged.
QString segment(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Anything but "png" counts as JPEG, so upload() narrows the extension to the three known ones
// first.
QString contentTypeOf(const QString& ext)
{
    return ext == u"png" ? u"image/png"_s : u"image/jpeg"_s;
}

} // namespace

std::optional<QString> pictureExtension(const QString& fileName, const QByteArray& bytes)
{
    // Only the part after the last dot counts: "scan.old.PNG" gives "png". A name without a dot
    // gives an empty text and falls through to the check of the bytes.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString named = dot < 0 ? QString() : fileName.mid(dot + 1).toLower().remove(u'.');
    if (named == u"png" || named == u"jpg" || named == u"jpeg")
        return named;
    // Reached only when the name did not settle the kind. imageFormat() reads from an open device,
    // hence the buffer, and gives an empty format for content it does not recognise, which ends as
    // none.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "png")
        return u"png"_s;
    if (format == "jpeg" || format == "jpg")
        return u"jpeg"_s;
    return std::nullopt;
}

SignatureProfileRepository::SignatureProfileRepository(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
}

QString SignatureProfileRepository::objectName(
    const QString& schoolId, const QString& personId, const QString& kind, qint64 msSinceEpoch, const QString& ext)
{
    // School "s1", person "p1", kind "stamp", 5000 ms and "png" give "s1/p1/stamp-5000.png".
    // `kind` and `ext` go in unencoded, so they must already be fit for a path.
    return segment(schoolId) + u'/' + segment(personId) + u'/' + kind + u'-' + QString::number(msSinceEpoch) + u'.'
        + ext;
}

QCoro::Task<std::optional<SignatureProfile>> SignatureProfileRepository::load(QString personId, QString schoolId) const
{
    session::TableQuery query = m_client->from(u"signature_profile"_s);
    query.select(u"full_name,title,signature_path,stamp_path"_s)
        .eq(u"school_id"_s, schoolId)
        .eq(u"person_id"_s, personId)
        .limit(1);
    auto reading = query.maybeSingle();
    const std::optional<QJsonObject> row = co_await reading;
    if (!row)
        co_return std::nullopt;
    // A missing name becomes an empty text, while the other three columns become none.
    co_return SignatureProfile {(*row)[u"full_name"].toString(), textOrNone((*row)[u"title"]),
        textOrNone((*row)[u"signature_path"]), textOrNone((*row)[u"stamp_path"])};
}

QCoro::Task<std::optional<QByteArray>> SignatureProfileRepository::image(std::optional<QString> objectName) const
{
    if (!objectName || objectName->isEmpty())
        co_return std::nullopt;
    // The await stands inside the try so that a failure during the download is caught, not just
    // one while it is set up. The caller cannot tell a failed download from a profile without a
    // picture.
    try {
        const session::StorageBucket bucket = m_client->storage(bucketName);
        auto downloading = bucket.download(*objectName);
        co_return co_await downloading;
    } catch (...) {
        co_return std::nullopt;
    }
}

// The parameters are references, and `kind` is a temporary in save(). A QCoro task starts running
// at the call, so `kind` is used up in `name` before the first suspension; reading it after the
// await would touch a destroyed string.
QCoro::Task<QString> SignatureProfileRepository::upload(
    const QString& schoolId, const QString& personId, const QString& kind, const PickedPicture& picture) const
{
    QString ext = picture.ext.toLower().remove(u'.');
    if (ext != u"png" && ext != u"jpg" && ext != u"jpeg")
        ext = u"png"_s;
    // The time in the name gives a later upload a name of its own. With `upsert` off below, a
    // clash of names is an error instead of an overwrite.
    const QString name = objectName(schoolId, personId, kind, async::clock().now().toMSecsSinceEpoch(), ext);
    const session::StorageBucket bucket = m_client->storage(bucketName);
    auto uploading = bucket.upload(
        name, picture.bytes, {.cacheControl = u"3600"_s, .contentType = contentTypeOf(ext), .upsert = false});
    co_await uploading;
    co_return name;
}

QCoro::Task<> SignatureProfileRepository::save(SignatureSave values) const
{
    // Read before anything is written, for two uses: the paths to carry over when a picture is
    // left alone, and the paths to remove once they are replaced.
    auto reading = load(values.personId, values.schoolId);
    const std::optional<SignatureProfile> stored = co_await reading;

    // A new picture wins over the remove flag. With neither, the stored path is carried over,
    // because the row below writes both path columns each time and would otherwise null this one.
    std::optional<QString> signature;
    if (values.newSignature) {
        auto uploading = upload(values.schoolId, values.personId, u"signature"_s, *values.newSignature);
        signature = co_await uploading;
    } else if (!values.removeSignature && stored) {
        signature = stored->signaturePath;
    }
    // The same choice for the stamp. An upload that fails here rises before the row is written, so
    // the row still names the earlier pictures.
    std::optional<QString> stamp;
    if (values.newStamp) {
        auto uploading = upload(values.schoolId, values.personId, u"stamp"_s, *values.newStamp);
        stamp = co_await uploading;
    } else if (!values.removeStamp && stored) {
        stamp = stored->stampPath;
    }

    const QString title = values.title.trimmed();
    const QJsonObject row {{u"school_id"_s, values.schoolId}, {u"person_id"_s, values.personId},
        {u"full_name"_s, values.fullName.trimmed()},
        {u"title"_s, title.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(title)},
        {u"signature_path"_s, orNull(signature)}, {u"stamp_path"_s, orNull(stamp)},
        {u"updated_at"_s, async::clock().now().toUTC().toString(Qt::ISODateWithMs)}};
    session::TableQuery query = m_client->from(u"signature_profile"_s);
    // The conflict key keeps one row per school and person: the first save inserts it, later ones
    // update it.
    query.upsert(row, {.onConflict = u"school_id,person_id"_s});
    auto writing = query.execute();
    co_await writing;

    // An object goes when the row's new path differs from it. That covers a replaced picture and a
    // removed one, since a path never equals none; a picture carried over compares equal and
    // stays.
    QStringList replaced;
    if (stored && stored->signaturePath && stored->signaturePath != signature)
        replaced.append(*stored->signaturePath);
    if (stored && stored->stampPath && stored->stampPath != stamp)
        replaced.append(*stored->stampPath);
    if (replaced.isEmpty())
        co_return;
    // Removal has to follow the row write: done earlier, a failed write would leave the row naming
    // objects that are gone.
    try {
        const session::StorageBucket bucket = m_client->storage(bucketName);
        auto removing = bucket.remove(replaced);
        co_await removing;
    } catch (...) {
        // The row names the new pictures already; the old ones stay unreferenced.
    }
}

} // namespace quillora::reportcards
