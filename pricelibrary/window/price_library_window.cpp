/*
 * Shows the four buttons and runs the conversion as a chain of modal steps. convertLibrary opens
 * the installation dialog, whose signal calls ExpandNow; that checks its inputs, has the source
 * expand the elements into the work folder, then runs the conversion window. The work folder must
 * be prepared before the expansion, and convertLibrary removes it once its dialog has ended, even
 * if ExpandNow gave up halfway.
 */
#include "price_library_window.h"

#include "pricelibrary/window/conversion_window.h"
#include "pricelibrary/window/install_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kz::pricelib {

namespace {

constexpr int kCaption = 9127;        // "Bases de données BATIPRIX"
// The first of three consecutive message numbers: 9120, 9121 and 9122.
constexpr int kFirstTitle = 9120;     // three titles, top to bottom
constexpr int kOrderCaption = 9124;   // "&Editer un bon de commande"
constexpr int kMasterCaption = 9123;  // "&Installer un nouveau master"
constexpr int kConvertCaption = 9125; // "Con&vertir des bases BatiPrix"
constexpr int kQuitCaption = 9126;    // "&Quitter"
// The order and the master installation need the publisher's data client.
constexpr int kClientMissing = 9128;
// "Erreur N°"
constexpr int kErrorNumber = 9140;
constexpr int kErrorTitle = 9141; // "ERREUR"
constexpr int kNoSource = 9138;   // "Le chemin source n'a pas été spécifié !"
constexpr int kBadTarget = 9139;  // "Le chemin cible est incorrect !"
// "Le dossier de travail ... n'a pas pu être préparé."
constexpr int kWorkFolderFailed = 9153;

} // namespace

// The source is kept as a reference and not owned, so it must outlive the window.
PriceLibraryWindow::PriceLibraryWindow(PriceLibrarySource &source, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowSystemMenuHint)
    , m_source(source)
{
    setObjectName(QStringLiteral("GetDataF"));
    setWindowTitle(msg(kCaption));
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < 3; ++i) {
        auto *title = new QLabel(msg(kFirstTitle + i), this);
        title->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        title->setAlignment(Qt::AlignCenter);
        QFont font = title->font();
        font.setBold(i == 1);
        font.setPointSizeF(font.pointSizeF() * (i == 1 ? 1.6 : 1.1));
        title->setFont(font);
        layout->addWidget(title);
    }
    layout->addSpacing(12);
    // Positions from top to bottom, while captions, object names and m_buttons go by index: the
    // first button shown is index 1, the master installation, and the second is index 0, the
    // order.
    const int order[] = {1, 0, 2, 3};
    const int captions[] = {kOrderCaption, kMasterCaption, kConvertCaption, kQuitCaption};
    for (int index : order) {
        auto *button = new QPushButton(msg(captions[index]), this);
        button->setObjectName(QStringLiteral("SSCommand1_%1").arg(index));
        button->setMinimumHeight(34);
        layout->addWidget(button);
        m_buttons[index] = button;
    }
    // Ordering and the master installation cannot run here: the buttons stay,
    // greyed, and a click says why.
    for (int index : {0, 1}) {
        // The buttons are greyed by style only; a disabled button would not send the click that
        // brings up the explanation.
        m_buttons[index]->setStyleSheet(QStringLiteral("color: gray;"));
        m_buttons[index]->setToolTip(msg(kClientMissing));
        connect(m_buttons[index], &QPushButton::clicked, this, &PriceLibraryWindow::sayClientMissing);
    }
    connect(m_buttons[2], &QPushButton::clicked, this, &PriceLibraryWindow::convertLibrary);
    connect(m_buttons[3], &QPushButton::clicked, this, &PriceLibraryWindow::quitRequested);
    // The size is fixed before the centring, which uses it: on an available area of 1920 by 1040
    // the centre is (959, 519) and the window goes to (779, 339).
    setFixedSize(360, 360);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

QPushButton &PriceLibraryWindow::button(int index) const
{
    // The index is not checked and must be 0 to 3.
    return *m_buttons[index];
}

void PriceLibraryWindow::sayClientMissing()
{
    showMessage(msg(kClientMissing), MessageIcon::Information);
}

void PriceLibraryWindow::convertLibrary()
{
    InstallEnd dialog(this);
    // The handler runs inside dialog.exec(), so the dialog it captures by reference is still
    // alive, and exec returns only after ExpandNow has finished.
    connect(&dialog, &InstallEnd::installRequested, this,
            [this, &dialog](const QString &source, int number) {
                dialog.hide();
                ExpandNow(source, number);
                // Ends the dialog whatever ExpandNow met, so after an error the user starts again
                // from the main window.
                dialog.accept();
            });
    dialog.exec();
    // Covers the ways out of ExpandNow that leave the work folder behind, such as a cancelled or
    // failed expansion.
    RemoveLibraryWorkFolder();
}

void PriceLibraryWindow::ExpandNow(const QString &source, int folderNumber)
{
    if (source.trimmed().isEmpty()) {
        showMessage(msg(kNoSource), MessageIcon::Exclamation, QStringLiteral(" "));
        return;
    }
    if (folderNumber < 1 || folderNumber > 10) {
        showMessage(msg(kBadTarget), MessageIcon::Exclamation, QStringLiteral(" "));
        return;
    }
    // Comes after the input checks, so a missing source or a bad folder number leaves the disk
    // untouched.
    if (!prepareLibraryWorkFolder()) {
        showMessage(msg(kWorkFolderFailed).arg(libraryWorkFolder()), MessageIcon::Critical, msg(kErrorTitle));
        return;
    }
    const ExpandResult result = m_source.ExpandElements(source.trimmed(), libraryWorkFolder());
    // A cancellation is the user's own doing and ends without a message; any other code except
    // kExpandDone is shown with its number and text.
    if (result.code == kExpandCancelled)
        return;
    if (result.code != kExpandDone) {
        showMessage(msg(kErrorNumber) + QString::number(result.code) + QLatin1Char(' ') + result.message,
                    MessageIcon::Critical, msg(kErrorTitle));
        return;
    }
    // Set only around the modal exec, so targetFolder() gives 0 again as soon as the conversion
    // window closes.
    m_target = folderNumber;
    ConversionWindow conversion(folderNumber, this);
    conversion.exec();
    m_target = 0;
    RemoveLibraryWorkFolder();
}

} // namespace kz::pricelib
