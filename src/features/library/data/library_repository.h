#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/stream.h"
#include "features/library/domain/library_material.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::session {
class BackendClient;
}

namespace quillora::library {

// One file to add to the library, with what its row records.
struct MaterialUpload {
    bool review = false; // waits for review ("pending") instead of being published at once
    QString title;
    QString authors;
    QString description;
    std::optional<QString> categoryName;
    std::optional<QString> departmentId;
    LibraryMaterialType type = LibraryMaterialType::pdf;
    LibraryScope scope = LibraryScope::school;
    std::optional<QString> schoolId;
    QString fileName;
    QByteArray bytes;
    std::optional<QString> uploaderId;
    std::optional<QString> uploaderRole;
};

// The library's access to data: the lists from the local database, live, and every change made on the backend
// (bucket "library", table `library_material`), which the lists see once synchronisation brings the row back.
// Each change says what it expects of the row: one that the backend did not apply (the row was reviewed or
// removed meanwhile, or the caller may not change it) fails instead of passing for done.
class LibraryRepository {
public:
    using Clock = std::function<QDateTime()>;
    explicit LibraryRepository(std::shared_ptr<session::BackendClient> client, Clock clock = {});

    [[nodiscard]] state::Stream<QList<LibraryMaterial>> watchPending(QString schoolId) const;
    [[nodiscard]] state::Stream<QList<LibraryMaterial>> watchSchool(QString schoolId) const;
    [[nodiscard]] state::Stream<QList<LibraryMaterial>> watchGeneral() const;
    // The school's departments by name: (id, name).
    QCoro::Task<QList<std::pair<QString, QString>>> departments(QString schoolId) const;

    // Stores the file under a name no other object has (an object already there is never replaced) and
    // records its row; the new row's id.
    QCoro::Task<QString> uploadMaterial(MaterialUpload upload) const;
    QCoro::Task<> approveToSchool(QString materialId, std::optional<QString> reviewerId) const;
    // Publishes the submission and adds one published general copy of it, sharing its file; a second promotion
    // of the same submission adds no second copy.
    QCoro::Task<> promoteToGeneral(LibraryMaterial material, std::optional<QString> reviewerId) const;
    QCoro::Task<> reject(QString materialId, QString reason, std::optional<QString> reviewerId) const;
    // The row only: the file stays, as a general copy may share it.
    QCoro::Task<> deleteMaterial(QString materialId) const;

    QCoro::Task<QUrl> signedUrl(QString path) const;
    QCoro::Task<QByteArray> downloadBytes(QString path) const;
    // The signed-in user's person id, read from the backend; none without a session or a person row.
    QCoro::Task<std::optional<QString>> currentPersonId() const;

    // The object path of a new file: "school/<school>/" or "general/", the type's name, "_", the time in
    // milliseconds and the file's extension as typed ("bin" when it has none).
    [[nodiscard]] static QString objectPath(LibraryScope scope, const std::optional<QString>& schoolId,
        LibraryMaterialType type, qint64 ms, const QString& fileName);

private:
    QCoro::Task<> review(QString materialId, QJsonObject values) const;
    [[nodiscard]] QString now() const;

    std::shared_ptr<session::BackendClient> m_client;
    Clock m_clock;
};

extern const state::Provider<std::shared_ptr<const LibraryRepository>> libraryRepositoryProvider;
// The lists, each a single empty list when the local database is not open yet.
extern const state::Family<state::AsyncValue<QList<LibraryMaterial>>, QString> libraryPendingProvider;
extern const state::Family<state::AsyncValue<QList<LibraryMaterial>>, QString> schoolLibraryProvider;
extern const state::Provider<state::AsyncValue<QList<LibraryMaterial>>> generalLibraryProvider;
extern const state::Family<state::AsyncValue<QList<std::pair<QString, QString>>>, QString> schoolDepartmentsProvider;

} // namespace quillora::library
