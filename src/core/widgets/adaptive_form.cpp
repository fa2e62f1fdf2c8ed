/*
 * Links text fields into a form in which Enter moves to the next field and submits from the last.
 * A field looks for its form among its ancestors and registers itself; the form then announces a
 * new generation from the event loop, and each field works out again whether it is last. That
 * answer sets the action an on-screen keyboard shows, while advance() uses the live list.
 * Validation runs field by field as the user types, or over the whole form through validate().
 */
#include "core/widgets/adaptive_form.h"

#include "core/theme/icon.h"
#include "core/widgets/kit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::TextStyle;

namespace quillora::widgets {
namespace {

// Tells on-screen keyboards which action the Enter key stands for.
class ActionLineEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Asked at each query, so the key follows the field's current place in the form. Until it is
    // set, the base class answers.
    std::function<AdaptiveTextField::Action()> action;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (query == Qt::ImEnterKeyType && action) {
            switch (action()) {
            case AdaptiveTextField::Action::next:
                return Qt::EnterKeyNext;
            case AdaptiveTextField::Action::done:
                return Qt::EnterKeyDone;
            case AdaptiveTextField::Action::none:
                break;
            }
        }
        return QLineEdit::inputMethodQuery(query);
    }
};

Qt::InputMethodHints hintsFor(AdaptiveTextField::KeyboardType type)
{
    using K = AdaptiveTextField::KeyboardType;
    switch (type) {
    case K::email:
        return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    case K::phone:
        return Qt::ImhDialableCharactersOnly;
    case K::number:
        return Qt::ImhFormattedNumbersOnly;
    case K::url:
        return Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
    case K::name:
    case K::text:
        break;
    }
    return Qt::ImhNone;
}

} // namespace

AdaptiveForm::AdaptiveForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"adaptiveForm"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

AdaptiveForm::~AdaptiveForm()
{
    // The fields go after the form's own members: they must not reach back into it.
    for (AdaptiveTextField* field : fields())
        field->m_form = nullptr;
}

void AdaptiveForm::setContent(QWidget* content)
{
    layout()->addWidget(content);
}

// The search starts at the parent, so a form never finds itself, and with nested forms the nearest
// one wins.
AdaptiveForm* AdaptiveForm::of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* form = qobject_cast<AdaptiveForm*>(w))
            return form;
    }
    return nullptr;
}

void AdaptiveForm::registerField(AdaptiveTextField* field)
{
    if (m_fields.contains(field))
        return;
    // The order of registration is the order in which Enter walks the fields and decides which is
    // last.
    m_fields.append(field);
    scheduleRebuild();
}

void AdaptiveForm::unregisterField(AdaptiveTextField* field)
{
    if (m_fields.removeAll(field) > 0)
        scheduleRebuild();
}

// Leaves out fields already destroyed, whose QPointer has become null.
QList<AdaptiveTextField*> AdaptiveForm::fields() const
{
    QList<AdaptiveTextField*> alive;
    for (const QPointer<AdaptiveTextField>& field : m_fields) {
        if (field)
            alive.append(field);
    }
    return alive;
}

bool AdaptiveForm::isLast(const AdaptiveTextField* field) const
{
    const QList<AdaptiveTextField*> alive = fields();
    return !alive.isEmpty() && alive.last() == field;
}

// With fields A, B and C, Enter in A focuses B, and Enter in C drops the focus, runs m_onSubmit
// and then emits submitted(). It does not call validate(). A field that is not registered is
// ignored.
void AdaptiveForm::advance(AdaptiveTextField* field)
{
    const QList<AdaptiveTextField*> alive = fields();
    const qsizetype index = alive.indexOf(field);
    if (index < 0)
        return;
    if (index + 1 < alive.size()) {
        alive[index + 1]->lineEdit()->setFocus(Qt::TabFocusReason);
        return;
    }
    field->lineEdit()->clearFocus();
    if (m_onSubmit)
        m_onSubmit();
    Q_EMIT submitted();
}

bool AdaptiveForm::validate()
{
    bool valid = true;
    // The call stands before the && so that a field after an invalid one is still checked and
    // shows its error.
    for (AdaptiveTextField* field : fields())
        valid = field->validate() && valid;
    // Extra checks run after the fields, also without stopping at a failure; entries whose field
    // is null are skipped.
    for (const auto& [field, check] : m_checks) {
        if (field)
            valid = check() && valid;
    }
    return valid;
}

void AdaptiveForm::registerCheck(QObject* field, std::function<bool()> check)
{
    // Drops entries whose field is null before adding. A second check for the same field joins the
    // first and does not replace it.
    m_checks.removeIf([](const auto& entry) { return !entry.first; });
    m_checks.append({field, std::move(check)});
}

void AdaptiveForm::scheduleRebuild()
{
    // Any number of changes within one pass of the event loop make one rebuild after it.
    if (std::exchange(m_rebuildPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a field added by a listener schedules another
        // rebuild. With the form as context, the timer does nothing once the form is gone.
        m_rebuildPending = false;
        Q_EMIT generationChanged(++m_generation);
    });
}

