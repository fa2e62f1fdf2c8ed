#include "core/widgets/interface_texts.h"

#include "core/widgets/shown_texts.h"
#include "l10n/catalogues.h"
#include "l10n/message_table.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QWidget>

namespace quillora::widgets {
namespace {
std::shared_ptr<const UiTexts>& current()
{
    static std::shared_ptr<const UiTexts> texts = l10n::l10nFor();
    return texts;
}

// Each message of the former catalogue that reads otherwise in the current one, by its former text. Where
// messages share a former text, a common one ("common…") gives the new text, else the first in the table; a
// screen that means another one sets its own text when told of the new language.
QHash<QString, QString>& formerToCurrent()
{
    static QHash<QString, QString> texts;
    return texts;
}

QHash<QString, QString> translationBetween(const UiTexts& former, const UiTexts& now)
{
    QHash<QString, QString> texts;
    if (former.localeName() == now.localeName())
        return texts;
    for (int index = 0; index < l10n::messageKeyCount; ++index) {
        const auto key = l10n::MessageKey(index);
        QString was = former.text(key);
        if (was.isEmpty() || (texts.contains(was) && !l10n::detail::keyName(key).startsWith(QLatin1String("common"))))
            continue;
        if (QString next = now.text(key); next != was)
            texts.insert(std::move(was), std::move(next));
    }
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

QString retranslated(const QString& shown)
{
    return formerToCurrent().value(shown, shown);
}

void setUiTexts(std::shared_ptr<const UiTexts> texts)
{
    const std::shared_ptr<const UiTexts> former = std::exchange(current(), std::move(texts));
    formerToCurrent() = translationBetween(*former, *current());
    const auto translate = [](const QString& shown) { return retranslated(shown); };
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (!formerToCurrent().isEmpty())
        for (QWidget* window : windows)
            translateShownTexts(window, translate);
    for (QWidget* window : windows) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
}

} // namespace quillora::widgets
