#pragma once

#include <QCoro/QCoroTask>

#include <QString>

namespace quillora::print {

// The faces a document sets its text in.
enum class FontFace { regular, bold, serif, serifBold, mono };

// The fonts of every printed document: Inter regular and bold, Noto Serif, and Liberation Mono for the
// brand line, registered from the application's assets.
struct PdfTheme {
    QString sansFamily;
    QString serifFamily;
    QString monoFamily;

    [[nodiscard]] QString family(FontFace face) const;
    [[nodiscard]] static bool isBold(FontFace face) { return face == FontFace::bold || face == FontFace::serifBold; }
};

// The theme, loaded from the assets on the first call and held for the process; later calls answer at once.
// A font that cannot be read fails the call (std::runtime_error naming the file) and nothing is held, so the
// next call tries again.
[[nodiscard]] QCoro::Task<PdfTheme> pdfTheme();
// The same at once, for drawings made on the UI thread without a task (the on-screen card page).
[[nodiscard]] PdfTheme pdfThemeNow();

// Registers the theme's font files anew. Qt 6.4 keeps font engines from one PDF writer to the next, and text of
// a later document then falls back to another font in the file; a document is started after this.
void refreshPdfFonts();

// The folder the fonts are read from: data/assets beside the executable unless set (tests).
void setPdfAssetsFolder(QString folder);

} // namespace quillora::print
