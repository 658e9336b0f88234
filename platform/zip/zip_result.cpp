#include "zip_result.h"

#include <iterator>

namespace kz::zip {

namespace {

// One message per code; the codes of each table are sorted.
struct CodeMessage
{
    int code;
    int message;
};

constexpr CodeMessage kWriteMessages[] = {
    {4, 5234}, {5, 2534}, {6, 3960}, {7, 3861}, {8, 4633}, {9, 3688}, {10, 3416},
    {11, 3451}, {12, 5882}, {13, 6901}, {14, 2461}, {15, 3444}, {16, 1645}, {17, 3498},
    {18, 2848}, {19, 2500}, {20, 1646}, {21, 6618},
};

constexpr CodeMessage kReadMessages[] = {
    {2, 2902}, {3, 6163}, {4, 5233}, {5, 5233}, {9, 2850}, {11, 1153}, {25, 3728},
    {29, 3362}, {39, 2488}, {40, 4257}, {41, 4125}, {42, 4126}, {44, 4053}, {45, 5495},
    {46, 3324}, {47, 3829}, {48, 5117}, {49, 5120}, {50, 2205},
};

// Stands for itself in every language: the only code of the write table whose
// text is fixed rather than numbered among those this layer produces.
constexpr char kStructureInvalid[] =
    "ZIP file structure invalid - The internal organization of the existing ZIP file has been "
    "damaged. Try fixing the ZIP file.  Be sure to make a backup copy first.";

template <size_t N>
const CodeMessage *findCode(const CodeMessage (&table)[N], int code)
{
    for (const CodeMessage &entry : table) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

QString unknownCodeText(int code, MessageLookup message)
{
    return message(2536) + QString::number(code) + QLatin1Char(' ') + message(5032);
}

} // namespace

QString writeResultText(WriteResult result, MessageLookup message)
{
    const int code = static_cast<int>(result);
    if (code == 0)
        return QString();
    if (code == 3)
        return QString::fromLatin1(kStructureInvalid);
    if (const CodeMessage *entry = findCode(kWriteMessages, code))
        return message(entry->message);
    return unknownCodeText(code, message);
}

QString readResultText(ReadResult result, MessageLookup message)
{
    const int code = static_cast<int>(result);
    if (code == 0)
        return QString();
    if (code == 28)
        return message(2489) + QStringLiteral(" \r\n") + message(6678);
    if (const CodeMessage *entry = findCode(kReadMessages, code))
        return message(entry->message);
    return unknownCodeText(code, message);
}

} // namespace kz::zip
