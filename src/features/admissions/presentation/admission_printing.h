#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillora::admissions {

struct Admission;

// Makes a document and hands it to the print dialog under its default job name. A failure to make or print it
// is shown at the bottom of `context`'s window ("Could not prepare the document: …"), while it is still there.
QCoro::Task<> printAdmissionDocument(QWidget* context, std::function<QCoro::Task<QByteArray>()> producer);

// Student id to student code for the admitted applications that have a pupil with a code.
QCoro::Task<QHash<QString, QString>> readStudentCodes(QList<Admission> applications);

} // namespace quillora::admissions
