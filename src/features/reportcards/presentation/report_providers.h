#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/reportcards/data/report_class_options.h"
#include "features/reportcards/data/report_repository.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace quillora::reportcards {

class PanelWidthStore;
class ReportCardFiles;
class ReportImageSource;
class SignatureProfileRepository;

// Which class's results to show: the school, the class and the term.
struct ClassResultsKey {
    QString schoolId;
    QString subClassId;
    QString termId;

    friend bool operator==(const ClassResultsKey&, const ClassResultsKey&) = default;
};

size_t qHash(const ClassResultsKey& key, size_t seed = 0) noexcept;

// The one report card repository of the scope (kept).
extern const state::Provider<std::shared_ptr<const ReportRepository>> reportRepositoryProvider;

// A class's results by position, computed once per key while a screen watches it.
extern const state::Family<state::AsyncValue<QList<ReportRow>>, ClassResultsKey> classResultsProvider;

// The stored card files over the backend client's "report-cards" bucket and the media cache (kept).
extern const state::Provider<std::shared_ptr<const ReportCardFiles>> reportCardFilesProvider;

// The pictures of printed and previewed cards, through the media cache and the backend client (kept).
extern const state::Provider<std::shared_ptr<const ReportImageSource>> reportImagesProvider;

// A school's classes by name, live; one empty list while the local database is not open (by school id).
extern const state::Family<state::AsyncValue<QList<NamedOption>>, QString> subClassesProvider;

// The class cards viewer's choices of class, by level order then name, read once per school while watched.
extern const state::Family<state::AsyncValue<QList<ViewerClass>>, QString> viewerClassesProvider;

// The classes a member's roles reach in a school: every class for its leadership and office; else those they
// teach, lead as class master or whose subjects their department heads; else a pupil's own class, with the
// pupil's record.
struct ClassesReached {
    bool every = false;
    QSet<QString> ids;
    std::optional<OwnRecord> own;

    bool reaches(const QString& classId) const { return every || ids.contains(classId); }
};

// The classes the signed-in member reaches in a school (by school id): loading while the signed-in person
// loads, so that a page opened before it never shows fewer classes than the member has. Follows the roles and the
// person.
extern const state::Family<state::AsyncValue<ClassesReached>, QString> classesReachedProvider;

// The choices of `all` whose class the member reaches: loading while either loads, `all` while it has no list,
// none when the reach cannot be read.
template <typename Choice>
state::AsyncValue<QList<Choice>> reachedChoices(
    const state::AsyncValue<QList<Choice>>& all, const state::AsyncValue<ClassesReached>& reached)
{
    if (!all.hasValue())
        return all;
    if (!reached.hasValue())
        return reached.hasError() ? state::AsyncValue<QList<Choice>>::data({})
                                  : state::AsyncValue<QList<Choice>>::loading();
    QList<Choice> offered;
    for (const Choice& choice : all.value()) {
        if (reached.value().reaches(choice.id))
            offered.append(choice);
    }
    return state::AsyncValue<QList<Choice>>::data(offered);
}

// The student codes of a class's pupils by pupil id, read once per class while watched.
extern const state::Family<state::AsyncValue<QHash<QString, QString>>, QString> studentCodesProvider;

// The signature profiles over the backend client.
extern const state::Provider<std::shared_ptr<const SignatureProfileRepository>> signatureProfileRepositoryProvider;

// Where the class cards viewer keeps its panel width: the application's settings (kept).
extern const state::Provider<std::shared_ptr<PanelWidthStore>> panelWidthStoreProvider;

} // namespace quillora::reportcards
