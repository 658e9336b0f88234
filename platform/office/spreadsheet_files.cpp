// Telling the formats apart and checking a package before any reader inflates
// it. An .xlsx or .ods file is a zip package: its central directory tells
// which format it is and how large each entry says it is (zip_package.h); the
// readers inflate an entry into a buffer of its stated size, so the package's
// limits bound the memory any file can make them take. Every XML part must be
// well-formed before liborcus reads any: its parsers assume a part ends where
// its markup says, and a part cut inside a tag or a value made them read past
// the part's end (an assertion that ended the program, or a crash).

#include "orcus_import.h"
#include "xls_child.h"
#include "xml_scan.h"
#include "zip_package.h"

#include <QFile>

namespace kz::office {
namespace {

struct Package
{
    SpreadsheetFormat format = SpreadsheetFormat::Unknown;
    FileResult result;
};

Package inspectPackage(const QString &path)
{
    ZipPackage zip;
    Package package;
    package.result = zip.open(path);
    if (!package.result.ok())
        return package;
    if (zip.contains("xl/workbook.xml"))
        package.format = SpreadsheetFormat::Xlsx;
    else if (zip.contains("content.xml"))
        package.format = SpreadsheetFormat::Ods;
    else
        package.result = {FileError::WrongFormat, QStringLiteral("a zip package of no spreadsheet")};
    return package;
}

} // namespace

SpreadsheetFormat detectSpreadsheetFormat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SpreadsheetFormat::Unknown;
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return SpreadsheetFormat::Xls;
    if (head.startsWith("PK\x03\x04"))
        return inspectPackage(path).format;
    return SpreadsheetFormat::Unknown;
}

FileResult readSpreadsheet(const QString &path, SpreadsheetDocument *document)
{
    *document = SpreadsheetDocument();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileError::CannotOpen, file.errorString()};
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return readXlsInChild(path, document);
    if (!head.startsWith("PK\x03\x04"))
        return {FileError::WrongFormat, QStringLiteral("neither a zip package nor an Excel 97 file")};
    const Package package = inspectPackage(path);
    if (!package.result.ok())
        return package.result;
    {
        ZipPackage zip;
        FileResult checked = zip.open(path);
        if (checked.ok())
            checked = checkXmlParts(zip);
        if (!checked.ok())
            return checked;
    }
    return readWithOrcus(path, package.format, document);
}

} // namespace kz::office
