#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace quillora::classes {

// The sheet in which staff record a pupil's subject group and electives for their class. Saving keeps only
// the group's electives and refuses more than the group's maximum ("Choose at most …"); completes once the
// sheet has closed and any save has finished.
QCoro::Task<> showSubjectChoiceSheet(
    QWidget* context, QString schoolId, QString studentId, QString studentName, QString subClassId);

} // namespace quillora::classes
