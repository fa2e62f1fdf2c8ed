/*
 * Keeps the one HostPrinting pointer in a function-local static. hostPrinting() fills it on demand
 * and retries after a failure, while hostPrintingOpened() only looks, so asking never loads the
 * library.
 */
#include "printing_library.h"

#include "companion_library.h"

namespace quillora::host {
namespace {

// Returns a reference to the pointer so that hostPrinting() can assign through it.
HostPrinting*& instance()
{
    static HostPrinting* printing = nullptr;
    return printing;
}

} // namespace

HostPrinting* hostPrinting(QString* error)
{
    if (!instance()) {
        if (const auto entry = reinterpret_cast<HostPrintingEntry>(
                resolveCompanion(QStringLiteral("host_printing"), hostPrintingEntry, error)))
            instance() = entry();
    }
    return instance();
}

bool hostPrintingOpened()
{
    return instance() != nullptr;
}

} // namespace quillora::host
