#pragma once

#include <QString>

namespace quillora::host {

// A library of the host's own in the data folder beside the executable ("data/host_printing"), opened on its first
// use and kept open for the rest of the run, so that what it links (Qt Pdf, Qt Print Support, QtKeychain and the
// libraries they bring) is not loaded at start. Answers the entry function `symbol`, or null with `error` set
// when the library cannot be opened or lacks it; a library that failed is tried again on the next call.
QFunctionPointer resolveCompanion(const QString& name, const char* symbol, QString* error);

} // namespace quillora::host
