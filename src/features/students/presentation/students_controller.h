#pragma once

#include "core/utils/list_filter.h"
#include "features/students/domain/student_view.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::students {

// One filter of the students list, in the shape every list filter has.
using StudentFilter = utils::ListFilter<StudentView>;

// The texts filtersFor builds the filters with.
struct StudentFilterTexts {
    QString all;
    QString className;
    std::function<QString(finance::FeePaymentStatus)> feeName;
    QString fees;
    QString female;
    QString male;
    QString gender;
    QString status;

    // The texts of the list in the catalogue's language.
    static StudentFilterTexts of(const l10n::AppLocalizations& texts);
};

// Pupils of one class in a grouped list.
struct StudentGroup {
    QString label;
    QList<StudentView> rows;

    friend bool operator==(const StudentGroup&, const StudentGroup&) = default;
};

// The rules of the students list, shared by its wide and narrow layouts.
class StudentsController {
public:
    // Class (the rows' distinct trimmed class names in character-code order), gender (female, male), fees (the
    // four fee positions in their declared order) and status (the rows' distinct stored statuses, trimmed, in
    // character-code order), each after the "all" option.
    static QList<StudentFilter> filtersFor(const QList<StudentView>& rows, const StudentFilterTexts& texts);
    // The rows whose "first last" name, class name or student code contains the trimmed query, without regard
    // to case; all of them for a blank query. The order is kept.
    static QList<StudentView> filter(const QList<StudentView>& rows, const QString& query);
    // One group per trimmed class name in character-code order, then the pupils without a class under
    // `unassignedLabel`; each group keeps the rows' order.
    static QList<StudentGroup> groupByClass(const QList<StudentView>& rows, const QString& unassignedLabel);
};

} // namespace quillora::students