void AdaptiveForm::mousePressEvent(QMouseEvent* event)
{
    QWidget* focused = QApplication::focusWidget();
    // Only focus inside this form is dropped; a focused widget elsewhere keeps it.
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

AdaptiveTextField::AdaptiveTextField(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(u"adaptiveTextField"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_label = makeLabel(m_fields.label, TextStyle::bodySmall, this);
    m_label->setObjectName(u"fieldLabel"_s);
    column->addWidget(m_label);

    auto* edit = new ActionLineEdit(this);
    edit->action = [this] { return action(); };
    m_edit = edit;
    m_edit->setObjectName(u"fieldInput"_s);
    m_edit->setProperty("outlinedField", true);
    m_edit->setEchoMode(QLineEdit::Normal);
    followLanguage(
        m_edit, [this] { m_edit->setAccessibleName(m_fields.label.text()); }, "accessibleName");
    m_edit->setInputMethodHints(hintsFor(m_fields.keyboard));
    m_edit->setEnabled(m_fields.enabled);
    if (m_fields.keyboard == KeyboardType::phone) {
        // Digits, spaces and dashes; "+" only as the very first character.
        static const QRegularExpression phone(uR"(\+?[0-9\-\s]*)"_s);
        m_edit->setValidator(new QRegularExpressionValidator(phone, m_edit));
    }
    if (!m_fields.prefixIcon.isEmpty())
        m_edit->addAction(theme::Icon::icon(m_fields.prefixIcon), QLineEdit::LeadingPosition);
    column->addWidget(m_edit);

    m_help = makeLabel(m_fields.helpText, TextStyle::bodySmall, this);
    m_help->setObjectName(u"fieldHelp"_s);
    m_help->setWordWrap(true);
    // Room for two lines of help; longer text is cut off.
    m_help->setMaximumHeight(2 * m_help->fontMetrics().lineSpacing() + 2);
    m_help->setVisible(!m_fields.helpText.text().isEmpty());
    column->addWidget(m_help);

    m_error = makeLabel(QString(), TextStyle::bodySmall, this);
    m_error->setObjectName(u"fieldError"_s);
    m_error->setWordWrap(true);
    setTone(m_error, Tone::error);
    m_error->hide();
    column->addWidget(m_error);

    connect(m_edit, &QLineEdit::returnPressed, this, &AdaptiveTextField::onReturn);
    // textEdited is sent for the user's edits only, so setText() neither validates nor marks the
    // field as touched.
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        m_interacted = true;
        validate();
    });
    // Needs m_edit in place, as the form works on it. A field created outside a form is picked up
    // later by event().
    findForm();
}

AdaptiveTextField::~AdaptiveTextField()
{
    // Null when the form went first, since its destructor clears the pointer.
    if (m_form)
        m_form->unregisterField(this);
}

QString AdaptiveTextField::text() const
{
    return m_edit->text();
}
void AdaptiveTextField::setText(const QString& text)
{
    m_edit->setText(text);
}
QString AdaptiveTextField::errorText() const
{
    // isHidden() tells whether the label itself was hidden, so an error is returned even while the
    // window is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

AdaptiveTextField::Action AdaptiveTextField::action() const
{
    if (!m_form)
        return Action::none;
    // m_last dates from the form's latest generation, so it lags behind a new registration until
    // the event loop runs.
    return m_last ? Action::done : Action::next;
}

bool AdaptiveTextField::validate()
{
    // A field without a validator is valid; otherwise an empty message means valid.
    const QString error = m_fields.validator ? m_fields.validator(m_edit->text()) : QString();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_edit->setProperty("error", !error.isEmpty());
    repolish(m_edit);
    return error.isEmpty();
}

bool AdaptiveTextField::event(QEvent* event)
{
    // ParentChange reaches only the widget that was moved. When an ancestor is put into a form,
    // Polish or Show gives the field its chance to notice.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish || event->type() == QEvent::Show)
        findForm();
    return QWidget::event(event);
}

void AdaptiveTextField::findForm()
{
    AdaptiveForm* form = AdaptiveForm::of(this);
    // Makes repeated calls harmless: no second registration or connection.
    if (form == m_form)
        return;
    if (m_form) {
        m_form->unregisterField(this);
        // Otherwise the former form's generations would go on updating m_last.
        disconnect(m_form, nullptr, this, nullptr);
    }
    m_form = form;
    // Stays false until the new form's next generation, so even a lone field first reports
    // Action::next.
    m_last = false;
    if (form) {
        form->registerField(this);
        connect(form, &AdaptiveForm::generationChanged, this, [this] { m_last = m_form && m_form->isLast(this); });
    }
}

void AdaptiveTextField::onReturn()
{
    if (m_form)
        m_form->advance(this);
}

} // namespace quillora::widgets
