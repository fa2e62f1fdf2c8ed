#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace quillora::print {

// The job name the print dialog shows for a document that brings no name of its own.
inline const QString defaultPrintJobName = QStringLiteral("Document");

// Makes the document with `producer` and hands it to the system's print dialog through the printing plug-in,
// under the job name. Meanwhile a band along the bottom of the window shows the progress and offers Cancel;
// documents the producer builds (PdfDocument::build) are made off the interface thread and report their pages
// to it. Answers whether it was printed (false when the user cancelled, in the dialog or on the band). A
// failure of the producer or of the plug-in (platform::PlatformException, MissingPluginException) reaches the
// caller.
QCoro::Task<bool> layoutPdf(std::function<QCoro::Task<QByteArray>()> producer, QString name);

} // namespace quillora::print
