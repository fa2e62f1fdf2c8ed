/*
 * Builds the clash card once, in the constructor, from the list it is given. The list is not kept,
 * so changed clashes need a new banner. An empty list still gives a card with its count and hint,
 * which leaves the choice of showing it to the caller.
 */
#include "features/timetable/presentation/conflict_banner.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

ConflictBanner::ConflictBanner(const QList<domain::timetable::TimetableConflict>& conflicts, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"timetableConflicts"_s);
    setAttribute(Qt::WA_StyledBackground);
    // The object name set above is the selector here, so the background applies to this frame
    // alone and the text colour to the labels inside it.
    setStyleSheet(u"#timetableConflicts { background: %1; border-radius: 12px; } #timetableConflicts QLabel { color: "
                  "%2; }"_s.arg(theme::themeColor(theme::ColorRole::errorContainer).name(),
                      theme::themeColor(theme::ColorRole::onErrorContainer).name()));
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new widgets::IconView(u"warning_amber"_s, 22, theme::ColorRole::onErrorContainer, this));
    auto* count
        = widgets::makeLabel(texts.timetableClashCount(int(conflicts.size())), theme::TextStyle::titleSmall, this);
    count->setObjectName(u"timetableClashCount"_s);
    count->setWordWrap(true);
    widgets::setBold(count);
    // The stretch gives the count all the width beside the icon, so a long text has room before it
    // wraps.
    heading->addWidget(count, 1);
    column->addLayout(heading);
    // With a limit of 5, 7 clashes give 5 lines and a "more" label for 2; 5 or fewer give no such
    // label.
    const int shown = std::min<int>(domain::timetable::kConflictLinesShown, int(conflicts.size()));
    for (int i = 0; i < shown; ++i) {
        auto* line = widgets::makeLabel(u"• "_s + conflicts[i].message, theme::TextStyle::bodyMedium, this);
        line->setObjectName(u"timetableClashLine"_s);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    if (conflicts.size() > shown) {
        auto* more = widgets::makeLabel(
            texts.timetableClashMore(int(conflicts.size()) - shown), theme::TextStyle::bodyMedium, this);
        more->setObjectName(u"timetableClashMore"_s);
        column->addWidget(more);
    }
    auto* hint = widgets::makeLabel(&widgets::UiTexts::timetableConflictHint, theme::TextStyle::bodySmall, this);
    hint->setObjectName(u"timetableClashHint"_s);
    hint->setWordWrap(true);
    QFont font = hint->font();
    font.setPixelSize(12);
    hint->setFont(font);
    column->addWidget(hint);
}

} // namespace quillora::timetable
