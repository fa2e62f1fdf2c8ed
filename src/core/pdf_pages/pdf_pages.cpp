#include "core/pdf_pages/pdf_pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::pdf {
namespace {

const PdfPages& openLibrary()
{
    // Kept open: the views it made live until their windows close.
    static QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(u"data/pdf_pages"_s));
    if (!library.load())
        throw std::runtime_error("The PDF reader cannot be loaded: " + library.errorString().toStdString());
    const auto entry = reinterpret_cast<PdfPagesEntry>(library.resolve(pdfPagesEntry));
    if (!entry)
        throw std::runtime_error("The PDF reader cannot be loaded: " + library.errorString().toStdString());
    return *entry();
}

} // namespace

const PdfPages& pdfPages()
{
    // Thumbnails are drawn on worker threads: the library is opened once, whichever thread asks first; a failed
    // opening is tried again by the next call.
    static const PdfPages& pages = openLibrary();
    return pages;
}

} // namespace quillora::pdf
