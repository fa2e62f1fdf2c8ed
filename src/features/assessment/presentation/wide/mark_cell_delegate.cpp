/*
 * Paints the cells of the wide mark grid and runs the one-line field that opens over a mark cell.
 * Everything shown is read from the model through its roles, and nothing is written back to it:
 * changes leave as signals that carry the cell's key. fieldLook decides the colours of a mark both
 * for the drawn cell and for the open field, so the two agree. An editor gets its key in
 * createEditor, and the later key handling and closing read it from there.
 */
#include "features/assessment/presentation/wide/mark_cell_delegate.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/language_follow.h"
#include "features/assessment/presentation/mark_sheet_pieces.h"
#include "features/assessment/presentation/wide/mark_grid_model.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

namespace {

using theme::ColorRole;
using Kind = MarkGridModel::Kind;

// Dynamic properties put on each editor. The first names the cell, so that eventFilter and
// destroyEditor need no model index; the second marks a field that has had its text selected once.
const char* const keyProperty = "markCellKey";
const char* const openedProperty = "markCellOpened";

// Multiplies the role's own alpha instead of replacing it: an opaque role at 0.5 comes out half
// transparent, one already at 0.5 comes out at 0.25.
QColor tinted(ColorRole role, double opacity)
{
    QColor colour = theme::themeColor(role);
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// Amber at 18 %: the fill of a clamped or worked-out mark.
QColor amberFill()
{
    QColor amber(0xFF, 0xB3, 0x00);
    amber.setAlphaF(0.18);
    return amber;
}

// Shared by paint and createEditor, as is noteColour, so the icon does not change when the field
// opens over the drawn cell.
QString noteIcon(bool hasRemark)
{
    return hasRemark ? u"comment"_s : u"chat_bubble_outline"_s;
}

QColor noteColour(bool hasRemark)
{
    return hasRemark ? theme::themeColor(ColorRole::primary) : tinted(ColorRole::onSurfaceVariant, 0.45);
}

// The field look of a mark cell by its value: error, below half, adjusted, plain.
struct FieldLook {
    QColor fill;
    QColor border;
    QColor text;
    bool semibold = false;
};

// An error outranks the rest: it sets fill, border and text, and neither the amber fill nor the
// focus border may replace them. Below half touches only the text and adjusted only the fill, so a
// mark that is both gets semibold error-coloured text on amber.
FieldLook fieldLook(const QModelIndex& index, bool focused)
{
    const bool error = index.data(MarkGridModel::errorRole).toBool();
    FieldLook look {theme::themeColor(ColorRole::surfaceContainerLowest), theme::themeColor(ColorRole::outline),
        theme::themeColor(ColorRole::onSurface)};
    if (error) {
        look.fill = tinted(ColorRole::errorContainer, 0.5);
        look.border = theme::themeColor(ColorRole::error);
        look.text = theme::themeColor(ColorRole::error);
    } else if (index.data(MarkGridModel::belowHalfRole).toBool()) {
        look.text = theme::themeColor(ColorRole::error);
        look.semibold = true;
    }
    if (!error && index.data(MarkGridModel::adjustedRole).toBool())
        look.fill = amberFill();
    if (focused && !error)
        look.border = theme::themeColor(ColorRole::primary);
    return look;
}

// A tint laid over the cell's own ground as one solid colour: the open field hides the drawn text beneath it.
QColor solidOverCell(const QColor& tint)
{
    const QColor ground = theme::themeColor(ColorRole::surfaceContainerLowest);
    // Ordinary alpha blending, channel by channel. With a tint of alpha 0.18, a channel of 0 over
    // a ground of 1 gives 0 * 0.18 + 1 * 0.82 = 0.82; an opaque tint comes back unchanged.
    const double a = tint.alphaF();
    const auto mix = [a](double over, double under) { return over * a + under * (1 - a); };
    return QColor::fromRgbF(float(mix(tint.redF(), ground.redF())), float(mix(tint.greenF(), ground.greenF())),
        float(mix(tint.blueF(), ground.blueF())));
}

// QColor::name() writes #rrggbb without alpha, so the fill has to be made solid first or a light
// tint would turn into its full colour.
QString editorStyle(const FieldLook& look)
{
    return u"QLineEdit { background: %1; color: %2; border: 2px solid %3; border-radius: 6px; padding: 0 2px; "
           "font-weight: %4; }"_s.arg(solidOverCell(look.fill).name(), look.text.name(), look.border.name(),
               look.semibold ? u"600"_s : u"400"_s);
}

} // namespace

MarkCellDelegate::MarkCellDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// Used for drawing and for hit-testing alike, so the click target cannot drift from the icon. In a
// cell of 130 by 44 at the origin the field spans 2 to 127 across, and the icon starts at x 103, y
// 11, 20 pixels each way.
QRect MarkCellDelegate::noteRect(const QRect& cell)
{
    const QRect field = cell.adjusted(2, 2, -2, -2);
    return QRect(field.right() - 24, field.center().y() - 10, 20, 20);
}

void MarkCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view hands the same painter from cell to cell: pen, brush, font and render hint must be
    // put back by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    // The row: tinted while it holds the last focused cell, else a light tint on every other row.
    if (index.data(MarkGridModel::focusedRowRole).toBool())
        painter->fillRect(cell, tinted(ColorRole::primaryContainer, 0.25));
    else if (index.row() % 2 == 1)
        painter->fillRect(cell, theme::themeColor(ColorRole::surfaceContainerLow));
    // Drawn after the row's fill, which would otherwise cover the line.
    painter->setPen(theme::themeColor(ColorRole::outlineVariant));
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());

    const auto kind = Kind(index.data(MarkGridModel::kindRole).toInt());
    QFont font = theme::textFont(theme::TextStyle::bodyMedium);
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (kind) {
    case Kind::name: {
        QFont small = theme::textFont(theme::TextStyle::bodySmall);
        painter->setFont(small);
        painter->setPen(theme::themeColor(ColorRole::onSurfaceVariant));
        // The row number takes 22 pixels from 8 on, thus ends at 30, and the name begins at 34; a
        // longer name is elided, not run into the next column.
        const QRect number(cell.left() + 8, cell.top(), 22, cell.height());
        painter->drawText(number, Qt::AlignVCenter | Qt::AlignLeft,
            QString::number(index.data(MarkGridModel::rowNumberRole).toInt()));
        painter->setFont(font);
        painter->setPen(theme::themeColor(ColorRole::onSurface));
        const QRect name = cell.adjusted(34, 0, -6, 0);
        painter->drawText(
            name, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(text, Qt::ElideRight, name.width()));
        break;
    }
    case Kind::average: {
        const QVariant average = index.data(MarkGridModel::averageRole);
        font.setBold(true);
        QFont small = theme::textFont(theme::TextStyle::bodySmall);
        // Three cases: no average is neutral, 10 and above is primary, less than 10 is error.
        // Exactly 10 therefore counts as reached.
        const QColor colour = !average.isValid() ? theme::themeColor(ColorRole::onSurfaceVariant)
            : average.toDouble() >= 10           ? theme::themeColor(ColorRole::primary)
                                                 : theme::themeColor(ColorRole::error);
        const QString rank
            = average.isValid() ? u" #"_s + QString::number(index.data(MarkGridModel::rankRole).toInt()) : QString();
        // Average and rank have different fonts, so each is measured in its own and the pair is
        // centred as one run: in a cell of 130 with widths 30 and 20, the average starts at 40 and
        // the rank at 70. The bold must be set before this measuring.
        const int main = QFontMetrics(font).horizontalAdvance(text);
        const int tail = QFontMetrics(small).horizontalAdvance(rank);
        const int left = cell.left() + (cell.width() - main - tail) / 2;
        painter->setPen(colour);
        painter->setFont(font);
        painter->drawText(QRect(left, cell.top(), main, cell.height()), Qt::AlignVCenter, text);
        if (!rank.isEmpty()) {
            painter->setFont(small);
            painter->drawText(QRect(left + main, cell.top(), tail + 2, cell.height()), Qt::AlignVCenter, rank);
        }
        break;
    }
    case Kind::computed: {
        const QRect box = cell.adjusted(2, 2, -2, -2);
        // No pen, so that the box has no outline; the text sets its own pen afterwards.
        painter->setPen(Qt::NoPen);
        painter->setBrush(tinted(ColorRole::secondaryContainer, 0.5));
        painter->drawRoundedRect(box, 6, 6);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(index.data(MarkGridModel::belowHalfRole).toBool() ? theme::themeColor(ColorRole::error)
                                                                          : theme::themeColor(ColorRole::onSurface));
        painter->drawText(box, Qt::AlignCenter, text);
        break;
    }
    case Kind::mark: {
        const bool current = option.state.testFlag(QStyle::State_HasFocus);
        const FieldLook look = fieldLook(index, current);
        // The extra half pixel puts the centre of a one-pixel border on pixel centres, which keeps
        // antialiasing from smearing it over two.
        const QRectF field = QRectF(cell.adjusted(2, 2, -2, -2)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setBrush(look.fill);
        painter->setPen(QPen(look.border, current ? 2 : 1));
        painter->drawRoundedRect(field, 6, 6);
        if (look.semibold)
            font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        // 28 pixels go from both sides, though the icon is only on the right, so the text stays
        // centred. In a cell of 130 it ends at 101, short of the icon at 103.
        const QRect textRect = cell.adjusted(28, 0, -28, 0);
        if (text.isEmpty()) {
            painter->setPen(theme::themeColor(ColorRole::onSurfaceVariant));
            painter->drawText(textRect, Qt::AlignCenter, u"-"_s);
        } else {
            painter->setPen(look.text);
            painter->drawText(
                textRect, Qt::AlignCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
        }
        break;
    }
    }
    // Drawn for the same two kinds that editorEvent accepts clicks on; the two conditions have to
    // change together.
    if (kind == Kind::mark || kind == Kind::computed) {
        const bool remark = index.data(MarkGridModel::remarkRole).toBool();
        theme::Icon::paint(*painter, noteRect(cell), noteIcon(remark), noteColour(remark));
    }
    painter->restore();
}

QSize MarkCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {130, 44};
}

