/*
 * Opens the installed documentation pages, offers the online documentation and shows the about
 * box. A page goes through unpackedPage, which settles where it is read from, and then
 * openDocument, which hands it to the system. Web and mail addresses all come from
 * configuredAddress, and an empty one means that its offer or link is left out. ProgramPath and
 * DataPath must be set beforehand and end with a separator, since file names are appended
 * directly.
 */
#include "help_and_about.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "platform/zip/archive.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kz {

// Optional hook around the unpacking: called with true before it and false after it. It may stay
// empty.
std::function<void(bool)> HelpUnpacking;

namespace {

constexpr int kNoHelpInstalled = 9941;
// The offer text closes both questions, the one for missing help and the one for newer
// documentation.
constexpr int kOnlineHelpQuestion = 7601, kOnlineHelpOffer = 7602, kOnlineHelpTitle = 7603;
constexpr int kNewerDocumentation = 7604, kNewerDocumentationTitle = 7605;
constexpr int kCannotOpen = 3500;
constexpr int kAboutCaption = 3572, kEdition = 5959;

// The pages come with the program as archives of its folder, which users
// cannot write: each user's data folder gets them unpacked, again whenever
// the installed archive is newer. An archive that cannot be unpacked leaves
// the page already there. Returns where `page` is to be read: the data
// folder's copy, else the program folder's own.
QString unpackedPage(const QString &archive, const QString &page)
{
    const QFileInfo packed(ProgramPath + archive);
    const QFileInfo unpacked(DataPath + page);
    // Strictly older: a page with the same time as its archive is not unpacked again.
    if (packed.exists() && (!unpacked.exists() || unpacked.lastModified() < packed.lastModified())) {
        // The destructor sends the closing false, so the hook is also told when extractAll leaves
        // by an exception.
        struct Unpacking
        {
            Unpacking() { if (HelpUnpacking) HelpUnpacking(true); }
            ~Unpacking() { if (HelpUnpacking) HelpUnpacking(false); }
        } unpacking;
        kz::zip::extractAll(packed.filePath(), DataPath);
    }
    // Asks the disk again, because QFileInfo caches what it read and `unpacked` could still report
    // the page as absent.
    if (QFileInfo::exists(DataPath + page))
        return DataPath + page;
    // Not checked here; openDocument finds out whether this file exists.
    return ProgramPath + page;
}

// False only when the file is missing. True means the path was handed over, not that a viewer
// showed it.
bool openDocument(const QString &path)
{
    if (!QFile::exists(path))
        return false;
    ShellOpen(path);
    QCoreApplication::processEvents();
    return true;
}

// The online documentation, when its address is set and the user wants it.
void offerOnlineDocumentation(int question, int title)
{
    const QString address = configuredAddress(AddressKey::Documentation);
    if (address.isEmpty())
        return;
    if (showMessage(msg(question) + QStringLiteral("\r\r") + msg(kOnlineHelpOffer), MessageIcon::Question,
                    msg(title), MessageButtons::YesNo) == MessageAnswer::Yes)
        ShellOpen(address);
}

QLabel *linkLabel(const QString &text, const QString &target, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Both parts are escaped because the label reads them as HTML. The two-argument arg fills both
    // places in one pass; chained calls would take the %2 of an address containing %2F for the
    // text's place.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped()));
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) { ShellOpen(link); });
    return label;
}

} // namespace

QString configuredAddress(const char *key)
{
    // Trimming makes an entry of blanks count as not set.
    return ReadIniValue(QStringLiteral("Adresses"), QString::fromLatin1(key), DataPath + QStringLiteral("KZV.INI"))
        .trimmed();
}

void ShowEnterpriseHelp()
{
    const QString marker = DataPath + QStringLiteral("updatedocEE.inf");
    // Only the marker's existence counts; its content is not read.
    const bool newerOnline = QFile::exists(marker);
    const QString page = QStringLiteral("HelpEnterprise.htm");
    const QString archive = QStringLiteral("HelpEnterprise.zip");
    // The data folder counts too: a copy unpacked earlier is enough even when the program folder
    // has neither page nor archive. Leaving here keeps the marker.
    if (!QFile::exists(ProgramPath + page) && !QFile::exists(ProgramPath + archive) && !QFile::exists(DataPath + page)) {
        if (configuredAddress(AddressKey::Documentation).isEmpty())
            showMessage(msg(kNoHelpInstalled), MessageIcon::Information);
        else
            offerOnlineDocumentation(kOnlineHelpQuestion, kOnlineHelpTitle);
        return;
    }
    // An extra offer: the installed page opens afterwards whatever the answer.
    if (newerOnline)
        offerOnlineDocumentation(kNewerDocumentation, kNewerDocumentationTitle);
    if (!openDocument(unpackedPage(archive, page))) {
        showMessage(msg(kCannotOpen) + QLatin1Char(' ') + DataPath + page + QStringLiteral(" !"), MessageIcon::Critical);
        return;
    }
    // Removed only once the page was opened, so after a failure the newer documentation is offered
    // again next time.
    QFile::remove(marker);
}

void ShowWhatsNew()
{
    // Unlike the help, a page that is not installed gets no online offer, just the error message.
    const QString page = QStringLiteral("wn.htm");
    if (!openDocument(unpackedPage(QStringLiteral("wn.zip"), page)))
        showMessage(msg(kCannotOpen) + QLatin1Char(' ') + DataPath + page + QStringLiteral(" !"), MessageIcon::Critical);
}

CopyRight::CopyRight(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CopyRight"));
    setWindowTitle(msg(kAboutCaption));
    auto *layout = new QVBoxLayout(this);
    // Returns the label so that the caller can still change it, as the product line does with its
    // font.
    auto addText = [this, layout](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
        return label;
    };
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    addText(QStringLiteral("Vazuziv"), "Product")->setFont(bold);
    addText(QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision), "Version");
    addText(versionText() + QLatin1Char(' ') + msg(kEdition) + QStringLiteral(" 1"), "Edition");
    struct Link
    {
        const char *key;
        const char *name;
        bool mail;
    };
    static constexpr Link kLinks[] = {
        {AddressKey::Product, "Vazuziv", false},   {AddressKey::Maker, "Morvane", false},
        {AddressKey::OtherCompany, "Drelkin", false}, {AddressKey::Support, "SupportMorvane", true},
        {AddressKey::ResellerSupport, "SupportSilvarn", true},
    };
    for (const Link &link : kLinks) {
        const QString address = configuredAddress(link.key);
        // Links without an address leave no gap, as no label is created for them.
        if (address.isEmpty())
            continue;
        QLabel *label = linkLabel(address, link.mail ? QStringLiteral("mailto:") + address : address, this);
        label->setObjectName(QString::fromLatin1(link.name));
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(340);
    adjustSize();
    // Needs the final size, hence after adjustSize. On a free area of 1920 by 1040, a dialog of
    // 340 by 200 goes to 959 - 169 = 790 and 519 - 99 = 420.
    if (const QScreen *screen = (owner ? owner->screen() : nullptr))
        move(screen->availableGeometry().center() - rect().center());
}

QStringList CopyRight::shownTexts() const
{
    QStringList texts;
    // isVisibleTo also works before the dialog is shown, when isVisible would be false for every
    // label. Link labels give their HTML, not just the address.
    for (const QLabel *label : findChildren<QLabel *>())
        if (label->isVisibleTo(this))
            texts << label->text();
    return texts;
}

} // namespace kz
