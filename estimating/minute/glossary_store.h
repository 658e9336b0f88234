#pragma once
// The glossary: up to 999 numbered entries, each a group of ready-made
// minute lines that the user stores once and inserts into any minute later.
// The entries of the glossary in use are rows of table `Minute` of the
// buffer database "GLBUFFER.TMP" (the same file as the copy buffer,
// line_clipboard.h), under reserved task keys:
//
//   "GLOSSARY-IMAGE-X", line n   the image row of entry n: what the
//                                glossary list shows (Description,
//                                Reference), a copy of the entry's first line
//   GlossaryEntryKey(n), line 0  the entry's header line (as the copy buffer's)
//   GlossaryEntryKey(n), 1..     the entry's lines, numbered from 1
//   "GLOSSARY------" + n in two  the older key of an entry below 100: read
//   digits                       when the new key has no lines, deleted with it
//
// Entry n is free when its image row is missing or has neither a
// description nor a reference.
//
// A glossary file (".GLO", in the data folder only) is a byte copy of the
// whole buffer database, made by a save. Loading one replaces only the
// glossary rows of the buffer (the keys starting "GLOSSARY-") by the file's,
// in one transaction: the copied lines, the whole-minute buffer and the
// copied tasks stay, and a failed load leaves the buffer as it was. The name of the glossary in use is the shared
// settings' current glossary (capitals, empty when the buffer has no file);
// GlossaryModified says whether the buffer holds entries its file lacks.
//
// The main window holds the buffer open for the whole run; saves close it
// and open it again through the GlossaryBufferHold the main window installs.

#include <QList>
#include <QString>
#include <QStringList>

namespace kz {

inline const QString kGlossaryImageKey = QStringLiteral("GLOSSARY-IMAGE-X");
constexpr int kGlossaryEntries = 999;

// Set when an entry is stored or cleared; cleared when a glossary is loaded or saved.
extern bool GlossaryModified;

// The 16-character key of entry `number`: "GLOSSARY-----" and three digits.
QString GlossaryEntryKey(int number);
// The older key of entry `number` below 100 ("GLOSSARY------" and two
// digits), empty from 100 on.
QString olderGlossaryEntryKey(int number);

// What the main window does with the buffer database it holds open.
class GlossaryBufferHold
{
public:
    virtual ~GlossaryBufferHold() = default;
    virtual void closeBuffer() = 0;
    // False when the buffer cannot be opened again.
    virtual bool reopenBuffer() = 0;
};
// Installed by the main window; a load or save without one is a wiring
// fault (an assertion in debug builds, a failed operation otherwise).
void installGlossaryBufferHold(GlossaryBufferHold *hold);

/* The entries */
struct GlossaryImage
{
    int number = 0;
    QString description, reference;
};
// The image rows of the glossary in use, by number (read errors give what
// could be read).
QList<GlossaryImage> glossaryImages();
// The lowest free entry number; 0 when all 999 are in use.
int FindFreeGlossaryNumber();
// Entry `number` loses its lines and its image's fields (GlossaryModified set).
void ClearGlossaryEntry(int number);
// Makes the image row of entry `number` a copy of the entry's first line
// (created when missing); errors are ignored.
void writeGlossaryImage(int number);

/* Glossary files of the data folder */
// The names (without extension, proper case) of the data folder's glossary
// files, at most 25; with `warnPastLimit` a 26th file is told (message 6849).
QStringList ListGlossaryFiles(bool warnPastLimit = false);
// Loads glossary `name` into the buffer; true when it is now the glossary in
// use. Every refusal and failure is told and leaves the former glossary.
bool LoadGlossaryFile(const QString &name);
enum class GlossarySave { Quiet, SaveAs };
// Quiet: writes the buffer into the file of the glossary in use when it has
// unsaved entries. SaveAs: into a file the user names in the data folder,
// which becomes the glossary in use. True when saved (or nothing to save).
bool SaveGlossary(GlossarySave mode);
// Asks for a glossary file and deletes it after confirmation; the glossary
// in use loses its name when its file goes (its entries stay).
void DeleteGlossaryFile();

} // namespace kz
