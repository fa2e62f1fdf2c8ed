/*
 * Names the picture kinds and hashes references by the same three fields operator== compares,
 * leaving out the school.
 */
#include "data/media/media_ref.h"

using namespace Qt::StringLiterals;

namespace quillora::media {

QString mediaKindName(MediaKind kind)
{
    return kind == MediaKind::thumb ? u"thumb"_s : u"full"_s;
}

size_t qHash(const MediaRef& ref, size_t seed) noexcept
{
    return qHashMulti(seed, ref.bucket, ref.objectPath, int(ref.kind));
}

} // namespace quillora::media
