// The language file: any file either ends the program with its fixed message
// (a start-up condition) or loads; every message and the language lists of the
// formula variables are then read.
#include "common/message_table.h"
#include "common/program_end.h"
#include "fuzz/fuzz_support.h"

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = scratchFolder() + QStringLiteral("language/");
    QDir().mkpath(folder);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeFile(folder + QStringLiteral("KZResFR.dll"), bytes);
    try {
        loadMessageTableFrom(folder, size > 0 && (data[0] & 1));
    } catch (const ProgramEnd &) {
        return 0;
    }
    for (int number : {-1, 0, 100, 101, 102, 999, 3276, 9999, 10000, 65535})
        msg(number);
    const QString text = QString::fromUtf8(bytes.left(200));
    CVMULTILANG(text.left(10), text);
    CVMULTILANG(QStringLiteral("Heure"), text);
    return 0;
}
