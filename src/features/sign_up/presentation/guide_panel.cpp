/*
 * Builds the side panel's widgets once in the constructor and fills them from the screen in
 * refresh(). The introduction and the kind part share one place in the column, and refresh() shows
 * one and hides the other by whether the screen has a kind. The panel reads the screen only inside
 * refresh(), so it must be refreshed after a change of kind or language to show it.
 */
#include "features/sign_up/presentation/guide_panel.h"

#include "core/widgets/brand_backdrop.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "features/sign_up/presentation/kind_style.h"
#include "features/sign_up/presentation/sign_up_screen.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_up {

namespace {

// The label starts empty and gets its text later. An opacity of 0.8 reaches the style sheet as
// rgba(255, 255, 255, 0.8).
QLabel* whiteLabel(theme::TextStyle style, double opacity = 1.0)
{
    auto* label = widgets::makeLabel({}, style);
    label->setWordWrap(true);
    label->setStyleSheet(u"color: rgba(255, 255, 255, %1);"_s.arg(opacity));
    return label;
}

} // namespace

GuidePanel::GuidePanel(SignUpScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_intro(new QWidget)
    , m_headline(whiteLabel(theme::TextStyle::headlineLarge))
    , m_introText(whiteLabel(theme::TextStyle::bodyLarge, 0.8))
    , m_kindPart(new QWidget)
    , m_iconHolder(new QWidget)
    , m_kindTitle(whiteLabel(theme::TextStyle::headlineSmall))
    , m_kindBlurb(whiteLabel(theme::TextStyle::bodyLarge, 0.8))
{
    setObjectName(u"guide_panel"_s);
    auto* content = new QWidget;
    auto* backdrop = new widgets::BrandBackdrop(content, std::nullopt, QColor(Qt::white), 1.0, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(48, 40, 48, 32);
    column->setSpacing(0);
    column->addWidget(new widgets::BrandLogo(40, true, QColor(Qt::white)), 0, Qt::AlignLeft);
    // This stretch of 2 and the stretch of 3 below the kind part divide the spare height: of 500
    // spare pixels 200 go above the text and 300 below, which sets it a little above the middle.
    column->addStretch(2);

    m_headline->setObjectName(u"guide_headline"_s);
    m_introText->setObjectName(u"guide_intro"_s);
    widgets::setBold(m_headline);
    auto* intro = new QVBoxLayout(m_intro);
    intro->setContentsMargins(0, 0, 0, 0);
    intro->setSpacing(16);
    intro->addWidget(m_headline);
    intro->addWidget(m_introText);
    column->addWidget(m_intro);

    m_kindTitle->setObjectName(u"guide_kind_title"_s);
    m_kindBlurb->setObjectName(u"guide_kind_blurb"_s);
    widgets::setBold(m_kindTitle);
    new QVBoxLayout(m_iconHolder);
    m_iconHolder->layout()->setContentsMargins(0, 0, 0, 0);
    auto* kind = new QVBoxLayout(m_kindPart);
    kind->setContentsMargins(0, 0, 0, 0);
    kind->setSpacing(12);
    kind->addWidget(m_iconHolder, 0, Qt::AlignLeft);
    kind->addWidget(m_kindTitle);
    kind->addWidget(m_kindBlurb);
    kind->addSpacing(8);
    for (int i = 0; i < 3; ++i) {
        auto* bullet = whiteLabel(theme::TextStyle::bodyLarge);
        bullet->setObjectName(u"guide_bullet"_s);
        m_bullets.append(bullet);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new widgets::IconView(u"check_circle"_s, 20, QColor(Qt::white)), 0, Qt::AlignTop);
        row->addWidget(bullet, 1);
        kind->addLayout(row);
    }
    column->addWidget(m_kindPart);
    column->addStretch(3);
    column->addWidget(whiteLabel(theme::TextStyle::bodySmall, 0.5));
    // addWidget() returns nothing, so the label just added is fetched back as the column's last
    // item. Nothing may be added to the column between these two lines.
    static_cast<QLabel*>(column->itemAt(column->count() - 1)->widget())->setText(u"Quillora · Wendholt Studio"_s);
    // Must come last: it shows and hides m_intro and m_kindPart, which have a parent only once the
    // layouts have taken them in. Shown without a parent, a widget opens as a window of its own.
    refresh();
}

void GuidePanel::refresh()
{
    const l10n::AppLocalizations& texts = m_screen.texts();
    const std::optional<auth::AccountKind> kind = m_screen.kind();
    m_intro->setVisible(!kind);
    m_kindPart->setVisible(kind.has_value());
    m_headline->setText(texts.signUpGuideHeadline());
    m_introText->setText(texts.signUpGuideIntro());
    // With no kind the hidden part simply keeps its earlier content, and *kind below is not valid
    // to read.
    if (!kind)
        return;
    const QString icon = kindIcon(*kind);
    // The holder remembers its icon's name in a dynamic property, so a refresh that only changes
    // texts leaves the icon widget alone. Before the first kind the property is unset and reads as
    // an empty string.
    if (m_iconHolder->property("icon").toString() != icon) {
        // takeAt() gives up ownership of the item and returns null once the layout is empty.
        // Deleting a layout item does not delete its widget, so both are deleted.
        while (QLayoutItem* item = m_iconHolder->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_iconHolder->layout()->addWidget(new widgets::IconView(icon, 40, QColor(Qt::white)));
        m_iconHolder->setProperty("icon", icon);
    }
    m_kindTitle->setText(kindTitle(*kind, texts));
    m_kindBlurb->setText(kindBlurb(*kind, texts));
    const QStringList bullets = kindBullets(*kind, texts);
    // value(i) gives an empty string past the end of the list, so a shorter list would blank the
    // remaining labels rather than read out of range.
    for (int i = 0; i < m_bullets.size(); ++i)
        m_bullets[i]->setText(bullets.value(i));
}

} // namespace quillora::sign_up
