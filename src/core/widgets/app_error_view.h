#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace quillora::widgets {

// A centred error message, at most 420 wide and scrolling on short windows: an error icon, the title, the
// message, and the technical details folded away under a "Technical details" row, selectable for copying.
class AppErrorView : public QWidget {
    Q_OBJECT
public:
    AppErrorView(QString title, QString message, QString details, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& message);
    // The label of the details row; set, it no longer follows the interface language.
    void setDetailsLabel(const QString& label);
    bool detailsShown() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_message;
    QToolButton* m_toggle;
    QLabel* m_details;
    bool m_ownLabel = false;
};

// What the user sees in place of a part of a screen that failed to build: "Something went wrong", the
// reassurance that nothing was lost, and the failure's text as technical details. It follows the interface
// language; `englishOnly` keeps it in English, for failures above the place where the language is known.
class AppCrashScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppCrashScreen(QString details, bool englishOnly = false, QWidget* parent = nullptr);

    QString details() const { return m_details; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QString m_details;
    bool m_englishOnly;
    AppErrorView* m_view;
};

} // namespace quillora::widgets
