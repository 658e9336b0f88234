/*
 * Finds duplicate articles in memory by sorting and comparing neighbours. Each must-match option
 * that is set runs one pass: it sorts all article positions by its own field and compares adjacent
 * texts with ==. The first such pass adds marks and the later ones can only take marks away, so
 * with several options an article must survive every pass. The marks and their count travel
 * together in one PurgeMarks, which is emptied if the caller cancels.
 */
#include "duplicate_purge.h"

#include "platform/db/text_compare.h"

#include <algorithm>
#include <numeric>

namespace kz::maint {

namespace {

// The articles in the order of the index led by `leading`, ties in their own order.
std::vector<int> indexOrder(const std::vector<PriceListArticle> &articles, KeyField leading)
{
    std::vector<int> order(articles.size());
    std::iota(order.begin(), order.end(), 0);
    const auto fields = indexKeyOrder(leading);
    // Fields are compared in turn until one differs; a full tie returns false both ways, so the
    // stable sort keeps the articles in list order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (KeyField field : fields) {
            const int compared = db::compareText(keyText(articles[a], field), keyText(articles[b], field));
            if (compared != 0)
                return compared < 0;
        }
        return false;
    });
    return order;
}

} // namespace

PurgeMarks markDuplicateArticles(const std::vector<PriceListArticle> &articles, const MergeFlags &flags,
                                 const PurgeProgress &progress)
{
    PurgeMarks marks;
    marks.marked.assign(articles.size(), false);
    const int total = int(articles.size());
    bool firstPass = true;
    // The passes follow the order of the purge window: description,
    // reference, family, supplier, user field.
    for (int option : {DescriptionsMustMatch, ReferencesMustMatch, FamiliesMustMatch, SuppliersMustMatch,
                       UserFieldsMustMatch}) {
        // An empty list skips each pass before any callback is called.
        if (!flags[option] || total == 0)
            continue;
        if (progress.cancelRequested && progress.cancelRequested()) {
            marks.cancelled = true;
            break;
        }
        if (progress.passStarted)
            progress.passStarted(option);
        const KeyField field = fieldOfMustMatch(option);
        const std::vector<int> order = indexOrder(articles, field);
        // With 200 articles the first pass reports at 93, 186 and 200; later passes report once,
        // at the end.
        auto report = [&](int done) {
            if (progress.reached && (done % 93 == 0 || done == total))
                progress.reached(done, total, marks.count);
        };
        if (firstPass) {
            // Texts A, A, B: i=1 marks both A's, i=2 finds no match, and i=3 compares nothing but
            // still reports the end.
            for (int i = 1; i <= total; ++i) {
                if (i < total && keyText(articles[order[i]], field) == keyText(articles[order[i - 1]], field)) {
                    for (int member : {order[i - 1], order[i]}) {
                        if (!marks.marked[member]) {
                            marks.marked[member] = true;
                            ++marks.count;
                        }
                    }
                }
                report(i);
                if (progress.cancelRequested && i % 93 == 0 && progress.cancelRequested()) {
                    marks.cancelled = true;
                    break;
                }
            }
            firstPass = false;
        } else {
            // The neighbours are the articles marked when the pass began.
            std::vector<int> marked;
            for (int row : order)
                if (marks.marked[row])
                    marked.push_back(row);
            const qsizetype n = qsizetype(marked.size());
            std::vector<bool> keep(marked.size(), false);
            for (qsizetype i = 0; i < n; ++i) {
                const QString &text = keyText(articles[marked[i]], field);
                // Marked texts X, X, Y give true, true, false, so the count falls from 3 to 2.
                keep[i] = (i > 0 && keyText(articles[marked[i - 1]], field) == text)
                    || (i + 1 < n && keyText(articles[marked[i + 1]], field) == text);
            }
            for (qsizetype i = 0; i < n; ++i) {
                if (!keep[i]) {
                    marks.marked[marked[i]] = false;
                    --marks.count;
                }
            }
            report(total);
        }
        if (marks.cancelled)
            break;
    }
    // A cancelled run hands back no marks at all, since half-finished passes would name articles
    // that a later field might have spared.
    if (marks.cancelled) {
        marks.marked.assign(articles.size(), false);
        marks.count = 0;
    }
    marks.count = std::max(marks.count, 0);
    return marks;
}

} // namespace kz::maint
