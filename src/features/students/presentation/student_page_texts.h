#pragma once

#include "core/widgets/interface_texts.h"

#include <QString>

namespace quillora::students {

// The messages of a pupil's page that take the pupil's name or an error's text, in the interface language.
QString removeTitleText(const widgets::UiTexts& texts, const QString& name);
QString removedText(const widgets::UiTexts& texts, const QString& name);
QString restoredText(const widgets::UiTexts& texts, const QString& name);
QString deleteTitleText(const widgets::UiTexts& texts, const QString& name);
QString deleteFailedText(const widgets::UiTexts& texts, const QString& error);

} // namespace quillora::students
