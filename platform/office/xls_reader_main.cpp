// kz-xls-reader: reads one old binary .xls through FreeXL for the program
// that started it, and writes what it read into the answer file it was given
// (xls_transfer.h). FreeXL runs here, not in the program: a crafted file that
// makes it read out of bounds, crash, loop or swallow memory ends this
// process only, within its limits, and the program reports the file damaged.
//
//     kz-xls-reader <file.xls> <answer file>

#include "orcus_import.h"
#include "reader_process.h"
#include "xls_transfer.h"
#include "platform/sys/durable_files.h"

#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace {

// The hooks by which tests make the reader abort or hang (xls_child.h).
void testHooks()
{
    const QString starts = qEnvironmentVariable("KZ_XLS_READER_STARTS");
    if (!starts.isEmpty()) {
        QFile log(starts);
        if (log.open(QIODevice::Append))
            log.write("started\n");
    }
    const QByteArray hook = qgetenv("KZ_XLS_READER_TEST");
    if (hook == "abort")
        std::abort();
    if (hook == "hang")
        for (;;)
            pause();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 64;
    // The largest sheets FreeXL can give fit well within the reader's limits.
    kz::office::limitReaderProcess();
    testHooks();
    const QString path = QFile::decodeName(argv[1]);
    kz::office::SpreadsheetDocument document;
    const kz::office::FileResult result = kz::office::readWithFreeXl(path, &document);
    if (!kz::sys::writeFileWhole(QFile::decodeName(argv[2]), kz::office::xlsTransferBytes(result, document),
                                 kz::sys::FolderFlush::No))
        return 70;
    return 0;
}
