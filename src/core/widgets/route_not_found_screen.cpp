/*
 * Builds a centred column with an icon, a title, an explanation, the requested address and a home
 * button, set on a backdrop. The translated widgets start empty and get their texts from
 * retranslate(), which runs at the end of construction and again on each language change. The
 * address is not translated.
 */
#include "core/widgets/route_not_found_screen.h"

#include "core/widgets/brand_backdrop.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::TextStyle;

namespace quillora::widgets {

RouteNotFoundScreen::RouteNotFoundScreen(std::function<void()> goHome, QString location, QWidget* parent)
    : QWidget(parent)
    , m_location(std::move(location))
{
    setObjectName(u"routeNotFoundScreen"_s);
    auto* centred = new CenteredColumn(420);
    QVBoxLayout* column = centred->column();
    column->addWidget(new IconView(u"explore_off"_s, 44, theme::ColorRole::primary), 0, Qt::AlignHCenter);
    m_title = makeLabel(QString(), TextStyle::titleLarge);
    m_title->setObjectName(u"routeNotFoundTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_body = makeLabel(QString(), TextStyle::bodyMedium);
    m_body->setObjectName(u"routeNotFoundBody"_s);
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    setTone(m_body, Tone::muted);
    column->addWidget(m_body);

    // The constructor's location parameter has already been moved from, so the text must come from
    // the member.
    auto* address = new QLabel(m_location);
    address->setObjectName(u"routeNotFoundAddress"_s);
    // Plain text keeps QLabel from detecting markup in the address, so tags in it appear
    // literally.
    address->setTextFormat(Qt::PlainText);
    address->setFont(theme::monospaceFont(12));
    address->setAlignment(Qt::AlignCenter);
    address->setWordWrap(true);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(address);

    m_home = makeButton(QString(), ButtonVariant::filled);
    m_home->setObjectName(u"routeNotFoundHome"_s);
    m_home->setIcon(theme::Icon::icon(u"home"_s, theme::ColorRole::onPrimary));
    column->addSpacing(8);
    column->addWidget(m_home, 0, Qt::AlignHCenter);
    // The callback may be empty, in which case a click does nothing; calling an empty
    // std::function would throw.
    connect(m_home, &QPushButton::clicked, this, [goHome = std::move(goHome)] {
        if (goHome)
            goHome();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new BrandBackdrop(centred, std::nullopt, theme::ColorRole::primary, 0.5, this));
    // This has to follow the creation of the title, body and button, since it uses all three
    // pointers.
    retranslate();
}

void RouteNotFoundScreen::retranslate()
{
    widgets::bindText(m_title, &widgets::UiTexts::routeNotFoundTitle);
    widgets::bindText(m_body, &widgets::UiTexts::routeNotFoundBody);
    widgets::bindText(m_home, &widgets::UiTexts::commonGoHome);
}

void RouteNotFoundScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // The base class still receives each change event, language changes included.
    QWidget::changeEvent(event);
}

} // namespace quillora::widgets
