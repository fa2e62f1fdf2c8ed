/*
 * Shows a template as a fixed-width card and draws its page picture. The tile builds its widgets
 * once from its Fields, then watches the thumbnail provider for its key and passes each state to
 * its Thumbnail, which keeps the drawing flag and the decoded image that sizing and painting read.
 * Buttons and menu entries run callbacks copied from the Fields, while a click on the card itself
 * runs onTap. Used uncropped, a Thumbnail takes its height from the picture's own proportions.
 */
#include "features/template_design/presentation/list/template_tile.h"

#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/status_badge.h"
#include "features/template_design/presentation/list/template_list_providers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

namespace {

constexpr double pageRatio = 1.414; // A4 height over width

// A tile's button shows its whole label in the room it has: a label too long for it ("Utiliser pour des classes"
// in a tile of 220) takes narrower padding and, where that is not enough, a smaller size, down to 11 px.
void fitTileButton(QPushButton* button, int room)
{
    // The font from a style sheet is in place only after polishing; measured earlier, the label
    // could get the wrong width.
    button->ensurePolished();
    QFont font = button->font();
    const int padding = 24;
    const auto advance = [&](const QFont& shown) { return QFontMetrics(shown).horizontalAdvance(button->text()); };
    // For a tile of 220 the room is 220 - 24 - 4 = 192, so a label up to 144 wide keeps its normal
    // look; with the narrow padding 176 is left for it.
    if (advance(font) + 2 * padding <= room)
        return;
    const int narrow = 8;
    // A font set in points reports a pixel size of -1; the conversion is for 96 dpi, where 10.5 pt
    // becomes 14 px.
    int size = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 4 / 3);
    // Stops at the first size that fits. When none does, size ends at 11 and is used untested, as
    // the floor.
    for (; size > 11; --size) {
        font.setPixelSize(size);
        if (advance(font) + 2 * narrow <= room)
            break;
    }
    button->setStyleSheet(u"padding: 0px %1px; font-size: %2px;"_s.arg(narrow).arg(size));
}

} // namespace

Thumbnail::Thumbnail(bool cropped, QWidget* parent)
    : QWidget(parent)
    , m_cropped(cropped)
    , m_spinner(new widgets::ProgressSpinner(20, 2, theme::ColorRole::primary, this))
{
    setObjectName(u"templateThumbnail"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void Thumbnail::setDrawing()
{
    m_drawing = true;
    m_picture = {};
    m_spinner->show();
    update();
}

void Thumbnail::setPicture(const std::optional<QByteArray>& png)
{
    m_drawing = false;
    // Missing bytes and bytes that do not decode both leave a null image, which is painted as no
    // picture.
    m_picture = png ? QImage::fromData(*png, "PNG") : QImage();
    m_spinner->hide();
    // The uncropped height depends on the image, so the layout has to ask for it again.
    updateGeometry();
    update();
}

// Cropped, the height is 1.1 times the width whatever the picture: 188 gives 207. Uncropped it
// follows the image: 1000 by 1414 pixels at width 460 gives 650. Until there is an image, a fixed
// height is used.
int Thumbnail::heightForWidth(int width) const
{
    if (m_cropped)
        return qRound(width * 1.1);
    if (!m_picture.isNull())
        return qRound(width * double(m_picture.height()) / m_picture.width());
    return m_drawing ? 300 : 200;
}

QSize Thumbnail::sizeHint() const
{
    const int width = m_cropped ? 188 : 460;
    return {width, heightForWidth(width)};
}

// The whole page at this width, taller than the cropped window: 188 wide gives 266 against 207.
// Callers cut it to the widget.
QRect Thumbnail::pageBox() const
{
    return QRect(0, 0, width(), qRound(width() * pageRatio));
}

void Thumbnail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The ring is in no layout, so it is centred by hand on the part of the page that can be seen.
    const QSize spinner = m_spinner->sizeHint();
    const QRect box = m_cropped ? pageBox().intersected(rect()) : rect();
    m_spinner->move(box.center() - QPoint(spinner.width() / 2, spinner.height() / 2));
}

void Thumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_picture.isNull()) {
        if (m_cropped && !m_drawing) {
            painter.setPen(theme::themeColor(theme::ColorRole::outlineVariant));
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline falls just past the rectangle's right and bottom edges, so the
            // box is made one smaller to keep it inside.
            painter.drawRect(pageBox().intersected(rect()).adjusted(0, 0, -1, -1));
        }
        return;
    }
    // Scaled to the full width; in the cropped window the lower part runs past the widget and is
    // clipped, which leaves the top of the page.
    const QSize scaled(width(), qRound(width() * double(m_picture.height()) / m_picture.width()));
    const QRect target(QPoint(0, 0), scaled);
    // A soft shadow under the sheet.
    for (int i = 3; i >= 1; --i) {
        QColor shade = theme::themeColor(theme::ColorRole::shadow);
        // Offset 3 gets alpha 18, offset 2 gets 36 and offset 1 gets 54, so the shadow fades away
        // from the sheet.
        shade.setAlpha(18 * (4 - i));
        painter.fillRect(target.adjusted(i, i, i, i).intersected(rect()), shade);
    }
    painter.setClipRect(rect());
    painter.fillRect(target, Qt::white);
    painter.drawImage(target, m_picture);
}

