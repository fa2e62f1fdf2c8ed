#pragma once

#include "core/localization/document_language.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillora::state {
class ProviderScope;
}

namespace quillora::print {

// What the title prompt answers: the document's language and title.
struct DocumentChoice {
    l10n::DocumentLanguage language;
    QString title;
};

// The language both prompts start at: the interface's (French gives French, any other English) when it may
// be issued, else the first issuable one.
[[nodiscard]] l10n::DocumentLanguage startingLanguage(const QList<l10n::DocumentLanguage>& issuable);

// The language part of both prompts: a label, the selector and a hint.
class LanguagePicker : public QWidget {
    Q_OBJECT
public:
    LanguagePicker(QList<l10n::DocumentLanguage> issuable, l10n::DocumentLanguage current,
        std::function<void(l10n::DocumentLanguage)> onChange, QWidget* parent = nullptr);
};

// Asks for the document's title (the suggested one filled in) and, when more than one language may be
// issued, its language. None when cancelled; a blank title gives the suggested one.
QCoro::Task<std::optional<DocumentChoice>> askDocumentTitle(
    QWidget* context, QString suggestedTitle, QList<l10n::DocumentLanguage> issuable);

// Asks for the document's language: English without asking for no language, the only one without asking for
// one, else the prompt. None when cancelled.
QCoro::Task<std::optional<l10n::DocumentLanguage>> askDocumentLanguage(
    QWidget* context, QList<l10n::DocumentLanguage> issuable);

// The catalogue a document is printed in: the active school's languages asked through askDocumentLanguage
// (the interface language's without an active school); none when cancelled or when the screen is gone.
QCoro::Task<std::shared_ptr<const l10n::AppLocalizations>> chooseDocumentL10n(QWidget* context);

} // namespace quillora::print
