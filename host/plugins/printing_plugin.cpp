#include "printing_plugin.h"

#include "engine/plugin_registrar.h"
#include "quillora/engine/channels.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace quillora::host {
namespace {

// A job name as a file name: nothing that leaves the capture folder.
QString safeFileName(QString name)
{
    name.replace(QRegularExpression(QStringLiteral("[^\\w .-]")), QStringLiteral("_"));
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("document") : name;
}

engine::MethodResult capture(const QString& folder, const QString& name, const QByteArray& data)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(safeFileName(name) + QStringLiteral(".pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return engine::MethodResult::error(QStringLiteral("write_failed"), file.errorString());
    return engine::MethodResult::success(true);
}

engine::MethodResult print(QWidget* parent, const QString& name, QByteArray data)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return engine::MethodResult::error(
            QStringLiteral("invalid_pdf"), QStringLiteral("The document cannot be read"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(name);
    printer.setFromTo(1, document.pageCount());
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return engine::MethodResult::success(false);

    QPainter painter(&printer);
    const int first = qMax(1, printer.fromPage()) - 1;
    const int last = printer.toPage() > 0 ? qMin(printer.toPage(), document.pageCount()) - 1 : document.pageCount() - 1;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        const QRect target = painter.viewport();
        const QSizeF points = document.pagePointSize(page);
        const QSize size = points.scaled(target.size(), Qt::KeepAspectRatio).toSize();
        painter.drawImage(QRect(target.topLeft(), size), document.render(page, size));
    }
    return engine::MethodResult::success(true);
}

} // namespace

void registerPrintingPlugin(engine::PluginRegistrar& registrar)
{
    registrar.messenger().setMethodHandler(
        engine::channels::printing, [registrar](const engine::MethodCall& call, engine::MethodReply reply) {
            if (call.method != QLatin1String("printPdf")) {
                reply(engine::MethodResult::notImplemented());
                return;
            }
            const QString name = call.argument(QStringLiteral("name")).toString();
            const QByteArray data = call.argument(QStringLiteral("data")).toByteArray();
            const QString captureFolder = qEnvironmentVariable("QUILLORA_PRINT_CAPTURE_DIR");
            reply(captureFolder.isEmpty() ? print(registrar.window(), name, data) : capture(captureFolder, name, data));
        });
}

} // namespace quillora::host
