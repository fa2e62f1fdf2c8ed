/*
 * Works out from lists of windows and grants whether marks may be entered, keeping no state
 * between calls. windowFor picks the one window that counts for a place, entry compares today with
 * it and turns to the grants once entry has closed, and defaultSequence runs both over candidate
 * ids in the caller's order. The moment comes in as `now`: windows are compared by its local
 * calendar day, grants by the exact moment.
 */
#include "quillora_domain/reportcards/sequence_status.h"

#include <algorithm>

namespace quillora::reportcards::SequenceStatus {

namespace {

bool grantApplies(const SequenceReopen& grant, const QString& sequenceId, const EntryPlace& place, const QDateTime& now)
{
    // A grant without a subject matches whatever subject the place has, even an empty one. The end
    // is exclusive: at openUntil itself the grant has lapsed.
    return grant.sequenceId == sequenceId && grant.subClassId == place.classId
        && (!grant.subjectId || *grant.subjectId == place.subjectId) && !grant.revokedAt && grant.openUntil > now;
}

} // namespace

std::optional<SequenceWindow> windowFor(
    const QList<SequenceWindow>& windows, const QString& sequenceId, const EntryPlace& place)
{
    std::optional<SequenceWindow> levelWindow;
    for (const SequenceWindow& window : windows) {
        if (window.sequenceId != sequenceId)
            continue;
        if (window.subClassId) {
            if (*window.subClassId == place.classId)
                return window;
        } else if (window.levelId == place.levelId) {
            // Remembered rather than returned, because the class's own window may still follow in
            // the list and must win.
            levelWindow = window;
        }
    }
    return levelWindow;
}

EntryState entry(const QList<SequenceWindow>& windows, const QList<SequenceReopen>& reopens, const QString& sequenceId,
    const EntryPlace& place, const QDateTime& now)
{
    // windowFor gives none both for a sequence without windows and for one whose windows belong to
    // other classes or levels; this test keeps the two apart.
    const bool scheduled = std::any_of(
        windows.begin(), windows.end(), [&](const SequenceWindow& window) { return window.sequenceId == sequenceId; });
    if (!scheduled)
        return EntryState::unscheduled;
    const std::optional<SequenceWindow> window = windowFor(windows, sequenceId, place);
    if (!window)
        return EntryState::notApplicable;
    const QDate today = now.toLocalTime().date();
    if (today < window->startsOn)
        return EntryState::notYetOpen;
    if (today <= window->entryClosesOn)
        return EntryState::open;
    const bool reopened = std::any_of(reopens.begin(), reopens.end(),
        [&](const SequenceReopen& grant) { return grantApplies(grant, sequenceId, place, now); });
    return reopened ? EntryState::reopened : EntryState::closed;
}

std::optional<QString> defaultSequence(const QList<SequenceWindow>& windows, const QList<QString>& sequenceIds,
    const EntryPlace& place, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    for (const QString& id : sequenceIds) {
        const std::optional<SequenceWindow> window = windowFor(windows, id, place);
        // Tests endsOn, not entryClosesOn, so the sequence returned here may already be closed for
        // entry.
        if (window && window->startsOn <= today && today <= window->endsOn)
            return id;
    }
    // The states form the outer loop, so an open sequence late in the list beats an unscheduled
    // one before it.
    for (const EntryState wanted : {EntryState::open, EntryState::unscheduled}) {
        for (const QString& id : sequenceIds) {
            // The grant list is empty, so a reopened sequence counts as closed and is not picked
            // here.
            if (entry(windows, {}, id, place, now) == wanted)
                return id;
        }
    }
    return std::nullopt;
}

} // namespace quillora::reportcards::SequenceStatus
