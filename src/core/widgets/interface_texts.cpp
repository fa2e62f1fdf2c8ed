/*
 * Holds the catalogue the interface reads and, on a change, swaps it before telling anyone, so
 * followers and widgets read the new texts.
 */
#include "core/widgets/interface_texts.h"

#include "core/widgets/language_follow.h"
#include "l10n/catalogues.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quillora::widgets {
namespace {
std::shared_ptr<const UiTexts>& current()
{
    static std::shared_ptr<const UiTexts> texts = l10n::l10nFor();
    return texts;
}
} // namespace

const UiTexts& uiTexts()
{
    return *current();
}

const UiTexts& englishTexts()
{
    static const std::unique_ptr<UiTexts> english = l10n::l10nFor();
    return *english;
}

void setUiTexts(std::shared_ptr<const UiTexts> texts)
{
    // Must not be null, as uiTexts() dereferences it. The old catalogue may be freed here, which
    // ends references taken from it earlier.
    current() = std::move(texts);
    detail::applyLanguageFollowers();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
}

} // namespace quillora::widgets
