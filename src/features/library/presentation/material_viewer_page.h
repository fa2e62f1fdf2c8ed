#pragma once

#include "features/library/domain/library_material.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace quillora::library {

// What the viewer shows for a material.
enum class ViewerKind { noFile, notAvailable, video, image, pdf };
// No stored file gives noFile; videos, pictures and PDFs their viewer; a book or document is read as a PDF when
// its file is one (by its path), else shows that no preview exists yet.
[[nodiscard]] ViewerKind viewerKindFor(const LibraryMaterial& material);

// A material read inside the application, over the whole window: a top bar with the back button and the title,
// and the viewer of its kind. What it fetches stays in memory; nothing is saved. Closing it (back, or deleting
// it) drops whatever is still on its way.
class MaterialViewerPage final : public QWidget {
    Q_OBJECT
public:
    MaterialViewerPage(LibraryMaterial material, QWidget* window);

    // Shows the page over its window and starts fetching.
    void open();
    [[nodiscard]] const LibraryMaterial& material() const { return m_material; }

Q_SIGNALS:
    // The viewer shows its material (the PDF's bytes, the picture or the ready player) or a notice.
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNotice(const QString& icon, const QString& text);
    void showBody(QWidget* body);
    void startPdf();
    void startImage();
    void startVideo();
    // The signed address of the material's file; none when the page closed meanwhile or when it cannot be had
    // (the page then shows `failurePrefix` and the error).
    static QCoro::Task<std::optional<QUrl>> signedAddress(QPointer<MaterialViewerPage> self, QString failurePrefix);

    LibraryMaterial m_material;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_body;
};

} // namespace quillora::library
