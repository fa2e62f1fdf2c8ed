/*
 * Routes exceptions that nobody catches to one replaceable handler, held in a function-local
 * static, and turns an exception into a line of text. reportError calls the current handler and
 * falls back to plain logging when that handler throws.
 */
#include "core/async/error_sink.h"

#include <QDebug>

#include <stdexcept>

namespace quillora::async {
namespace {

void logError(std::exception_ptr error, const QString& context)
{
    if (context.isEmpty())
        qWarning().noquote() << "Unhandled error:" << describeException(error);
    else
        qWarning().noquote() << "Unhandled error in" << context << ":" << describeException(error);
}

ErrorSink& currentSink()
{
    // Built on first use, so a report made while other statics are still being initialised finds a
    // sink.
    static ErrorSink sink = logError;
    return sink;
}

} // namespace

ErrorSink setErrorSink(ErrorSink sink)
{
    ErrorSink previous = std::move(currentSink());
    // Calling an empty std::function throws, so the default takes its place.
    currentSink() = sink ? std::move(sink) : ErrorSink(logError);
    return previous;
}

void reportError(std::exception_ptr error, const QString& context)
{
    try {
        currentSink()(error, context);
    } catch (...) {
        // The original error is logged first, so a failing sink does not hide it.
        logError(error, context);
        logError(std::current_exception(), QStringLiteral("the error sink"));
    }
}

QString describeException(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("No error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& text) {
        return text;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace quillora::async
