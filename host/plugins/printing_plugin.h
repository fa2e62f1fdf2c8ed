#pragma once

namespace quillora::engine {
class PluginRegistrar;
}

namespace quillora::host {

// Prints a PDF as it is, never as page pictures. "printPdf" (name, data) opens the system print dialog; once it
// is accepted the dialog closes and the document goes, in the background, either to the file chosen ("Print to
// file": the PDF written unchanged) or to the print system, which takes PDF (CUPS `lp`, with the printer,
// copies, page range and sides chosen). It answers true when the document is written or handed to the print
// system, false when the person cancelled, or an error ("invalid_pdf", "write_failed", "print_failed").
// "cancelPrint" stops the document being sent; its printPdf then answers false. With QUILLORA_PRINT_CAPTURE_DIR
// set, the document is written there as "<job name>.pdf" instead, and no dialog opens.
void registerPrintingPlugin(engine::PluginRegistrar& registrar);

} // namespace quillora::host
