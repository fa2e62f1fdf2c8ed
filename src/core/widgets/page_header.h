#pragma once

#include "core/widgets/shown_text.h"

#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quillora::widgets {

class IconView;
class WrapLayout;

// The title block at the top of a section page: an icon badge, the eyebrow in capitals, the title and
// an optional subtitle, then the page's actions (beside the text on wide windows, under it on narrow
// ones), then a divider.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        ShownText eyebrow;
        ShownText title;
        QString icon;
        ShownText subtitle; // empty: none
    };

    explicit PageHeader(Fields fields, QList<QWidget*> actions = {}, QWidget* parent = nullptr);

    void setTitle(const ShownText& title);
    void setSubtitle(const ShownText& subtitle);
    // True when the actions sit under the title (narrow window).
    bool actionsStacked() const { return m_stacked; }

private:
    void arrange(bool narrow);

    QWidget* m_badge;
    IconView* m_icon;
    QLabel* m_eyebrow;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_actions = nullptr;
    QBoxLayout* m_row;
    QVBoxLayout* m_column;
    bool m_stacked = false;
};

} // namespace quillora::widgets
