#pragma once

#include "core/widgets/shown_text.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace quillora::widgets {

class AdaptiveTextField;

// A form typed from the keyboard: its text fields register in the order they join it, Enter (the
// keyboard's action key) moves to the next field, and in the last field it submits the form.
class AdaptiveForm : public QWidget {
    Q_OBJECT
public:
    explicit AdaptiveForm(QWidget* parent = nullptr);
    ~AdaptiveForm() override;

    // The form's content: its fields register as they join.
    void setContent(QWidget* content);
    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }

    // The form an AdaptiveTextField sits in, or none.
    static AdaptiveForm* of(const QWidget* widget);

    void registerField(AdaptiveTextField* field);
    void unregisterField(AdaptiveTextField* field);
    bool isLast(const AdaptiveTextField* field) const;
    // Moves on from a field: the next one takes the focus, or, from the last, the focus goes and the form
    // submits.
    void advance(AdaptiveTextField* field);
    // Runs every field's validator and shows the errors; true when all pass.
    bool validate();
    // Other fields (choices, for instance) take part in validate() through a check of their own, for as long
    // as `field` lives.
    void registerCheck(QObject* field, std::function<bool()> check);

    int generation() const { return m_generation; }
    QList<AdaptiveTextField*> fields() const;

Q_SIGNALS:
    void submitted();
    // The fields re-read whether they are the last one.
    void generationChanged(int generation);

protected:
    // A tap on the form outside a field takes the focus away from the field.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void scheduleRebuild();

    QList<QPointer<AdaptiveTextField>> m_fields;
    QList<std::pair<QPointer<QObject>, std::function<bool()>>> m_checks;
    std::function<void()> m_onSubmit;
    int m_generation = 0;
    bool m_rebuildPending = false;
};

// A single-line text field that takes part in an AdaptiveForm: label, optional help text (two lines at
// most) and prefix icon, a validator that runs once the user has typed, and keyboard types (a phone field
// accepts only digits, "+", "-" and spaces).
class AdaptiveTextField : public QWidget {
    Q_OBJECT
public:
    enum class KeyboardType { text, email, phone, number, url, name };
    // What the keyboard's action key does here.
    enum class Action { none, next, done };
    // An error text, or empty when the value is fine.
    using Validator = std::function<QString(const QString&)>;

    struct Fields {
        ShownText label;
        ShownText helpText;
        Validator validator;
        KeyboardType keyboard = KeyboardType::text;
        QStringList autofillHints;
        bool enabled = true;
        QString prefixIcon;
    };

    explicit AdaptiveTextField(Fields fields, QWidget* parent = nullptr);
    ~AdaptiveTextField() override;

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    Action action() const;
    QString errorText() const;
    // Runs the validator now and shows its answer; true when the value passes.
    bool validate();

protected:
    bool event(QEvent* event) override;

private:
    friend class AdaptiveForm;
    void findForm();
    void onReturn();

    Fields m_fields;
    QLineEdit* m_edit;
    QLabel* m_label;
    QLabel* m_help;
    QLabel* m_error;
    QPointer<AdaptiveForm> m_form;
    bool m_last = false;
    bool m_interacted = false;
};

} // namespace quillora::widgets
