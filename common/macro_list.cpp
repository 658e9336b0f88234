/*
 * Reads and writes two line-based files, the list of macro entries and the flags of the command
 * bar, and makes the working copy of one entry's macro workbook. Both readers take their lines
 * from readLines and start from defaults, which stand when the file cannot be read; both writers
 * build a list of lines for writeLines. Lines have no names, only positions, so readMacroList and
 * writeMacroList must agree line by line for each layout. openMacroWorkingCopy touches neither
 * file: it works from the entry it is given and tells the user of the outcome.
 */
#include "macro_list.h"

#include "common/message_table.h"
#include "common/spreadsheet_program.h"
#include "common/user_prompts.h"
#include "platform/sys/durable_files.h"
#include "platform/sys/processes.h"

#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QStringList>
#include <optional>

namespace kz {

namespace {

// A full list is 150 lines; at 1024 bytes each that is 153,600 bytes, below this cap of 262,144.
// Overlong lines count in full here, as they are cut only after the read.
constexpr qint64 kMaxFileBytes = 256 * 1024;
constexpr int kEntryLines = 15;
constexpr int kMaxLine = 1024;
const QString kHyphens(18, QLatin1Char('-'));

// The file's first lines, each cut to a reasonable length; nothing when unreadable.
std::optional<QStringList> readLines(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxFileBytes);
    QStringList lines;
    for (const QByteArray &line : bytes.split('\n')) {
        if (lines.size() == count)
            break;
        // The '\r' goes before the cut to length, so files with either line end read alike. The
        // cut counts bytes of UTF-8, not characters.
        QByteArray text = line;
        if (text.endsWith('\r'))
            text.chop(1);
        lines << QString::fromUtf8(text.left(kMaxLine));
    }
    return lines;
}

// The last line gets its line end too, so 150 lines make 150 CRLF pairs.
bool writeLines(const QString &path, const QStringList &lines)
{
    return sys::writeFileWhole(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

} // namespace

MacroList defaultMacroList()
{
    MacroList list;
    for (int k = 0; k < kMacroCount; ++k)
        list[size_t(k)].number = k;
    return list;
}

MacroList readMacroList(const QString &path, MacroListLayout layout)
{
    MacroList list = defaultMacroList();
    const std::optional<QStringList> lines = readLines(path, kMacroCount * kEntryLines);
    if (!lines)
        return list;
    for (int k = 0; k < kMacroCount; ++k) {
        // n counts from 1 within entry k: for k = 3, line(1) is index 45 and line(2) index 46.
        // QStringList::value gives an empty text past the end, so a short file needs no bounds
        // check.
        auto line = [&](int n) { return lines->value(k * kEntryLines + n - 1); };
        bool ok = false;
        const int number = line(1).trimmed().toInt(&ok);
        // An entry is found by its number; one out of range stays the default.
        if (!ok || number < 0 || number >= kMacroCount)
            continue;
        // The number read picks the slot, not the place in the file: a first block numbered 7
        // fills list[7] and leaves list[0] alone. A later block with the same number overwrites
        // it.
        MacroEntry &e = list[size_t(number)];
        e.number = number;
        e.title = line(2).trimmed();
        e.dataWorkbook = line(3).trimmed();
        e.macroWorkbook = line(4).trimmed();
        e.workingCopy = line(5).trimmed();
        // Anything that is not a number converts to 0 and so means off, while "-1" means on like
        // "1". An entry that stops before this line therefore gets false, not the default true.
        e.openInProgram = line(9).trimmed().toInt() != 0;
        if (layout == MacroListLayout::FollowUp) {
            // Text that is no number gives 0, which lies within every range used below; 9999
            // periods become 250.
            const auto whole = [&](int n, int low, int high) {
                return std::clamp(line(n).trimmed().toInt(), low, high);
            };
            e.minutesView = line(6).trimmed().toInt() != 0;
            e.followUpView = line(7).trimmed().toInt() != 0;
            e.coefficient = line(8).trimmed().toInt() != 0;
            e.periodWord = line(10).trimmed();
            e.periods = whole(11, 0, 250);
            e.entryMode = whole(12, 0, 3);
            e.baseColumn = whole(13, 0, 255);
            e.baseMode = whole(14, 0, 1);
            continue;
        }
        if (layout == MacroListLayout::Report) {
            e.removeHiddenColumns = line(6).trimmed().toInt() != 0;
            e.removeTitleBlock = line(7).trimmed().toInt() != 0;
            e.transferSetup = line(8).trimmed().toInt() != 0;
            e.profile = line(10).trimmed();
            e.removeOptionHeader = line(11).trimmed().toInt() != 0;
            continue;
        }
        e.firstKey = line(10).trimmed();
        e.secondKey = line(11).trimmed();
        e.direction = line(12).trimmed().toLower();
    }
    return list;
}

// A folder of that name does not count as a list.
bool macroListExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

// The place k is written as the number and e.number is ignored, so an entry moved within the array
// is renumbered. Each branch must add exactly 15 lines per entry: one more or less would shift
// every entry after it for the reader.
bool writeMacroList(const QString &path, const MacroList &list, MacroListLayout layout)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList lines;
    for (int k = 0; k < kMacroCount; ++k) {
        const MacroEntry &e = list[size_t(k)];
        if (layout == MacroListLayout::FollowUp) {
            // The reader takes any number but 0 as on, so "-1" here and "1" for openInProgram both
            // read back as true.
            const auto minusOne = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
            lines << QString::number(k) << e.title << e.dataWorkbook << e.macroWorkbook << e.workingCopy
                  << minusOne(e.minutesView) << minusOne(e.followUpView) << minusOne(e.coefficient)
                  << flag(e.openInProgram) << e.periodWord << QString::number(e.periods)
                  << QString::number(e.entryMode) << QString::number(e.baseColumn) << QString::number(e.baseMode)
                  << kHyphens;
            continue;
        }
        if (layout == MacroListLayout::Report) {
            lines << QString::number(k) << e.title << e.dataWorkbook << e.macroWorkbook << e.workingCopy
                  << flag(e.removeHiddenColumns) << flag(e.removeTitleBlock) << flag(e.transferSetup)
                  << flag(e.openInProgram) << e.profile << flag(e.removeOptionHeader) << QStringLiteral("0")
                  << QStringLiteral("0") << QStringLiteral("0") << kHyphens;
            continue;
        }
        lines << QString::number(k) << e.title << e.dataWorkbook << e.macroWorkbook << e.workingCopy << QString()
              << QString() << QString() << (e.openInProgram ? QStringLiteral("1") : QStringLiteral("0")) << e.firstKey
              << e.secondKey << e.direction << QString() << QString() << kHyphens;
    }
    return writeLines(path, lines);
}

std::array<bool, kMacroCount> readMacroBar(const QString &path)
{
    std::array<bool, kMacroCount> shown{};
    const std::optional<QStringList> lines = readLines(path, kMacroCount);
    if (!lines)
        return shown;
    // Lines missing from a short file read as 0, which leaves those macros off the bar.
    for (int k = 0; k < kMacroCount; ++k)
        shown[size_t(k)] = lines->value(k).trimmed().toInt() != 0;
    return shown;
}

bool writeMacroBar(const QString &path, const std::array<bool, kMacroCount> &shown)
{
    QStringList lines;
    for (bool on : shown)
        lines << (on ? QStringLiteral("1") : QStringLiteral("0"));
    return writeLines(path, lines);
}

bool openMacroWorkingCopy(const MacroEntry &entry)
{
    constexpr int kDeleteTitle = 3302, kCopyNotDeleted = 3304, kCloseIt = 1077, kCannotCopy = 3398, kTo = 6698,
                  kCopyTitle = 3399, kTheFile = 4121, kReady = 2603;
    // Returns false so that each failure below can show its message and leave in one statement.
    const auto warn = [](const QString &text, int title) {
        showMessage(text, MessageIcon::Exclamation, msg(title));
        return false;
    };
    // QFile::copy refuses to overwrite an existing file, so the old copy has to go first; if it
    // cannot be deleted, no copy is tried.
    if (QFileInfo::exists(entry.workingCopy) && !QFile::remove(entry.workingCopy))
        return warn(msg(kCopyNotDeleted) + QLatin1Char(' ') + entry.workingCopy + QStringLiteral(" !\n") + msg(kCloseIt),
                    kDeleteTitle);
    if (!QFile::copy(entry.macroWorkbook, entry.workingCopy))
        return warn(msg(kCannotCopy) + QLatin1Char(' ') + entry.macroWorkbook + QLatin1Char(' ') + msg(kTo)
                        + QLatin1Char(' ') + entry.workingCopy + QStringLiteral(" !\n") + msg(kCloseIt),
                    kCopyTitle);
    if (!entry.openInProgram) {
        showMessage(msg(kTheFile) + QLatin1Char(' ') + entry.workingCopy + QLatin1Char(' ') + msg(kReady),
                    MessageIcon::Information);
        return true;
    }
    // The spreadsheet program, started on the copy by an argument vector.
    const QString program = spreadsheetProgramOrAsk();
    // The result speaks of the copy, not of the start: with no program chosen nothing is started
    // and the function still returns true.
    if (!program.isEmpty())
        sys::startDetached({program, entry.workingCopy}, QFileInfo(entry.workingCopy).absolutePath(), nullptr);
    return true;
}

} // namespace kz
