/*
 * Replaces the texts that Qt widgets show with what a translate function returns for them.
 * translateShownTexts() visits the root and its descendants; for each, translateWidget() handles
 * the common texts and attached actions, then those of the particular widget class. The texts go
 * through retext(), which hands the function the text shown now, so a second pass receives the
 * result of the first. No original texts are stored.
 */
#include "core/widgets/shown_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

namespace quillora::widgets {

namespace {

using Translate = std::function<QString(const QString&)>;

// Sets a text through its setter when its translation differs, so that unchanged widgets are not laid out again.
template <typename Set> void retext(const QString& shown, const Translate& translate, Set set)
{
    // An empty text is skipped, so translate is not called for it.
    if (shown.isEmpty())
        return;
    if (QString next = translate(shown); next != shown)
        set(next);
}

void translateAction(QAction* action, const Translate& translate)
{
    retext(action->text(), translate, [action](const QString& text) { action->setText(text); });
    // QAction reports a tooltip made from its text when none was set; in that case this reads the
    // text the line above has just put in place.
    retext(action->toolTip(), translate, [action](const QString& text) { action->setToolTip(text); });
}

void translateWidget(QWidget* widget, const Translate& translate)
{
    retext(widget->toolTip(), translate, [widget](const QString& text) { widget->setToolTip(text); });
    retext(widget->accessibleName(), translate, [widget](const QString& text) { widget->setAccessibleName(text); });
    // A dialog nested under the root is a window too, so its title is translated along with the
    // root's.
    if (widget->isWindow())
        retext(widget->windowTitle(), translate, [widget](const QString& text) { widget->setWindowTitle(text); });
    for (QAction* action : widget->actions())
        translateAction(action, translate);

    // None of the classes tested here derives from another, so at most one branch runs and their
    // order does not matter. A subclass takes the branch of its base.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        retext(label->text(), translate, [label](const QString& text) { label->setText(text); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        retext(button->text(), translate, [button](const QString& text) { button->setText(text); });
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        retext(line->placeholderText(), translate, [line](const QString& text) { line->setPlaceholderText(text); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        retext(plain->placeholderText(), translate, [plain](const QString& text) { plain->setPlaceholderText(text); });
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        retext(rich->placeholderText(), translate, [rich](const QString& text) { rich->setPlaceholderText(text); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        retext(combo->placeholderText(), translate, [combo](const QString& text) { combo->setPlaceholderText(text); });
        // Texts are replaced in place by index rather than by refilling the list, which would lose
        // the current choice.
        for (int i = 0; i < combo->count(); ++i)
            retext(combo->itemText(i), translate, [combo, i](const QString& text) { combo->setItemText(i, text); });
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            retext(tabs->tabText(i), translate, [tabs, i](const QString& text) { tabs->setTabText(i, text); });
            retext(tabs->tabToolTip(i), translate, [tabs, i](const QString& text) { tabs->setTabToolTip(i, text); });
        }
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            retext(item->text(), translate, [item](const QString& text) { item->setText(text); });
        }
    }
}

} // namespace

void translateShownTexts(QWidget* root, const std::function<QString(const QString&)>& translate)
{
    if (!root)
        return;
    translateWidget(root, translate);
    // findChildren() searches the whole subtree by default, so translateWidget() need not recurse.
    for (QWidget* child : root->findChildren<QWidget*>())
        translateWidget(child, translate);
}

} // namespace quillora::widgets
