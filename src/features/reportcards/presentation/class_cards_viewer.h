#pragma once

#include "core/localization/document_language.h"
#include "core/state/async_value.h"
#include "features/reportcards/data/report_class_options.h"
#include "features/reportcards/data/report_repository.h"
#include "features/reportcards/data/report_signatures.h"
#include "features/reportcards/presentation/report_cards_entries.h"
#include "quillora_domain/report_template/report_template.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::reportcards {

class CanvasPage;

// The report cards of one class, one page per pupil, beside a panel listing the pupils: the class and level can
// be changed, the pages drawn in English, French or both, on the screen as in the PDFs, pupils ticked, chosen cards
// printed or saved as one PDF, and, as far as the member's roles allow, the term cards of the whole class issued,
// signed and released at once. Pupils whose results are held for fees are not listed, numbered, drawn, chosen or moved.
class ClassCardsViewer : public QWidget {
    Q_OBJECT
public:
    explicit ClassCardsViewer(ClassCardsRequest request, QWidget* parent = nullptr);
    ~ClassCardsViewer() override;

    static constexpr double defaultPanelWidth = 340;
    static constexpr double narrowestPanel = 260;
    static constexpr double widestPanel = 600;
    static constexpr int wideFrom = 900;

    QString chosenClassId() const { return m_classId; }
    // The classes the level and class pickers offer (those the member's roles reach), by level order then name.
    QStringList offeredClassIds() const;
    l10n::DocumentLanguage language() const { return m_language; }
    double panelWidth() const { return m_panelWidth; }
    bool isWide() const { return m_wide; }
    bool isDrawing() const { return m_drawing; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> drawError() const { return m_drawError; }
    // The documents shown as pages, in list order.
    const QList<ReportCardDocument>& documents() const { return m_documents; }
    const QStringList& tickedPupils() const { return m_ticked; }
    const QHash<QString, QString>& statuses() const { return m_statuses; }
    // The rows of the list, pupils held for fees left out (their place is the card number).
    QList<ReportRow> printableRows() const;

    void setClass(const QString& classId);
    void setLanguage(l10n::DocumentLanguage language);
    void setTicked(const QString& studentId, bool ticked);
    void setApplySignature(bool on);
    // Moves the drag handle by `dx` (to the left widens the panel), and ends the drag (the width is stored).
    void dragPanel(double dx);
    void endPanelDrag();

    // Asks which cards, then prints them (`share` off) or saves them as one PDF (`share` on).
    QCoro::Task<> output(bool share);
    // Runs a bulk step ("issue", "sign_vp", "sign_principal", "release") over the printable pupils.
    QCoro::Task<> bulk(QString action);
    // Opens the member's own signature profile; redraws after a save.
    QCoro::Task<> openMySignature();
    // The PDF of the pupils' cards in the chosen language, in the class's name order.
    QCoro::Task<QByteArray> render(QStringList studentIds);

Q_SIGNALS:
    void drawn();
    void statusesLoaded();
    void bulkFinished();

private:
    void offerClasses();
    void followClass();
    void onResults();
    QCoro::Task<> draw(QList<ReportRow> rows);
    QCoro::Task<> loadStatus(QList<ReportRow> rows);
    std::optional<SignAs> signAs() const;
    QString periodLabel() const;

    void buildFrame();
    void refreshHeader();
    void refreshStatusLine();
    void refreshBody();
    void refreshPages();
    void refreshPanel();
    QWidget* makeControls(QWidget* parent);
    QWidget* makePanel(QWidget* parent);
    QWidget* makeWorkflowBlock(const QList<ReportRow>& rows, QWidget* parent);
    QWidget* makeSignaturesBlock(QWidget* parent);

    ClassCardsRequest m_request;
    QString m_classId;
    l10n::DocumentLanguage m_language;
    double m_panelWidth = defaultPanelWidth;
    QHash<QString, QString> m_statuses;
    QStringList m_ticked;
    bool m_busy = false;
    bool m_applySignature = false;
    std::optional<domain::templates::ReportTemplate> m_template;
    QList<ReportCardDocument> m_documents;
    bool m_drawing = false;
    int m_drawGeneration = 0;
    std::optional<QString> m_drawError;
    std::optional<QString> m_drawnKey;

    state::AsyncValue<QList<ViewerClass>> m_classes;
    state::AsyncValue<QHash<QString, QString>> m_codes;
    state::AsyncValue<QList<ReportRow>> m_results;
    QPointer<state::Watch> m_codesWatch;
    QPointer<state::Watch> m_resultsWatch;
    bool m_wide = true;
    bool m_frameBuilt = false;

    QWidget* m_frame = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_controlsSlot = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_statusLine = nullptr;
    QWidget* m_statusSpinner = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_bodySlot = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_pagesArea = nullptr;
    QWidget* m_pagesContent = nullptr;
    QList<CanvasPage*> m_pageViews;
    QWidget* m_panelSlot = nullptr;
    QWidget* m_panel = nullptr;
};

// The widget "View all cards" pushes.
std::unique_ptr<QWidget> makeClassCardsViewer(const ClassCardsRequest& request);

} // namespace quillora::reportcards
