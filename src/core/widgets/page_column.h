#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace quillora::widgets {

// Fills `page` with a scroll area whose content is one column, at most `maxWidth` wide and centred across, from
// the top down; the column's layout, for the page to give its margins and fill.
QVBoxLayout* fillWithPageColumn(QWidget* page, int maxWidth, QScrollArea** scroll = nullptr);

} // namespace quillora::widgets
