// The shared settings file: any file either ends the program with its message
// (a start-up condition) or reads; what reads is written, and the written file
// reads and writes back byte for byte.
#include "common/folders.h"
#include "common/program_end.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "fuzz/fuzz_support.h"

using namespace kz;
using namespace kz::fuzz;

namespace {

bool readSettings()
{
    try {
        ReadSettingsFile();
        return true;
    } catch (const ProgramEnd &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ScopedScriptedPrompts prompts;
    const QString root = scratchFolder() + QStringLiteral("settings/");
    for (QString *folder : {&DataPath, &SystemPath, &WindowsPath, &TempPath}) {
        *folder = root;
        QDir().mkpath(root);
    }
    prompts->clear();
    const QString path = DataPath + QStringLiteral("KZWINV6.INI");
    writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    Settings = SharedSettings();
    if (!readSettings() || !WriteSettingsFile())
        return 0;
    const QByteArray written = readFile(path);
    KZ_FUZZ_CHECK(readSettings());
    KZ_FUZZ_CHECK(WriteSettingsFile());
    KZ_FUZZ_CHECK(readFile(path) == written);
    return 0;
}
