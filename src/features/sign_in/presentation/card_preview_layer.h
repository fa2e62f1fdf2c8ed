#pragma once

#include <QImage>
#include <QWidget>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::sign_in {

// The brand panel's picture of a report card: the sample card with 8 subjects on the built-in Cameroonian
// secondary term template, drawn by the read-only card page 400 wide, with a soft dark shadow, turned by -0.06
// radian about its centre, reaching 70 beyond the right edge and 260 beyond the bottom edge of the widget, or
// lower where the turned card would reach above the line it must stay under (the end of the text over it). It
// lets the pointer through.
class CardPreviewLayer : public QWidget {
    Q_OBJECT
public:
    explicit CardPreviewLayer(QWidget* parent = nullptr);

    // Draws the card anew in the language of `texts`.
    void setTexts(const l10n::AppLocalizations& texts);
    // Where the card stands before it is turned, in the widget's coordinates.
    [[nodiscard]] QRectF cardRect() const;
    // What the turned card covers, its shadow left out.
    [[nodiscard]] QRectF turnedCardBounds() const;
    // The line, in the widget's coordinates, that no part of the turned card reaches above.
    void keepBelow(double y);
    [[nodiscard]] const QImage& card() const { return m_card; }

    static constexpr double cardWidth = 400;
    static constexpr double angle = -0.06;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_card;
    double m_keepBelow = -1e9;
};

} // namespace quillora::sign_in
