#pragma once

#include "core/theme/color_scheme.h"

#include <QLabel>

namespace quillora::widgets {

// A small pill naming a state: its text in a colour role on a light tint of the same role. It takes the
// colours of the theme shown, again whenever the theme changes while it is open. Compact: smaller type and
// padding, for table cells and list rows.
class StatusBadge : public QLabel {
    Q_OBJECT
public:
    StatusBadge(const QString& text, theme::ColorRole role, bool compact, QWidget* parent = nullptr);

    theme::ColorRole role() const { return m_role; }
    void setRole(theme::ColorRole role);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintColours();

    theme::ColorRole m_role;
    bool m_compact;
};

} // namespace quillora::widgets
