#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace quillora::media {

// The two sizes of a stored picture, in this order; kept by name in `media_cache.kind`.
enum class MediaKind { full, thumb };

// "full" or "thumb".
QString mediaKindName(MediaKind kind);

// One object in backend storage. The school is recorded with the cached entry but is no part of the identity:
// two references that differ only in school are equal and share one entry.
struct MediaRef {
    QString bucket; // "student-photos"
    QString objectPath; // path inside the bucket
    QString schoolId;
    MediaKind kind = MediaKind::full;

    // "<bucket>/<object path>": the file, the download in flight and the `media_cache` rows of the object, the
    // same for every kind and school.
    QString cacheKey() const { return bucket + u'/' + objectPath; }

    friend bool operator==(const MediaRef& a, const MediaRef& b)
    {
        return a.bucket == b.bucket && a.objectPath == b.objectPath && a.kind == b.kind;
    }
};

size_t qHash(const MediaRef& ref, size_t seed = 0) noexcept;

} // namespace quillora::media
