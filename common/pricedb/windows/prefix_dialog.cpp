/*
 * Pairs the article and group databases found in ten folders with short prefixes, lets the user
 * change these and saves them as fixed-column text. buildPrefixRows joins the files it finds with
 * the prefixes that knownPrefixes takes from the saved file or, when there is none, from the
 * suppliers of the discount database. The dialog keeps its rows in m_rows and its tree items in
 * the same order, so one row number serves both. Edits go through setPrefix, and no prefix reaches
 * the disk until save passes m_rows to writePrefixFile. ShowPrefixes then reloads the prefix
 * table.
 */
#include "prefix_dialog.h"

#include "common/databases/database_names.h"
#include "common/databases/price_databases.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/pricedb/database_prefixes.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kMaxEntries = 5001;

// File entries carry the kind digit of their line; supplier entries have kind 0, which no lookup
// through prefixOf asks for.
struct KnownPrefix
{
    QString prefix;
    int kind = 0;
    QString designation; // upper case
};

QString prefixFilePath()
{
    return DataPath + QStringLiteral("DatePrefix.ini");
}

// A line of the prefix file: ANSI, or UTF-8 as some older files are.
QString decodedLine(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to the replacement character, which gives an ANSI line
    // away. The test is made per line, so a file may mix both.
    if (text.contains(QChar::ReplacementCharacter))
        text = AnsiText(bytes);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// The prefixes of the file, or of the suppliers of the discount database.
QList<KnownPrefix> knownPrefixes(bool withPrefixFile, bool &fromFile)
{
    QList<KnownPrefix> known;
    QFile file(prefixFilePath());
    fromFile = withPrefixFile && file.exists();
    if (fromFile) {
        if (file.open(QIODevice::ReadOnly))
            for (int lines = 0; lines < kMaxEntries && !file.atEnd(); ++lines) {
                const QString line = decodedLine(file.readLine());
                // The prefix fills the first three characters, the kind is the fifth and the
                // designation starts at the sixth: "ABC 101 - MATERIAUX.KZB" gives "ABC", 1 and
                // "01 - MATERIAUX.KZB".
                known << KnownPrefix{line.left(3).trimmed(), line.mid(4, 1).toInt(), line.mid(5).trimmed().toUpper()};
            }
        return known;
    }
    const QString folder = PathTable.value(9);
    if (folder.trimmed().isEmpty())
        return known;
    try {
        const QStringList found = db::listDatabases(folder, {QStringLiteral("Remises.rem")});
        if (found.isEmpty())
            return known;
        db::Database discounts = db::Workspace::defaultWorkspace().openDatabase(db::databaseLocation(folder, found.first()),
                                                                                 {false, true, {}});
        db::Recordset header = discounts.openTable(QStringLiteral("Header"));
        header.setIndex(QStringLiteral("FABIndex"));
        // A supplier is entered under the name its database would have, without a folder number:
        // "Bois" gives "BOIS.KZB". An error ends the walk and keeps the suppliers gathered so far.
        for (header.moveFirst(); !header.eof() && known.size() < kMaxEntries; header.moveNext())
            known << KnownPrefix{header.value(u"SupplierCode").toString().trimmed().toUpper(), 0,
                                 header.value(u"SupplierName").toString().trimmed().toUpper() + QStringLiteral(".KZB")};
    } catch (const db::Error &) {
    }
    return known;
}

// Folder 1 and "Materiaux.kzb" give "01 - Materiaux.kzb". The name goes in last, so a "%1" inside
// it is not taken for a place marker.
QString folderDesignation(int folder, const QString &name)
{
    return QStringLiteral("%1 - %2").arg(folder, 2, 10, QLatin1Char('0')).arg(name);
}

} // namespace

