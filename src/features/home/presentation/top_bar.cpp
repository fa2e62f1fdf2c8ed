/*
 * Builds the top row of the wide frames and its account controls. TopBar's constructor fills the
 * row from left to right, asking the shell part factories for the optional buttons, and
 * setWindowWidth later adapts the brand's size and the name display. The controls follow provider
 * state through state::watch, and user actions go back through the providers' notifiers. The user
 * and the memberships are held by value from construction, so a bar doesn't pick up a changed
 * active school by itself.
 */
#include "features/home/presentation/top_bar.h"

#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/theme/theme_mode_controller.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_controls.h"
#include "core/widgets/leave_guard.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/presentation/school_brand.h"
#include "features/home/presentation/section_pages.h"
#include "l10n/app_localizations.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {
constexpr int kAvatarRadius = 15;
constexpr int kNameMaxWidth = 180;

// Used by both sizeHint and paintEvent, so the name is measured in the font it is drawn in.
QFont nameFont()
{
    QFont font = theme::textFont(theme::TextStyle::bodyMedium);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

ProfileButton::ProfileButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(u"profile_button"_s);
    setCursor(Qt::PointingHandCursor);
    state::watch(this, auth::userDisplayNameProvider, [this](const QString& name) { setDisplayName(name); });
}

// The initial comes from the trimmed name, so " ana " shows A and a blank name shows ?, while
// m_name keeps the text as given. The width hint can depend on the name, hence updateGeometry.
void ProfileButton::setDisplayName(const QString& name)
{
    m_name = name;
    const QString trimmed = name.trimmed();
    m_initial = trimmed.isEmpty() ? u"?"_s : trimmed.left(1).toUpper();
    setAccessibleName(trimmed);
    updateGeometry();
    update();
}

void ProfileButton::setShowName(bool show)
{
    m_showName = show;
    updateGeometry();
    update();
}

// With the name shown, a text 100 px wide asks for 38 + 8 + 102 = 148; paintEvent starts the text
// at 42 and keeps 4 free on the right, which leaves it the same 102. Texts from 178 px on are
// capped at 180, for 226 in all.
QSize ProfileButton::sizeHint() const
{
    int width = 4 + kAvatarRadius * 2 + 4;
    if (m_showName)
        width += 8 + std::min(kNameMaxWidth, QFontMetrics(nameFont()).horizontalAdvance(m_name) + 2);
    return {width, kAvatarRadius * 2 + 8};
}

void ProfileButton::paintEvent(QPaintEvent*)
{
    using theme::ColorRole;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    const QRectF avatar(4, (height() - kAvatarRadius * 2) / 2.0, kAvatarRadius * 2, kAvatarRadius * 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::themeColor(ColorRole::primaryContainer));
    painter.drawEllipse(avatar);
    QFont initialFont = theme::textFont(theme::TextStyle::bodyMedium);
    initialFont.setPixelSize(13);
    initialFont.setWeight(QFont::DemiBold);
    painter.setFont(initialFont);
    painter.setPen(theme::themeColor(ColorRole::onPrimaryContainer));
    painter.drawText(avatar, Qt::AlignCenter, m_initial);
    if (!m_showName)
        return;
    painter.setFont(nameFont());
    painter.setPen(theme::themeColor(ColorRole::onSurface));
    const QRectF text(avatar.right() + 8, 0, width() - avatar.right() - 8 - 4, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(nameFont()).elidedText(m_name, Qt::ElideRight, std::min(kNameMaxWidth, int(text.width()))));
}

