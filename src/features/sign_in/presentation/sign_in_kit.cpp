/*
 * Provides the error box and the submit button of the sign-in and password reset pages. ErrorBox
 * shows itself only while it has a text and takes its colours anew when style or palette change.
 * BusyButton remembers its label, so a spinner can take its place and give it back.
 */
#include "features/sign_in/presentation/sign_in_kit.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

namespace {

} // namespace

ErrorBox::ErrorBox(const QString& objectName, bool small, QWidget* parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_text(widgets::makeLabel({}, small ? theme::TextStyle::bodySmall : theme::TextStyle::bodyMedium, this))
{
    setObjectName(objectName);
    m_text->setObjectName(u"error_text"_s);
    m_text->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    applyColors();
    hide();
}

void ErrorBox::setText(const QString& text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString ErrorBox::text() const
{
    // isHidden() asks about the box itself. isVisible() would also be false while just the
    // surrounding page is off screen, and the text would be lost to the caller.
    return isHidden() ? QString() : m_text->text();
}

void ErrorBox::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        applyColors();
}

void ErrorBox::applyColors()
{
    const QColor on = theme::themeColor(theme::ColorRole::onErrorContainer);
    const QString sheet
        = u"QFrame#%1 { background-color: %2; border-radius: 12px; } QFrame#%1 QLabel { color: %3; }"_s.arg(
            objectName(), theme::themeColor(theme::ColorRole::errorContainer).name(), on.name());
    // Setting a style sheet raises StyleChange, which leads back here through changeEvent().
    // Skipping an unchanged sheet ends that loop.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    // The colour is drawn into the pixmap and out of the style sheet's reach, so the icon is made
    // again each time.
    m_icon->setPixmap(theme::Icon::pixmap(u"error_outline"_s, 20, on, devicePixelRatioF()));
}

BusyButton::BusyButton(const QString& objectName, int height, QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(objectName);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BusyButton::setLabel(const QString& label)
{
    m_label = label;
    refresh();
}

void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Builds the look from both members, so setLabel() and setBusy() may come in either order. A label
// set while busy appears once the button is free.
void BusyButton::refresh()
{
    setEnabled(!m_busy);
    setText(m_busy ? QString() : m_label);
    setIcon(m_busy ? widgets::ProgressSpinner::icon(2, theme::ColorRole::onSurfaceVariant, this) : QIcon());
}

} // namespace quillora::sign_in
