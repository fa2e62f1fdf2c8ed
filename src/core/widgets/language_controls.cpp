/*
 * Lets the user pick the interface language, from a menu button or a row of segments, and ask for
 * a theme change. None of the controls applies a choice itself: they report it by signal or
 * callback, and the owner sends the result back through the setters. Automatic is a missing value
 * outside and the string auto inside, converted at each edge. The menu and theme buttons redraw
 * from stored state in refresh(), which also runs on a LanguageChange event.
 */
#include "core/widgets/language_controls.h"

#include "core/adaptive/screen_shape.h"
#include "core/adaptive/window_size_watch.h"
#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {
// Stored in actions and segments beside the language codes, so no language may use this as its
// code.
const QString autoValue = u"auto"_s;

// An unlisted code gives no value, the same result as automatic: fr returns fr, de returns
// nullopt.
LanguageChoice choiceOf(const QString& value)
{
    for (const InterfaceLanguage& language : interfaceLanguages()) {
        if (language.code == value)
            return language.code;
    }
    return std::nullopt;
}

theme::Icon::Color colorOr(const std::optional<QColor>& color, theme::ColorRole role)
{
    return color ? theme::Icon::Color(*color) : theme::Icon::Color(role);
}
} // namespace

const QList<InterfaceLanguage>& interfaceLanguages()
{
    // The order here is the order of the menu entries and of the segments after automatic.
    static const QList<InterfaceLanguage> languages {{u"en"_s, u"English"_s}, {u"fr"_s, u"Français"_s}};
    return languages;
}

LanguageMenuButton::LanguageMenuButton(bool showCode, std::optional<QColor> color, QWidget* parent)
    : QToolButton(parent)
    , m_showCode(showCode)
    , m_color(std::move(color))
    , m_menu(new QMenu(this))
{
    setObjectName(u"languageMenuButton"_s);
    m_menu->setObjectName(u"languageMenu"_s);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setIcon(theme::Icon::icon(u"translate"_s, colorOr(m_color, theme::ColorRole::onSurfaceVariant)));
    setIconSize(QSize(20, 20));
    setToolButtonStyle(showCode ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    theme::setTextStyle(this, theme::TextStyle::labelLarge);
    setBold(this);
    // HexArgb keeps the alpha, so half-transparent white becomes #80ffffff; the plain name would
    // drop it.
    if (m_color)
        setStyleSheet(u"QToolButton { color: %1; }"_s.arg(m_color->name(QColor::HexArgb)));
    setCursor(Qt::PointingHandCursor);

    auto* group = new QActionGroup(m_menu);
    group->setExclusive(true);
    m_auto = m_menu->addAction(QString());
    m_auto->setData(autoValue);
    for (const InterfaceLanguage& language : interfaceLanguages())
        m_menu->addAction(language.nativeName)->setData(language.code);
    for (QAction* action : m_menu->actions()) {
        action->setCheckable(true);
        group->addAction(action);
    }
    connect(m_menu, &QMenu::triggered, this, [this](QAction* action) {
        const QString value = action->data().toString();
        // With automatic in force, picking French emits fr, and the refresh after it puts the mark
        // back on automatic unless a handler has already called setExplicitLanguage().
        Q_EMIT languageChosen(value == autoValue ? std::nullopt : choiceOf(value));
        refresh(); // the mark shows the choice in force until it comes back through setExplicitLanguage
    });
    refresh();
}

void LanguageMenuButton::setExplicitLanguage(LanguageChoice language)
{
    m_explicit = std::move(language);
    refresh();
}

void LanguageMenuButton::setLanguageInForce(const QString& code)
{
    m_inForce = code;
    refresh();
}

void LanguageMenuButton::refresh()
{
    setToolTip(uiTexts().settingsAppLanguage());
    widgets::bindText(m_auto, &widgets::UiTexts::languageAuto);
    const QString marked = m_explicit.value_or(autoValue);
    for (QAction* action : m_menu->actions())
        action->setChecked(action->data().toString() == marked);
    // The code in force, not the explicit choice, so automatic can still show FR for fr.
    setText(m_showCode ? m_inForce.toUpper() : QString());
}

void LanguageMenuButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QToolButton::changeEvent(event);
}

