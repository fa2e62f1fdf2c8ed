#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quillora::widgets {

// A column centred in its area, at most `maxWidth` wide, that scrolls when the area is too short.
class CenteredColumn : public QWidget {
    Q_OBJECT
public:
    explicit CenteredColumn(int maxWidth = 420, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }

private:
    QVBoxLayout* m_column;
};

} // namespace quillora::widgets
