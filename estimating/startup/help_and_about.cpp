/*
 * Opens the help page and the news page of the program folder and builds the about dialog. Either
 * page may arrive as a zip archive, which is unpacked in place before the page is handed to the
 * system. When no help is installed, or a marker file tells of newer documentation, the online
 * version is offered if the settings hold an address for it. The same address lookup decides which
 * links the dialog shows.
 */
#include "help_and_about.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "platform/zip/archive.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kNoHelpInstalled = 9941;
constexpr int kOnlineHelpQuestion = 7601, kOnlineHelpOffer = 7602, kOnlineHelpTitle = 7603;
constexpr int kNewerDocumentation = 7604, kNewerDocumentationTitle = 7605;
constexpr int kCannotOpen = 3500;
constexpr int kAboutCaption = 3572, kEdition = 5959;

// Unpacks `archive` of the program folder into it and deletes it; an
// archive that cannot be unpacked stays.
void unpackBesideProgram(const QString &archive)
{
    const QString path = ProgramPath + archive;
    if (!QFile::exists(path))
        return;
    const WindowsDisabledGuard disabled;
    // Deleted only after a complete unpacking: a failed archive is tried again at the next call, a
    // finished one no longer costs any time.
    if (kz::zip::extractAll(path, ProgramPath) == kz::zip::ReadResult::Ok)
        QFile::remove(path);
}

// True means that the file exists and was passed to the system; whether a program could show it is
// not reported.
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
    // Without an address the user is asked nothing, so callers need not check it first.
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
    // The label reads its text as HTML, so both parts are escaped; an ampersand or a quote in an
    // address would otherwise upset the tag.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped()));
    // The label does not open links by itself: Qt emits linkActivated instead, and the target goes
    // through ShellOpen like the documents above.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) { ShellOpen(link); });
    return label;
}

} // namespace

// Callers take an empty result as "no address set"; the trimming makes a value of blanks count as
// empty too.
QString configuredAddress(const char *key)
{
    return ReadIniValue(QStringLiteral("Adresses"), QString::fromLatin1(key), DataPath + QStringLiteral("KZV.INI"))
        .trimmed();
}

void ShowEnterpriseHelp()
{
    const QString marker = ProgramPath + QStringLiteral("updatedocEE.inf");
    // Read at the start, but the marker is deleted only at the end, once the page was opened. If
    // the opening fails, the offer of the newer documentation comes again next time.
    const bool newerOnline = QFile::exists(marker);
    const QString document = ProgramPath + QStringLiteral("HelpEnterprise.htm");
    const QString archive = QStringLiteral("HelpEnterprise.zip");
    // The page or its archive is enough to go on, as the archive is unpacked further down.
    if (!QFile::exists(document) && !QFile::exists(ProgramPath + archive)) {
        if (configuredAddress(AddressKey::Documentation).isEmpty())
            showMessage(msg(kNoHelpInstalled), MessageIcon::Information);
        else
            offerOnlineDocumentation(kOnlineHelpQuestion, kOnlineHelpTitle);
        return;
    }
    if (newerOnline)
        offerOnlineDocumentation(kNewerDocumentation, kNewerDocumentationTitle);
    // Must come before the opening, since the page may exist only inside the archive.
    unpackBesideProgram(archive);
    if (!openDocument(document)) {
        showMessage(msg(kCannotOpen) + QLatin1Char(' ') + ProgramPath + QStringLiteral("HelpEnterprise.htm !"),
                    MessageIcon::Critical);
        return;
    }
    QFile::remove(marker);
}

// The same way as the help, unpack and then open, but without a marker or an online offer.
void ShowWhatsNew()
{
    unpackBesideProgram(QStringLiteral("wn.zip"));
    if (!openDocument(ProgramPath + QStringLiteral("wn.htm")))
        showMessage(msg(kCannotOpen) + QLatin1Char(' ') + ProgramPath + QStringLiteral("wn.htm !"),
                    MessageIcon::Critical);
}

CopyRight::CopyRight(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CopyRight"));
    setWindowTitle(msg(kAboutCaption));
    auto *layout = new QVBoxLayout(this);
    // Hands the label back so that the caller can still change it, as the product line does with
    // its font.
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
    // An address that is not set gets no label at all. For mail the "mailto:" goes into the link
    // target only; the text shown stays the plain address.
    for (const Link &link : kLinks) {
        const QString address = configuredAddress(link.key);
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
    // Done after adjustSize, because rect() must already have the final size for the centring.
    // Without an owner the placement is left to Qt.
    if (const QScreen *screen = (owner ? owner->screen() : nullptr))
        move(screen->availableGeometry().center() - rect().center());
}

QStringList CopyRight::shownTexts() const
{
    QStringList texts;
    // isVisibleTo asks only about hiding up to the dialog, so the texts are found even while the
    // dialog itself is not on screen.
    for (const QLabel *label : findChildren<QLabel *>())
        if (label->isVisibleTo(this))
            texts << label->text();
    return texts;
}

} // namespace kz
