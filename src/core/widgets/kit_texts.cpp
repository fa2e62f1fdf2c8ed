/*
 * Supplies the screen kit's texts from pairs of English and French literals written in the
 * getters. A catalogue's language is fixed when it is built, so switching language means replacing
 * the shared catalogue through setUiTexts(). Widgets then learn of it by a LanguageChange event
 * and have to fetch their texts again, since a QString got earlier does not change.
 */
#include "core/widgets/kit_texts.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {
std::shared_ptr<const UiTexts>& current()
{
    static std::shared_ptr<const UiTexts> texts = std::make_shared<KitTexts>(KitTexts::Language::english);
    return texts;
}
} // namespace

// In each getter the English text comes first, as pick() returns its second argument for French
// only.
QString KitTexts::commonCancel() const
{
    return pick(u"Cancel"_s, u"Annuler"_s);
}
QString KitTexts::commonConfirm() const
{
    return pick(u"Confirm"_s, u"Confirmer"_s);
}
QString KitTexts::commonGoHome() const
{
    return pick(u"Go to the home screen"_s, u"Aller à l'écran d'accueil"_s);
}
QString KitTexts::commonTechnicalDetails() const
{
    return pick(u"Technical details"_s, u"Détails techniques"_s);
}
QString KitTexts::errorUnexpectedTitle() const
{
    return pick(u"Something went wrong"_s, u"Une erreur s'est produite"_s);
}
QString KitTexts::errorUnexpectedBody() const
{
    return pick(u"This screen could not be shown. Your work is saved on this device and nothing has been lost."_s,
        u"Cet écran n'a pas pu s'afficher. Votre travail est enregistré sur cet appareil et rien n'a été perdu."_s);
}
QString KitTexts::routeNotFoundTitle() const
{
    return pick(u"That page does not exist"_s, u"Cette page n'existe pas"_s);
}
QString KitTexts::routeNotFoundBody() const
{
    return pick(u"The link may be out of date, or the address may have a typo."_s,
        u"Le lien est peut-être périmé, ou l'adresse contient une faute de frappe."_s);
}
QString KitTexts::pickDate() const
{
    return pick(u"Pick a date"_s, u"Choisir une date"_s);
}
QString KitTexts::settingsAppLanguage() const
{
    return pick(u"App language"_s, u"Langue de l'application"_s);
}
QString KitTexts::languageAuto() const
{
    return pick(u"Automatic"_s, u"Automatique"_s);
}
QString KitTexts::themeSwitchToLight() const
{
    return pick(u"Switch to the light theme"_s, u"Passer au thème clair"_s);
}
QString KitTexts::themeSwitchToDark() const
{
    return pick(u"Switch to the dark theme"_s, u"Passer au thème sombre"_s);
}

const UiTexts& uiTexts()
{
    return *current();
}

const UiTexts& englishTexts()
{
    // Separate from current(), so this reference stays valid when setUiTexts() replaces the
    // interface catalogue.
    static const KitTexts english(KitTexts::Language::english);
    return english;
}

void setUiTexts(std::shared_ptr<const UiTexts> texts)
{
    // Swapped before the events go out, or widgets would fetch the old texts again. The pointer
    // must not be null, because uiTexts() dereferences it.
    current() = std::move(texts);
    // Only top-level windows are addressed; QWidget passes a LanguageChange on to its children.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
}

} // namespace quillora::widgets
