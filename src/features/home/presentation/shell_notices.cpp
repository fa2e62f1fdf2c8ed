#include "features/home/presentation/shell_notices.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

SetupIncompleteBanner::SetupIncompleteBanner(const l10n::AppLocalizations& texts, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"setup_incomplete_banner"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    row->addWidget(new widgets::IconView(u"info"_s, 18, theme::ColorRole::onErrorContainer, this), 0, Qt::AlignTop);
    m_text = widgets::makeLabel(texts.setupIncomplete(), theme::TextStyle::bodySmall, this);
    m_text->setWordWrap(true);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, theme::themeColor(theme::ColorRole::onErrorContainer));
    m_text->setPalette(palette);
    row->addWidget(m_text, 1);
}

QString SetupIncompleteBanner::text() const
{
    return m_text->text();
}

void SetupIncompleteBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeColor(theme::ColorRole::errorContainer));
}

AwaitingVerificationNotice::AwaitingVerificationNotice(const l10n::AppLocalizations& texts, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"awaiting_verification"_s);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto* box = new QWidget(this);
    box->setMaximumWidth(480);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new widgets::IconView(u"lock_clock"_s, 48, theme::ColorRole::primary, box), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = widgets::makeLabel(texts.shellAwaitingVerificationTitle(), theme::TextStyle::headlineSmall, box);
    title->setObjectName(u"awaiting_verification_title"_s);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    auto* body = widgets::makeLabel(texts.shellAwaitingVerificationBody(), theme::TextStyle::bodyMedium, box);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    widgets::setTone(body, widgets::Tone::muted);
    column->addWidget(body);
    outer->addStretch(1);
    outer->addWidget(box, 0, Qt::AlignVCenter);
    outer->addStretch(1);
}

} // namespace quillora::home
