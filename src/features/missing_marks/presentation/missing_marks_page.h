#pragma once

#include "core/state/async_value.h"
#include "core/widgets/paginated_table.h"
#include "features/missing_marks/presentation/missing_marks_providers.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quillora::missing_marks {

// The full page of the current term's missing marks of a scope: a short introduction, then the table of class
// subjects with their entry state and how many takers are marked, filtered by entry state and by sequence.
class MissingMarksPage : public QWidget {
    Q_OBJECT
public:
    explicit MissingMarksPage(MissingMarksScope scope, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(const state::AsyncValue<std::optional<QList<MissingMarksRow>>>& rows);
    static widgets::PaginatedTable<MissingMarksRow>::Fields tableFields(const QList<MissingMarksRow>& rows);

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QPointer<widgets::PaginatedTable<MissingMarksRow>> m_table;
};

} // namespace quillora::missing_marks
