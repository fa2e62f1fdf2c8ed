#pragma once

#include "features/broadsheets/data/academia_repository.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace quillora::broadsheets {

// Who looks at the results: the signed-in user, the active school and the roles held there.
struct AcademiaViewer {
    QString userId;
    QString schoolId;
    QStringList roles;
};

// What the results page reads, replaceable in tests: the viewer (none while signed out, without an active school
// or while the local database is closed), their person row, the scope, the calendar and the broadsheet.
class AcademiaSource {
public:
    virtual ~AcademiaSource() = default;
    [[nodiscard]] virtual std::optional<AcademiaViewer> viewer() const = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> personId(QString userId) const = 0;
    [[nodiscard]] virtual QCoro::Task<AcademiaScope> scope(
        std::optional<QString> personId, QStringList roles, QString schoolId) const = 0;
    [[nodiscard]] virtual QCoro::Task<AcademiaCalendar> calendar(QString schoolId) const = 0;
    [[nodiscard]] virtual QCoro::Task<BroadsheetResult> broadsheet(QStringList classIds,
        std::function<void(int)> progress, AcademiaPeriod period, QString schoolId, AcademiaScope scope,
        std::optional<QSet<QString>> subjectFilter) const = 0;
};

// The source of the running program: the sign-in state of the provider scope `owner` sits in, and the local
// database.
[[nodiscard]] std::shared_ptr<const AcademiaSource> localAcademiaSource(const QObject* owner);

} // namespace quillora::broadsheets
