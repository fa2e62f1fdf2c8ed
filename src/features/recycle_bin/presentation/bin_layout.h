#pragma once

#include "features/recycle_bin/presentation/bin_entry.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::recycle_bin {

// What both layouts of the bin are built from: the entries in group order and the restore action.
struct BinLayoutProps {
    QList<BinEntry> entries;
    std::function<void(const BinEntry&)> restore;
};

// A layout of the bin: the intro, then the entries or the empty notice. Rebuilt from each new set of props.
class BinLayout : public QWidget {
    Q_OBJECT
public:
    explicit BinLayout(QWidget* parent = nullptr);

    void setProps(BinLayoutProps props);
    // The restore buttons, in entry order (tests press them).
    const QList<QPushButton*>& restoreButtons() const { return m_buttons; }

protected:
    // Builds the entries of a non-empty bin into `column`.
    virtual void build(QVBoxLayout* column, const BinLayoutProps& props) = 0;
    // The muted intro text and, per entry, its texts and its restore button.
    QLabel* makeIntro(QWidget* parent) const;
    QVBoxLayout* makeTexts(const BinEntry& entry, QWidget* parent) const;
    QPushButton* makeRestoreButton(const BinEntry& entry, const BinLayoutProps& props, QWidget* parent);

private:
    QWidget* m_content = nullptr;
    QVBoxLayout* m_outer = nullptr;
    QList<QPushButton*> m_buttons;
};

} // namespace quillora::recycle_bin
