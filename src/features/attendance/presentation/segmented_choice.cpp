/*
 * Builds a row or column of checkable buttons held together by an exclusive QButtonGroup. A
 * button's index in `segments` is also its group id, so a click hands that index to `onChosen`.
 */
#include "features/attendance/presentation/segmented_choice.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

QWidget* makeSegmentedChoice(const QList<std::pair<QString, QString>>& segments, int chosen,
    std::function<void(int)> onChosen, QWidget* parent, bool stacked)
{
    auto* box = new QWidget(parent);
    QBoxLayout* row = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        auto* segment = new QPushButton(segments[i].first, box);
        segment->setObjectName(segments[i].second);
        segment->setCheckable(true);
        // An index outside the list, such as -1, leaves every segment unchecked.
        segment->setChecked(i == chosen);
        // Three segments side by side get first, middle, last; a lone one gets first, and stacked
        // ones all get middle.
        segment->setProperty("segment",
            stacked || (i > 0 && i + 1 < segments.size()) ? u"middle"_s
                : i == 0                                  ? u"first"_s
                                                          : u"last"_s);
        group->addButton(segment, int(i));
        row->addWidget(segment);
    }
    if (!stacked)
        row->addStretch(1);
    // idClicked follows clicks and not setChecked, so the initial choice is not reported, while a
    // click on the segment already checked reports it again.
    QObject::connect(group, &QButtonGroup::idClicked, box, [onChosen = std::move(onChosen)](int id) {
        if (onChosen)
            onChosen(id);
    });
    return box;
}

} // namespace quillora::attendance
