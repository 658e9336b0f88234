// The side files the article and group browsers leave per database: how the
// window was left (".STS", ".STG") and the saved filter patterns (".FLT",
// ".FLG"), as the browsers read them when they open. Any file gives values
// within their limits (a damaged line its default), never a crash; what was
// read writes out and reads back the same.
#include "common/pricedb/browser_files.h"
#include "common/pricedb/group_database.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>

using namespace kz;
using namespace kz::fuzz;

namespace {

bool sameState(const BrowserState &a, const BrowserState &b)
{
    return a.activeIndex == b.activeIndex && a.top == b.top && a.left == b.left && a.displayMode == b.displayMode
           && a.treeShown == b.treeShown && a.virtualChoice == b.virtualChoice && a.option3 == b.option3
           && a.option1 == b.option1;
}

bool sameState(const GroupBrowserState &a, const GroupBrowserState &b)
{
    return a.searchMode == b.searchMode && a.top == b.top && a.left == b.left && a.displayMode == b.displayMode
           && a.linesOnly == b.linesOnly && a.option2 == b.option2 && a.option3 == b.option3 && a.option4 == b.option4
           && a.option5 == b.option5 && a.width == b.width && a.height == b.height && a.splitter == b.splitter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString noFilter = QStringLiteral("(aucun filtre)");
    // A screen of 1920 x 1080 pixels, in twips.
    const int width = 1920 * 15, height = 1080 * 15;

    const QString articleState = scratchFolder() + QStringLiteral("Base - 03.STS");
    writeFile(articleState, input);
    const BrowserState state = readBrowserState(articleState, width, height);
    KZ_FUZZ_CHECK(state.activeIndex >= 0 && state.activeIndex <= 4);
    KZ_FUZZ_CHECK(state.top >= 0 && state.top <= height - 1000 && state.left >= 0 && state.left <= width - 1000);
    KZ_FUZZ_CHECK(state.displayMode == 0 || state.displayMode == 2);
    KZ_FUZZ_CHECK(state.virtualChoice == -2 || (state.virtualChoice >= 0 && state.virtualChoice <= 7));
    writeBrowserState(articleState, state);
    KZ_FUZZ_CHECK(sameState(readBrowserState(articleState, width, height), state));

    const QString articleFilters = scratchFolder() + QStringLiteral("Base - 03.FLT");
    writeFile(articleFilters, input);
    const QStringList filters = readSavedFilters(articleFilters, noFilter);
    KZ_FUZZ_CHECK(filters.size() <= kSavedFilterCount);
    saveFilterPattern(articleFilters, QStringLiteral("CABLE*"), noFilter);
    const QStringList saved = readSavedFilters(articleFilters, noFilter);
    KZ_FUZZ_CHECK(!saved.isEmpty() && saved.first() == QLatin1String("CABLE*") && saved.size() <= kSavedFilterCount);

    const QString groupState = scratchFolder() + QStringLiteral("Base - 03.STG");
    writeFile(groupState, input);
    const GroupBrowserState group = readGroupBrowserState(groupState, width, height);
    KZ_FUZZ_CHECK(group.searchMode >= 0 && group.searchMode <= 2);
    KZ_FUZZ_CHECK(group.top >= 0 && group.top <= height - 1000 && group.left >= 0 && group.left <= width - 1000);
    KZ_FUZZ_CHECK(group.width >= 12990 && group.height >= 7365 && group.width <= width && group.height <= height);
    KZ_FUZZ_CHECK(group.splitter >= 500 && group.splitter <= 5800);
    writeGroupBrowserState(groupState, group);
    KZ_FUZZ_CHECK(sameState(readGroupBrowserState(groupState, width, height), group));

    const QString groupFilters = scratchFolder() + QStringLiteral("Base - 03.FLG");
    writeFile(groupFilters, input);
    const QStringList patterns = readGroupFilters(groupFilters, noFilter);
    KZ_FUZZ_CHECK(patterns.size() <= kSavedGroupFilters);
    writeGroupFilters(groupFilters, patterns, QStringLiteral("GAINE*"));
    // The pattern applied is kept, or one equal to it but for case and blanks.
    const QStringList kept = readGroupFilters(groupFilters, noFilter);
    KZ_FUZZ_CHECK(std::any_of(kept.cbegin(), kept.cend(), [](const QString &pattern) {
        return pattern.trimmed().compare(QLatin1String("GAINE*"), Qt::CaseInsensitive) == 0;
    }));
    return 0;
}
