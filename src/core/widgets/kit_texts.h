#pragma once

#include <QString>

#include <memory>

// The texts of the screen kit in the interface language. The getters carry the message keys' names.
namespace quillora::widgets {

class KitTexts {
public:
    enum class Language { english, french };
    explicit KitTexts(Language language)
        : m_language(language)
    {
    }

    QString commonCancel() const;
    QString commonConfirm() const;
    QString commonGoHome() const;
    QString commonTechnicalDetails() const;
    QString errorUnexpectedTitle() const;
    QString errorUnexpectedBody() const;
    QString routeNotFoundTitle() const;
    QString routeNotFoundBody() const;
    QString pickDate() const;
    QString settingsAppLanguage() const;
    QString languageAuto() const;
    QString themeSwitchToLight() const;
    QString themeSwitchToDark() const;

private:
    QString pick(const QString& english, const QString& french) const
    {
        return m_language == Language::french ? french : english;
    }

    Language m_language;
};

using UiTexts = KitTexts;

// The catalogue of the interface language; English until the application sets one.
const UiTexts& uiTexts();
// The English catalogue, for views that may show where no language is known.
const UiTexts& englishTexts();
// Changes the interface catalogue and tells every widget (QEvent::LanguageChange), so that shown texts
// change in place.
void setUiTexts(std::shared_ptr<const UiTexts> texts);

} // namespace quillora::widgets
