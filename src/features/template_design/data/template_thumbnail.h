#pragma once

#include "core/localization/document_language.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::template_design {

// What a template's picture is made from: the template's compact JSON text and the school's document language.
// Two tiles with the same key share one picture.
struct ThumbnailKey {
    QString json;
    l10n::DocumentLanguage language;

    friend bool operator==(const ThumbnailKey&, const ThumbnailKey&) = default;
    friend size_t qHash(const ThumbnailKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, key.json, int(key.language.value()));
    }
};

// Resolutions of the pictures: the tiles' and the large preview's.
inline constexpr int thumbnailDpi = 48;
inline constexpr int largePreviewDpi = 110;

// The first page of the sample card (ten subject lines) printed with the template of `key` in its language,
// rasterised at `dpi` and encoded as PNG; none when the template cannot be decoded, rendered or rasterised.
// Never throws.
QCoro::Task<std::optional<QByteArray>> renderTemplatePicture(ThumbnailKey key, int dpi);

} // namespace quillora::template_design
