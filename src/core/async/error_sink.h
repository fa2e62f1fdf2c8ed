#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace quillora::async {

// Where exceptions end up that nobody awaited: those leaving a detached task, a timer callback or a
// provider listener. There is one sink per process; the error reporter installs its own.
using ErrorSink = std::function<void(std::exception_ptr error, const QString& context)>;

// Installs `sink` and returns the previous one; an empty sink restores the default, which logs a warning.
ErrorSink setErrorSink(ErrorSink sink);

// Hands `error` to the sink. `context` says where it happened ("autosave", "sign-in"), for the log.
// Never throws: a sink that fails is logged and ignored.
void reportError(std::exception_ptr error, const QString& context = {});

// A one-line text for the log: what() of a standard exception, the text of a thrown QString, else a
// fixed text.
QString describeException(std::exception_ptr error);

} // namespace quillora::async