QWidget* MarkCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(u"gradesCellEditor"_s);
    editor->setAlignment(Qt::AlignCenter);
    editor->setPlaceholderText(u"-"_s);
    editor->setFont(theme::textFont(theme::TextStyle::bodyMedium));
    // Any text is taken: what does not read as a mark is told in the cell, never dropped unseen.
    editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The lambdas below hold a copy of the key, so what they report does not depend on the index,
    // which may be stale by then.
    const QString key = index.data(MarkGridModel::keyRole).toString();
    editor->setProperty(keyProperty, key);
    const bool remark = index.data(MarkGridModel::remarkRole).toBool();
    auto* note
        = editor->addAction(theme::Icon::icon(noteIcon(remark), noteColour(remark)), QLineEdit::TrailingPosition);
    note->setObjectName(u"gradesCellNote"_s);
    widgets::followLanguage(
        note, [note] { note->setToolTip(widgets::uiTexts().gradesRemarkHint()); }, "toolTip");
    connect(note, &QAction::triggered, this, [this, key] { Q_EMIT remarkRequested(key); });
    // textEdited fires only for the user's own changes, not for setText, so a value loaded by
    // setEditorData is not sent back as an edit.
    connect(editor, &QLineEdit::textEdited, this, [this, key](const QString& text) { Q_EMIT edited(key, text); });
    return editor;
}

