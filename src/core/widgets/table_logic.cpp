/*
 * Works out what a table shows from row indices alone, reading cell texts and tests through the
 * callbacks it is given. Filtering gives a list of row indices, sorting reorders such a list, and
 * paging turns its length into a slice of positions, so the three fit together in that order.
 * Column widths and the print title are separate calculations. No state is held between calls, so
 * a result holds only for the arguments it came from.
 */
#include "core/widgets/table_logic.h"

#include "core/utils/sort.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace quillora::widgets::table {

QList<int> matchingRows(int rowCount, const QList<ColumnRules>& columns, const QList<utils::ListFilter<int>>& filters,
    const QList<int>& chosen, const QString& search)
{
    const QString query = search.trimmed().toLower();
    // The tests of the filters that are set, in filter order.
    QList<const std::function<bool(const int&)>*> tests;
    // A filter without an entry in `chosen` falls back on its option 0. A negative index, one past
    // the options or an option without a test adds nothing, so that filter lets all rows through.
    for (qsizetype f = 0; f < filters.size(); ++f) {
        const int c = chosen.value(f, 0);
        if (c >= 0 && c < filters[f].options.size() && filters[f].options[c].test)
            tests.append(&filters[f].options[c].test);
    }
    QList<const std::function<QString(int)>*> texts;
    for (const ColumnRules& column : columns) {
        if (column.text)
            texts.append(&column.text);
    }
    QList<int> rows;
    rows.reserve(rowCount);
    QString rowText;
    for (int row = 0; row < rowCount; ++row) {
        if (!std::all_of(tests.begin(), tests.end(), [row](const auto* test) { return (*test)(row); }))
            continue;
        if (!query.isEmpty()) {
            rowText.clear();
            // The space keeps a query from matching across two columns by accident: "ab" does not
            // match cells "a" and "b", while "a b" does.
            for (qsizetype t = 0; t < texts.size(); ++t) {
                if (t > 0)
                    rowText += u' ';
                rowText += (*texts[t])(row);
            }
            if (!rowText.toLower().contains(query))
                continue;
        }
        rows.append(row);
    }
    return rows;
}

namespace {

// A row's sort form, read once per sort.
struct TextKey {
    int row;
    std::optional<double> number;
    QString folded;
    QString text;
};

int compareKeys(const TextKey& a, const TextKey& b, bool numeric)
{
    // Numbers decide first when at least one side has one. A tie goes on to the folded text and
    // then to the raw text, so texts that differ only before folding still get a fixed order.
    if (numeric && (a.number || b.number)) {
        if (const int numbers = utils::compareNumbers(a.number, b.number))
            return numbers;
    }
    if (const int folded = QString::compare(a.folded, b.folded))
        return folded;
    return QString::compare(a.text, b.text);
}

} // namespace

QList<int> sortedRows(QList<int> rows, const ColumnRules& column, bool ascending)
{
    if (column.textOrder != ColumnRules::TextOrder::none && column.text) {
        const bool numeric = column.textOrder == ColumnRules::TextOrder::numeric;
        std::vector<TextKey> keys;
        keys.reserve(rows.size());
        for (const int row : rows) {
            QString text = column.text(row);
            // Braced initialisers are evaluated left to right, so the text is moved from only
            // after the number and the folded form were read from it. Reordering the fields of
            // TextKey would break this.
            keys.push_back(
                {row, numeric ? utils::numberInText(text) : std::nullopt, utils::foldForSort(text), std::move(text)});
        }
        std::stable_sort(keys.begin(), keys.end(), [numeric, ascending](const TextKey& a, const TextKey& b) {
            const int order = compareKeys(a, b, numeric);
            // Descending flips the test instead of reversing the result, so rows that compare
            // equal keep their given order in both directions.
            return ascending ? order < 0 : order > 0;
        });
        for (size_t i = 0; i < keys.size(); ++i)
            rows[qsizetype(i)] = keys[i].row;
        return rows;
    }
    if (!column.comparator)
        return rows;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int order = column.comparator(a, b);
        return ascending ? order < 0 : order > 0;
    });
    return rows;
}

Page pageOf(int matching, int pageSize, int pageIndex)
{
    Page page;
    // An empty result has 0 pages. Returning here also avoids a division by zero and a clamp whose
    // upper bound would be -1.
    if (matching <= 0 || pageSize <= 0)
        return page;
    // Rounds up: 23 rows at 10 a page give (23 + 9) / 10 = 3 pages. Page index 7 is then clamped
    // to 2, which covers rows 20 up to but not including 23.
    page.count = (matching + pageSize - 1) / pageSize;
    page.index = std::clamp(pageIndex, 0, page.count - 1);
    page.start = page.index * pageSize;
    page.end = std::min(page.start + pageSize, matching);
    return page;
}

QList<double> columnWidths(const QList<std::pair<double, int>>& minWidthAndFlex, double width)
{
    QList<double> widths;
    const double minTotal = std::accumulate(minWidthAndFlex.begin(), minWidthAndFlex.end(), 0.0,
        [](double sum, const auto& column) { return sum + column.first; });
    if (width < minTotal) {
        for (const auto& column : minWidthAndFlex)
            widths.append(column.first);
        return widths;
    }
    const int flexTotal = std::accumulate(minWidthAndFlex.begin(), minWidthAndFlex.end(), 0,
        [](int sum, const auto& column) { return sum + column.second; });
    double used = 0;
    for (qsizetype i = 0; i < minWidthAndFlex.size(); ++i) {
        const auto& [minWidth, flex] = minWidthAndFlex[i];
        // With columns {100, 1} and {50, 2} at width 300, the spare 150 is split in 3 shares: the
        // first gets 100 + 50 = 150 and the last the remaining 150.
        double w = minWidth + (flexTotal > 0 ? flex * (width - minTotal) / flexTotal : 0.0);
        // Taking the remainder absorbs floating-point drift, and gives the last column all the
        // spare width when no column has flex.
        if (i == minWidthAndFlex.size() - 1)
            w = width - used;
        widths.append(w);
        used += w;
    }
    return widths;
}

QString composedTitle(const QString& title, const QStringList& chosenLabels, const QString& search)
{
    QStringList parts = chosenLabels;
    if (!search.trimmed().isEmpty())
        parts.append(search.trimmed());
    // Title "Marks" with label "A" and search " x " gives "Marks - A, x".
    return parts.isEmpty() ? title : title + u" - "_s + parts.join(u", "_s);
}

} // namespace quillora::widgets::table
