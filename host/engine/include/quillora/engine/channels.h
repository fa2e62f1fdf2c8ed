#pragma once

#include <QString>

// The channels of the native plug-ins, and the methods each understands.
//
// deep_links      getInitialLink() -> string|null
// file_selector   openFile({label, extensions: [string], initialDirectory}) -> path|null
//                 openFiles({label, extensions, initialDirectory}) -> [path]
// secure_storage  write({key, value}) -> null; read({key}) -> string|null; delete({key}) -> null;
//                 containsKey({key}) -> bool. A missing secret service is error "unavailable".
// pdf_render      pageCount({data: bytes}) -> int; renderPage({data, page (0-based), scale}) -> PNG bytes
// printing        printPdf({name, data: bytes}) -> bool (false when the user cancels)
// url_launcher    launch({url}) -> bool; only http, https and mailto, else error "unsupported_scheme"
namespace quillora::engine::channels {

inline const QString deepLinks = QStringLiteral("quillora/deep_links");
inline const QString fileSelector = QStringLiteral("quillora/file_selector");
inline const QString secureStorage = QStringLiteral("quillora/secure_storage");
inline const QString pdfRender = QStringLiteral("quillora/pdf_render");
inline const QString printing = QStringLiteral("quillora/printing");
inline const QString urlLauncher = QStringLiteral("quillora/url_launcher");

} // namespace quillora::engine::channels
