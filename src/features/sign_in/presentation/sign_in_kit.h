#pragma once

#include <QFrame>
#include <QPushButton>
#include <QString>

class QLabel;

// Small pieces the sign-in and password reset pages share.
namespace quillora::sign_in {

// The error box: an error icon and the text in the error-container colours.
class ErrorBox : public QFrame {
    Q_OBJECT
public:
    ErrorBox(const QString& objectName, bool small, QWidget* parent = nullptr);
    // Shows the text, or hides the box for an empty one.
    void setText(const QString& text);
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    QLabel* m_icon;
    QLabel* m_text;
};

// A full-width submit button of a fixed height; while busy it is disabled and shows a progress ring
// instead of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString& objectName, int height, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

private:
    void refresh();
    QString m_label;
    bool m_busy = false;
};

} // namespace quillora::sign_in
