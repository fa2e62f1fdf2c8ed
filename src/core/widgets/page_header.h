#pragma once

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
        QString eyebrow;
        QString title;
        QString icon;
        QString subtitle; // empty: none
    };

    explicit PageHeader(Fields fields, QList<QWidget*> actions = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // True when the actions sit under the title (narrow window).
    bool actionsStacked() const { return m_stacked; }

protected:
    // The eyebrow shows its text in capitals, which is no message of the catalogue: a new language gives it
    // its own text's translation, in capitals again.
    void changeEvent(QEvent* event) override;

private:
    void arrange(bool narrow);

    QWidget* m_badge;
    IconView* m_icon;
    QString m_eyebrowText;
    QLabel* m_eyebrow;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_actions = nullptr;
    QBoxLayout* m_row;
    QVBoxLayout* m_column;
    bool m_stacked = false;
};

} // namespace quillora::widgets
