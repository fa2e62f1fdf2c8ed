#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::classes {

// One class of the printed class list: its name, level, class master ("-" when none) and enrolled pupils.
struct ClassLine {
    QString name;
    QString levelId;
    QString level;
    QString master;
    int students = 0;
};

// A pupil of a class as its students tab lists them.
struct ClassStudent {
    QString id;
    QString firstName;
    QString lastName;
    QString status; // "" when NULL
    std::optional<QString> code;
    std::optional<QString> guardian;
    std::optional<QString> groupName;
    int subjectCount = 0;

    // The first and last names joined by a blank, trimmed.
    QString displayName() const { return (firstName + u' ' + lastName).trimmed(); }
};

// The class itself: its name, its class master and whether its level lets pupils choose subjects.
struct ClassMeta {
    QString id;
    QString name;
    std::optional<QString> masterPersonId;
    QString master; // "" when none or not found
    bool allowsSubjectChoice = false;
};

// A subject offered in the class, with its teacher's name ("" when none or not found).
struct ClassOffering {
    QString id;
    QString subjectId;
    QString subject;
    QString teacher;
};

// Someone with an active role in the school, who may be named class master or teacher.
struct StaffCandidate {
    QString id;
    QString name;
    QStringList roles; // the active role codes
    bool teaches = false; // holds the subject asked about
};

// A subject by id and name.
struct NamedSubject {
    QString id;
    QString name;
};

// A pupil's stored subject choice: the electives chosen for the whole year and their group.
struct StudentChoice {
    QSet<QString> extras;
    std::optional<QString> groupId;
};

} // namespace quillora::classes
