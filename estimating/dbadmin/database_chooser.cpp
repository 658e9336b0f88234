/*
 * Offers the database files of ten folders in a modal dialog and hands the pick back through
 * global texts. ChooserKind and FormRequestText must be set before GetDataF is constructed,
 * because the constructor already reads them to fill the list and preselect a file. A change of
 * folder refills the list through showFolder, and accept writes the answers and moves PathIndex to
 * the chosen folder, where the next chooser opens if it gets no usable request. HelpOnFilter
 * answers through the same DialogAnswer, so a caller must read the answer before it constructs
 * another of these dialogs.
 */
#include "database_chooser.h"

#include "common/folders.h"
#include "common/message_table.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

QString ChooserKind;
QString FormRequestText;
QString DialogAnswer;
QString ChosenDatabaseFolder;
QString ChosenDatabasePathNum;

QString databaseDesignation(int folderNumber, const QString &fileName)
{
    // Folder 3 and "Tarif.kzb" give "03 - Tarif.kzb". The GetDataF constructor takes such a text
    // apart by position, so the five characters before the name must keep their width.
    return QStringLiteral("%1 - %2").arg(folderNumber, 2, 10, QLatin1Char('0')).arg(fileName);
}

QStringList chooserFiles(const QString &folder, const QString &kind)
{
    // QDir takes an empty path as the current directory, so without this test an unset folder
    // would list unrelated files.
    if (folder.trimmed().isEmpty())
        return {};
    const QString upperKind = kind.trimmed().toUpper();
    QStringList extensions;
    // Any kind other than these three, "ANY" included, falls to the last branch and lists all
    // three extensions.
    if (upperKind == QLatin1String("KZB"))
        extensions = {QStringLiteral(".KZB")};
    else if (upperKind == QLatin1String("GRP"))
        extensions = {QStringLiteral(".GRP")};
    else if (upperKind == QLatin1String("XDB"))
        extensions = {QStringLiteral(".KZB"), QStringLiteral(".VDB")};
    else
        extensions = {QStringLiteral(".KZB"), QStringLiteral(".VDB"), QStringLiteral(".GRP")};
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        for (const QString &extension : extensions)
            if (name.toUpper().endsWith(extension))
                files << name;
    }
    return files;
}

GetDataF::GetDataF(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GetDataF"));
    setWindowTitle(msg(5931));
    setModal(true);
    DialogAnswer.clear();
    ChosenDatabaseFolder.clear();
    ChosenDatabasePathNum.clear();

    auto *layout = new QVBoxLayout(this);
    m_folders = new QComboBox(this);
    m_folders->setObjectName(QStringLiteral("FolderList"));
    for (int n = 1; n <= 10; ++n)
        m_folders->addItem(databaseDesignation(n, PathTable.value(n)), n);
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("FileList"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_folders);
    layout->addWidget(m_files);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GetDataF::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GetDataF::reject);
    connect(m_files, &QListWidget::itemDoubleClicked, this, &GetDataF::accept);
    connect(m_folders, &QComboBox::currentIndexChanged, this, [this](int index) { showFolder(index + 1); });

    // The preselection: folder from the first two characters, file from the fifth.
    int folderNumber = PathIndex >= 1 && PathIndex <= 10 ? PathIndex : 1;
    QString fileName;
    // "03 - Tarif.kzb" gives folder 3 and, from index 5, "Tarif.kzb". A number that is not 1 to 10
    // drops the whole request, file name included, and the folder from PathIndex stands.
    if (FormRequestText.size() > 4) {
        bool ok = false;
        const int requested = FormRequestText.left(2).toInt(&ok);
        if (ok && requested >= 1 && requested <= 10) {
            folderNumber = requested;
            fileName = FormRequestText.mid(5).trimmed();
        }
    }
    m_folders->setCurrentIndex(folderNumber - 1);
    // Filling the box already made folder 1 current, so selecting it again emits no signal. This
    // call fills the list in that case too.
    showFolder(folderNumber);
    if (!fileName.isEmpty())
        choose(folderNumber, fileName);
    resize(520, 420);
}

void GetDataF::showFolder(int folderNumber)
{
    m_files->clear();
    m_files->addItems(chooserFiles(PathTable.value(folderNumber), ChooserKind.isEmpty() ? QStringLiteral("ANY") : ChooserKind));
    if (m_files->count() > 0)
        m_files->setCurrentRow(0);
}

void GetDataF::choose(int folderNumber, const QString &fileName)
{
    // If the folder changes, the signal refills the list before this call returns, so the search
    // below runs on the right files.
    m_folders->setCurrentIndex(std::clamp(folderNumber, 1, 10) - 1);
    // MatchFixedString compares the whole name without regard to case. If nothing matches, the
    // current row stays as it was.
    const auto found = m_files->findItems(fileName, Qt::MatchFixedString);
    if (!found.isEmpty())
        m_files->setCurrentItem(found.first());
}

void GetDataF::accept()
{
    const int folderNumber = m_folders->currentIndex() + 1;
    QListWidgetItem *item = m_files->currentItem();
    // An empty folder has no current item: OK then leaves the dialog open and the answers empty.
    if (!item)
        return;
    DialogAnswer = item->text();
    ChosenDatabaseFolder = withSlash(PathTable.value(folderNumber));
    ChosenDatabasePathNum = QString::number(folderNumber);
    PathIndex = folderNumber;
    QDialog::accept();
}

HelpOnFilter::HelpOnFilter(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("HelpOnFilter"));
    setModal(true);
    DialogAnswer.clear();
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(this);
    text->setWordWrap(true);
    // The wildcards the patterns take.
    text->setText(QStringLiteral("*  : n'importe quelle suite de caractères\n"
                                 "?  : un caractère\n"
                                 "#  : un chiffre\n"
                                 "[a-f] : un caractère de la liste ou de l'intervalle\n"
                                 "[!a-f] : un caractère hors de la liste\n\n"
                                 "Exemple : 017-* donne les références qui commencent par 017-"));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    QPushButton *trash = buttons->addButton(QStringLiteral("Effacer les filtres mémorisés"), QDialogButtonBox::ActionRole);
    trash->setObjectName(QStringLiteral("TrashButton"));
    layout->addWidget(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(trash, &QPushButton::clicked, this, [this] {
        // Set before accept() closes the dialog. Close goes through reject and leaves the text
        // empty, as the constructor made it.
        DialogAnswer = QStringLiteral("TRASH");
        accept();
    });
}

} // namespace kz
