#pragma once

#include "core/localization/document_language.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/data/report_signatures.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;

namespace quillora::reportcards {

// Which card a picture draws: the same key as the card preview's.
using PupilCardPictureRequest = CardPreviewKey;

// One pupil's card drawn with the class's template, fitted to the width: a box 320 high with a progress indicator
// while it is drawn, the reason in the error colour when it cannot be, and nothing when the pupil has no card.
class PupilCardPicture : public QWidget {
    Q_OBJECT
public:
    explicit PupilCardPicture(PupilCardPictureRequest request, QWidget* parent = nullptr);

    // Draws the card again (another document language, say); a drawing under way is forgotten.
    void setRequest(PupilCardPictureRequest request);
    // The first page as drawn; null while loading, on failure and without a card.
    QImage page() const { return m_page; }
    bool isLoading() const { return m_loading; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void draw();
    void fit();

    PupilCardPictureRequest m_request;
    QStackedLayout* m_stack;
    QWidget* m_spinnerBox;
    QLabel* m_picture;
    QLabel* m_error;
    QWidget* m_nothing;
    QImage m_page;
    int m_generation = 0;
    bool m_loading = false;
};

} // namespace quillora::reportcards