AppLanguageSelector::AppLanguageSelector(
    LanguageChoice current, std::function<void(LanguageChoice)> onChanged, ShownText autoLabel, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_onChanged(std::move(onChanged))
{
    setObjectName(u"appLanguageSelector"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QList<std::pair<QString, QString>> segments {{autoValue, autoLabel.text()}};
    for (const InterfaceLanguage& language : interfaceLanguages())
        segments.append({language.code, language.nativeName});
    for (qsizetype i = 0; i < segments.size(); ++i) {
        auto* segment = new QPushButton(segments[i].second, this);
        segment->setObjectName(u"languageSegment_"_s + segments[i].first);
        // "Automatic" in each new language; the languages keep their own names.
        if (i == 0)
            showText(segment, autoLabel);
        segment->setCheckable(true);
        // With two languages the three segments become first, middle and last.
        segment->setProperty("segment", i == 0 ? u"first"_s : i + 1 == segments.size() ? u"last"_s : u"middle"_s);
        segment->setProperty("value", segments[i].first);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(segment);
        row->addWidget(segment);
    }
    m_group->setExclusive(true);
    setCurrent(current);
    // buttonClicked comes from clicks, not from setChecked(), so setCurrent() does not call back.
    // Clicking the segment already checked reports its value again.
    connect(m_group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        const QString value = button->property("value").toString();
        if (m_onChanged)
            m_onChanged(value == autoValue ? std::nullopt : choiceOf(value));
    });
    // Full width on narrow windows, its natural width from 600 on.
    new adaptive::WindowSizeWatch(this, [this](QSize window) {
        setSizePolicy(adaptive::isNarrowWidth(window.width()) ? QSizePolicy::Expanding : QSizePolicy::Maximum,
            QSizePolicy::Fixed);
    });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void AppLanguageSelector::setCurrent(LanguageChoice current)
{
    const QString value = current.value_or(autoValue);
    // An exclusive group ignores unchecking its checked button; the old mark goes when the
    // matching segment is checked. A code that matches no segment therefore leaves the marks as
    // they were.
    for (QAbstractButton* button : m_group->buttons())
        button->setChecked(button->property("value").toString() == value);
}

LanguageChoice AppLanguageSelector::current() const
{
    const QAbstractButton* checked = m_group->checkedButton();
    // No segment is checked if the constructor was given an unknown code; that reads as automatic.
    const QString value = checked ? checked->property("value").toString() : autoValue;
    return value == autoValue ? std::nullopt : choiceOf(value);
}

ThemeToggleButton::ThemeToggleButton(std::optional<QColor> color, QWidget* parent)
    : QToolButton(parent)
    , m_color(std::move(color))
{
    setObjectName(u"themeToggleButton"_s);
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    // A click only emits; the icon turns when the owner calls setDark().
    connect(this, &QToolButton::clicked, this, &ThemeToggleButton::toggleRequested);
    refresh();
}

void ThemeToggleButton::setDark(bool dark)
{
    m_dark = dark;
    refresh();
}

void ThemeToggleButton::refresh()
{
    // Shows the theme a click would lead to: when dark, the light_mode icon and the text for
    // switching to light.
    setIcon(theme::Icon::icon(
        m_dark ? u"light_mode"_s : u"dark_mode"_s, colorOr(m_color, theme::ColorRole::onSurfaceVariant)));
    setToolTip(m_dark ? uiTexts().themeSwitchToLight() : uiTexts().themeSwitchToDark());
}

void ThemeToggleButton::changeEvent(QEvent* event)
{
    // The tooltip was copied from the catalogue as plain text, so it has to be set anew.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QToolButton::changeEvent(event);
}

} // namespace quillora::widgets
