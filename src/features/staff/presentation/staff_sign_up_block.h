#pragma once

#include "features/staff/domain/staff_sign_up.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace quillora::staff {

// A member of staff's sign-up details on screen: with `showIntro`, the sentence that hands them over; then the
// lines of staffSignUpBlockLines, each a muted label in a 130-wide column and the value, semi-bold and selectable
// ("-" for a missing value; the school code from the active school's letterhead, "-" until it has loaded); then
// how to sign up.
class StaffCredentialsBlock : public QWidget {
    Q_OBJECT
public:
    StaffCredentialsBlock(StaffSignUpDetails details, bool showIntro, QWidget* parent = nullptr);

    const StaffSignUpDetails& details() const { return m_details; }
    // The lines shown, in order, and the school code shown now.
    const QList<StaffSignUpLine>& lines() const { return m_lines; }
    QString schoolCode() const;

private:
    StaffSignUpDetails m_details;
    QList<StaffSignUpLine> m_lines;
    QLabel* m_schoolCode = nullptr;
};

// Prints the staff sign-up sheet: settles the document language (asking only a school that issues bilingual
// documents), builds staffCredentialsPdf with the active school's letterhead and the signed-in user's name, and
// hands it to the print dialog under its default job name. A cancelled question does nothing; a failure to build
// or print shows "Could not prepare that sheet.". Completes when printing is done or abandoned.
QCoro::Task<> printStaffCredentials(QWidget* context, StaffSignUpDetails details);

} // namespace quillora::staff
