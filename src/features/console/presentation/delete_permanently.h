#pragma once

#include "features/console/domain/platform_actions.h"

#include <QCoro/QCoroTask>
#include <QToolButton>

#include <functional>
#include <optional>

namespace quillora::console {

// The bin button of a console list's row: the error colour, the tooltip "Delete permanently".
class DeleteRowButton : public QToolButton {
    Q_OBJECT
public:
    explicit DeleteRowButton(std::function<void()> onPressed, QWidget* parent = nullptr);
};

// Asks, makes the operator type the name of a verified record, deletes it for good through the product's service
// and tells the outcome; true when deleted. A record without a name is confirmed by its id. Nothing is sent when
// the operator cancels or the page has gone.
QCoro::Task<bool> deletePermanently(QWidget* context, bool verified, QString id, PlatformDeleteKind kind, QString name);

// The sheet in which the name is typed: the text as typed, or none when cancelled.
QCoro::Task<std::optional<QString>> typeTheName(QWidget* context, QString name);

} // namespace quillora::console
