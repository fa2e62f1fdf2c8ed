#pragma once

#include "features/school/presentation/school_edit_form.h"

#include <QWidget>

namespace quillora::widgets {
class StickyFormActions;
}

namespace quillora::school {

// The editor on a narrow window: the sections one after another between dividers, the fields one per line, and
// the Save bar along the bottom.
class SchoolEditMobile : public QWidget {
    Q_OBJECT
public:
    explicit SchoolEditMobile(const SchoolEditProps& props, QWidget* parent = nullptr);

    widgets::StickyFormActions* actions() const { return m_actions; }
    void setBusy(bool busy);

private:
    widgets::StickyFormActions* m_actions;
};

} // namespace quillora::school
