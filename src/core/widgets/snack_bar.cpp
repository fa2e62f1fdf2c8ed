/*
 * Paints a message bar near the bottom of a parent widget and hides it when a timer fires. The
 * free functions keep one bar per window: windowBar() finds it by object name or creates it on
 * first use, and a later message reuses it, replacing text, tone and timer. The two query
 * functions look the bar up without creating one, so they answer false or an empty text when there
 * is none.
 */
#include "core/widgets/snack_bar.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::widgets {

SnackBar::SnackBar(QWidget* screen)
    : QWidget(screen)
    , m_label(makeLabel({}, theme::TextStyle::bodyMedium, this))
{
    setObjectName(u"snack_bar"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    setTone(m_label, Tone::onInverse);
    m_label->setWordWrap(true);
    m_label->setObjectName(u"snack_bar_text"_s);
    row->addWidget(m_label);
    // The bar is in no layout of its parent, so it watches the parent's resizes to move itself.
    screen->installEventFilter(this);
    hide();
}

QString SnackBar::text() const
{
    return m_label->text();
}

void SnackBar::showMessage(const QString& text, std::chrono::milliseconds duration, bool error)
{
    m_error = error;
    // The text style's colour is the page's; the tone gives the colour on the bar's own surface.
    setTone(m_label, error ? Tone::onError : Tone::onInverse);
    m_label->setText(text);
    update();
    // Placing comes after setText(), because place() measures the bar by the size hint of its new
    // text.
    place();
    show();
    raise();
    m_timer = async::clock().startTimer(duration, [this] { hide(); });
}

void SnackBar::place()
{
    const QWidget* screen = parentWidget();
    // Leaves 16 pixels on either side and below. In a parent of 400 by 600, a hint of 500 by 44 is
    // cut to 368 wide and lands at x 16, y 540.
    const QSize size = sizeHint().boundedTo(QSize(screen->width() - 32, 200));
    setGeometry(
        (screen->width() - size.width()) / 2, screen->height() - size.height() - 16, size.width(), size.height());
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden bar can skip this, since showMessage() places it again before showing it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::themeColor(m_error ? theme::ColorRole::error : theme::ColorRole::inverseSurface));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

namespace {

const QString windowMessageName = u"transient_message"_s;

} // namespace

void showTransientMessage(QWidget* context, const QString& text)
{
    showTransientMessage(context, text, 4s);
}

namespace {

SnackBar* windowBar(QWidget* context)
{
    QWidget* window = context->window();
    auto* bar = window->findChild<SnackBar*>(windowMessageName, Qt::FindDirectChildrenOnly);
    if (!bar) {
        bar = new SnackBar(window);
        // Replaces the name set by the constructor; without it the lookup above would miss this
        // bar and add another one for the next message.
        bar->setObjectName(windowMessageName);
    }
    return bar;
}

} // namespace

void showTransientMessage(QWidget* context, const QString& text, std::chrono::milliseconds duration)
{
    windowBar(context)->showMessage(text, duration);
}

void showErrorMessage(QWidget* context, const QString& text)
{
    windowBar(context)->showMessage(text, 4s, true);
}

bool transientMessageIsError(const QWidget* context)
{
    const auto* bar = context->window()->findChild<SnackBar*>(windowMessageName, Qt::FindDirectChildrenOnly);
    return bar && bar->isShowing() && bar->isError();
}

QString transientMessageIn(const QWidget* context)
{
    const auto* bar = context->window()->findChild<SnackBar*>(windowMessageName, Qt::FindDirectChildrenOnly);
    return bar && bar->isShowing() ? bar->text() : QString();
}

} // namespace quillora::widgets
