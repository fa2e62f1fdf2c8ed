/*
 * Builds a header whose height follows its window and whose child fades as it collapses or
 * expands. setCollapsed starts both changes: updateHeight animates the fixed height towards
 * targetHeight, and fadeChild lets the child area draw a picture until settleChild shows or hides
 * the real child. Event filters on the window and on the child area keep the height and the
 * child's place in step with resizes. Both changes go straight to their end state when the header
 * is not visible or animations are off.
 */
#include "core/widgets/brand_header.h"

#include "core/adaptive/motion.h"
#include "core/widgets/brand_backdrop.h"
#include "core/widgets/language_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillora::widgets {
namespace {
constexpr int headerSideMargin = 20;
constexpr int topMargin = 4;
constexpr int collapsedBottomMargin = 46;
constexpr int expandedBottomMargin = 60;
constexpr int heightDuration = 260;
constexpr int fadeDuration = 200;
constexpr double backdropIntensity = 0.9;
} // namespace

// Where the child sits. While it fades, the area draws a picture of it at the fading opacity and the child
// itself is hidden: the child's own entrance effects cannot be nested under a fading effect.
class BrandHeader::ChildArea : public QWidget {
public:
    using QWidget::QWidget;

    // Holding a picture is what marks a fade as under way; settle() drops it to end that state.
    bool fading() const { return !m_picture.isNull(); }
    double opacity() const { return m_opacity; }
    // Draws `child` as it looks now, in its place, at the opacity.
    void fade(QWidget* child, double opacity)
    {
        // A child not laid out yet has nothing to picture (and a painter refuses an empty picture).
        if (child->size().isEmpty())
            return;
        // The picture is sized in device pixels: at ratio 2, a child of 100 by 50 gets 200 by 100
        // and stays sharp.
        const qreal ratio = child->devicePixelRatioF();
        m_picture = QPixmap(child->size() * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        // Without the window background flag the child's own background is left out, so the
        // picture stays see-through over the backdrop.
        child->render(&m_picture, {}, {}, QWidget::DrawChildren);
        m_pictureAt = child->pos();
        m_opacity = opacity;
        update();
    }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }
    void settle()
    {
        m_picture = {};
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(m_pictureAt, m_picture);
    }

private:
    QPixmap m_picture;
    QPoint m_pictureAt;
    double m_opacity = 1;
};

BrandHeader::BrandHeader(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_content(nullptr)
    , m_childArea(new ChildArea)
    , m_child(child)
    , m_language(new LanguageMenuButton(false, QColor(Qt::white)))
    , m_theme(new ThemeToggleButton(QColor(Qt::white)))
    , m_height(new QVariantAnimation(this))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("brandHeader"));
    m_language->setObjectName(QStringLiteral("language_menu"));
    m_theme->setObjectName(QStringLiteral("theme_toggle"));

    auto* content = new QWidget;
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(headerSideMargin, topMargin, headerSideMargin, expandedBottomMargin);
    m_content->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(m_language);
    row->addWidget(m_theme);
    m_content->addLayout(row);
    // The child is placed by hand, anchored to the bottom of its area: while the header shrinks it is cut at
    // the top rather than squeezed.
    m_childArea->setObjectName(QStringLiteral("brandHeaderChild"));
    m_childArea->installEventFilter(this);
    if (m_child)
        m_child->setParent(m_childArea);
    m_content->addWidget(m_childArea, 1);

    m_backdrop = new BrandBackdrop(content, std::nullopt, QColor(Qt::white), backdropIntensity);
    m_backdrop->setOutline(&BrandHeader::sweepOutline);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_backdrop);

    m_height->setDuration(heightDuration);
    m_height->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_height, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setFixedHeight(value.toInt()); });
    m_fade->setDuration(fadeDuration);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { m_childArea->setOpacity(value.toDouble()); });
    connect(m_fade, &QVariantAnimation::finished, this, &BrandHeader::settleChild);
    // Stopping a fade midway emits no finished signal, so the child has to be settled here;
    // updateHeight then jumps to the target.
    connect(&adaptive::Motion::instance(), &adaptive::Motion::animationsEnabledChanged, this, [this](bool on) {
        if (on)
            return;
        m_fade->stop();
        settleChild();
        updateHeight();
    });
    setFixedHeight(heightFor(0, false));
}

// A window 700 high gives 280; one of 500 gives 200, raised to 232; one of 1000 gives 400, cut to
// 330. Height 0, used while no window is known, gives the minimum.
int BrandHeader::heightFor(int windowHeight, bool collapsed)
{
    if (collapsed)
        return collapsedHeight;
    return std::clamp(int(std::lround(0.4 * windowHeight)), expandedMinHeight, expandedMaxHeight);
}

