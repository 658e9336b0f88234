#pragma once
// "ID_ExportSchemelect": the parts of the estimate (the current task's
// branch in views A and B, the selected minute rows in views M and N)
// written as the fixed-width file "material" that the electrical design
// program reads, into a folder the user confirms. What is written and how
// references change is set by the parts-list settings file
// "KZSchemelect.INI" of the Windows folder.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kz {

class Poste;

struct PartsListSettings
{
    QString targetFolder; // ends with "/"
    // Manufacturer and prefix, in capitals, in file order.
    QList<std::pair<QString, QString>> prefixes;
    QString userFieldFilter, familyFilter, manufacturerFilter; // empty: not applied
    bool pickZeroValues = false;
};

// The settings of the file's lines; nothing when line 1 is not
// "[TARGETDIR]". An empty target folder is the caller's to refuse.
std::optional<PartsListSettings> readPartsListSettings(const QStringList &lines);

struct Part
{
    double quantity = 0;
    QString reference, manufacturer, userField, family;
};

// The whole number a quantity is written as: halves to the even number, and
// a fraction that rounds to 0 gives 1.
double wholePartQuantity(double quantity);
// The manufacturer in capitals, cut to 20 characters, its vowels without accents.
QString foldedManufacturer(const QString &manufacturer);

// The line of `part` in "material" (without its line end); nothing when the
// settings leave it out.
std::optional<QString> materialLine(const Part &part, const PartsListSettings &settings);
// The whole file: the heading, the kept parts, CR LF line ends,
// Windows-1252. `written` receives the number of parts written.
QByteArray materialFile(const QList<Part> &parts, const PartsListSettings &settings, int *written = nullptr);

void ExportSchemelect(Poste &window);

// One part of a ".n2" file the design program writes: quantity in
// characters 1-10 ("." or "," as decimal point), reference in 11-30,
// manufacturer in 31-50. A manufacturer of more than two characters gives
// the line its description: the maker's code (its first three letters,
// "MGE" for a name beginning with "MER") and the reference, in capitals.
struct ImportedPart
{
    double quantity = 0;
    QString reference, manufacturer, description;
};
ImportedPart importedPart(const QString &line);
// The lines of a ".n2" file, blank ones included (the end of the last line
// starts no further one); the file is Windows-1252.
QStringList partsFileLines(const QByteArray &bytes);

// "ID_ImportSchemelect" in view M: the parts of a ".n2" file become new
// lines of the open task at the cursor's line, one undo step, and the user
// is led to replace their references by the articles of his databases.
void ImportSchemelect(Poste &window);

void registerPartsListExportCommand();

} // namespace kz
