#pragma once

#include "quillora/engine/method_channel.h"

class QWidget;

namespace quillora::host {

// What the library data/host_printing does, behind the channels "pdf render" and printing (their calls and answers
// are described in pdf_render_plugin.h and printing_plugin.h).
class HostPrinting {
public:
    virtual ~HostPrinting() = default;
    // "pageCount" and "renderPage".
    virtual engine::MethodResult renderPdf(const engine::MethodCall& call) = 0;
    // "printPdf", its dialogs kept above `window` (may be null).
    virtual void printPdf(QWidget* window, const engine::MethodCall& call, engine::MethodReply reply) = 0;
    // "cancelPrint".
    virtual void cancelPrint() = 0;
};

// The library's entry function: its one HostPrinting, alive as long as the process.
inline constexpr char hostPrintingEntry[] = "quillora_host_printing";
using HostPrintingEntry = HostPrinting* (*)();

// Opens the library on the first call; null with `error` set when it cannot be opened.
HostPrinting* hostPrinting(QString* error);
// Whether the library is open (a document can be being sent only once it is).
bool hostPrintingOpened();

} // namespace quillora::host
