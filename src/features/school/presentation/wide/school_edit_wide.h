#pragma once

#include "features/school/presentation/school_edit_form.h"

#include <QWidget>

class QPushButton;

namespace quillora::school {

// The editor on a wide window: a card per section, at most 960 wide, its fields two per line, then Cancel and
// Save at the right.
class SchoolEditWide : public QWidget {
    Q_OBJECT
public:
    explicit SchoolEditWide(const SchoolEditProps& props, QWidget* parent = nullptr);

    QPushButton* saveButton() const { return m_save; }
    // Shows the save under way: both buttons disabled.
    void setBusy(bool busy);

private:
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace quillora::school
