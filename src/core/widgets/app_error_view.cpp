/*
 * Builds a centred error message with fold-out technical details, and a full crash screen around
 * it. The crash screen owns the choice of language: it creates the view with an empty title and
 * message, then fills in the title, message and details label from one text table. A language
 * change reaches both widgets through changeEvent: the view alone renews just its details label,
 * while its title and message change only through setTexts.
 */
#include "core/widgets/app_error_view.h"

#include "core/widgets/centered_column.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::TextStyle;

namespace quillora::widgets {

AppErrorView::AppErrorView(QString title, QString message, QString details, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"appErrorView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* centred = new CenteredColumn(420, this);
    layout->addWidget(centred);
    QVBoxLayout* column = centred->column();

    column->addWidget(new IconView(u"error_outline"_s, 44, theme::ColorRole::error), 0, Qt::AlignHCenter);
    m_title = makeLabel(title, TextStyle::titleLarge);
    m_title->setObjectName(u"appErrorTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = makeLabel(message, TextStyle::bodyMedium);
    m_message->setObjectName(u"appErrorMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    setTone(m_message, Tone::muted);
    column->addWidget(m_message);

    m_toggle = new QToolButton;
    m_toggle->setObjectName(u"technicalDetailsToggle"_s);
    m_toggle->setCheckable(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setIcon(theme::Icon::icon(u"expand_more"_s));
    widgets::bindText(m_toggle, &widgets::UiTexts::commonTechnicalDetails);
    theme::setTextStyle(m_toggle, TextStyle::bodySmall);
    column->addWidget(m_toggle, 0, Qt::AlignLeft);

    m_details = new QLabel(details);
    m_details->setObjectName(u"technicalDetails"_s);
    m_details->setFont(theme::monospaceFont(12));
    m_details->setWordWrap(true);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Hidden to match the toggle, which starts unchecked; from here on the toggled handler keeps
    // visibility and arrow in step.
    m_details->setVisible(false);
    column->addWidget(m_details);

    connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
        m_details->setVisible(open);
        m_toggle->setIcon(theme::Icon::icon(open ? u"expand_less"_s : u"expand_more"_s));
    });
}

void AppErrorView::setTexts(const QString& title, const QString& message)
{
    m_title->setText(title);
    m_message->setText(message);
}

void AppErrorView::setDetailsLabel(const QString& label)
{
    // Set for good: changeEvent then stops binding the interface text, which would replace the
    // caller's label.
    m_ownLabel = true;
    m_toggle->setText(label);
}

void AppErrorView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && !m_ownLabel)
        widgets::bindText(m_toggle, &widgets::UiTexts::commonTechnicalDetails);
    QWidget::changeEvent(event);
}

bool AppErrorView::detailsShown() const
{
    // Reads the toggle rather than the label's visibility, which would be false whenever a parent
    // is hidden, even with the details unfolded.
    return m_toggle->isChecked();
}

AppCrashScreen::AppCrashScreen(QString details, bool englishOnly, QWidget* parent)
    : QWidget(parent)
    , m_details(std::move(details))
    , m_englishOnly(englishOnly)
{
    setObjectName(u"appCrashScreen"_s);
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // English text must not be mirrored under a right-to-left interface; the child widgets inherit
    // this direction.
    if (englishOnly)
        setLayoutDirection(Qt::LeftToRight);
    auto* surface = new QWidget(this);
    surface->setObjectName(u"appSurface"_s);
    surface->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
    auto* inner = new QVBoxLayout(surface);
    inner->setContentsMargins(0, 0, 0, 0);
    // Takes m_details because the parameter was already moved from in the initializer list. The
    // view must exist before retranslate(), which dereferences it.
    m_view = new AppErrorView(QString(), QString(), m_details, surface);
    inner->addWidget(m_view);
    retranslate();
}

void AppCrashScreen::retranslate()
{
    // With m_englishOnly the same English table is applied again on a language change, so the
    // wording stays put.
    const UiTexts& texts = m_englishOnly ? englishTexts() : uiTexts();
    m_view->setTexts(texts.errorUnexpectedTitle(), texts.errorUnexpectedBody());
    m_view->setDetailsLabel(texts.commonTechnicalDetails());
}

void AppCrashScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace quillora::widgets
