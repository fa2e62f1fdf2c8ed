#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/reportcards/data/class_cards.h"

#include <QWidget>

namespace quillora::reportcards {

class CanvasPage;

size_t qHash(const CardPreviewKey& key, size_t seed = 0) noexcept;

// One pupil's card and its template, computed once per key while a screen watches it.
extern const state::Family<state::AsyncValue<CardPreview>, CardPreviewKey> cardPreviewProvider;

// A pupil's report card on screen, drawn with the template of the pupil's class on the read-only canvas page,
// scaled to the width it is given and standing at the top centre. While it loads, a progress indicator in a box
// 320 high; on failure, the error; a pupil without a card (no class, or not among the class's documents)
// shows nothing.
class TemplateCardPreview : public QWidget {
    Q_OBJECT
public:
    explicit TemplateCardPreview(CardPreviewKey key, QWidget* parent = nullptr);

    [[nodiscard]] CanvasPage* page() const { return m_page; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void show(const state::AsyncValue<CardPreview>& value);

    CardPreviewKey m_key;
    state::AsyncValue<CardPreview> m_value = state::AsyncValue<CardPreview>::loading();
    QWidget* m_shown = nullptr;
    CanvasPage* m_page = nullptr;
};

} // namespace quillora::reportcards
