#include "core/pdf_pages/pdf_pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::pdf {

const PdfPages& pdfPages()
{
    // Opened once and kept open: the views it made live until their windows close.
    static const PdfPages* pages = nullptr;
    if (pages)
        return *pages;
    static QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(u"data/pdf_pages"_s));
    if (!library.load())
        throw std::runtime_error("The PDF reader cannot be loaded: " + library.errorString().toStdString());
    const auto entry = reinterpret_cast<PdfPagesEntry>(library.resolve(pdfPagesEntry));
    if (!entry)
        throw std::runtime_error("The PDF reader cannot be loaded: " + library.errorString().toStdString());
    pages = entry();
    return *pages;
}

} // namespace quillora::pdf
