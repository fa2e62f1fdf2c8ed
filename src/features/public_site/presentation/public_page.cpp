/*
 * Builds the frame shared by the public pages: a navigation bar, the sections supplied by a
 * callback, and a footer, all inside one scroll area. PublicPage watches the interface language
 * and recreates the whole content whenever it changes, so texts are fixed when a widget is made.
 * Width is handled separately: a resize shows or hides parts of the existing bar and emits
 * arranged() for the sections to follow. Navigation goes through the Go callback, which receives a
 * path.
 */
#include "features/public_site/presentation/public_page.h"

#include "core/localization/language_providers.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "features/legal/domain/legal_document.h"
#include "features/sign_in/presentation/screen_controls.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::public_site {

namespace {

QWidget* footer(const l10n::AppLocalizations& texts, const QLocale& locale, const Go& go)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new widgets::BrandLogo(24, true), 0, Qt::AlignLeft);
    auto* links = new QWidget;
    links->setObjectName(u"footer_links"_s);
    auto* wrap = new widgets::WrapLayout(links, 24, 4);
    // Goes from the QLocale to the app's own language type by its code, "fr" for French, so the
    // document titles match the page's texts.
    const auto language = l10n::AppLanguage::fromCode(QLocale::languageToCode(locale.language()));
    for (const legal::LegalDocument& document : legal::legalDocuments(language)) {
        auto* link = widgets::makeButton(document.title, widgets::ButtonVariant::text);
        link->setObjectName(u"footer_link"_s);
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
        const QString location = u"/legal/"_s + legal::legalDocumentCode(document.kind);
        QObject::connect(link, &QPushButton::clicked, link, [go, location] { go(location); });
        wrap->addWidget(link);
    }
    column->addWidget(links);
    auto* line = widgets::makeLabel(texts.landingFooterCopyright(), theme::TextStyle::bodySmall);
    line->setWordWrap(true);
    widgets::setTone(line, widgets::Tone::muted);
    column->addWidget(line);
    return publicSection(content, u"public_footer"_s, theme::themeColor(theme::ColorRole::surfaceContainerLow).name());
}

} // namespace

// Wraps a child in a band that fills the width, while the child itself stops at 1120. In a band of
// 1400 the margins leave 1352, of which the child uses 1120. An empty background leaves the band
// unstyled.
QWidget* publicSection(QWidget* child, const QString& objectName, const QString& background, int vertical)
{
    auto* band = new QWidget;
    band->setObjectName(objectName);
    if (!background.isEmpty()) {
        band->setAttribute(Qt::WA_StyledBackground);
        // The selector names this one widget; a bare rule would also colour the widgets inside the
        // band. The object name must therefore be set and be usable as a style sheet id.
        band->setStyleSheet(u"QWidget#%1 { background-color: %2; }"_s.arg(objectName, background));
    }
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(24, vertical, 24, vertical);
    child->setMaximumWidth(1120);
    row->addWidget(child, 1);
    return band;
}

