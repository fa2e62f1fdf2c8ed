// The library data/host_printing: page rendering and printing, with Qt Pdf and Qt Print Support, opened by the
// host on the first call of their channels.
#include "plugins/printing_library.h"
#include "print_pdf.h"
#include "render_pdf.h"

using namespace Qt::StringLiterals;

namespace quillora::host {
namespace {

class Printing final : public HostPrinting {
public:
    engine::MethodResult renderPdf(const engine::MethodCall& call) override { return host::renderPdf(call); }

    void printPdf(QWidget* window, const engine::MethodCall& call, engine::MethodReply reply) override
    {
        host::printPdf(
            window, call.argument(u"name"_s).toString(), call.argument(u"data"_s).toByteArray(), std::move(reply));
    }

    void cancelPrint() override { host::cancelPrint(); }
};

} // namespace
} // namespace quillora::host

// Matches HostPrintingEntry.
extern "C" Q_DECL_EXPORT quillora::host::HostPrinting* quillora_host_printing()
{
    static quillora::host::Printing printing;
    return &printing;
}
