/*
 * Supplies the pieces the sign-up layouts are assembled from: a clickable card for an account
 * kind, a two-step progress indicator and a panel that asks for email confirmation. The card and
 * the panel are built with empty labels and get their words only from refresh, so their owner has
 * to call it once after construction and again when the language changes. The indicator holds no
 * translated text; setStep stores a number and the next paint draws everything from it.
 */
#include "features/sign_up/presentation/sign_up_parts.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "core/widgets/motion.h"
#include "features/sign_up/presentation/kind_style.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::sign_up {

KindCard::KindCard(auth::AccountKind kind, bool striped, QWidget* parent)
    : widgets::ContentButton(parent)
    , m_kind(kind)
    , m_title(widgets::makeLabel({}, theme::TextStyle::titleMedium))
    , m_blurb(widgets::makeLabel({}, theme::TextStyle::bodySmall))
{
    // The name has to be set before the style sheet, whose selectors are built from it. Selecting
    // by this name keeps the card's background and border off the widgets inside it.
    setObjectName(u"kind_card_"_s + auth::accountKindCode(kind));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QColor accent = kindAccent(kind);
    const QColor surface = theme::themeColor(theme::ColorRole::surface);
    const QColor outline = theme::themeColor(theme::ColorRole::outlineVariant);
    // The stripe comes after the general border rule so that it overrides the left edge; placed
    // before it, the shorthand would wipe it out. Hovering only recolours the border, so a stripe
    // keeps its width.
    setStyleSheet(
        u"QPushButton#%1 { background-color: %2; border: 1px solid %3; border-radius: 14px; %4 text-align: "
        u"left; } QPushButton#%1:hover { border-color: %5; }"_s.arg(objectName(), surface.name(), outline.name(),
            striped ? u"border-left: 4px solid %1;"_s.arg(accent.name()) : QString(), accent.name()));
    auto* tile = new QWidget;
    tile->setFixedSize(44, 44);
    tile->setAttribute(Qt::WA_StyledBackground);
    // The gradient runs from the accent at the top left to a darker shade at the bottom right:
    // darker(140) divides the HSV value by 1.4, so 210 becomes 150.
    tile->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); border-radius: "
                        u"12px;"_s.arg(accent.name(), accent.darker(140).name()));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new widgets::IconView(kindIcon(kind), 24, onKindAccent()), 0, Qt::AlignCenter);
    widgets::setBold(m_title);
    m_title->setWordWrap(true);
    m_title->setObjectName(u"kind_title"_s);
    m_blurb->setObjectName(u"kind_blurb"_s);
    m_blurb->setWordWrap(true);
    widgets::setTone(m_blurb, widgets::Tone::muted);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_blurb);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(tile, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(
        new widgets::IconView(striped ? u"arrow_forward"_s : u"chevron_right"_s, 22, accent), 0, Qt::AlignVCenter);
    // This runs last because findChildren sees only widgets the layouts have already parented to
    // the card. Letting the mouse through makes a click or hover on the icon or text count for the
    // button; a child added later needs the attribute too.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KindCard::refresh(const l10n::AppLocalizations& texts)
{
    m_title->setText(kindTitle(m_kind, texts));
    m_blurb->setText(kindBlurb(m_kind, texts));
    // The words sit in child labels, so the title is handed to assistive technology as the
    // button's name.
    setAccessibleName(m_title->text());
    // Wrapped text can need another height in another language, so the surrounding layout is told
    // to ask for the size again.
    updateGeometry();
}

StepDots::StepDots(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"step_dots"_s);
    setFixedSize(sizeHint());
}

// Steps count from 0: at 0 the first dot is active, from 1 on the first is done and the line and
// second dot are active too. The value is stored unclamped.
void StepDots::setStep(int step)
{
    m_step = step;
    update();
}

void StepDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = theme::themeColor(theme::ColorRole::primary);
    const QColor muted = theme::themeColor(theme::ColorRole::surfaceContainerHighest);
    const QRectF first(0, 0, 28, 28);
    // At the fixed width of 120 the second circle starts at 92, and the line runs from 34 to 86,
    // leaving a gap of 6 beside each circle.
    const QRectF second(width() - 28, 0, 28, 28);
    painter.setPen(QPen(m_step >= 1 ? primary : muted, 2));
    painter.drawLine(QPointF(first.right() + 6, 14), QPointF(second.left() - 6, 14));
    painter.setPen(Qt::NoPen);
    for (int dot = 0; dot < 2; ++dot) {
        const bool active = dot <= m_step;
        const QRectF rect = dot == 0 ? first : second;
        painter.setBrush(active ? primary : muted);
        painter.drawEllipse(rect);
        const QColor on = active ? theme::themeColor(theme::ColorRole::onPrimary)
                                 : theme::themeColor(theme::ColorRole::onSurfaceVariant);
        // The check mark replaces the digit in an 18 by 18 square, the circle less 5 on each side.
        // The pen is still unset here, so skipping the rest of the loop is fine.
        if (dot == 0 && m_step >= 1) {
            theme::Icon::paint(painter, rect.adjusted(5, 5, -5, -5), u"check"_s, on);
            continue;
        }
        painter.setPen(on);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignCenter, QString::number(dot + 1));
        // Without this reset the next circle would be outlined in the colour of the digit just
        // drawn.
        painter.setPen(Qt::NoPen);
    }
}

ConfirmPanel::ConfirmPanel(std::function<void()> backToSignIn, QWidget* parent)
    : QWidget(parent)
    , m_title(widgets::makeLabel({}, theme::TextStyle::headlineSmall))
    , m_body(widgets::makeLabel({}, theme::TextStyle::bodyLarge))
    , m_back(widgets::makeButton({}))
{
    setObjectName(u"confirm_panel"_s);
    m_title->setObjectName(u"confirm_title"_s);
    m_body->setObjectName(u"confirm_body"_s);
    m_back->setObjectName(u"back_to_sign_in"_s);
    widgets::setBold(m_title);
    m_title->setAlignment(Qt::AlignCenter);
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    m_back->setMinimumHeight(52);
    auto* icon = new widgets::IconView(u"mark_email_read"_s, 72, theme::ColorRole::primary);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(
        new widgets::Entrance(icon, {.duration = 520ms, .rise = 0, .startScale = 0.85}), 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_body);
    column->addSpacing(8);
    column->addWidget(m_back);
    column->addStretch(1);
    // The connection's lambda owns the callback from here on. It is called without a check, so the
    // caller must pass a function that is not empty.
    connect(m_back, &QPushButton::clicked, this, [backToSignIn = std::move(backToSignIn)] { backToSignIn(); });
}

void ConfirmPanel::refresh(const l10n::AppLocalizations& texts, const QString& email)
{
    m_title->setText(texts.signUpConfirmTitle());
    m_body->setText(texts.signUpConfirmBody(email));
    m_back->setText(texts.signUpBackToSignIn());
}

} // namespace quillora::sign_up
