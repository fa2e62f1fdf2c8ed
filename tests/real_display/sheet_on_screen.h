#pragma once

#include "real_session.h"

#include "core/widgets/app_sheet.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace quillora::testing {

// The reference's open sheet (in a window of its own), or null.
inline widgets::AppSheet* referenceSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = top->findChild<widgets::AppSheet*>(); found && top->isVisible())
            return found;
    }
    return nullptr;
}

// Where the program's dialog like `dialog` stands on the X screen: found by its title, else centred over the
// window.
inline QRect dialogOnScreen(RealSession& session, QWidget* dialog)
{
    XDisplay& display = session.display();
    QRect shown = display.windowRect(display.findWindow(dialog->windowTitle()));
    if (!shown.isValid()) {
        shown = QRect(QPoint(), dialog->size());
        shown.moveCenter(display.windowRect(display.findWindow(QStringLiteral("Quillora"))).center());
    }
    return shown;
}

// Clicks the open sheet's button named `name` in the program's dialog, and in the reference too when `both`.
inline void clickInSheet(RealSession& session, const QString& name, bool both = true)
{
    widgets::AppSheet* sheet = referenceSheet();
    QVERIFY2(sheet, "no sheet is open");
    QWidget* dialog = sheet->window();
    auto* control = dialog->findChild<QPushButton*>(name);
    QVERIFY2(control, qPrintable(name));
    session.display().click(
        dialogOnScreen(session, dialog).topLeft() + control->mapTo(dialog, control->rect().center()));
    if (both)
        control->click();
}

} // namespace quillora::testing