// Runs clockwise from the top-left corner. Qt counts angles anticlockwise from three o'clock,
// hence the sweeps of -90. The radius is limited by the straight height and half the width, so the
// arcs cannot overlap at small sizes; at height 106 the edge lies at 80.7 and the radius stays 32.
QPainterPath BrandHeader::sweepOutline(const QSizeF& size)
{
    const double w = size.width();
    const double bottom = std::max(0.0, size.height() - edgeInset);
    const double r = std::min({cornerRadius, bottom, w / 2});
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, bottom - r);
    path.arcTo(QRectF(w - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(r, bottom);
    path.arcTo(QRectF(0, bottom - 2 * r, 2 * r, 2 * r), 270, -90);
    path.closeSubpath();
    return path;
}

int BrandHeader::targetHeight() const
{
    return heightFor(m_window ? m_window->height() : 0, m_collapsed);
}

void BrandHeader::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    // Set before the calls below, because targetHeight and settleChild both read it.
    m_collapsed = collapsed;
    m_content->setContentsMargins(
        headerSideMargin, topMargin, headerSideMargin, collapsed ? collapsedBottomMargin : expandedBottomMargin);
    updateHeight();
    fadeChild(!collapsed);
}

bool BrandHeader::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // Must come before targetHeight, which reads the window found here. Moving an ancestor to
        // another window sends this widget no ParentChange, so Show checks again.
        followWindow();
        if (event->type() == QEvent::Show) {
            // Shown (again): at its height at once.
            m_height->stop();
            setFixedHeight(targetHeight());
        }
    }
    return QWidget::event(event);
}

// The child area has no layout, so a LayoutRequest reaches it when the child's size needs change,
// and the child is placed anew.
bool BrandHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        updateHeight();
    else if (watched == m_childArea && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeChild();
    return QWidget::eventFilter(watched, event);
}

// At height 330 the painted edge lies at 304.7 and the mask's at 305.7: two pixels are added to
// the size and the shape is moved back by one, which leaves one spare on each side.
void BrandHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Children and input are cut to the outline too, one pixel wider so its smoothed edge stays whole.
    setMask(QRegion(sweepOutline(QSizeF(size()) + QSizeF(2, 2)).translated(-1, -1).toFillPolygon().toPolygon()));
}

void BrandHeader::followWindow()
{
    // A header without a parent is its own window. It follows none then, as its height would
    // otherwise feed into its own target.
    QWidget* current = window() == this ? nullptr : window();
    if (current == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = current;
    if (m_window)
        m_window->installEventFilter(this);
}

void BrandHeader::updateHeight()
{
    const int target = targetHeight();
    if (!isVisible() || !adaptive::animationsEnabled()) {
        m_height->stop();
        setFixedHeight(target);
        return;
    }
    // Window resizes can arrive in quick succession; when they leave the target unchanged, the
    // running animation carries on instead of easing again from the start.
    if (m_height->state() == QAbstractAnimation::Running && m_height->endValue().toInt() == target)
        return;
    m_height->stop();
    if (height() == target)
        return;
    m_height->setStartValue(height());
    m_height->setEndValue(target);
    m_height->start();
}

// The child gets at least the height it needs, with its bottom on the area's bottom. In an area 60
// high, a child that needs 150 is placed at y = 60 - 150 = -90, so its top 90 pixels are cut off.
void BrandHeader::placeChild()
{
    if (!m_child)
        return;
    const QSize area = m_childArea->size();
    const int needed
        = m_child->hasHeightForWidth() ? m_child->heightForWidth(area.width()) : m_child->sizeHint().height();
    const int h = std::max(area.height(), needed);
    m_child->setGeometry(0, area.height() - h, area.width(), h);
}

void BrandHeader::fadeChild(bool in)
{
    if (!m_child)
        return;
    m_fade->stop();
    if (!isVisible() || !adaptive::animationsEnabled()) {
        settleChild();
        return;
    }
    // A fade reversed midway keeps its picture and starts from the opacity reached, so nothing
    // jumps. For a new fade the child is placed first, so that the picture has its present
    // geometry, and hidden only once pictured.
    if (!m_childArea->fading()) {
        placeChild();
        m_childArea->fade(m_child, in ? 0 : 1);
        m_child->hide();
    }
    m_fade->setStartValue(m_childArea->opacity());
    m_fade->setEndValue(in ? 1.0 : 0.0);
    m_fade->start();
}

void BrandHeader::settleChild()
{
    // At rest the child is drawn directly, or not at all.
    m_childArea->settle();
    if (m_child)
        m_child->setVisible(!m_collapsed);
}

} // namespace quillora::widgets