// The view calls this on opening and again when the cell's data changes under an open field, so
// every step has to be harmless when repeated.
void MarkCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // The open field already holds what was typed: setting it again would move the cursor.
    if (line->text() != text)
        line->setText(text);
    // A field just opened holds its mark selected, as a spreadsheet cell does: a digit typed replaces it, and
    // Backspace or Delete empties it.
    if (!line->property(openedProperty).toBool()) {
        // The flag limits the selection to the first call; selecting again on a later refresh
        // would make the next digit wipe out those before it. It also has to follow setText, which
        // drops a selection.
        line->setProperty(openedProperty, true);
        line->selectAll();
    }
    // A style sheet is parsed again whenever it is set: only a change of look sets it.
    if (const QString style = editorStyle(fieldLook(index, true)); line->styleSheet() != style)
        line->setStyleSheet(style);
}

// Deliberately empty: each keystroke has already gone out through edited, and the base version
// would write the field's text into the model a second time on closing.
void MarkCellDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
}

void MarkCellDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The same inset of 2 pixels as the drawn field, which the editor thus covers.
    editor->setGeometry(option.rect.adjusted(2, 2, -2, -2));
}

void MarkCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Read before the base call, which gives the editor up for deletion. The signal goes out last,
    // when the field is already released.
    const QString key = editor->property(keyProperty).toString();
    QStyledItemDelegate::destroyEditor(editor, index);
    if (!key.isEmpty())
        Q_EMIT left(key);
}

bool MarkCellDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto kind = Kind(index.data(MarkGridModel::kindRole).toInt());
    if (event->type() == QEvent::MouseButtonRelease && (kind == Kind::mark || kind == Kind::computed)) {
        const auto* click = static_cast<QMouseEvent*>(event);
        // Only a left release on the icon is taken, and returning true ends its handling. Whether
        // the cell can be edited is not asked, so a computed mark opens its remark too.
        if (click->button() == Qt::LeftButton && noteRect(option.rect).contains(click->position().toPoint())) {
            Q_EMIT remarkRequested(index.data(MarkGridModel::keyRole).toString());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Takes Enter and Tab before the base class, which would commit and close the field or step to a
// neighbouring cell by itself. Returning true leaves the field open; it is up to the receiver of
// the signal to move on.
bool MarkCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter drops to the same column of the next pupil; the field stays open on the last one.
            const QString cell = object->property(keyProperty).toString();
            if (!cell.isEmpty())
                Q_EMIT moveDown(cell);
            return true;
        }
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier; both give
        // forward = false.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const QString cell = object->property(keyProperty).toString();
            if (!cell.isEmpty())
                Q_EMIT moveAcross(cell, key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace quillora::assessment
