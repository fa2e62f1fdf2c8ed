#pragma once

#include "quillora/engine/method_channel.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace quillora::host {

// The printing channel's "printPdf" (described in plugins/printing_plugin.h): the print dialog above `parent`,
// then the document to the file chosen or to the print system, in the background.
void printPdf(QWidget* parent, const QString& name, const QByteArray& data, engine::MethodReply reply);
// Stops the document being sent, if any; its printPdf then answers false.
void cancelPrint();

} // namespace quillora::host
