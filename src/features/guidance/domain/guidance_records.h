#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillora::guidance {

// One wellbeing note of a pupil. A missing category reads as "other"; the author is "Counselor" when the writer
// has no name; the date is the day the server recorded the note (empty until it has).
struct WellbeingNote {
    QString id;
    QString category;
    QString note;
    QString author;
    QString writtenOn;
};

// A counsellor following a class.
struct CounselorAssignment {
    QString id;
    QString counselorName;
    QString className;
};

// A pupil of a counsellor's caseload.
struct CaseStudent {
    QString id;
    QString name;
    QString className;
};

// A counsellor or a class to choose from.
struct GuidanceChoice {
    QString id;
    QString name;
};

// The wellbeing category codes in their order, and their fixed English labels (any other code is shown as itself).
const QStringList& wellbeingCategories();
QString wellbeingCategoryLabel(const QString& code);

// The day of a server timestamp: its text up to the first "T".
QString dayOf(const QString& timestamp);

// The avatar letters of a name: the first letters of its first and last words, upper-cased.
QString initialsOf(const QString& name);

// How many classes a caseload spans: its distinct class names.
int caseloadClassCount(const QList<CaseStudent>& caseload);

// What the guidance page shows a user, by the roles of their active membership.
struct GuidanceRights {
    bool leadership = false; // principal, vice-principal, proprietor or IT officer: the assignment panel
    bool counselor = false; // guidance counsellor: the caseload and its notes

    static GuidanceRights of(const QStringList& roles);
};

} // namespace quillora::guidance
