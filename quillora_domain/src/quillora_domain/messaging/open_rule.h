#pragma once

#include <QSet>
#include <QString>

namespace quillora::domain::messaging {

// Who opens a conversation, by what they are in the school.
enum class Initiator { student, leadership, office, teaching, parent, nobody };

// The first that fits: a pupil, then any leadership role, any office role, any teaching role, a guardian.
Initiator initiatorOf(bool isGuardian, bool isPupil, const QSet<QString>& roles);

// The person or pupil asked about.
struct Candidate {
    bool isPupil = false;
    QSet<QString> roles; // role codes at the school; empty for a pupil
    bool isGuardian = false; // has a guardian link at the school
    bool inScope = false; // tied to the initiator's classes
};

// Whether the initiator may open a conversation with the candidate: leadership and office with anyone; teaching
// staff with all staff, the pupils in scope and, holding a pastoral role, those pupils' families; parents with
// the office and the staff of their children's classes, never leadership; pupils with the staff who teach them,
// never leadership or the office.
bool mayOpen(const Candidate& candidate, Initiator initiator, const QSet<QString>& initiatorRoles);

namespace roles {
const QSet<QString>& leadership();
const QSet<QString>& office();
const QSet<QString>& teaching();
const QSet<QString>& staff();
const QSet<QString>& pastoral();
} // namespace roles

} // namespace quillora::domain::messaging
