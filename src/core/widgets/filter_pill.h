#pragma once

#include <QWidget>

namespace quillora::widgets {

class OneLineLabel;

// The look of a compact filter on a list screen: a pill with the optional icon, "<label>: " muted, the
// shown value in bold (cut at 220) and a drop-down arrow; tinted while a value is selected.
class FilterPill : public QWidget {
    Q_OBJECT
public:
    FilterPill(const QString& label, const QString& icon, QWidget* parent = nullptr);

    QString shownValue() const;
    bool isActive() const { return m_active; }
    // Whether a tap asks for a choice.
    void setTappable(bool tappable);
    bool isTappable() const { return m_tappable; }

Q_SIGNALS:
    void tapped();

protected:
    void setShown(const QString& value, bool active);
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    OneLineLabel* m_value;
    bool m_active = false;
    bool m_tappable = true;
};

} // namespace quillora::widgets
