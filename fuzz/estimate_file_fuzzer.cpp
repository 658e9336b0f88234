// The estimate database (".DEV", entry 0 of an estimate archive) as opening
// an estimate reads it before its window loads: its identity, its options,
// the upgrade of an older release and the stored column layouts. Any file is
// either refused with its message or read, never a crash.
//
// An input that is an SQLite file is the estimate database itself; any other
// input is an SQL script that builds one (fuzz/sql_script.h): every type,
// size and absence of value an estimate damaged or written by another program
// may hold reaches the readers that way.
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "estimating/documents/estimate_opening.h"
#include "estimating/documents/estimate_options.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sql_script.h"
#include "common/estimatefile/estimate_file_info.h"

#include <QDir>

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ScriptedPrompts *const answers = [] {
        auto *scripted = new ScriptedPrompts;
        setPrompts(scripted);
        DataPath = scratchFolder() + QStringLiteral("data/");
        TempPath = scratchFolder() + QStringLiteral("temp/");
        QDir().mkpath(DataPath);
        QDir().mkpath(TempPath);
        return scripted;
    }();
    answers->clear();

    const QString folder = scratchFolder() + QStringLiteral("estimate/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("Devis.DEV");
    if (!databaseFromInput(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;

    const EstimateFileInfo info = ReadEstimateFileInfo(path);
    if (info.cannotOpen || !QFile::exists(path))
        return 0;
    EstimateOptions options;
    EstimateRates rates;
    TreeLevelFonts levelFonts;
    EnvironmentVariables variables;
    ColumnLayouts layouts;
    LoadEstimateOptions(path, options, {rates, levelFonts, variables, layouts});
    return 0;
}
