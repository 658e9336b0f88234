#include "xls_transfer.h"

#include <QDataStream>
#include <QIODevice>

namespace kz::office {

namespace {

constexpr quint32 kMagic = 0x4B5A584C; // "KZXL"
constexpr quint32 kVersion = 1;
constexpr quint32 kMostStyles = 4096;
constexpr quint32 kMostSheets = 4096;

FileResult broken(const char *what)
{
    return {FileError::Damaged, QStringLiteral("the .xls reader's answer is broken: %1").arg(QLatin1String(what))};
}

} // namespace

QByteArray xlsTransferBytes(const FileResult &result, const SpreadsheetDocument &document)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << quint8(result.error) << result.detail;
    if (!result.ok())
        return bytes;
    out << quint32(document.styles.size());
    for (const CellStyle &style : document.styles)
        out << style.numberFormat;
    out << quint32(document.sheets.size());
    for (const Sheet &sheet : document.sheets) {
        out << sheet.name << quint32(sheet.cells.size());
        for (const Cell &cell : sheet.cells)
            out << qint32(cell.row) << qint32(cell.column) << quint8(cell.kind) << cell.number << cell.text
                << qint32(cell.style);
    }
    return bytes;
}

FileResult xlsFromTransferBytes(const QByteArray &bytes, SpreadsheetDocument *document)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    quint8 error = 0;
    QString detail;
    in >> magic >> version >> error >> detail;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion
        || error > quint8(FileError::WriteFailed))
        return broken("no answer");
    if (FileError(error) != FileError::None)
        return {FileError(error), detail};
    SpreadsheetDocument read;
    quint32 styleCount = 0;
    in >> styleCount;
    if (in.status() != QDataStream::Ok || styleCount == 0 || styleCount > kMostStyles)
        return broken("styles");
    read.styles.assign(styleCount, CellStyle());
    for (CellStyle &style : read.styles)
        in >> style.numberFormat;
    quint32 sheetCount = 0;
    in >> sheetCount;
    // The reader refuses a workbook without a sheet: an answer without one is not its own.
    if (in.status() != QDataStream::Ok || sheetCount == 0 || sheetCount > kMostSheets)
        return broken("sheets");
    for (quint32 s = 0; s < sheetCount; ++s) {
        Sheet sheet;
        quint32 cellCount = 0;
        in >> sheet.name >> cellCount;
        // Each cell takes at least 25 bytes: a count the answer cannot hold is broken.
        if (in.status() != QDataStream::Ok || cellCount > quint64(kMaxRows) * kMaxColumns
            || quint64(cellCount) * 25 > quint64(bytes.size()))
            return broken("cells");
        sheet.cells.reserve(cellCount);
        for (quint32 c = 0; c < cellCount; ++c) {
            qint32 row = 0, column = 0, style = 0;
            quint8 kind = 0;
            Cell cell;
            in >> row >> column >> kind >> cell.number >> cell.text >> style;
            if (in.status() != QDataStream::Ok || row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns
                || kind > quint8(CellKind::Error) || style < 0 || quint32(style) >= styleCount)
                return broken("a cell");
            cell.row = row;
            cell.column = column;
            cell.kind = CellKind(kind);
            cell.style = style;
            sheet.cells.push_back(std::move(cell));
        }
        read.sheets.push_back(std::move(sheet));
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return broken("its end");
    *document = std::move(read);
    return {};
}

} // namespace kz::office
