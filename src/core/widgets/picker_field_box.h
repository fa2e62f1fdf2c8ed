#pragma once

#include "core/widgets/shown_text.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;

namespace quillora::widgets {

class IconView;
class OneLineLabel;

// The look of a choice field: the optional prefix icon, the shown text on one line (the label in its place
// while nothing is chosen, with the label above once something is), a drop-down arrow, and the validation
// error under it. A tap (or Enter, Space) while enabled asks for a choice. Inside an AdaptiveForm it takes part
// in the form's validation.
class PickerFieldBox : public QWidget {
    Q_OBJECT
public:
    // The label and the hint are shown again in each new interface language when they are messages.
    PickerFieldBox(ShownText label, ShownText hint, const QString& prefixIcon, QWidget* parent = nullptr);
    ~PickerFieldBox() override;

    QString label() const { return m_label.text(); }
    // The text shown as the value; empty when the field shows itself empty.
    QString shownText() const { return m_shown; }
    QString errorText() const;
    // Runs the validator and shows its answer; true when the value passes.
    virtual bool validate() = 0;

Q_SIGNALS:
    void tapped();

protected:
    void setShownText(const QString& text);
    void setErrorText(const QString& text);
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshTone();

    void showLabel();

    ShownText m_label;
    ShownText m_hint;
    QString m_shown;
    QFrame* m_box;
    QLabel* m_floatingLabel;
    OneLineLabel* m_value;
    QLabel* m_error;
    QPointer<QObject> m_form;
};

// A field label with an optional required mark: " *" in the error colour, read out as "<label>, Required".
class RequiredLabel : public QWidget {
    Q_OBJECT
public:
    RequiredLabel(const QString& label, bool required, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label;
};

} // namespace quillora::widgets
