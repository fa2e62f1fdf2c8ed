#include "print_pdf.h"

#include "print_file_name.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::host {
namespace {

// A job name as a file name: nothing that leaves the capture folder.
int pageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(u"/Type\\s*/Page(?!s)"_s);
    return qMax(1, int(QString::fromLatin1(pdf).count(page)));
}

// Writes `data` to `path` whole or not at all (a cancelled or failed write leaves no file); on a worker thread.
engine::MethodResult writeFile(const QString& path, const QByteArray& data, const std::atomic<bool>& cancelled)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return engine::MethodResult::error(u"write_failed"_s, file.errorString());
    if (cancelled.load()) {
        file.cancelWriting();
        return engine::MethodResult::success(false);
    }
    if (!file.commit())
        return engine::MethodResult::error(u"write_failed"_s, file.errorString());
    return engine::MethodResult::success(true);
}

// The print system's command for the printer and choices of the dialog; the document comes on its input.
QStringList lpArguments(const QPrinter& printer, const QString& name)
{
    QStringList arguments {
        u"-d"_s, printer.printerName(), u"-t"_s, name, u"-n"_s, QString::number(qMax(1, printer.copyCount()))};
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        arguments << u"-P"_s << u"%1-%2"_s.arg(printer.fromPage()).arg(qMax(printer.fromPage(), printer.toPage()));
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide:
        arguments << u"-o"_s << u"sides=two-sided-long-edge"_s;
        break;
    case QPrinter::DuplexShortSide:
        arguments << u"-o"_s << u"sides=two-sided-short-edge"_s;
        break;
    case QPrinter::DuplexNone:
        arguments << u"-o"_s << u"sides=one-sided"_s;
        break;
    case QPrinter::DuplexAuto:
        break;
    }
    if (printer.collateCopies())
        arguments << u"-o"_s << u"collate=true"_s;
    return arguments;
}

// The one document being sent, and how to stop it.
class Sending {
public:
    explicit Sending(engine::MethodReply reply)
        : m_reply(std::move(reply))
    {
    }

    void answer(const engine::MethodResult& result)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_reply(result);
    }

    void cancel()
    {
        m_cancelled.store(true);
        if (m_process && m_process->state() != QProcess::NotRunning)
            m_process->kill();
    }
    [[nodiscard]] bool isCancelled() const { return m_cancelled.load(); }
    [[nodiscard]] const std::atomic<bool>& cancelled() const { return m_cancelled; }

    void setProcess(QProcess* process) { m_process = process; }

private:
    engine::MethodReply m_reply;
    std::atomic<bool> m_cancelled {false};
    QPointer<QProcess> m_process;
    bool m_answered = false;
};

std::shared_ptr<Sending>& current()
{
    static std::shared_ptr<Sending> sending;
    return sending;
}

void finish(const std::shared_ptr<Sending>& sending, const engine::MethodResult& result)
{
    sending->answer(result);
    if (current() == sending)
        current().reset();
}

void writeInBackground(const std::shared_ptr<Sending>& sending, const QString& path, const QByteArray& data)
{
    auto* watcher = new QFutureWatcher<engine::MethodResult>();
    QObject::connect(watcher, &QFutureWatcher<engine::MethodResult>::finished, watcher, [watcher, sending] {
        finish(sending, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(
        QtConcurrent::run([sending, path, data] { return writeFile(path, data, sending->cancelled()); }));
}

void sendToPrintSystem(
    const std::shared_ptr<Sending>& sending, const QPrinter& printer, const QString& name, const QByteArray& data)
{
    auto* process = new QProcess();
    sending->setProcess(process);
    QObject::connect(process, &QProcess::finished, process, [process, sending](int code, QProcess::ExitStatus status) {
        if (sending->isCancelled())
            finish(sending, engine::MethodResult::success(false));
        else if (status == QProcess::NormalExit && code == 0)
            finish(sending, engine::MethodResult::success(true));
        else
            finish(sending,
                engine::MethodResult::error(
                    u"print_failed"_s, QString::fromLocal8Bit(process->readAllStandardError()).trimmed()));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, sending](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        finish(sending, engine::MethodResult::error(u"print_failed"_s, u"The print system cannot be reached"_s));
        process->deleteLater();
    });
    // The document goes through the pipe as the event loop turns: nothing here waits for it.
    QObject::connect(process, &QProcess::started, process, [process, data] {
        process->write(data);
        process->closeWriteChannel();
    });
    process->start(u"lp"_s, lpArguments(printer, name));
}

} // namespace

void printPdf(QWidget* parent, const QString& name, const QByteArray& data, engine::MethodReply reply)
{
    if (!data.startsWith("%PDF-")) {
        reply(engine::MethodResult::error(u"invalid_pdf"_s, u"The document cannot be read"_s));
        return;
    }
    if (current()) {
        reply(engine::MethodResult::error(u"print_failed"_s, u"Another document is being sent"_s));
        return;
    }
    auto sending = std::make_shared<Sending>(std::move(reply));
    current() = sending;
    if (const QString folder = qEnvironmentVariable("QUILLORA_PRINT_CAPTURE_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        writeInBackground(sending, QDir(folder).filePath(printFileName(name) + u".pdf"_s), data);
        return;
    }

    auto printer = std::make_unique<QPrinter>(QPrinter::PrinterResolution);
    // The dialog proposes "<document name>.pdf" in the current folder for Print to File: a title such as
    // "Report cards 2026/2027" would name a folder that is not there. The print system still gets the title.
    printer->setDocName(printFileName(name) + u".pdf"_s);
    printer->setFromTo(1, pageCount(data));
    // The system's dialog, in the platform's own look: a window of its own (the program's windows hold its style
    // sheet, which their children take), kept above the program's window and modal to it.
    QPrintDialog dialog(printer.get());
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (parent && parent->window()->windowHandle()) {
        dialog.winId();
        dialog.windowHandle()->setTransientParent(parent->window()->windowHandle());
    }
    if (dialog.exec() != QDialog::Accepted || sending->isCancelled()) {
        finish(sending, engine::MethodResult::success(false));
        return;
    }
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        writeInBackground(sending, printer->outputFileName(), data);
    else
        sendToPrintSystem(sending, *printer, name, data);
}

void cancelPrint()
{
    if (const std::shared_ptr<Sending> sending = current())
        sending->cancel();
}

} // namespace quillora::host
