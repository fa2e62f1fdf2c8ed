#pragma once

#include <QStyledItemDelegate>

namespace quillora::assessment {

// Draws the cells of the wide grid (the name, the mark fields, the computed marks and the average) and edits a
// mark cell with a one-line field that takes only the characters of a mark. Every change of the field's text
// is reported at once; Enter asks for the next pupil, Tab and Shift+Tab for the next cell across; the note icon at the
// field's right edge (drawn, or an action of the open field) asks for the remark editor, also on a read-only cell.
class MarkCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MarkCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // The note icon's place in a cell's rectangle.
    static QRect noteRect(const QRect& cell);

Q_SIGNALS:
    void edited(const QString& key, const QString& text) const;
    void left(const QString& key) const;
    void moveDown(const QString& key) const;
    // Tab (forward) or Shift+Tab in an open field: the grid moves to the next cell that takes typing.
    void moveAcross(const QString& key, bool forward) const;
    void remarkRequested(const QString& key) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

} // namespace quillora::assessment
