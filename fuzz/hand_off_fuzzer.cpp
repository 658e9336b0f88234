// The hand-off file: any file is read and handed over or refused, then gone;
// a line written by writeHandOffFile() reaches the running program as it was
// written.
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/hand_off.h"
#include "fuzz/fuzz_support.h"

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ScopedScriptedPrompts prompts;
    prompts->clear();
    DataPath = scratchFolder() + QStringLiteral("handoff/");
    QDir().mkpath(DataPath);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    QString received;
    bool isRequest = false;
    HandOffTarget target;
    target.openWindowCount = [&] { return size > 0 ? int(data[0]) / 4 : 0; };
    target.readyForHandOff = [&] { return size < 2 || (data[1] & 1); };
    target.openEstimate = [&](const QString &path) { received = path; };
    target.createForConfigurationRequest = [&](const QString &request) { received = request, isRequest = true; };
    target.setMainWindowOnTop = [](bool) {};

    writeFile(handOffFilePath(), bytes);
    pollHandOffFile(target);
    KZ_FUZZ_CHECK(!QFile::exists(handOffFilePath()));

    // A written line comes back as the request it parses to.
    QString line = QString::fromUtf8(bytes);
    line.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    target.openWindowCount = [] { return 0; };
    target.readyForHandOff = [] { return true; };
    received.clear();
    isRequest = false;
    KZ_FUZZ_CHECK(writeHandOffFile(line));
    pollHandOffFile(target);
    const CommandLineRequest expected = parseCommandLineRequest(line);
    KZ_FUZZ_CHECK(received == expected.text && isRequest == expected.isConfigurationRequest);
    return 0;
}
