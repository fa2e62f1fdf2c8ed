#pragma once

// What a family owes a school by the fees it publishes: which of a school's fees apply to a child, and the
// totals billed and paid that the family's fee screens show.

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quillora::finance {

struct FamilyFee {
    QString id;
    QString name;
    qint64 amount = 0; // minor units (Money)
    std::optional<QString> levelId;
    std::optional<QString> schoolId;
    bool published = false;
};

struct FamilyFeeTarget {
    QString feeId;
    std::optional<QString> subClassId;
};

// Where a child sits: its school, current class and that class's level (none for a child without a class).
struct ChildPlacement {
    std::optional<QString> schoolId;
    std::optional<QString> subClassId;
    std::optional<QString> levelId;
};

class FeeApplicability {
public:
    explicit FeeApplicability(const QList<FamilyFeeTarget>& targets);

    // A published fee of the child's school applies when it is for everybody (no level, no target), for the
    // child's level (a fee without a level matches a child without one) or targeted at the child's class.
    [[nodiscard]] bool applies(const FamilyFee& fee, const ChildPlacement& child) const;
    // The applying fees among `fees`, in their order.
    [[nodiscard]] QList<FamilyFee> applying(const QList<FamilyFee>& fees, const ChildPlacement& child) const;
    [[nodiscard]] static qint64 totalOf(const QList<FamilyFee>& fees);

private:
    QSet<QString> m_targeted;
    QSet<QPair<QString, QString>> m_classTargets; // fee id, class id
};

} // namespace quillora::finance
