#pragma once

#include "features/legal/domain/legal_document.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QToolButton;

namespace quillora::legal {

class LegalDocumentBody;

// A legal document as a page: a bar with a back arrow and the document's title over the document body, in the
// interface language (again when it changes).
class LegalDocumentScreen : public QWidget {
    Q_OBJECT
public:
    // What the bar's arrow does: the usual way back, or, for a page opened by its address with nothing to
    // return to, the way to the home screen ("Go to the home screen").
    enum class Arrow { back, goHome };

    LegalDocumentScreen(LegalDocumentKind kind, Arrow arrow, std::function<void()> onArrow, QWidget* parent = nullptr);

    LegalDocumentKind kind() const { return m_kind; }
    Arrow arrow() const { return m_arrow; }
    QToolButton* arrowButton() const { return m_arrowButton; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    LegalDocumentKind m_kind;
    Arrow m_arrow;
    QToolButton* m_arrowButton;
    QLabel* m_title;
};

// The kind behind a "/legal/:document" code: the privacy policy for a code that names none.
LegalDocumentKind legalDocumentKindForRoute(const QString& code);

// Opens a document over the window of `context`: a dialog (at most 720 by 680, with a Close button) on
// windows at least 840 wide, a full-window page otherwise. Completes when the user closes it.
QCoro::Task<> showLegalDocument(QWidget* context, LegalDocumentKind kind);

inline constexpr int legalDialogMinWindowWidth = 840;

} // namespace quillora::legal
