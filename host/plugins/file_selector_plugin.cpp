/*
 * Answers the file-open calls with Qt's modal dialogs. Each call builds its filter from its own
 * arguments, waits for the user and then replies, so the reply comes before the handler returns.
 */
#include "file_selector_plugin.h"

#include "engine/plugin_registrar.h"
#include "quillora/engine/channels.h"

#include <QFileDialog>
#include <QStringList>

namespace quillora::host {
namespace {

// "Spreadsheets (*.xlsx *.csv)" from a label and extensions.
QString nameFilter(const engine::MethodCall& call)
{
    // Extensions come without a dot: "xlsx" and "csv" give "*.xlsx *.csv". With none, the empty
    // filter leaves the dialog unrestricted.
    QStringList patterns;
    for (const QVariant& extension : call.argument(QStringLiteral("extensions")).toList())
        patterns.append(QStringLiteral("*.") + extension.toString());
    if (patterns.isEmpty())
        return {};
    const QString label = call.argument(QStringLiteral("label")).toString();
    // Both texts go into one arg() call, so a "%2" inside the label is not taken for a
    // placeholder.
    return QStringLiteral("%1 (%2)").arg(label.isEmpty() ? QStringLiteral("Files") : label, patterns.join(u' '));
}

} // namespace

void registerFileSelectorPlugin(engine::PluginRegistrar& registrar)
{
    // The registrar is captured by copy because the caller's one is a local that ends after
    // registration. The window is asked for on each call, since there may be no view yet at
    // registration.
    registrar.messenger().setMethodHandler(
        engine::channels::fileSelector, [registrar](const engine::MethodCall& call, engine::MethodReply reply) {
            const QString directory = call.argument(QStringLiteral("initialDirectory")).toString();
            if (call.method == QLatin1String("openFile")) {
                const QString path = QFileDialog::getOpenFileName(registrar.window(), {}, directory, nameFilter(call));
                // Cancelling gives an empty path, answered as null; openFiles answers an empty
                // list instead.
                reply(engine::MethodResult::success(path.isEmpty() ? QVariant() : QVariant(path)));
            } else if (call.method == QLatin1String("openFiles")) {
                const QStringList paths
                    = QFileDialog::getOpenFileNames(registrar.window(), {}, directory, nameFilter(call));
                reply(engine::MethodResult::success(paths));
            } else {
                reply(engine::MethodResult::notImplemented());
            }
        });
}

} // namespace quillora::host
