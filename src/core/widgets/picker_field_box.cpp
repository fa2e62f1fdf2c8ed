/*
 * Draws a choice field in its closed state and turns clicks and keys into the tapped signal; it
 * holds no value itself, only the text that stands for one. PickerField answers the signal by
 * opening the chooser, then hands the chosen option's label back through setShownText, which
 * decides what both text lines and the tone show. Validation runs the other way: the enclosing
 * form calls validate, and the subclass reports through setErrorText. RequiredLabel is independent
 * of the field and only builds a caption with a mark.
 */
#include "core/widgets/picker_field_box.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets {

PickerFieldBox::PickerFieldBox(ShownText label, ShownText hint, const QString& prefixIcon, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_hint(std::move(hint))
{
    setObjectName(u"pickerField"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_box = new QFrame(this);
    m_box->setObjectName(u"pickerFieldBox"_s);
    m_box->setProperty("outlinedBox", true);
    m_box->setMinimumHeight(52);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(12);
    if (!prefixIcon.isEmpty())
        row->addWidget(new IconView(prefixIcon, 24, ColorRole::onSurfaceVariant, m_box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_floatingLabel = makeLabel(QString(), TextStyle::bodySmall, m_box);
    m_floatingLabel->setObjectName(u"pickerFieldLabel"_s);
    setTone(m_floatingLabel, Tone::muted);
    m_value = new OneLineLabel(OneLineLabel::Overflow::elide, m_box);
    m_value->setObjectName(u"pickerFieldValue"_s);
    theme::setTextStyle(m_value, TextStyle::bodyLarge);
    texts->addWidget(m_floatingLabel);
    texts->addWidget(m_value);
    row->addLayout(texts, 1);
    row->addWidget(new IconView(u"arrow_drop_down"_s, 24, ColorRole::onSurfaceVariant, m_box));
    column->addWidget(m_box);

    m_error = makeLabel(QString(), TextStyle::bodySmall, this);
    m_error->setObjectName(u"pickerFieldError"_s);
    m_error->setWordWrap(true);
    setTone(m_error, Tone::error);
    m_error->hide();
    column->addWidget(m_error);
    m_value->setText(QString());
    // Fixed texts need showing once; a message has to be put in again whenever the interface
    // language changes.
    if (m_label.follows() || m_hint.follows())
        followLanguage(this, [this] { showLabel(); });
    else
        showLabel();
}

void PickerFieldBox::showLabel()
{
    setAccessibleName(m_label.text());
    m_floatingLabel->setText(m_label.text());
    // The value line may be standing in for the label or the hint, so it is worked out again from
    // the unchanged text.
    setShownText(m_shown);
}

PickerFieldBox::~PickerFieldBox() = default;

// With the label "Country", an empty text puts "Country" on the value line and hides the small
// label, while "France" goes on the value line with "Country" above it. The hint appears only when
// the label is empty too.
void PickerFieldBox::setShownText(const QString& text)
{
    m_shown = text;
    const bool empty = text.isEmpty();
    m_floatingLabel->setVisible(!empty);
    const QString label = m_label.text();
    m_value->setText(empty ? (label.isEmpty() ? m_hint.text() : label) : text);
    refreshTone();
}

void PickerFieldBox::refreshTone()
{
    // Tests the stored text, not the value line, which is filled with the label or hint even when
    // nothing is chosen.
    setTone(m_value, !isEnabled() || m_shown.isEmpty() ? Tone::muted : Tone::normal);
}

QString PickerFieldBox::errorText() const
{
    // isHidden() looks only at the error's own state, so an error set while the field's window is
    // not on screen is still reported.
    return m_error->isHidden() ? QString() : m_error->text();
}

void PickerFieldBox::setErrorText(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

bool PickerFieldBox::event(QEvent* event)
{
    // Qt sends this also when a parent is enabled or disabled, so the look follows a whole form
    // being switched off.
    if (event->type() == QEvent::EnabledChange) {
        refreshTone();
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The field may be built before it is placed inside a form. ParentChange covers a direct move
    // and Show covers an ancestor having been moved; once m_form is set, the check is not
    // registered again.
    if ((event->type() == QEvent::ParentChange || event->type() == QEvent::Show) && !m_form) {
        if (AdaptiveForm* form = AdaptiveForm::of(this)) {
            m_form = form;
            form->registerCheck(this, [this] { return validate(); });
        }
    }
    return QWidget::event(event);
}

void PickerFieldBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the field after pressing on it counts as a change of mind.
    if (isEnabled() && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void PickerFieldBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

RequiredLabel::RequiredLabel(const QString& label, bool required, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = makeLabel(QString(), TextStyle::labelLarge, this);
    m_label->setObjectName(u"requiredLabel"_s);
    if (required) {
        m_label->setTextFormat(Qt::RichText);
        // The label becomes part of rich text here, so "Terms & <Rules>" must be escaped to appear
        // literally.
        m_label->setText(label.toHtmlEscaped()
            + u"<span style=\"color:%1\"> *</span>"_s.arg(theme::themeColor(ColorRole::error).name()));
        m_label->setAccessibleName(label + u", "_s + uiTexts().commonRequired());
    } else {
        m_label->setText(label);
        m_label->setAccessibleName(label);
    }
    row->addWidget(m_label);
}

QString RequiredLabel::text() const
{
    // The visible text can hold markup, so the plain accessible name is returned instead.
    return m_label->accessibleName();
}

} // namespace quillora::widgets