TemplateTile::TemplateTile(Fields fields, QWidget* parent)
    : QFrame(parent)
    , m_fields(std::move(fields))
{
    setObjectName(m_fields.identity);
    setProperty("card", true);
    setFixedWidth(qRound(m_fields.width));
    setCursor(Qt::PointingHandCursor);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);

    auto* window = new QWidget(this);
    window->setObjectName(u"templateThumbnailWindow"_s);
    window->setAutoFillBackground(true);
    QPalette ground = window->palette();
    ground.setColor(QPalette::Window, theme::themeColor(theme::ColorRole::surfaceContainerHigh));
    window->setPalette(ground);
    auto* windowLayout = new QVBoxLayout(window);
    windowLayout->setContentsMargins(16, 16, 16, 0);
    m_thumbnail = new Thumbnail(true, window);
    windowLayout->addWidget(m_thumbnail);
    column->addWidget(window);

    auto* texts = new QHBoxLayout;
    texts->setContentsMargins(12, 0, 4, 0);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* title = widgets::makeLabel(m_fields.title, theme::TextStyle::titleSmall, this);
    title->setObjectName(u"templateTileTitle"_s);
    title->setWordWrap(true);
    const double titleSize = title->font().pixelSize() > 0 ? title->font().pixelSize() : 14;
    // Room for two lines however short the title, so the rows below start at the same height in
    // each tile: 14 px gives 39.
    title->setFixedHeight(qRound(titleSize * 2.8));
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Cut to about two lines' worth of width, 312 for a tile of 220; the tooltip keeps the full
    // title.
    const QString elided = title->fontMetrics().elidedText(
        m_fields.title, Qt::ElideRight, 2 * (qRound(m_fields.width) - 64), Qt::TextWordWrap);
    title->setText(elided);
    title->setToolTip(m_fields.title);
    lines->addWidget(title);
    auto* subtitle = widgets::makeLabel(m_fields.subtitle, theme::TextStyle::bodySmall, this);
    subtitle->setObjectName(u"templateTileSubtitle"_s);
    widgets::setTone(subtitle, widgets::Tone::muted);
    lines->addWidget(subtitle);
    if (m_fields.badge) {
        auto* badge = new widgets::StatusBadge(m_fields.badge->text,
            m_fields.badge->published ? theme::ColorRole::primary : theme::ColorRole::tertiary, true, this);
        badge->setObjectName(u"templateTileBadge"_s);
        // A long state ("Brouillon, pas encore publié") goes on to a second line rather than past the tile.
        badge->setWordWrap(true);
        badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        lines->addWidget(badge, 0, Qt::AlignLeft);
    }
    texts->addLayout(lines, 1);
    if (!m_fields.menu.isEmpty()) {
        m_menu = new QToolButton(this);
        m_menu->setObjectName(u"templateTileMenu"_s);
        m_menu->setIcon(theme::Icon::icon(u"more_vert"_s));
        m_menu->setAutoRaise(true);
        m_menu->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(m_menu);
        for (const TileAction& entry : m_fields.menu) {
            QAction* action = menu->addAction(entry.label);
            action->setObjectName(entry.label);
            // The handler owns a copy of the callback and calls it unchecked, so each menu entry
            // needs one; the same holds for the two buttons below.
            connect(action, &QAction::triggered, this, [run = entry.run] { run(); });
        }
        menu->setStyleSheet(u"QMenu::item { min-height: 48px; }"_s);
        m_menu->setMenu(menu);
        texts->addWidget(m_menu, 0, Qt::AlignTop);
    }
    column->addLayout(texts);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->setSpacing(6);
    m_primary = widgets::makeButton(m_fields.primary.label, widgets::ButtonVariant::filled, this);
    m_primary->setObjectName(u"templateTilePrimary"_s);
    m_primary->setProperty("variant", u"tonal"_s);
    connect(m_primary, &QPushButton::clicked, this, [run = m_fields.primary.run] { run(); });
    m_secondary = widgets::makeButton(m_fields.secondary.label, widgets::ButtonVariant::outlined, this);
    m_secondary->setObjectName(u"templateTileSecondary"_s);
    connect(m_secondary, &QPushButton::clicked, this, [run = m_fields.secondary.run] { run(); });
    for (QPushButton* button : {m_primary, m_secondary}) {
        // The tile's width less the buttons' margins and the card's outline on each side.
        fitTileButton(button, qRound(m_fields.width) - 24 - 4);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    // Started last, when the thumbnail that the callback writes to already exists.
    state::watch(this, templateThumbnailProvider(m_fields.key),
        [this](const state::AsyncValue<std::optional<QByteArray>>& image) {
            if (image.hasValue())
                m_thumbnail->setPicture(image.value());
            else if (image.hasError())
                m_thumbnail->setPicture(std::nullopt);
            else
                m_thumbnail->setDrawing();
        });
}

QImage TemplateTile::picture() const
{
    return m_thumbnail->picture();
}

bool TemplateTile::isDrawing() const
{
    return m_thumbnail->isDrawing();
}

void TemplateTile::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Letting go outside the card cancels the tap. Unlike the button actions, onTap may be left
    // unset.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_fields.onTap)
        m_fields.onTap();
}

} // namespace quillora::template_design
