#pragma once

#include "core/localization/document_language.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QByteArray>
#include <QWidget>

class QLabel;

namespace quillora::pdf {
class PdfPagesView;
}

namespace quillora::template_design {

// The PDF of a template with the sample card, full window over the editor, in the school's document language,
// with Print and Save. It keeps its own copy of the template: later edits do not reach it. A failure while
// rendering shows in the page and leaves the editor alone.
class PreviewPage final : public QWidget {
    Q_OBJECT
public:
    PreviewPage(const QString& schoolId, domain::templates::ReportTemplate layout,
        reportcards::ReportCardDocument sample, QWidget* window);
    ~PreviewPage() override;

    // Shows the page over its window and starts rendering.
    void open();
    [[nodiscard]] l10n::DocumentLanguage language() const { return m_language; }
    // The rendered document, empty until it is ready.
    [[nodiscard]] const QByteArray& pdf() const { return m_pdf; }

Q_SIGNALS:
    void rendered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPdf(QByteArray pdf);

    domain::templates::ReportTemplate m_template;
    reportcards::ReportCardDocument m_sample;
    l10n::DocumentLanguage m_language;
    QByteArray m_pdf;
    // Null when the PDF reader cannot be loaded (the status then says why).
    pdf::PdfPagesView* m_view = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_print = nullptr;
    QWidget* m_share = nullptr;
};

} // namespace quillora::template_design
