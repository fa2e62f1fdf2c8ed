#pragma once

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;

namespace quillora::sign_in {

// A labelled text field of the sign-in pages: a prefix icon, help text (two lines at most), an error line
// shown only after validate(), and for passwords an eye button that asks to show or hide the text.
class FormTextField : public QWidget {
    Q_OBJECT
public:
    // An error text, or empty when the value is fine.
    using Validator = std::function<QString(const QString&)>;

    FormTextField(const QString& objectName, const QString& prefixIcon, Validator validator, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    // Sets the text unless it is already the field's text (the cursor stays where it is).
    void setText(const QString& text);
    void setLabel(const QString& label);
    void setHelpText(const QString& help);

    // Hides the text (a password) and shows the eye button with its two tooltips.
    void setPassword(bool obscured, const QString& showTip, const QString& hideTip);
    QAction* eyeAction() const { return m_eye; }

    bool validate();
    QString errorText() const;

Q_SIGNALS:
    void textEdited(const QString& text);
    void eyeToggled();
    void returnPressed();

private:
    Validator m_validator;
    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_help;
    QLabel* m_error;
    QAction* m_eye = nullptr;
};

} // namespace quillora::sign_in
