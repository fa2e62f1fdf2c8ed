#include "features/departments/presentation/department_tab.h"
#include "core/widgets/retire_widget.h"

using namespace Qt::StringLiterals;

namespace quillora::departments {

DepartmentTabFrame::DepartmentTabFrame(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(this);
    setWidget(content);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(0, 12, 0, 12);
    auto* inner = new QWidget(content);
    inner->setMaximumWidth(1160);
    centre->addWidget(inner);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
}

void DepartmentTabFrame::replace(QWidget* body)
{
    widgets::retireWidget(m_body);
    m_body = body;
    m_column->addWidget(body, 1);
}

void DepartmentTabFrame::showText(const QString& text, const QString& name)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium, m_column->parentWidget());
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    widgets::setTone(label, widgets::Tone::muted);
    replace(label);
}

void DepartmentTabFrame::showLoading()
{
    auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, m_column->parentWidget());
    spinner->setObjectName(u"departmentTabLoading"_s);
    replace(spinner);
}

QVBoxLayout* DepartmentTabFrame::startRows()
{
    auto* rows = new QWidget(m_column->parentWidget());
    rows->setObjectName(u"departmentTabRows"_s);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    replace(rows);
    return column;
}

} // namespace quillora::departments
