#pragma once

#include "core/print/school_letterhead.h"
#include "features/admissions/domain/admission.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

// The printed documents of admissions, each an A4 PDF in the school document frame, in the language of the
// catalogue given (English, French or bilingual). Each waits for the PDF fonts; a failure to load them or to
// write the document reaches the caller. A missing value prints as a blank line, cell or box, never fails.
namespace quillora::admissions {

using DocumentCatalogue = std::shared_ptr<const l10n::AppLocalizations>;

// The application for admission: every label over a writing line, filled from the application when one is
// given (values as stored), blank otherwise.
[[nodiscard]] QCoro::Task<QByteArray> admissionFormPdf(DocumentCatalogue catalogue, print::SchoolLetterhead letterhead,
    QString printedBy, std::optional<Admission> application = std::nullopt);

// The final admission list: the subtitle when not empty, "<n> admitted", then one line per application sorted
// by level, class and lower-cased surname (missing names first), with the short form of its student's code
// from `studentCodes` (student id to student code).
[[nodiscard]] QCoro::Task<QByteArray> admissionListPdf(QList<Admission> applications, DocumentCatalogue catalogue,
    print::SchoolLetterhead letterhead, QString printedBy, QHash<QString, QString> studentCodes, QString subtitle);

// The letter of admission to the family: the greeting to the guardian, the school's and the student's codes
// and how parent and student sign up with them.
[[nodiscard]] QCoro::Task<QByteArray> admissionLetterPdf(Admission application, DocumentCatalogue catalogue,
    print::SchoolLetterhead letterhead, QString printedBy, std::optional<QString> studentCode = std::nullopt);

} // namespace quillora::admissions
