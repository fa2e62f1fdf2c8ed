#pragma once

#include "features/report_templates/domain/template_rows.h"
#include "features/template_design/domain/template_scopes.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quillora::template_design {

// What the overview shows: the page's period and the live lists it watches.
struct OverviewData {
    report_templates::ReportPeriod period = report_templates::ReportPeriod::term;
    QList<report_templates::SchoolTemplateRow> templates;
    QList<report_templates::TemplateAssignment> assignments;
    QList<TemplateLevel> levels;
    QList<TemplateClass> classes;
    bool ready = true; // the local database is open: "Change" and the class chips act
};

// What the overview's controls ask of the page.
struct OverviewActions {
    std::function<void(report_templates::ReportPeriod)> setPeriod;
    // A scope's picker: level id or none, class id or none, the picker's title.
    std::function<void(std::optional<QString>, std::optional<QString>, QString)> change;
    // A class's menu: its id, its name and the assignment in force for it.
    std::function<void(QString, QString, std::optional<report_templates::TemplateAssignment>)> classMenu;
};

// The name a scope's choice shows: "Standard (default)" without one, else the school template's name, else the
// built-in's interface name.
QString choiceName(const std::optional<report_templates::TemplateAssignment>& assignment,
    const QList<report_templates::SchoolTemplateRow>& templates);

// "Which classes print which template": the period selector, then the school's, each level's and each class's
// choice for that period, with where a class's choice comes from.
class AssignmentOverview : public QWidget {
    Q_OBJECT
public:
    AssignmentOverview(OverviewActions actions, QWidget* parent = nullptr);

    void setData(OverviewData data);
    const OverviewData& data() const { return m_data; }

private:
    void draw();
    QWidget* levelLine(const TemplateLevel& level, QWidget* parent);

    OverviewActions m_actions;
    OverviewData m_data;
    QSet<QString> m_expanded; // level ids
    QVBoxLayout* m_column;
};

} // namespace quillora::template_design
