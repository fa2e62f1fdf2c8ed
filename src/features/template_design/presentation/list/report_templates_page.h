#pragma once

#include "core/localization/document_language.h"
#include "features/report_templates/data/template_repository.h"
#include "features/template_design/presentation/list/assignment_overview.h"
#include "features/template_design/presentation/list/open_template.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;
class QScrollArea;

namespace quillora::template_design {

class TemplateTile;

// The school's report templates: the gallery of built-ins to start from, the school's own templates, and which
// classes print which template. Every action on a template is here; the editor opens through `open`.
class ReportTemplatesPage : public QWidget {
    Q_OBJECT
public:
    ReportTemplatesPage(QString schoolId, OpenTemplateAction open, report_templates::TemplateRepository repository,
        QWidget* parent = nullptr);
    ~ReportTemplatesPage() override;

    // Less than 600 wide.
    static bool isCompactWidth(int width) { return width < 600; }
    // Of a window `width` wide: two to a line when compact, else 220.
    static double tileWidthFor(int width) { return isCompactWidth(width) ? (width - 48) / 2.0 : 220.0; }
    static int outerMarginFor(int width) { return isCompactWidth(width) ? 16 : 24; }

    bool isCompact() const;
    double tileWidth() const;
    int outerMargin() const;
    report_templates::ReportPeriod period() const { return m_overviewData.period; }
    QList<TemplateTile*> galleryTiles() const;
    QList<TemplateTile*> schoolTiles() const;
    AssignmentOverview* overview() const { return m_overview; }
    QWidget* emptyNote() const { return m_emptyNote; }

    // The actions of the tiles, menus and overview.
    // Copies the template for the school under `name` and opens the copy in the editor.
    QCoro::Task<> customise(domain::templates::ReportTemplate source, QString name);
    QCoro::Task<> rename(report_templates::SchoolTemplateRow row);
    QCoro::Task<> archive(report_templates::SchoolTemplateRow row);
    QCoro::Task<> draftFirst(report_templates::SchoolTemplateRow row);
    // The assignment dialog for a built-in (`baseId`) or a published school template (`templateId`).
    QCoro::Task<> useFor(QString title, report_templates::ReportPeriod period, std::optional<QString> templateId,
        std::optional<QString> baseId);
    QCoro::Task<> change(std::optional<QString> levelId, std::optional<QString> classId, QString title);
    QCoro::Task<> classMenu(
        QString classId, QString className, std::optional<report_templates::TemplateAssignment> effective);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void drawFrame();
    void drawGallery();
    void drawSchoolTiles();
    void drawOverview();
    int windowWidth() const;
    QWidget* sectionHeader(const QString& icon, const QString& title);

    QString m_schoolId;
    OpenTemplateAction m_open;
    report_templates::TemplateRepository m_repository;
    l10n::DocumentLanguage m_language;
    OverviewData m_overviewData;
    int m_laidOutWidth = -1;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_gallery = nullptr;
    QWidget* m_mine = nullptr;
    QWidget* m_emptyNote = nullptr;
    AssignmentOverview* m_overview = nullptr;
};

} // namespace quillora::template_design
