#pragma once

#include "core/localization/document_language.h"
#include "core/print/school_letterhead.h"
#include "features/admissions/domain/admission.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace quillora::admissions {

class AdmissionsRepository;

// What the detail view of one application is given.
struct AdmissionDetailInputs {
    Admission application;
    QList<l10n::DocumentLanguage> issuable; // the languages the school may issue documents in
    print::SchoolLetterhead letterhead;
    QString printedBy;
    std::shared_ptr<const AdmissionsRepository> repository;
    std::optional<QString> studentCode;
};

// The read-only sheet of one application, titled with the candidate's name: its main values and status, and the
// actions Edit (not for an accepted application), Print admission letter (an accepted one with its pupil),
// Print form and, for an open one, Admit. True when the user chose Edit, false otherwise (also when dismissed).
QCoro::Task<bool> showAdmissionDetail(QWidget* context, AdmissionDetailInputs inputs);

} // namespace quillora::admissions
