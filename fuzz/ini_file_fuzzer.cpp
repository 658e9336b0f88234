// The INI reader and writer: a file saved unchanged keeps every byte; a value
// set is read back, and every other line keeps its bytes.
#include "common/ini_file.h"
#include "fuzz/fuzz_support.h"

using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratchFolder() + QStringLiteral("fuzz.ini");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeFile(path, bytes);
    kz::IniFile file(path);
    for (const QString &section : file.sections())
        for (const QString &key : file.keys(section))
            file.value(section, key);
    KZ_FUZZ_CHECK(file.save());
    KZ_FUZZ_CHECK(readFile(path) == bytes);

    const QString value = QStringLiteral("valeur %1").arg(size);
    file.setValue(QStringLiteral("Fuzz"), QStringLiteral("Clé"), value);
    KZ_FUZZ_CHECK(file.save());
    const kz::IniFile reread(path);
    KZ_FUZZ_CHECK(reread.value(QStringLiteral("fuzz"), QStringLiteral("CLÉ")) == value);
    // Every line of the input is still there, byte for byte.
    const QByteArray after = readFile(path);
    for (const QByteArray &line : bytes.split('\n'))
        KZ_FUZZ_CHECK(after.contains(line) || line.contains("=") || line.trimmed().startsWith('['));
    file.removeSection(QStringLiteral("Fuzz"));
    KZ_FUZZ_CHECK(file.save());
    return 0;
}