// Creates both variants of the logo and of the controls at once, and arrange() later chooses
// between them. `go` is copied into m_go rather than moved, since the handlers below capture it
// too.
PublicTopNav::PublicTopNav(QList<PublicNavItem> items, const l10n::AppLocalizations& texts, Go go, QWidget* parent)
    : QWidget(parent)
    , m_go(go)
    , m_logoWithName(new widgets::BrandLogo(30, true))
    , m_mark(new widgets::BrandLogo(30, false))
    , m_more(new QToolButton)
    , m_controlsWithCode(new sign_in::ScreenControls(true, std::nullopt))
    , m_controls(new sign_in::ScreenControls(false, std::nullopt))
    , m_signIn(widgets::makeButton(texts.landingSignIn(), widgets::ButtonVariant::text))
{
    setObjectName(u"public_top_nav"_s);
    // The Features entry stands in only when the page has no items of its own: an empty list ends
    // up with three entries, a list of two with four.
    if (items.isEmpty())
        items.append({texts.landingNavFeatures(), [go] { go(u"/landing"_s); }});
    items.append({texts.landingNavAbout(), [go] { go(u"/about"_s); }});
    items.append({texts.landingNavContact(), [go] { go(u"/contact"_s); }});

    m_logoWithName->setObjectName(u"nav_logo"_s);
    m_mark->setObjectName(u"nav_mark"_s);
    for (widgets::BrandLogo* logo : {m_logoWithName, m_mark}) {
        logo->setCursor(Qt::PointingHandCursor);
        logo->installEventFilter(this);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(4);
    row->addWidget(m_logoWithName);
    row->addWidget(m_mark);
    row->addStretch(1);
    // QToolButton::setMenu() does not take ownership, so the button is made the menu's parent.
    auto* menu = new QMenu(m_more);
    // Each item exists twice with the same action, as a button in the bar and as a menu entry;
    // arrange() shows either the buttons or the menu.
    for (const PublicNavItem& item : std::as_const(items)) {
        auto* button = widgets::makeButton(item.label, widgets::ButtonVariant::text);
        button->setObjectName(u"nav_item"_s);
        connect(button, &QPushButton::clicked, this, item.action);
        m_itemButtons.append(button);
        row->addWidget(button);
        QAction* entry = menu->addAction(item.label);
        connect(entry, &QAction::triggered, this, item.action);
    }
    m_more->setObjectName(u"nav_more"_s);
    m_more->setIcon(theme::Icon::icon(u"menu"_s));
    m_more->setToolTip(texts.commonMore());
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setMenu(menu);
    m_more->setAutoRaise(true);
    row->addWidget(m_more);
    row->addWidget(m_controlsWithCode);
    row->addWidget(m_controls);
    m_signIn->setObjectName(u"nav_sign_in"_s);
    connect(m_signIn, &QPushButton::clicked, this, [go] { go(u"/sign-in"_s); });
    row->addWidget(m_signIn);
    auto* start = widgets::makeButton(texts.landingGetStarted());
    start->setObjectName(u"nav_get_started"_s);
    connect(start, &QPushButton::clicked, this, [go] { go(u"/sign-up"_s); });
    row->addWidget(start);
}

// Shows what fits. At 1100 the item buttons appear; at 800 the menu replaces them; at 700 the
// short logo and the controls without the code take over; at 600 the sign-in button goes too. The
// get-started button has no limit and stays.
void PublicTopNav::arrange(int width)
{
    m_logoWithName->setVisible(width >= 760);
    m_mark->setVisible(width < 760);
    for (QPushButton* button : std::as_const(m_itemButtons))
        button->setVisible(width >= 1040);
    m_more->setVisible(width < 1040);
    m_controlsWithCode->setVisible(width >= 760);
    m_controls->setVisible(width < 760);
    m_signIn->setVisible(width >= 620);
}

bool PublicTopNav::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == m_logoWithName || watched == m_mark)) {
        m_go(u"/landing"_s);
        // Returning true consumes the release, so the logo does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

PublicPage::PublicPage(Go go, Build build, QWidget* parent)
    : QWidget(parent)
    , m_go(std::move(go))
    , m_build(std::move(build))
    , m_scroll(new QScrollArea)
{
    setObjectName(u"public_page"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    state::watch(this, l10n::uiLocaleProvider, [this](const QLocale& locale) {
        const auto texts = l10n::lookupAppLocalizations(locale);
        // Stored before rebuild(), because the footer reads m_locale to choose its documents.
        m_locale = locale;
        rebuild(*texts);
    });
}

PublicPage::~PublicPage() = default;

// Needs the column that rebuild() creates, so it is meant for the build callback, which runs after
// that.
void PublicPage::addSection(QWidget* section)
{
    m_column->addWidget(section);
}

// Gives the page's own width, the same value that arranged() carries, and not that of the
// top-level window.
int PublicPage::windowWidth() const
{
    return width();
}

void PublicPage::rebuild(const l10n::AppLocalizations& texts)
{
    auto* content = new QWidget;
    content->setObjectName(u"public_content"_s);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Emptied before the callback and read after it, so entries from the previous language do not
    // pile up. The bar needs the finished list, which is why it is made afterwards and inserted at
    // the top.
    m_items.clear();
    m_build(*this, texts);
    m_nav = new PublicTopNav(m_items, texts, m_go);
    m_column->insertWidget(0, m_nav);
    m_column->addWidget(footer(texts, m_locale, m_go));
    m_column->addStretch(1);
    // takeWidget() hands the old content to the caller, or null the first time, and deleting null
    // does nothing. m_nav already points to the new bar by now.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_nav->arrange(width());
    Q_EMIT arranged(width());
}

void PublicPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // There is no bar until the first rebuild.
    if (m_nav)
        m_nav->arrange(event->size().width());
    Q_EMIT arranged(event->size().width());
}

} // namespace quillora::public_site
