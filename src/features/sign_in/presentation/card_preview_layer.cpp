/*
 * Renders a sample report card to an image once per setTexts() call and paints that image tilted,
 * over a shadow. Position is not stored: cardRect() derives it from the widget's size, the image's
 * size and the line given to keepBelow(), so a resize needs no bookkeeping.
 */
#include "features/sign_in/presentation/card_preview_layer.h"

#include "features/reportcards/presentation/canvas/canvas_page.h"
#include "quillora_domain/report_template/builtin_templates.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

#include <exception>
#include <numbers>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

namespace {

// What `card` covers once turned by the layer's angle about its centre.
QRectF turnedBounds(const QRectF& card)
{
    QTransform turn;
    turn.translate(card.center().x(), card.center().y());
    // Qt applies these steps to a point from the last to the first: the centre goes to the origin,
    // the turn is made, and the centre goes back. The angle of -0.06 radian is about -3.44
    // degrees, a slight anticlockwise tilt.
    turn.rotate(CardPreviewLayer::angle * 180 / std::numbers::pi);
    turn.translate(-card.center().x(), -card.center().y());
    return turn.mapRect(card);
}

} // namespace

CardPreviewLayer::CardPreviewLayer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"brand_card_preview"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CardPreviewLayer::setTexts(const l10n::AppLocalizations& texts)
{
    reportcards::CanvasSetup setup {domain::templates::BuiltinTemplates::byId(u"builtin:cm-secondary-term"_s),
        reportcards::ReportCardDocument::sample(8)};
    try {
        reportcards::CanvasPage page(std::move(setup), texts);
        m_card = page.picture(int(cardWidth), devicePixelRatioF() > 0 ? devicePixelRatioF() : 1);
    } catch (const std::exception& failure) {
        // Without the card's fonts the panel shows no card; signing in goes on.
        qWarning().noquote() << "The sign-in card picture cannot be drawn:" << failure.what();
        // Drops an earlier picture too, so no card in the previous language stays; paintEvent()
        // draws nothing for a null image.
        m_card = QImage();
    }
    update();
}

void CardPreviewLayer::keepBelow(double y)
{
    // Layout events often repeat the same line; an unchanged one costs no repaint.
    if (y == m_keepBelow)
        return;
    m_keepBelow = y;
    update();
}

// In a 600 by 900 widget, a 400 by 560 card is placed at left 270, top 600. Turned, it rises about
// 11.5 higher, so a line at 650 pushes the top down to about 661.5, while a line at 500 leaves it
// at 600.
QRectF CardPreviewLayer::cardRect() const
{
    const QSizeF size = m_card.isNull() ? QSizeF() : m_card.deviceIndependentSize();
    const QRectF placed(width() + 70 - size.width(), height() + 260 - size.height(), size.width(), size.height());
    // Turned about its centre, the card rises above its upright top by this much.
    const double rise = placed.center().y() - turnedBounds(placed).top() - size.height() / 2;
    const double top = std::max(placed.top(), m_keepBelow + rise);
    return placed.translated(0, top - placed.top());
}

QRectF CardPreviewLayer::turnedCardBounds() const
{
    return turnedBounds(cardRect());
}

void CardPreviewLayer::paintEvent(QPaintEvent*)
{
    if (m_card.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = cardRect();
    // The same turn as in turnedBounds(); the two must agree, or the card would cross the line it
    // is kept below.
    painter.translate(card.center());
    painter.rotate(angle * 180 / std::numbers::pi);
    painter.translate(-card.center());
    // A soft dark shadow: a few widening, fading outlines under the card.
    for (int i = 8; i >= 1; --i) {
        QPainterPath shadow;
        // Widest first: i = 8 reaches 20 beyond the card with a radius of 24, i = 1 only 2.5 with
        // a radius of 3. The faint fills add up where they overlap, so the shadow is darkest close
        // to the card.
        shadow.addRoundedRect(card.translated(0, 10).adjusted(-2.5 * i, -2.5 * i, 2.5 * i, 2.5 * i), 3 * i, 3 * i);
        painter.fillPath(shadow, QColor(0, 0, 0, 10));
    }
    painter.drawImage(card, m_card);
}

} // namespace quillora::sign_in
