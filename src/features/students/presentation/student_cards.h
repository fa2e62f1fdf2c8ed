#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quillora::students {

// A titled card of a pupil's pages: a rounded surface with its title on top and a column for its content.
class StudentCard : public QFrame {
    Q_OBJECT
public:
    // `title` empty: no title row.
    StudentCard(const QString& title, int padding, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    QLabel* title() const { return m_title; }
    void setPadding(int padding);

private:
    QVBoxLayout* m_column;
    QVBoxLayout* m_body;
    QLabel* m_title = nullptr;
};

// Cards in two columns side by side (each a list from the top, in the proportion of their stretches) or in one
// column in an order of its own. The owner says which, or, with a threshold, the width given to it decides:
// two columns from that width on.
class CardColumns : public QWidget {
    Q_OBJECT
public:
    struct Arrangement {
        QList<QWidget*> left;
        QList<QWidget*> right;
        int leftStretch = 1;
        int rightStretch = 1;
        QList<QWidget*> single; // the one column's order
    };

    // `twoColumnsFrom` 0: the owner calls setTwoColumns.
    CardColumns(Arrangement arrangement, int gap, int spacing, int twoColumnsFrom = 0, QWidget* parent = nullptr);

    bool twoColumns() const { return m_two; }
    void setTwoColumns(bool two);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    Arrangement m_arrangement;
    int m_twoColumnsFrom;
    bool m_two = false;
    bool m_arranged = false;
    QHBoxLayout* m_row;
    QWidget* m_left;
    QWidget* m_right;
};

// Shows `next` over the page that holds `from`, in the stack of pages the page sits in (the shell's section
// stack), so that the shell's back action and the page closing itself both return here. Without such a stack
// the page opens in a window of its own.
void openOver(QWidget* from, std::unique_ptr<QWidget> next);

// The row at the top of a pushed page: a back button that closes `page`, the title and room for actions.
QHBoxLayout* pageTopBar(QWidget* page, QLabel** title);

} // namespace quillora::students
