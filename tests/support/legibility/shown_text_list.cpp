/*
 * Flattens a widget tree into lines of the form "<path>: <text>" and compares two such lists by
 * text. shownTextList walks the root and its descendants, takes from each visible one the texts it
 * draws itself, and puts the widget's path before them. switchedTextDifferences builds both lists
 * through textsByValue, which splits the lines again, so the ": " between path and text is a
 * format both sides must keep. Nothing is stored between calls.
 */
#include "support/legibility/shown_text_list.h"

#include "core/widgets/one_line_label.h"
#include "core/widgets/table_cards_view.h"
#include "core/widgets/table_rows_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace quillora::testing {
namespace {

// The widget itself always gives the last part, its class name without namespace if it has no
// object name; unnamed ancestors and those named "qt_..." are left out. An unnamed QLabel within
// "header" gives "header/QLabel". For the root the loop never runs, so its path is empty. Siblings
// can share a path.
QString widgetPathOf(const QWidget* widget, const QWidget* root)
{
    QStringList parts;
    for (const QWidget* up = widget; up && up != root; up = up->parentWidget())
        if (up == widget || (!up->objectName().isEmpty() && !up->objectName().startsWith(u"qt_"_s)))
            parts.prepend(up->objectName().isEmpty()
                    ? QString::fromLatin1(up->metaObject()->className()).section(u"::"_s, -1)
                    : up->objectName());
    return parts.join(u'/');
}

QString labelText(const QLabel* label)
{
    // A label with a picture yields an empty text, which shownTextList drops.
    if (!label->pixmap().isNull())
        return {};
    const QString text = label->text();
    if (label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    // Rich text goes through a document so that only the words remain: "<b>Save</b>" gives "Save",
    // comparable with a plain label.
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The texts one widget shows itself (not through its children).
QStringList textsOf(QWidget* widget)
{
    // Cells that hold a widget are skipped, as that widget answers for itself when the walk
    // reaches it.
    if (auto* rows = qobject_cast<widgets::TableRowsView*>(widget)) {
        QStringList cells;
        for (const widgets::TableRowsView::ShownCell& cell : rows->shownCells())
            if (!cell.widget)
                cells << cell.text << cell.chips;
        return cells;
    }
    if (auto* cards = qobject_cast<widgets::TableCardsView*>(widget)) {
        QStringList parts;
        for (const widgets::TableCardsView::ShownCard& card : cards->shownCards())
            for (const widgets::TableCardsView::ShownPart& part : card.parts)
                if (!part.widget)
                    parts << part.text << part.chips;
        return parts;
    }
    if (auto* line = qobject_cast<widgets::OneLineLabel*>(widget))
        return {line->text()};
    if (auto* label = qobject_cast<QLabel*>(widget))
        return {labelText(label)};
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return {button->text()};
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return {edit->text().isEmpty() ? edit->placeholderText() : edit->text()};
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return {plain->toPlainText().isEmpty() ? plain->placeholderText() : plain->toPlainText()};
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return {rich->toPlainText().isEmpty() ? rich->placeholderText() : rich->toPlainText()};
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return {combo->currentText().isEmpty() ? combo->placeholderText() : combo->currentText()};
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }
    return {};
}

// Each shown text with the paths that show it.
QHash<QString, QStringList> textsByValue(QWidget* root)
{
    QHash<QString, QStringList> found;
    for (const QString& line : shownTextList(root)) {
        // The first ": " ends the path, so a text may hold another: "form/QLabel: Total: 5" splits
        // into "form/QLabel" and "Total: 5". This relies on object names without ": ".
        const qsizetype colon = line.indexOf(u": "_s);
        found[line.mid(colon + 2)].append(line.left(colon));
    }
    return found;
}

} // namespace

QStringList shownTextList(QWidget* root)
{
    QStringList shown;
    // findChildren leaves out the root, so it is put in front.
    QList<QWidget*> widgets {root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // isVisible() also needs every ancestor shown, so a page whose window was never shown
        // gives an empty list.
        if (!widget->isVisible())
            continue;
        for (const QString& text : textsOf(widget))
            if (!text.trimmed().isEmpty())
                shown << widgetPathOf(widget, root) + u": "_s + text.simplified();
    }
    return shown;
}

QStringList switchedTextDifferences(QWidget* switched, QWidget* built)
{
    const QHash<QString, QStringList> now = textsByValue(switched);
    const QHash<QString, QStringList> wanted = textsByValue(built);
    QStringList differences;
    const auto compare = [&differences](const QHash<QString, QStringList>& from, const QHash<QString, QStringList>& to,
                             const QString& kind) {
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            // Counts decide, not paths. A text at three paths in `from` and one in `to` has extra
            // = 2, so i starts at 1 and the last two paths are reported; these need not be the
            // very widgets that differ. A text `to` lacks counts as zero there, so all its paths
            // are reported.
            const qsizetype extra = it.value().size() - to.value(it.key()).size();
            for (qsizetype i = it.value().size() - extra; extra > 0 && i < it.value().size(); ++i)
                differences << kind + u": "_s + it.value().at(i) + u": "_s + it.key();
        }
    };
    compare(now, wanted, u"stays"_s);
    compare(wanted, now, u"missing"_s);
    // QHash has no fixed order; sorting keeps the message the same from run to run.
    differences.sort();
    return differences;
}

} // namespace quillora::testing
