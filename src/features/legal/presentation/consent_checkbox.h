#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace quillora::widgets {
class WrapLayout;
}

namespace quillora::legal {

// The sign-up forms' "I have read and accept:" box with the three document titles as links. The form owns the
// value: a change is reported to `onChanged` and shown once the form calls setValue. The error line shows once
// the form has been submitted (setShowError) while the box is not ticked. It speaks the interface language, again
// when that changes.
class ConsentCheckbox : public QWidget {
    Q_OBJECT
public:
    ConsentCheckbox(bool value, std::function<void(bool)> onChanged, bool showError, QWidget* parent = nullptr);

    void setValue(bool value);
    void setShowError(bool showError);
    bool value() const { return m_value; }
    bool errorShown() const;
    QCheckBox* checkBox() const { return m_box; }

protected:
    void mouseReleaseEvent(class QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    // The texts and the documents' links in the interface language.
    void retranslate();

    bool m_value;
    bool m_showError;
    std::function<void(bool)> m_onChanged;
    QCheckBox* m_box;
    QLabel* m_label;
    QWidget* m_links;
    widgets::WrapLayout* m_linkLayout;
    QLabel* m_error;
};

} // namespace quillora::legal
