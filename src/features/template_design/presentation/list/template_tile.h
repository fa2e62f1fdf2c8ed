#pragma once

#include "features/template_design/data/template_thumbnail.h"

#include <QFrame>
#include <QImage>

#include <functional>
#include <optional>

class QPushButton;
class QToolButton;

namespace quillora::template_design {

class Thumbnail;

// A labelled action of a tile.
struct TileAction {
    QString label;
    std::function<void()> run;
};

// A template shown as a card: its picture, name, card type, publication badge and actions.
class TemplateTile : public QFrame {
    Q_OBJECT
public:
    struct Badge {
        QString text;
        bool published = false; // the primary colours, else the tertiary ones
    };
    struct Fields {
        QString identity; // "builtin-<id>" or "mine-<row id>"
        double width = 220;
        ThumbnailKey key;
        QString title;
        QString subtitle;
        TileAction primary;
        TileAction secondary;
        std::function<void()> onTap;
        std::optional<Badge> badge;
        QList<TileAction> menu; // empty: no menu button
    };

    explicit TemplateTile(Fields fields, QWidget* parent = nullptr);

    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* secondaryButton() const { return m_secondary; }
    QToolButton* menuButton() const { return m_menu; }
    const ThumbnailKey& key() const { return m_fields.key; }
    // The picture once made; null while it is drawn and when there is none.
    QImage picture() const;
    bool isDrawing() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Fields m_fields;
    Thumbnail* m_thumbnail;
    QPushButton* m_primary;
    QPushButton* m_secondary;
    QToolButton* m_menu = nullptr;
};

// A template's page picture: a progress ring while it is made, an empty page-shaped box when there is none, the
// page scaled to the width otherwise. `cropped`: in a window of ratio 10 : 11 showing the top of the page.
class Thumbnail : public QWidget {
    Q_OBJECT
public:
    Thumbnail(bool cropped, QWidget* parent = nullptr);

    void setDrawing();
    void setPicture(const std::optional<QByteArray>& png);
    QImage picture() const { return m_picture; }
    bool isDrawing() const { return m_drawing; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect pageBox() const;

    bool m_cropped;
    bool m_drawing = true;
    QImage m_picture;
    QWidget* m_spinner;
};

} // namespace quillora::template_design
