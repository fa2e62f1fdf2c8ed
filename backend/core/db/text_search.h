#pragma once

#include <string_view>

namespace quillora::backend {

// How a text-search filter reads its query: `fts` as a query expression (`a & b`, `a | b`, `!a`, parentheses,
// `pre:*`), `plfts` as plain words that must all occur, `phfts` as a phrase, `wfts` as a web search (words,
// "quoted phrases", `or`, `-word`).
enum class TextQueryKind { expression, plain, phrase, web };

// Whether `document` matches `query` word by word: a query word matches a whole word of the document, ignoring
// case (and a `pre:*` word any word that starts so), never a piece of one.
bool textSearchMatches(std::string_view document, std::string_view query, TextQueryKind kind);

// The kind of a filter operator (fts, plfts, phfts, wfts); the expression kind for any other text.
TextQueryKind textQueryKindOf(std::string_view op);

} // namespace quillora::backend
