#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/watch.h"
#include "core/widgets/overview_strip.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillora::overview {

// The frame of every overview strip: a titled row of tiles above whatever the strip adds below. It takes no room
// at all while it has nothing to show; it redraws its texts when the interface language changes.
class OverviewStripView : public QWidget {
    Q_OBJECT
public:
    // The tiles shown now; empty while the strip shows nothing.
    QList<widgets::StatTile::Fields> tiles() const { return m_tiles; }
    bool showsStrip() const { return !m_tiles.isEmpty(); }
    widgets::OverviewStrip* strip() const { return m_strip; }

protected:
    explicit OverviewStripView(QWidget* parent);

    // Shows the title and tiles; `below` (which the view then owns) follows them, replacing what was there.
    void present(const QString& title, const QList<widgets::StatTile::Fields>& tiles, QWidget* below = nullptr);
    void showNothing();

    virtual void render() = 0;
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_body;
    QVBoxLayout* m_column;
    widgets::OverviewStrip* m_strip = nullptr;
    QWidget* m_below = nullptr;
    QList<widgets::StatTile::Fields> m_tiles;
};

// A strip over one school's record: shown once the record has arrived, and nothing while it loads, when its query
// failed or while the database is closed.
template <typename Record> class RecordStripView : public OverviewStripView {
protected:
    using Value = state::AsyncValue<std::optional<Record>>;

    using OverviewStripView::OverviewStripView;

    // Call from the derived constructor (the first value arrives at once).
    void watchRecord(const state::Provider<Value>& provider)
    {
        state::watch(this, provider, [this](const Value& value) {
            m_value = value;
            render();
        });
    }

    virtual void build(const Record& record) = 0;

    void render() override
    {
        const std::optional<Record>* record
            = m_value.isLoading() || m_value.hasError() ? nullptr : m_value.valueOrNull();
        if (record && *record)
            build(**record);
        else
            showNothing();
    }

private:
    Value m_value;
};

} // namespace quillora::overview
