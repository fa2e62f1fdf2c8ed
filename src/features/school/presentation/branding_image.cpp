/*
 * Shows a stored picture in a box of fixed size and moves between three states: fallback, loading
 * and picture. The constructor starts in the fallback state and, given a path, watches the
 * provider of its bytes; each change there picks one of the show methods. Those set the state,
 * swap the child widgets and ask for a repaint, and paintEvent() draws according to that state.
 */
#include "features/school/presentation/branding_image.h"

#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/progress_spinner.h"
#include "features/school/presentation/branding_providers.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace quillora::school {

BrandingImage::BrandingImage(
    std::optional<QString> path, int width, int height, BrandingFit fit, QWidget* placeholder, QWidget* parent)
    : QWidget(parent)
    , m_size(width, height)
    , m_fit(fit)
    , m_placeholder(placeholder)
{
    setObjectName(u"brandingImage"_s);
    setFixedSize(m_size);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_placeholder)
        layout->addWidget(m_placeholder, 0, 0);
    auto* spinner = new widgets::ProgressSpinner(18, 2, theme::ColorRole::primary, this);
    // Spinner and placeholder share the one grid cell, so the show methods keep at most one of
    // them visible.
    layout->addWidget(spinner, 0, 0, Qt::AlignCenter);
    m_spinner = spinner;
    // Needs m_spinner to be set already, because showFallback() hides it.
    showFallback();
    if (!path || path->isEmpty())
        return;
    using Bytes = state::AsyncValue<std::optional<QByteArray>>;
    state::watch(this, brandingBytesProvider(*path), [this](const Bytes& bytes) {
        // The spinner appears only while there is nothing to show; a reload that still carries a
        // value keeps its picture.
        if (bytes.isLoading() && !bytes.hasValue())
            return showLoading();
        const std::optional<QByteArray>* held = bytes.valueOrNull();
        QImage picture;
        // Both levels can be empty: no value at all, or a value that says there are no bytes.
        // Either way, and for bytes that do not decode, the image stays null.
        if (held && *held)
            picture.loadFromData(**held);
        if (picture.isNull())
            return showFallback();
        showPicture(std::move(picture));
    });
}

void BrandingImage::showFallback()
{
    m_shown = Shown::fallback;
    m_picture = QImage();
    m_spinner->hide();
    if (m_placeholder)
        m_placeholder->show();
    update();
}

void BrandingImage::showLoading()
{
    m_shown = Shown::loading;
    m_spinner->show();
    if (m_placeholder)
        m_placeholder->hide();
    update();
}

void BrandingImage::showPicture(QImage picture)
{
    m_shown = Shown::picture;
    m_picture = std::move(picture);
    m_spinner->hide();
    if (m_placeholder)
        m_placeholder->hide();
    update();
}

void BrandingImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (m_shown == Shown::picture) {
        // A 400 x 100 picture in a 120 x 60 box is drawn at 240 x 60 with cover, losing 60 on each
        // side to the clip, and at 120 x 30 with contain.
        QSizeF drawn = QSizeF(m_picture.size())
                           .scaled(box.size(),
                               m_fit == BrandingFit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        QRectF target(QPointF(), drawn);
        target.moveCenter(box.center());
        painter.setClipRect(box);
        painter.drawImage(target, m_picture);
        return;
    }
    if (m_shown == Shown::fallback && !m_placeholder) {
        QPainterPath rounded;
        rounded.addRoundedRect(box, 16, 16);
        painter.fillPath(rounded, theme::themeColor(theme::ColorRole::surfaceContainerHighest));
        // The shorter side sets the icon's size: 0.4 * 60 = 24 in a 120 x 60 box.
        const double side = std::min(box.width(), box.height()) * 0.4;
        QRectF icon(0, 0, side, side);
        icon.moveCenter(box.center());
        theme::Icon::paint(painter, icon, u"image"_s, theme::themeColor(theme::ColorRole::onSurfaceVariant));
    }
}

} // namespace quillora::school
