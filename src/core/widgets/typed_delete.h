#pragma once

#include "core/errors/delete_blocker.h"
#include "core/widgets/interface_texts.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace quillora::widgets {

// Whether a typed text confirms a name: both trimmed, lower-cased and with every run of white space made one
// space, and the typed one not empty. Accents and punctuation count as typed.
bool typedNameMatches(const QString& typed, const QString& name);

// Asks, in an app sheet, to type the record's name before Delete becomes active: true only when the name
// was typed and Delete pressed. It deletes nothing itself. Without a message the sheet says that the record
// goes to the Recycle bin.
QCoro::Task<bool> confirmTypedDelete(QWidget* context, QString name, QString title, QString message = {});

// The sentence that explains a blocker, in the catalogue's language.
QString deleteBlockerText(const UiTexts& texts, errors::DeleteBlocker blocker);

} // namespace quillora::widgets