// Undated files become rows at once. Dated files are gathered into families and appended after the
// folder walk, when the newest release of each is known.
QList<PrefixRow> buildPrefixRows(bool withPrefixFile)
{
    bool fromFile = false;
    const QList<KnownPrefix> known = knownPrefixes(withPrefixFile, fromFile);
    // Matches designation and kind against the file's entries, ignoring case. Supplier entries
    // have no folder number, so they are matched separately below.
    auto prefixOf = [&](const QString &designation, std::initializer_list<int> kinds) {
        if (!fromFile)
            return QString();
        const QString upper = designation.toUpper();
        for (const KnownPrefix &entry : known)
            if (entry.designation == upper && std::find(kinds.begin(), kinds.end(), entry.kind) != kinds.end())
                return entry.prefix;
        return QString();
    };
    QList<PrefixRow> rows, families;
    for (int pass = 0; pass < 2; ++pass) {
        const int kind = pass == 0 ? 1 : 5;
        const QString pattern = pass == 0 ? QStringLiteral("*.KZB") : QStringLiteral("*.GRP");
        for (int folder = 1; folder <= 10; ++folder) {
            QStringList names;
            try {
                names = db::listDatabases(PathTable.value(folder), {pattern});
            } catch (const db::Error &) {
                continue;
            }
            for (const QString &name : names) {
                const qsizetype open = name.indexOf(QLatin1Char('['));
                // In "Bois [xxxx].kzb" the closing bracket stands five places after the opening
                // one. The length test leaves a name once the ten characters of tag and extension
                // are cut off.
                const bool tagged = name.size() > 10 && open >= 0 && name.indexOf(QLatin1Char(']')) == open + 5;
                const int key = tagged ? datedTagKey(name.mid(open + 1, 4)) : -1;
                // A bracketed tag that yields no key is skipped in folders 1 to 8, but listed as
                // an undated file in folders 9 and 10.
                if (!tagged || key < 0) {
                    if (tagged && folder <= 8)
                        continue;
                    const QString designation = folderDesignation(folder, ProperCase(name));
                    rows << PrefixRow{prefixOf(designation, {1, 5}), designation, msg(4910), designation, 0, kind};
                    continue;
                }
                if (folder <= 8)
                    continue;
                // Ten characters go, six of tag and four of extension, and the extension comes
                // back: "Bois [xxxx].kzb" becomes "Bois.kzb", whatever the release.
                const QString untagged = name.left(name.size() - 10).trimmed() + name.right(4).toLower();
                const QString designation = folderDesignation(folder, ProperCase(untagged));
                // The key's last two digits are the month: 202403 becomes 20240003. A later
                // release has a larger value, so a plain comparison finds the newest.
                const int sortKey = (key / 100) * 10000 + key % 100;
                // The designation holds folder number and extension, so the same name in folders 9
                // and 10, or as article and group database, makes separate families.
                auto family = std::find_if(families.begin(), families.end(),
                                           [&](const PrefixRow &row) { return row.designation == designation; });
                if (family == families.end()) {
                    PrefixRow row{QString(), designation, QString(), folderDesignation(folder, ProperCase(name)), sortKey,
                                  kind == 5 ? 5 : folder == 9 ? 2 : 3};
                    // Suppliers give prefixes to folder 9 alone. The extension is swapped for
                    // ".KZB" before comparing, so a group family "Bois.grp" also finds "BOIS.KZB".
                    if (!fromFile && folder == 9)
                        for (const KnownPrefix &entry : known)
                            if (entry.designation == untagged.left(untagged.size() - 4).toUpper() + QStringLiteral(".KZB")) {
                                row.prefix = entry.prefix;
                                break;
                            }
                    families << row;
                } else if (sortKey > family->sortKey) {
                    family->sortKey = sortKey;
                    family->fullFileName = folderDesignation(folder, ProperCase(name));
                }
            }
        }
    }
    for (PrefixRow &family : families) {
        // Takes the sort key apart again: 20240003 gives month 3 and year 2024.
        const int month = family.sortKey % 100;
        family.date = MonthNameOfTag(month) + QLatin1Char(' ') + QString::number(family.sortKey / 10000);
        // The lookup uses the designation without its tag, so a new release takes over the prefix
        // saved for its family.
        if (fromFile)
            family.prefix = prefixOf(family.designation, {family.kind});
        rows << family;
    }
    return rows;
}

// Padding to five characters makes room for the kind, which overwrites the fifth: "ABC" of kind 1
// becomes "ABC 1", with the designation right behind it. knownPrefixes reads these positions, so
// both must change together. Rows without a prefix are written too and read back as empty.
QByteArray prefixFileBytes(const QList<PrefixRow> &rows)
{
    QByteArray bytes;
    for (const PrefixRow &row : rows) {
        QString line = row.prefix.trimmed().toUpper().left(5).leftJustified(5, QLatin1Char(' '));
        line[4] = QLatin1Char(char('0' + row.kind));
        line += row.designation.trimmed().toUpper();
        bytes += AnsiBytes(line) + "\r\n"; // "ŒUVRES" keeps its Œ (Latin-1 has none)
    }
    return bytes;
}

bool writePrefixFile(const QList<PrefixRow> &rows)
{
    QSaveFile file(prefixFilePath());
    const QByteArray bytes = prefixFileBytes(rows);
    // The commit is reached only once the bytes are written in full; otherwise QSaveFile drops its
    // temporary file and the previous prefix file stays.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && sys::commitDurably(file);
}

// --- The dialog ------------------------------------------------------------------

