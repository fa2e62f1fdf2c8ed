#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace quillora::widgets {
class LanguageMenuButton;
class ThemeToggleButton;
} // namespace quillora::widgets

namespace quillora::sign_in {

// The interface-language menu and the light/dark switch of the sign-in pages, side by side, wired to the user's
// language choice and the theme mode.
class ScreenControls : public QWidget {
    Q_OBJECT
public:
    ScreenControls(bool showCode, std::optional<QColor> color, QWidget* parent = nullptr);

    // Wires a language menu and a light/dark switch placed elsewhere the same way, for as long as `owner` lives.
    static void wire(QObject* owner, widgets::LanguageMenuButton* language, widgets::ThemeToggleButton* theme);

    widgets::LanguageMenuButton* languageMenu() const { return m_language; }
    widgets::ThemeToggleButton* themeToggle() const { return m_theme; }

private:
    widgets::LanguageMenuButton* m_language;
    widgets::ThemeToggleButton* m_theme;
};

} // namespace quillora::sign_in
