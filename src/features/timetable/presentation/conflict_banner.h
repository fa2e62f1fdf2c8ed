#pragma once

#include "quillora_domain/timetable/timetable_conflicts.h"

#include <QFrame>
#include <QList>

namespace quillora::timetable {

// The clashes of the school on a card in the error colours: how many, the first five messages, how many more,
// and the hint that "Adjust & regenerate" rebuilds the week without them.
class ConflictBanner : public QFrame {
    Q_OBJECT
public:
    explicit ConflictBanner(const QList<domain::timetable::TimetableConflict>& conflicts, QWidget* parent = nullptr);
};

} // namespace quillora::timetable