Prefix::Prefix(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Prefix"));
    setWindowTitle(msg(2025));
    setModal(true);
    QFile::remove(TempPath + QStringLiteral("Update.TMP"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(1259), this));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("PrefixList"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({msg(7459), QString(8, QLatin1Char(' ')) + msg(4878), msg(1924)});
    m_list->setRootIsDecorated(false);
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::DoubleClicked);
    m_list->header()->resizeSection(0, 70);
    m_list->header()->resizeSection(1, 300);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *saveButton = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("SaveButton"));
    QPushButton *rebuildButton = buttons->addButton(msg(393), QDialogButtonBox::ResetRole);
    rebuildButton->setObjectName(QStringLiteral("RebuildButton"));
    QPushButton *close = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    layout->addWidget(buttons);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(rebuildButton, &QPushButton::clicked, this, &Prefix::rebuild);
    connect(close, &QPushButton::clicked, this, &Prefix::reject);
    // The item already shows the typed text when this runs. The stored prefix is put back first,
    // so a refusal by setPrefix leaves the old value on screen. m_filling keeps that setText from
    // entering the handler again.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_filling || column != 0)
            return;
        const int row = m_list->indexOfTopLevelItem(item);
        const QString typed = item->text(0);
        m_filling = true;
        item->setText(0, m_rows.value(row).prefix);
        m_filling = false;
        setPrefix(row, typed);
    });
    resize(620, 480);
    fill();
}

void Prefix::fill()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_rows = buildPrefixRows();
    showRows();
    QApplication::restoreOverrideCursor();
}

// Items are added in the order of m_rows and must stay in it, because setPrefix and the edit
// handler use one index for both. m_filling is set meanwhile, since setText fires itemChanged.
void Prefix::showRows()
{
    m_filling = true;
    m_list->clear();
    const QStyle *style = QApplication::style();
    for (const PrefixRow &row : m_rows) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, row.prefix);
        item->setText(1, row.designation);
        item->setText(2, row.date);
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setIcon(1, style->standardIcon(row.kind == 5 ? QStyle::SP_DirIcon
                                             : row.kind == 1 ? QStyle::SP_FileIcon
                                                             : QStyle::SP_DriveNetIcon));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_filling = false;
    m_list->setFocus();
}

int Prefix::rowOfDesignation(const QString &designation) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].designation.compare(designation, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

// The checks come before any change, so a refusal leaves rows and list as they were. Text is
// trimmed and upper-cased before it is judged: " ab1" passes as "AB1", while "É12" fails the range
// test.
bool Prefix::setPrefix(int row, const QString &typedText)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const QString typed = typedText.trimmed().toUpper();
    if (typed.size() != 3) {
        showMessage(msg(6541), MessageIcon::Critical, msg(2476));
        return false;
    }
    for (const QChar c : typed)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))) {
            showMessage(msg(6540), MessageIcon::Critical, msg(2476));
            return false;
        }
    // A prefix used by another row moves here after a Yes, and that row is left blank. The row
    // itself is passed over, so retyping its own prefix raises no question.
    for (int other = 0; other < m_rows.size(); ++other) {
        if (other == row || m_rows[other].prefix.trimmed().toUpper() != typed)
            continue;
        const QString question = msg(4246) + QLatin1Char(' ') + typed + QLatin1Char(' ') + msg(2583) + QLatin1Char(' ')
                                 + m_rows[other].designation + QStringLiteral(" !\n\n") + msg(6950) + QLatin1Char(' ')
                                 + m_rows[row].prefix + QLatin1Char(' ') + msg(4559) + QStringLiteral("\n\n") + msg(6831);
        if (showMessage(question, MessageIcon::Question, msg(5432), MessageButtons::YesNoCancel) != MessageAnswer::Yes)
            return false;
        m_rows[other].prefix.clear();
        m_filling = true;
        m_list->topLevelItem(other)->setText(0, QString());
        m_filling = false;
        break;
    }
    m_rows[row].prefix = typed;
    m_filling = true;
    m_list->topLevelItem(row)->setText(0, typed);
    m_filling = false;
    return true;
}

// A failed write keeps the dialog open with the edits still in m_rows.
bool Prefix::save()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = writePrefixFile(m_rows);
    QApplication::restoreOverrideCursor();
    if (!written) {
        showMessage(msg(2527) + QLatin1Char(' ') + prefixFilePath(), MessageIcon::Critical, msg(2439));
        return false;
    }
    accept();
    return true;
}

// A Yes also discards unsaved edits. Afterwards only folder 9 families whose name matches a
// supplier have a prefix.
void Prefix::rebuild()
{
    if (showMessage(msg(2675), MessageIcon::Question, msg(5744), MessageButtons::YesNo) == MessageAnswer::Yes) {
        // The list is built again without the file's prefixes; the file is replaced by Save only.
        m_rows = buildPrefixRows(false);
        showRows();
    }
    m_list->setFocus();
}

// The inner block destroys the dialog before the active window is asked for its focus. The prefix
// table is reloaded after a cancelled dialog too.
void ShowPrefixes(QWidget *owner)
{
    {
        Prefix dialog(owner);
        dialog.exec();
    }
    LoadDatabasePrefixes();
    if (QWidget *active = QApplication::activeWindow())
        if (QWidget *focus = active->focusWidget())
            focus->setFocus();
}

} // namespace kz
