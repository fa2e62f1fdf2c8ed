#pragma once

#include "core/widgets/shown_text.h"

#include <QColor>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QMenu;

namespace quillora::widgets {

// A language choice: the code of an interface language ("en", "fr"), or none for automatic.
using LanguageChoice = std::optional<QString>;

struct InterfaceLanguage {
    QString code;
    QString nativeName; // shown the same in every interface language
};
// English, then French.
const QList<InterfaceLanguage>& interfaceLanguages();

// The interface-language menu: a translate icon (and, with showCode, the code of the language in force),
// opening Automatic, English and Français with the current choice marked. Choosing an entry reports it,
// also when it is the current one.
class LanguageMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit LanguageMenuButton(
        bool showCode = false, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    // What the user chose (none: automatic) and the language the interface shows.
    void setExplicitLanguage(LanguageChoice language);
    void setLanguageInForce(const QString& code);
    LanguageChoice explicitLanguage() const { return m_explicit; }
    QMenu* languageMenu() const { return m_menu; }

Q_SIGNALS:
    void languageChosen(LanguageChoice language);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    bool m_showCode;
    std::optional<QColor> m_color;
    LanguageChoice m_explicit;
    QString m_inForce = QStringLiteral("en");
    QMenu* m_menu;
    QAction* m_auto;
};

// The same three choices as a segmented control, for the settings page; it fills the width on windows
// narrower than 600.
class AppLanguageSelector : public QWidget {
    Q_OBJECT
public:
    AppLanguageSelector(LanguageChoice current, std::function<void(LanguageChoice)> onChanged, ShownText autoLabel,
        QWidget* parent = nullptr);

    void setCurrent(LanguageChoice current);
    LanguageChoice current() const;

private:
    QButtonGroup* m_group;
    std::function<void(LanguageChoice)> m_onChanged;
};

// A light/dark switch: in dark mode it offers the light theme, otherwise the dark one.
class ThemeToggleButton : public QToolButton {
    Q_OBJECT
public:
    explicit ThemeToggleButton(std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    void setDark(bool dark);
    bool dark() const { return m_dark; }

Q_SIGNALS:
    void toggleRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    std::optional<QColor> m_color;
    bool m_dark = false;
};

} // namespace quillora::widgets
