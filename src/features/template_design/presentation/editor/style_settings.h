#pragma once

#include "features/template_design/presentation/editor/settings_controls.h"
#include "quillora_domain/report_template/report_template.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quillora::template_design {

// The grading scale: one card per band (from %, grade, descriptor) and "Add a band"; the last band stays.
class GradeBandsEditor : public QWidget {
    Q_OBJECT
public:
    GradeBandsEditor(std::vector<domain::templates::GradeBand> bands,
        std::function<void(std::vector<domain::templates::GradeBand>)> changed, QWidget* parent = nullptr);
    void setBands(std::vector<domain::templates::GradeBand> bands);
    [[nodiscard]] const std::vector<domain::templates::GradeBand>& bands() const { return m_bands; }
    void setOnChanged(std::function<void(std::vector<domain::templates::GradeBand>)> changed)
    {
        m_changed = std::move(changed);
    }

private:
    void rebuild();

    std::vector<domain::templates::GradeBand> m_bands;
    std::function<void(std::vector<domain::templates::GradeBand>)> m_changed;
    KeptFields m_kept;
    QWidget* m_content = nullptr;
};

// The page style of a template, its name, card type, margin, footer and grading scale. The name is reported
// apart from the template, which the editor keeps out of its history.
class StyleSettings : public QWidget {
    Q_OBJECT
public:
    StyleSettings(domain::templates::ReportTemplate layout, QString name,
        std::function<void(domain::templates::ReportTemplate)> templateChanged,
        std::function<void(QString)> nameChanged, QWidget* parent = nullptr);
    void setValue(domain::templates::ReportTemplate layout, QString name);
    void setCallbacks(std::function<void(domain::templates::ReportTemplate)> templateChanged,
        std::function<void(QString)> nameChanged)
    {
        m_templateChanged = std::move(templateChanged);
        m_nameChanged = std::move(nameChanged);
    }

private:
    void rebuild();

    domain::templates::ReportTemplate m_template;
    QString m_name;
    std::function<void(domain::templates::ReportTemplate)> m_templateChanged;
    std::function<void(QString)> m_nameChanged;
    KeptFields m_kept;
    QWidget* m_content = nullptr;
};

// The style of the selected block: placement, frame and text, and a reset while it is not the default.
class BlockStyleSettings : public QWidget {
    Q_OBJECT
public:
    BlockStyleSettings(domain::templates::BlockStyle style, std::function<void(domain::templates::BlockStyle)> changed,
        QWidget* parent = nullptr);
    void setStyle(domain::templates::BlockStyle style);

private:
    void rebuild();

    domain::templates::BlockStyle m_style;
    std::function<void(domain::templates::BlockStyle)> m_changed;
    KeptFields m_kept;
    QWidget* m_content = nullptr;
};

// Replaces a settings panel's content by a fresh one, taking back the kept fields; returns its layout.
QVBoxLayout* freshContent(QWidget* panel, QWidget*& content, KeptFields& kept);

} // namespace quillora::template_design
