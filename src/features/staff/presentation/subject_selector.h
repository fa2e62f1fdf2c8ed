#pragma once

#include "features/staff/domain/staff_choices.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quillora::staff {

// The school's subjects to tick, for the staff editor: a header with the number chosen, a search field once the
// school has more than 8 subjects (by name or by the names of the levels a subject is offered in), and a list at
// most 260 high. It never changes the selection itself: a tick hands the new set to `onChanged`, and the owner
// gives the selection back with setSelected.
class SubjectSelector : public QWidget {
    Q_OBJECT
public:
    SubjectSelector(QList<SubjectChoice> subjects, QSet<QString> selected, std::function<void(QSet<QString>)> onChanged,
        QWidget* parent = nullptr);

    void setSelected(QSet<QString> selected);
    QLineEdit* searchField() const { return m_search; }

private:
    void toggle(const QString& id, bool ticked);
    void renderList();
    void renderCount();

    QList<SubjectChoice> m_subjects;
    QSet<QString> m_selected;
    std::function<void(QSet<QString>)> m_onChanged;
    QString m_query;
    QLabel* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_listHolder = nullptr;
    QWidget* m_list = nullptr;
};

// Whether a subject is listed for a search text: the text trimmed and lower-cased is empty or found in the
// subject's lower-cased name or in its level names joined with blanks.
bool subjectMatches(const SubjectChoice& subject, const QString& search);

} // namespace quillora::staff
