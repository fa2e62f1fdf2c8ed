#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What one user may see of a school's results: its classes, departments, subjects and subject offerings, the
// departments they head, the classes they lead and the offerings they may teach, and the rules that turn these
// into the tabs of the results pages and the classes, subjects and departments behind each tab.
namespace quillora::broadsheets {

// The tabs of the results pages, in their fixed order.
enum class AcademiaTab { classes, department, subclass, subjects };

struct ScopeClass {
    QString id;
    QString levelId;
    QString levelName;
    std::optional<QString> master; // the class master's full name
    QString name;

    friend bool operator==(const ScopeClass&, const ScopeClass&) = default;
};

struct ScopeDepartment {
    QString id;
    QString name;

    friend bool operator==(const ScopeDepartment&, const ScopeDepartment&) = default;
};

struct ScopeSubject {
    std::optional<QString> departmentId;
    std::optional<QString> departmentName;
    QString id;
    QString name;

    friend bool operator==(const ScopeSubject&, const ScopeSubject&) = default;
};

// A subject taught in a class.
struct OfferingPair {
    QString classId;
    QString subjectId;

    friend bool operator==(const OfferingPair&, const OfferingPair&) = default;
    friend size_t qHash(const OfferingPair& pair, size_t seed = 0)
    {
        return qHashMulti(seed, pair.classId, pair.subjectId);
    }
};

struct AcademiaScope {
    bool leader = false; // principal or vice-principal
    QList<ScopeClass> classes; // by level order, then name
    QList<ScopeDepartment> departments; // by name
    QList<ScopeSubject> subjects; // by name
    QList<OfferingPair> offerings; // every offering of the school
    QSet<QString> headedDepartments;
    QSet<QString> ledClasses;
    QSet<OfferingPair> taughtPairs;
    QHash<QString, QString> offeringSubjects; // offering id -> subject id

    // Not a leader, nothing in any list.
    [[nodiscard]] static AcademiaScope empty() { return {}; }

    // The tabs the user may open, in tab order: every tab for a leader; department, subclass and subjects for a
    // head of department; subclass and subjects for a class master; subjects for a teacher.
    [[nodiscard]] QList<AcademiaTab> tabs() const;
    // The offerings visible on a tab: all of them for a leader.
    [[nodiscard]] QSet<OfferingPair> pairs(AcademiaTab tab) const;
    // The classes with a visible offering on the tab (of that subject, of a subject of that department, when
    // given), in scope order.
    [[nodiscard]] QList<ScopeClass> classesFor(AcademiaTab tab,
        const std::optional<QString>& departmentId = std::nullopt,
        const std::optional<QString>& subjectId = std::nullopt) const;
    [[nodiscard]] QList<ScopeSubject> subjectsFor(AcademiaTab tab) const;
    [[nodiscard]] QList<ScopeDepartment> departmentsFor(AcademiaTab tab) const;
    // The department of a subject; none when the subject is unknown or has none.
    [[nodiscard]] std::optional<QString> deptOf(const QString& subjectId) const;

    friend bool operator==(const AcademiaScope&, const AcademiaScope&) = default;
};

} // namespace quillora::broadsheets
