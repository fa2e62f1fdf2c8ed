/*
 * Shows a check box with a title and help text for a setting that SignInScreen holds. User input
 * writes to the screen, and refresh() reads the value and the texts back, so the screen's value is
 * the one that counts.
 */
#include "features/sign_in/presentation/remember_box.h"

#include "core/widgets/kit.h"
#include "features/sign_in/presentation/sign_in_screen.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

RememberBox::RememberBox(SignInScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_box(new QCheckBox(this))
    , m_title(widgets::makeLabel({}, theme::TextStyle::bodyMedium, this))
    , m_help(widgets::makeLabel({}, theme::TextStyle::bodySmall, this))
{
    m_box->setObjectName(u"remember_password"_s);
    m_title->setWordWrap(true);
    m_help->setWordWrap(true);
    QFont helpFont = m_help->font();
    helpFont.setPixelSize(12);
    m_help->setFont(helpFont);
    widgets::setTone(m_help, widgets::Tone::muted);
    // refresh() sets the box in code, which also emits toggled. Comparing with the screen's value
    // first keeps that from being written back as if the user had clicked.
    connect(m_box, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked != m_screen.remember())
            m_screen.setRemember(checked);
    });
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_help);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_box, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    refresh();
}

void RememberBox::refresh()
{
    m_box->setChecked(m_screen.remember());
    m_title->setText(m_screen.texts().signInRemember());
    m_help->setText(m_screen.texts().signInRememberHelp());
}

// Makes the texts and the space around them clickable as well. The box's own area is left out
// because the box handles its clicks itself, and a second toggle would undo the first. Only the
// screen's value changes here; the tick follows through refresh().
void RememberBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !m_box->geometry().contains(at))
        m_screen.setRemember(!m_screen.remember());
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillora::sign_in
