/*
 * Builds the short messages of a pupil's page by putting one value, a name or an error's text,
 * where the template has {0}. Each public function hands its English and French templates to one
 * helper, which picks the language from the texts it is given. Nothing is kept between calls.
 */
#include "features/students/presentation/student_page_texts.h"

#include "l10n/message_rendering.h"

namespace quillora::students {

namespace {

// The interface shows English or French, never both.
QString inLanguage(const widgets::UiTexts& texts, QStringView english, QStringView french, const QString& value)
{
    const l10n::detail::MergedTemplates message(english, french, {value});
    // A locale name that begins with "fr", such as fr_CA, gives French; every other name falls
    // back to English.
    return texts.localeName().startsWith(u"fr") ? message.french() : message.english();
}

} // namespace

QString removeTitleText(const widgets::UiTexts& texts, const QString& name)
{
    return inLanguage(texts, u"Remove {0} from the school?", u"Retirer {0} de l'établissement ?", name);
}

QString removedText(const widgets::UiTexts& texts, const QString& name)
{
    return inLanguage(texts, u"{0} was removed from the school.", u"{0} a été retiré de l'établissement.", name);
}

QString restoredText(const widgets::UiTexts& texts, const QString& name)
{
    return inLanguage(texts, u"{0} is back on the rolls.", u"{0} est de nouveau inscrit.", name);
}

QString deleteTitleText(const widgets::UiTexts& texts, const QString& name)
{
    return inLanguage(texts, u"Delete {0} permanently?", u"Supprimer définitivement {0} ?", name);
}

QString deleteFailedText(const widgets::UiTexts& texts, const QString& error)
{
    return inLanguage(texts, u"Could not delete: {0}", u"Suppression impossible : {0}", error);
}

} // namespace quillora::students