AccountMenu::AccountMenu(const l10n::AppLocalizations& texts, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(u"account_menu"_s);
    setIcon(theme::Icon::icon(u"more_vert"_s));
    setToolTip(texts.commonAccount());
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    m_theme = menu->addAction(QString());
    m_theme->setData(u"theme"_s);
    m_signOut = menu->addAction(theme::Icon::icon(u"logout"_s), texts.commonSignOut());
    m_signOut->setData(u"signout"_s);
    m_signOut->setObjectName(u"sign_out_button"_s);
    setMenu(menu);
    // The watch callback outlives this constructor, so it takes copies of the two strings and not
    // the `texts` reference.
    const QString toLight = texts.topbarSwitchToLight();
    const QString toDark = texts.topbarSwitchToDark();
    state::watch(this, theme::themeModeProvider, [this, toLight, toDark](const theme::ThemeMode& mode) {
        // The entry names the mode it switches to: in dark mode it offers light, in any other mode
        // dark.
        const bool dark = mode == theme::ThemeMode::dark;
        m_theme->setIcon(theme::Icon::icon(dark ? u"light_mode"_s : u"dark_mode"_s));
        m_theme->setText(dark ? toLight : toDark);
    });
    connect(m_theme, &QAction::triggered, this,
        [this] { theme::themeModeProvider.notifier(state::scopeFor(this)).toggle(); });
    connect(m_signOut, &QAction::triggered, this,
        [this] { async::run(auth::authControllerProvider.notifier(state::scopeFor(this)).signOut(), u"sign out"_s); });
}

SchoolSwitcher::SchoolSwitcher(const auth::Authenticated& user, const l10n::AppLocalizations& texts, QWidget* parent)
    : QPushButton(parent)
    , m_user(user)
    , m_title(texts.topbarSwitchSchool())
{
    setObjectName(u"school_switcher"_s);
    const std::optional<auth::SchoolMembership> active = user.activeMembership();
    setText(active ? active->name : QString());
    setIcon(theme::Icon::icon(u"expand_more"_s));
    setIconSize(QSize(20, 20));
    setLayoutDirection(Qt::RightToLeft); // the icon after the name
    setCursor(Qt::PointingHandCursor);
    QColor fill = theme::themeColor(theme::ColorRole::surfaceContainerHighest);
    fill.setAlphaF(0.5f);
    // HexArgb keeps the alpha in the colour's name; the default form would drop the half
    // transparency.
    setStyleSheet(
        u"QPushButton#school_switcher { background: %1; border: none; border-radius: 8px; padding: 4px 8px; }"_s.arg(
            fill.name(QColor::HexArgb)));
    connect(this, &QPushButton::clicked, this, &SchoolSwitcher::choose);
}

// Opens the sheet of schools and waits for the choice in a coroutine. The button can be destroyed
// during either wait, so the coroutine holds it as a QPointer and tests it after each one; the
// memberships, the current id and the title are captured by value so that they don't depend on the
// button.
void SchoolSwitcher::choose()
{
    const QList<auth::SchoolMembership> memberships = m_user.memberships;
    const std::optional<QString> current = m_user.activeSchoolId;
    async::run(
        [self = QPointer<SchoolSwitcher>(this), memberships, current, title = m_title]() -> QCoro::Task<> {
            const auto content = [memberships, current](widgets::AppSheet& sheet) -> QWidget* {
                auto* list = new QWidget;
                list->setObjectName(u"school_choices"_s);
                auto* column = new QVBoxLayout(list);
                column->setContentsMargins(0, 0, 0, 0);
                for (const auth::SchoolMembership& membership : memberships) {
                    auto* choice = widgets::makeButton(membership.name, widgets::ButtonVariant::text, list);
                    choice->setCheckable(true);
                    choice->setChecked(current && *current == membership.schoolId);
                    const QString id = membership.schoolId;
                    // Finishing the sheet with the id gives showAppSheet below its result. The id
                    // is copied because the handler runs long after the loop.
                    QObject::connect(choice, &QPushButton::clicked, list, [&sheet, id] { sheet.finish(id); });
                    column->addWidget(choice);
                }
                return list;
            };
            const std::optional<QString> chosen = co_await widgets::showAppSheet<QString>(self, title, content);
            // No choice, or the school that is already active, ends here, before the page is asked
            // about leaving.
            if (!self || !chosen || (current && *current == *chosen))
                co_return;
            // Another school shows other pages: a page with unsaved work asks first.
            auto leaving = widgets::mayLeave(self->window());
            const bool agreed = co_await leaving;
            if (self && agreed)
                auth::authControllerProvider.notifier(state::scopeFor(self)).setActiveSchool(*chosen);
        },
        u"school switcher"_s);
}

