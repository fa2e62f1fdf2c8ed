#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillora::classes {

// What the level dialog answers: the name as typed and the two flags.
struct LevelFields {
    QString name;
    bool isExamClass = false;
    bool allowsSubjectChoice = false;
};

// The "Add level" dialog (empty, the name focused) or, with a level's fields, the "Edit level" dialog. None when
// cancelled or dismissed.
QCoro::Task<std::optional<LevelFields>> askLevel(QWidget* context, std::optional<LevelFields> current);

// A one-field dialog for a class name: Enter or the confirm button answers the text, Cancel or a dismissal none.
QCoro::Task<std::optional<QString>> askClassName(
    QWidget* context, QString title, QString label, QString hint, QString initial, QString confirmLabel);

} // namespace quillora::classes
