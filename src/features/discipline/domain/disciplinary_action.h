#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::discipline {

// One disciplinary case as the page shows it. Missing texts read as empty, a missing severity as "minor" and a
// missing status as "reported" (open).
struct DisciplinaryAction {
    QString id;
    QString studentId;
    QString studentName;
    QString category;
    QString description;
    QString severity;
    QString status;
    QString occurredOn;
    QString reporterName; // "Staff" when the reporter has no name
    std::optional<QString> sanction;
    std::optional<QString> sanctionerName;

    // Open and major or severe: only leadership closes it with a sanction.
    bool needsSanction() const;
    bool isOpen() const;
};

// One hit of the pupil search of the report form.
struct StudentPick {
    QString id;
    QString name;
    std::optional<QString> subClassId;
};

// The severity codes in their order, and their fixed English labels (any other code is shown as itself).
const QStringList& severityCodes();
QString severityLabel(const QString& code);

// The report form's categories, stored and shown as these texts in every language.
const QStringList& reportCategories();

// The status filter of the page, in the order of its choices.
enum class CaseFilter { all, reported, sanctioned, dismissed };
QList<DisciplinaryAction> filteredCases(const QList<DisciplinaryAction>& cases, CaseFilter filter);
int openCount(const QList<DisciplinaryAction>& cases);

// What the page offers a user, by the roles of their active membership.
struct DisciplineRights {
    bool leadership = false; // principal, vice-principal or proprietor
    bool reports = false; // may open a case

    static DisciplineRights of(const QStringList& roles);
    // The buttons of a case's card: Dismiss on every open case, Sanction for leadership on open heavy ones.
    bool mayDismiss(const DisciplinaryAction& action) const { return action.isOpen(); }
    bool maySanction(const DisciplinaryAction& action) const { return leadership && action.needsSanction(); }
};

} // namespace quillora::discipline
