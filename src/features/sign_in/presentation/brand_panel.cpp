/*
 * Lays out a decorative panel whose texts come from the sign-in screen. The constructor builds
 * empty labels and ends with refresh(), which fills them and has the card picture drawn; refresh()
 * has to run again for the panel to take up other texts. The picture lies outside the layouts, so
 * an event filter gives it its size and tells it where the selling points end. The screen is held
 * by reference and must outlive the panel.
 */
#include "features/sign_in/presentation/brand_panel.h"

#include "core/theme/brand_colors.h"
#include "core/widgets/brand_backdrop.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "features/sign_in/presentation/card_preview_layer.h"
#include "features/sign_in/presentation/sign_in_screen.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

namespace {

// Writes a style sheet colour: white at 0.75 gives "color: rgba(255, 255, 255, 0.75);".
QString colorText(QColor color, double opacity)
{
    color.setAlphaF(opacity);
    return u"color: rgba(%1, %2, %3, %4);"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

} // namespace

BrandPanel::BrandPanel(SignInScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_headline(widgets::makeLabel({}, theme::TextStyle::headlineLarge))
    , m_subtitle(widgets::makeLabel({}, theme::TextStyle::bodyLarge))
{
    setObjectName(u"brand_panel"_s);
    auto* content = new QWidget;
    // Under the column: the report card picture, over the whole of the panel.
    m_preview = new CardPreviewLayer(content);
    // The preview is in no layout, so the resizes of `content` are watched to size it by hand.
    content->installEventFilter(this);
    auto* backdrop = new widgets::BrandBackdrop(content, std::nullopt, QColor(Qt::white), 1.0, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);

    const QColor white(Qt::white);
    // The labels get `content` as their parent when they are added to this column, after the
    // preview was created, so they are stacked above the picture.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(48, 40, 48, 32);
    column->setSpacing(0);
    column->addWidget(new widgets::BrandLogo(40, true, white), 0, Qt::AlignLeft);
    // Spare height is split 2 to 3 between this stretch and the one after the points: of 500 spare
    // pixels, 200 go above the headline and 300 below the points.
    column->addStretch(2);

    m_headline->setObjectName(u"brand_headline"_s);
    m_headline->setWordWrap(true);
    m_headline->setMaximumWidth(440);
    m_headline->setStyleSheet(colorText(white, 1.0));
    widgets::setBold(m_headline);
    column->addWidget(m_headline);
    column->addSpacing(16);
    m_subtitle->setWordWrap(true);
    m_subtitle->setMaximumWidth(400);
    m_subtitle->setStyleSheet(colorText(white, 0.75));
    column->addWidget(m_subtitle);
    column->addSpacing(28);

    // The order must match the texts in refresh(), which are assigned by index. Another icon here
    // needs another text there, because that loop runs over the labels.
    const QStringList icons {u"wifi_off"_s, u"translate"_s, u"lock"_s};
    for (const QString& icon : icons) {
        auto* tile = new QWidget;
        tile->setFixedSize(36, 36);
        QColor tileColor(theme::brand::glow);
        tileColor.setAlphaF(0.18);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(u"background-color: rgba(%1, %2, %3, 0.18); border-radius: 10px;"_s.arg(tileColor.red())
                                .arg(tileColor.green())
                                .arg(tileColor.blue()));
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new widgets::IconView(icon, 20, QColor(0xC7, 0xCC, 0xFF)), 0, Qt::AlignCenter);
        auto* text = widgets::makeLabel({}, theme::TextStyle::bodyLarge);
        text->setObjectName(u"brand_point"_s);
        text->setStyleSheet(colorText(white, 1.0));
        m_points.append(text);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(tile);
        row->addWidget(text, 1);
        column->addLayout(row);
        column->addSpacing(12);
    }
    // The card stays under the selling points, wherever the column puts them.
    m_points.last()->installEventFilter(this);
    column->addStretch(3);
    auto* maker = widgets::makeLabel(u"Quillora · Wendholt Studio"_s, theme::TextStyle::bodySmall);
    maker->setStyleSheet(colorText(white, 0.5));
    column->addWidget(maker);
    // Comes last because it writes to the preview and the labels built above.
    refresh();
}

// Handles the moves and resizes of `content` and the last point. The label's geometry is in the
// coordinates of `content`, which the preview fills from its origin, so the value can be passed on
// unconverted: a bottom of 500 keeps the card below 516. The events are only observed and still
// reach their widgets.
bool BrandPanel::eventFilter(QObject* watched, QEvent* event)
{
    const bool placed = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (event->type() == QEvent::Resize && watched == m_preview->parentWidget())
        m_preview->setGeometry(m_preview->parentWidget()->rect());
    // `content` is watched before the points exist, hence the check for an empty list.
    if (placed && !m_points.isEmpty() && (watched == m_points.last() || watched == m_preview->parentWidget()))
        m_preview->keepBelow(m_points.last()->geometry().bottom() + 16);
    return QWidget::eventFilter(watched, event);
}

void BrandPanel::refresh()
{
    const l10n::AppLocalizations& texts = m_screen.texts();
    m_preview->setTexts(texts);
    m_headline->setText(texts.signInHeroHeadline());
    m_subtitle->setText(texts.signInHeroSubtitle());
    const QStringList points {texts.signInPointOffline(), texts.signInPointBilingual(), texts.signInPointRecords()};
    for (int i = 0; i < m_points.size(); ++i)
        m_points[i]->setText(points[i]);
}

} // namespace quillora::sign_in
