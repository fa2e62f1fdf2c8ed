#pragma once

#include "features/legal/domain/legal_document.h"

// The prose of the legal documents, one file per language.
namespace quillora::legal::detail {

QList<LegalDocument> englishDocuments();
QList<LegalDocument> frenchDocuments();

} // namespace quillora::legal::detail
