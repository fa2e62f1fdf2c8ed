/*
 * Stacks a label, a line edit, a help line and an error line, and passes the edit's signals on as
 * its own. The field decides little by itself: its owner supplies the texts and the validator,
 * calls validate() when a check is due, and answers eyeToggled() by calling setPassword() with the
 * new state.
 */
#include "features/sign_in/presentation/form_text_field.h"

#include "core/theme/icon.h"
#include "core/widgets/kit.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

FormTextField::FormTextField(const QString& objectName, const QString& prefixIcon, Validator validator, QWidget* parent)
    : QWidget(parent)
    , m_validator(std::move(validator))
    , m_label(widgets::makeLabel({}, theme::TextStyle::bodySmall, this))
    , m_edit(new QLineEdit(this))
    , m_help(widgets::makeLabel({}, theme::TextStyle::bodySmall, this))
    , m_error(widgets::makeLabel({}, theme::TextStyle::bodySmall, this))
{
    setObjectName(objectName);
    m_edit->setObjectName(u"fieldInput"_s);
    m_edit->setProperty("outlinedField", true);
    m_edit->setMinimumHeight(44);
    if (!prefixIcon.isEmpty())
        m_edit->addAction(theme::Icon::icon(prefixIcon), QLineEdit::LeadingPosition);
    m_label->setObjectName(u"fieldLabel"_s);
    m_help->setObjectName(u"fieldHelp"_s);
    m_help->setWordWrap(true);
    widgets::setTone(m_help, widgets::Tone::muted);
    m_help->hide();
    m_error->setObjectName(u"fieldError"_s);
    m_error->setWordWrap(true);
    widgets::setTone(m_error, widgets::Tone::error);
    m_error->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_label);
    column->addWidget(m_edit);
    column->addWidget(m_help);
    column->addWidget(m_error);

    // textEdited is emitted for the user's typing and not for setText(), so a value set by the
    // owner is not echoed back to it.
    connect(m_edit, &QLineEdit::textEdited, this, &FormTextField::textEdited);
    connect(m_edit, &QLineEdit::returnPressed, this, &FormTextField::returnPressed);
}

QString FormTextField::text() const
{
    return m_edit->text();
}

void FormTextField::setText(const QString& text)
{
    // QLineEdit::setText() also clears the selection and the undo history, even for an equal text.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void FormTextField::setLabel(const QString& label)
{
    m_label->setText(label);
    // The visible label is a separate widget, so assistive tools get the name from here.
    m_edit->setAccessibleName(label);
}

void FormTextField::setHelpText(const QString& help)
{
    m_help->setText(help);
    // Room for two lines and 2 pixels to spare: a line spacing of 16 gives 34.
    m_help->setMaximumHeight(2 * m_help->fontMetrics().lineSpacing() + 2);
    m_help->setVisible(!help.isEmpty());
}

void FormTextField::setPassword(bool obscured, const QString& showTip, const QString& hideTip)
{
    m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The eye is created by the first call, and eyeAction() is null until then. Later calls reuse
    // it, so clicks are connected once.
    if (!m_eye) {
        m_eye = m_edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        m_eye->setObjectName(u"password_visibility"_s);
        connect(m_eye, &QAction::triggered, this, &FormTextField::eyeToggled);
    }
    m_eye->setIcon(theme::Icon::icon(obscured ? u"visibility"_s : u"visibility_off"_s));
    m_eye->setToolTip(obscured ? showTip : hideTip);
}

bool FormTextField::validate()
{
    // Without a validator the value passes. A passing check also clears the error left by an
    // earlier one.
    const QString error = m_validator ? m_validator(m_edit->text()) : QString();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_edit->setProperty("error", !error.isEmpty());
    // Style rules that depend on a property are not evaluated again when it changes, so the edit
    // is polished anew.
    widgets::repolish(m_edit);
    return error.isEmpty();
}

QString FormTextField::errorText() const
{
    // isHidden() looks at the label's own flag; isVisible() would also be false while the window
    // is not yet shown, losing a real error.
    return m_error->isHidden() ? QString() : m_error->text();
}

} // namespace quillora::sign_in
