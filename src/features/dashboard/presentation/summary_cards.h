#pragma once

#include "features/dashboard/presentation/count_row.h"
#include "features/dashboard/presentation/section_card.h"

#include <optional>

class QLabel;
class QProgressBar;

namespace quillora::dashboard {

// A guardian's children with what each still owes; a row opens the child's page (`openChild`: id, name).
class ChildrenCard : public SectionCard {
    Q_OBJECT
public:
    using OpenChild = std::function<void(const QString& id, const QString& name)>;
    ChildrenCard(const QString& authUserId, OpenChild openChild, QWidget* parent = nullptr);

private:
    OpenChild m_openChild;
    QWidget* m_rows;
};

// The card of a count the backend answers: its text for none (also while unknown or unreachable) or for n,
// and the buttons that lead on.
class CountCard : public SectionCard {
    Q_OBJECT
public:
    CountCard(const QString& title, const QString& icon, QWidget* parent = nullptr);
    QString text() const;

protected:
    QLabel* m_text;
};

SectionCard* makeScholarshipsCard(const Navigate& navigate, QWidget* parent);
// Without a school the card asks nothing and shows no cases.
SectionCard* makeDisciplineCard(const std::optional<QString>& schoolId, const Navigate& navigate, QWidget* parent);
SectionCard* makeGuidanceCard(const Navigate& navigate, QWidget* parent);
// The organisation account's record and review state.
SectionCard* makeOrganisationCard(QWidget* parent);

} // namespace quillora::dashboard
