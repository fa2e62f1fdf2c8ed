#pragma once

#include "core/widgets/shown_text.h"

#include <QFrame>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quillora::settings {

// The frame of every settings card: a header with the icon (in the primary colour), the title taking the rest of
// the row and an optional trailing button, then the body 16 below; 24 of room inside the edges.
class SettingsCard : public QFrame {
    Q_OBJECT
public:
    // The title is shown again in each new interface language when it is a message.
    SettingsCard(const widgets::ShownText& title, const QString& icon, QWidget* parent = nullptr);

    // The body under the header (the card owns it); call once.
    void setBody(QWidget* body);
    void setTrailing(QAbstractButton* button);
    void setTitle(const QString& title);
    QString title() const;
    QWidget* body() const { return m_body; }

private:
    QVBoxLayout* m_column;
    QLabel* m_title;
    QWidget* m_body = nullptr;
    QAbstractButton* m_trailing = nullptr;
};

} // namespace quillora::settings
