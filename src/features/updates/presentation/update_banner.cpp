/*
 * Shows an update decision as a strip with an icon, two texts and up to two buttons. The
 * constructor builds the widgets once and watches two providers, one for the decision and one for
 * the download address; both handlers only store their value and call refresh, which derives what
 * is visible from the stored state. Dismissal and a change of language go through refresh as well,
 * so a new text or colour belongs there.
 */
#include "features/updates/presentation/update_banner.h"

#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/updates/data/update_manifest.h"
#include "features/updates/presentation/update_providers.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::updates {

// The lack of a link outranks the kind of update: without one the same text serves both kinds and
// the version is not used.
QString updateBannerMessage(const l10n::AppLocalizations& texts, bool mandatory, bool withLink, const QString& version)
{
    if (!withLink)
        return texts.updateNoLinkBody();
    return mandatory ? texts.updateUnsupportedBody(version) : texts.updateReadyBody(version);
}

UpdateBanner::UpdateBanner(QWidget* parent)
    : QWidget(parent)
    , m_open([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    // The style sheet set in refresh selects the banner by this object name, and a QWidget
    // subclass paints a style sheet background only with the attribute below.
    setObjectName(u"update_banner"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 24, 8);
    row->setSpacing(0);
    m_icon = new widgets::IconView(u"system_update"_s, 18, theme::ColorRole::onTertiaryContainer, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_title = widgets::makeLabel({}, theme::TextStyle::bodyMedium, this);
    QFont bold = m_title->font();
    bold.setWeight(QFont::Bold);
    m_title->setFont(bold);
    m_message = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
    m_message->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_message);
    row->addLayout(column, 1);
    row->addSpacing(8);
    m_update = widgets::makeButton({}, widgets::ButtonVariant::filled, this);
    row->addWidget(m_update, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    m_later = widgets::makeButton({}, widgets::ButtonVariant::text, this);
    row->addWidget(m_later, 0, Qt::AlignVCenter);
    connect(m_update, &QPushButton::clicked, this, &UpdateBanner::openDownload);
    connect(m_later, &QPushButton::clicked, this, &UpdateBanner::dismiss);
    hide();

    state::watch(this, updateDecisionProvider, [this](const state::AsyncValue<domain::UpdateDecision>& decision) {
        // A value that is being loaded again counts as no decision, so the banner hides until the
        // new one is in.
        m_decision = decision.hasValue() && !decision.isLoading() ? std::optional(decision.value()) : std::nullopt;
        refresh();
    });
    state::watch(this, updateManifestProvider, [this](const state::AsyncValue<UpdateManifest>& manifest) {
        const UpdateManifest* value = manifest.valueOrNull();
        m_downloadUrl = value ? value->downloadUrl.value_or(QString()) : QString();
        refresh();
    });
}

QString UpdateBanner::titleText() const
{
    // isHidden tells whether the banner itself was hidden, so the text can be read even while the
    // parent window is not shown yet.
    return !isHidden() ? m_title->text() : QString();
}

QString UpdateBanner::messageText() const
{
    return !isHidden() ? m_message->text() : QString();
}

void UpdateBanner::refresh()
{
    const bool mandatory = m_decision && m_decision->action == domain::UpdateAction::mandatory;
    const bool optional = m_decision && m_decision->action == domain::UpdateAction::optional;
    // Dismissal holds back an optional update only: if the decision turns mandatory after "Later",
    // the banner appears again.
    if (!(mandatory || (optional && !m_dismissed))) {
        hide();
        return;
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString version = m_decision->latest ? m_decision->latest->toString() : QString();
    // An address made of spaces counts as none, which hides the button and picks the text without
    // a link.
    const bool withLink = !m_downloadUrl.trimmed().isEmpty();
    m_title->setText(mandatory ? texts.updateMandatoryTitle() : texts.updateOptionalTitle());
    m_message->setText(updateBannerMessage(texts, mandatory, withLink, version));
    m_update->setText(texts.updateAction());
    m_later->setText(texts.updateDismiss());
    m_update->setVisible(withLink);
    m_later->setVisible(optional);

    const theme::ColorRole background
        = mandatory ? theme::ColorRole::errorContainer : theme::ColorRole::tertiaryContainer;
    const theme::ColorRole foreground
        = mandatory ? theme::ColorRole::onErrorContainer : theme::ColorRole::onTertiaryContainer;
    m_icon->setName(mandatory ? u"lock_clock"_s : u"system_update"_s);
    m_icon->setColor(foreground);
    setStyleSheet(u"#update_banner { background: %1; } #update_banner QLabel { color: %2; }"_s.arg(
        theme::themeColor(background).name(), theme::themeColor(foreground).name()));
    show();
}

void UpdateBanner::changeEvent(QEvent* event)
{
    // The style sheet that refresh sets raises a style change, not a language change, so this does
    // not call itself in a loop.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void UpdateBanner::dismiss()
{
    // The flag lives as long as this widget and is not stored, so a new banner can offer the same
    // update again.
    m_dismissed = true;
    refresh();
}

void UpdateBanner::openDownload()
{
    // Only a web address goes to the browser: a file, script or other scheme from the service is refused.
    if (isOpenableDownloadUrl(m_downloadUrl) && m_open)
        m_open(QUrl(m_downloadUrl.trimmed()));
}

} // namespace quillora::updates
