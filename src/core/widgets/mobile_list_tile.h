#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace quillora::widgets {

class OneLineLabel;

// One row of a narrow list: an optional leading element, the title over a muted subtitle (each wrapping onto more
// lines rather than being cut: a finger cannot hover for the rest), then the trailing element or, for a tappable
// row without one, a right chevron. At least 64 high; highlighted when selected; the whole row answers a tap.
class MobileListTile : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        QString subtitle; // empty: none
        QWidget* leading = nullptr; // taken over by the tile
        QWidget* trailing = nullptr; // taken over by the tile
        std::function<void()> onTap;
        bool selected = false;
    };

    explicit MobileListTile(Fields fields, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setTexts(const QString& title, const QString& subtitle);
    void setLeading(QWidget* leading);
    // The chevron shown in place of a trailing element, or none.
    QWidget* chevron() const { return m_chevron; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QHBoxLayout* m_row;
    QWidget* m_leading = nullptr;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_chevron = nullptr;
    std::function<void()> m_onTap;
    bool m_selected;
    bool m_pressed = false;
};

// The heading of a group in a narrow list: a full-width band reading the title, two spaces and the count
// in parentheses ("Teachers  (12)").
class MobileSectionHeader : public QWidget {
    Q_OBJECT
public:
    MobileSectionHeader(const QString& title, int count, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OneLineLabel* m_label;
};

} // namespace quillora::widgets