TopBar::TopBar(TopBarInputs inputs, std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_texts(std::move(texts))
    , m_row(new QHBoxLayout(this))
{
    setObjectName(u"top_bar"_s);
    setFixedHeight(56);
    m_row->setContentsMargins(16, 0, 0, 0);
    m_row->setSpacing(0);
    // Has to come before the stretch: the brand takes the first slot, and the stretch pushes
    // everything added later to the right.
    placeBrand();
    m_row->addStretch(1);
    SectionPageContext context;
    context.navigate = m_inputs.navigate;
    context.activeSchoolId = m_inputs.user.activeSchoolId;
    // A messages button needs three things: a way to navigate, a factory for it, and a widget from
    // that factory. The layout makes the bar the widget's parent, so release hands the ownership
    // over.
    if (m_inputs.navigate)
        if (const SectionPageFactory messages = shellPartFactory(ShellPart::messagesButton))
            if (std::unique_ptr<QWidget> button = messages(context))
                m_row->addWidget(button.release());
    if (const SectionPageFactory bell = shellPartFactory(ShellPart::notificationBell))
        if (std::unique_ptr<QWidget> widget = bell(context))
            m_row->addWidget(widget.release());
    // With one school or none there is nothing to switch, and schoolSwitcher() stays null.
    if (m_inputs.user.memberships.size() > 1) {
        m_row->addSpacing(8);
        m_switcher = new SchoolSwitcher(m_inputs.user, *m_texts, this);
        m_row->addWidget(m_switcher);
        m_row->addSpacing(8);
    }
    m_profile = new ProfileButton(this);
    if (m_inputs.profileAction)
        connect(m_profile, &ProfileButton::clicked, this, [action = m_inputs.profileAction] { action(); });
    m_row->addSpacing(4);
    m_row->addWidget(m_profile);
    m_row->addSpacing(4);
    m_row->addSpacing(4);
    auto* language = new widgets::LanguageMenuButton(false, std::nullopt, this);
    language->setObjectName(u"language_menu"_s);
    // Two separate values reach the menu: the language the user picked, if any, and, from the
    // second watch, the one in force.
    state::watch(this, l10n::userLanguageProvider, [language](const std::optional<l10n::AppLanguage>& chosen) {
        language->setExplicitLanguage(chosen ? std::optional(chosen->code()) : std::nullopt);
    });
    state::watch(this, l10n::uiLanguageProvider,
        [language](const l10n::AppLanguage& shown) { language->setLanguageInForce(shown.code()); });
    connect(language, &widgets::LanguageMenuButton::languageChosen, this, [this](const widgets::LanguageChoice& code) {
        // A choice without a code becomes nullopt, which tells the controller that no language is
        // picked.
        const std::optional<l10n::AppLanguage> chosen
            = code ? l10n::AppLanguage::tryFromCode(*code) : std::optional<l10n::AppLanguage>();
        async::run(l10n::userLanguageProvider.notifier(state::scopeFor(this)).set(chosen), u"language"_s);
    });
    m_row->addWidget(language);
    m_row->addWidget(new AccountMenu(*m_texts, this));
    m_row->addSpacing(8);
    // Runs last because it uses m_profile. placeBrand finds the size unchanged and returns, so
    // what remains is to decide whether the name shows.
    setWindowWidth(m_inputs.windowWidth);
}

// Sizes the brand at 28 from 600 px and at 24 below. The size is given at construction, so
// crossing the limit builds a new brand in the old one's slot: from 700 to 650 px nothing happens,
// from 700 to 599 px the brand is replaced. A pointer taken earlier from brand() is invalid after
// that.
void TopBar::placeBrand()
{
    const double size = m_inputs.windowWidth >= 600 ? 28 : 24;
    if (m_brand && size == m_brandSize)
        return;
    m_brandSize = size;
    const std::optional<QString> school = m_inputs.operatorBar ? std::nullopt : m_inputs.user.activeSchoolId;
    auto* brand = new SchoolBrand(school, size, true, this);
    if (m_brand) {
        m_row->replaceWidget(m_brand, brand);
        delete m_brand;
    } else {
        m_row->addWidget(brand, 0, Qt::AlignVCenter);
    }
    m_brand = brand;
}

// The bar has no resize handler of its own, so its owner passes the width on. The name shows at
// 840 px and not at 839.
void TopBar::setWindowWidth(int width)
{
    m_inputs.windowWidth = width;
    placeBrand();
    m_profile->setShowName(width >= 840);
}

void TopBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeColor(theme::ColorRole::surface));
}

} // namespace quillora::home
