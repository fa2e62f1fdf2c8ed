#pragma once

// What the language tests share: how QCOMPARE prints the languages, and the optional language of a choice.

#include "core/localization/app_language.h"
#include "core/localization/document_language.h"

#include <QMetaType>
#include <QTest>

#include <optional>

using Language = std::optional<quillora::l10n::AppLanguage>;
Q_DECLARE_METATYPE(Language)
Q_DECLARE_METATYPE(quillora::l10n::DocumentLanguage)

inline constexpr Language automatic = std::nullopt;

namespace quillora::l10n {

inline char* toString(const AppLanguage& language)
{
    return QTest::toString(language.toString());
}

inline char* toString(const DocumentLanguage& language)
{
    return QTest::toString(language.toString());
}

} // namespace quillora::l10n
