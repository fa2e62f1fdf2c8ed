#pragma once

#include "features/broadsheets/presentation/academia_page_model.h"

#include <QCoro/QCoroTask>

#include <QWidget>

#include <memory>

namespace quillora::broadsheets {

// The three documents of the results page.
enum class AcPrint { analytics, sheet, report };

// The template's letterhead as the results documents print it: a bilingual document always shows the state
// header; a document in one language keeps the template's choice.
[[nodiscard]] std::shared_ptr<const tpl::LetterheadBlock> printedLetterhead(
    std::shared_ptr<const tpl::LetterheadBlock> block, bool bilingual);

// Asks for the document language, then opens the print dialog with the document of the page's sheet under the job
// name "<title> <subtitle>" (the report's title for the analytics too). Nothing without rows; a cancelled prompt or
// a page gone meanwhile ends it without a message. Answers whether it was printed.
QCoro::Task<bool> printAcademia(QWidget* page, const AcademiaPageModel* model, AcPrint kind);

} // namespace quillora::broadsheets
