#include "cache_dialogs.h"

#include "common/error_text.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "estimating/documents/estimate_copies.h"
#include "common/estimatefile/estimate_paths.h"
#include "platform/sys/drives.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cerrno>

namespace kz {

namespace {

const QString kBlank = QStringLiteral(" ");
const QString kCrLf = QStringLiteral("\r\n");

constexpr int kCacheCaption = 5704;
constexpr int kTabTitles[3] = {2055, 2053, 2054};
constexpr int kCacheHeading = 1744, kCacheHeadingEnd = 490, kCopiesHeading = 1745, kCopiesHeadingEnd = 491;
constexpr int kDelete = 229, kSaveCopy = 406, kEmpty = 2262, kClose = 143;
constexpr int kMissingFolder[3] = {1885, 1884, 1883};
constexpr int kAllEmpty = 1154;
constexpr int kDeleteQuestion = 2669;
constexpr int kEmptyQuestion[3] = {2670, 2672, 2671};
constexpr int kOpenInAWindow = 2606;
constexpr int kSaveFilter = 2866, kSaveTitle = 5858;
constexpr int kTheFile = 4121, kCopied = 782, kCopiedAsEstimate = 780;
constexpr int kTargetExists = 6509, kExistsInFolder = 2716, kChooseAnother = 2233;
constexpr int kCopyFailed = 3400;

constexpr int kAdvancedCaption = 5218;
constexpr int kPlacesFrame = 6612, kCopiesLabel = 4903, kDelayFrame = 2027, kDelayLabel = 3965, kDelayAfter = 2324,
              kDelayNote = 3852, kWriteClose = 460, kDefaults = 411;
constexpr int kPerformanceFrame = 1201, kPerformanceLine1 = 1393, kPerformanceLine2 = 4417;
constexpr int kDelayItems[7] = {761, 741, 755, 760, 762, 746, 3647};
constexpr int kDelaySeconds[7] = {30, 60, 120, 180, 300, 600, 10000};

constexpr int kRecoveryCaption = 5703, kRecoveryText = 5700;

void centreOnScreen(QWidget &window, bool fitContents = true)
{
    if (fitContents)
        window.adjustSize();
    if (const QScreen *screen = QApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

} // namespace

// --- CacheContents -----------------------------------------------------------------------

CacheContents::CacheContents(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CacheContents"));
    setWindowTitle(msg(kCacheCaption));
    setWindowFlags(windowFlags() & ~Qt::WindowMinMaxButtonsHint);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    const QString headings[3] = {
        msg(kCacheHeading) + kBlank + QDir::toNativeSeparators(cacheFolder()) + kBlank + msg(kCacheHeadingEnd),
        msg(kCopiesHeading) + kBlank + QDir::toNativeSeparators(recoveryFolder()) + kBlank + msg(kCopiesHeadingEnd),
        msg(kCopiesHeading) + kBlank + QDir::toNativeSeparators(lastSaveFolder()) + kBlank + msg(kCopiesHeadingEnd),
    };
    for (int tab = 0; tab < 3; ++tab) {
        auto *page = new QWidget(m_tabs);
        auto *pageLayout = new QVBoxLayout(page);
        m_labels[tab] = new QLabel(headings[tab], page);
        m_labels[tab]->setWordWrap(true);
        if (tab == CacheTab) {
            QFont bold = m_labels[tab]->font();
            bold.setBold(true);
            m_labels[tab]->setFont(bold);
            m_labels[tab]->setAlignment(Qt::AlignHCenter);
        }
        m_lists[tab] = new QListWidget(page);
        m_lists[tab]->setObjectName(QStringLiteral("List%1").arg(tab + 1));
        pageLayout->addWidget(m_labels[tab]);
        pageLayout->addWidget(m_lists[tab]);
        m_tabs->addTab(page, msg(kTabTitles[tab]));
    }
    layout->addWidget(m_tabs);
    auto *buttons = new QHBoxLayout;
    m_delete = new QPushButton(msg(kDelete), this);
    m_save = new QPushButton(msg(kSaveCopy), this);
    m_empty = new QPushButton(msg(kEmpty), this);
    m_close = new QPushButton(msg(kClose), this);
    m_delete->setObjectName(QStringLiteral("Command1"));
    m_save->setObjectName(QStringLiteral("Command4"));
    m_empty->setObjectName(QStringLiteral("Command2"));
    m_close->setObjectName(QStringLiteral("Command3"));
    for (QPushButton *button : {m_delete, m_save, m_empty, m_close}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_delete, &QPushButton::clicked, this, &CacheContents::deleteSelected);
    connect(m_save, &QPushButton::clicked, this, &CacheContents::saveACopy);
    connect(m_empty, &QPushButton::clicked, this, &CacheContents::emptyFolder);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    resize(680, 440);
    centreOnScreen(*this, false);
    enableControls(false);
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(250);
    connect(&m_timer1, &QTimer::timeout, this, &CacheContents::Timer1_Timer);
    m_timer1.start();
}

QListWidget *CacheContents::list(Tab tab) const
{
    return m_lists[tab];
}

QStringList CacheContents::entries(Tab tab) const
{
    QStringList texts;
    for (int row = 0; row < m_lists[tab]->count(); ++row)
        texts << m_lists[tab]->item(row)->text();
    return texts;
}

void CacheContents::select(Tab tab, int row)
{
    m_tabs->setCurrentIndex(tab);
    m_lists[tab]->setCurrentRow(row);
}

QString CacheContents::folderOf(int tab) const
{
    return tab == CacheTab ? cacheFolder() : tab == RecoveryTab ? recoveryFolder() : lastSaveFolder();
}

void CacheContents::enableControls(bool enabled)
{
    m_tabs->setEnabled(enabled);
    for (QPushButton *button : {m_delete, m_save, m_empty, m_close})
        button->setEnabled(enabled || button == m_close);
    for (int tab = 0; tab < 3; ++tab) {
        m_lists[tab]->setEnabled(enabled && m_lists[tab]->count() > 0);
        m_labels[tab]->setEnabled(enabled);
    }
}

void CacheContents::Timer1_Timer()
{
    m_timer1.stop();
    enableControls(false);
    for (int tab = 0; tab < 3; ++tab) {
        // The folders are the program's own: one not made yet (no estimate
        // opened so far) is made now, as every opening does.
        if (!QFileInfo(folderOf(tab)).isDir() && !QDir().mkpath(folderOf(tab))) {
            QApplication::beep();
            showMessage(msg(kMissingFolder[tab]) + kBlank + QDir::toNativeSeparators(folderOf(tab)),
                        MessageIcon::Critical);
            reject();
            return;
        }
    }
    QListWidget &cache = *m_lists[CacheTab];
    cache.clear();
    for (const CacheEntry &entry : cacheEntries()) {
        auto *item = new QListWidgetItem(entry.shown, &cache);
        item->setData(Qt::UserRole, entry.fileName);
    }
    if (cache.count() > 0) {
        int row = 0;
        if (m_deletedPosition >= 0)
            row = std::min(m_deletedPosition, int(cache.count()) - 1);
        cache.setCurrentRow(row);
    }
    for (int tab : {int(RecoveryTab), int(LastSaveTab)}) {
        m_lists[tab]->clear();
        m_lists[tab]->addItems(copiesIn(folderOf(tab)));
        if (m_lists[tab]->count() > 0)
            m_lists[tab]->setCurrentRow(0);
    }
    if (cache.count() == 0 && m_lists[RecoveryTab]->count() == 0 && m_lists[LastSaveTab]->count() == 0) {
        showMessage(msg(kAllEmpty), MessageIcon::Information);
        reject();
        return;
    }
    enableControls(true);
    const int current = m_tabs->currentIndex();
    if (m_lists[current]->count() == 0) {
        for (int tab = 0; tab < 3; ++tab) {
            if (m_lists[tab]->count() > 0) {
                m_tabs->setCurrentIndex(tab);
                break;
            }
        }
    }
    m_lists[m_tabs->currentIndex()]->setFocus();
}

QString CacheContents::selectedEntry() const
{
    const QListWidgetItem *item = m_lists[m_tabs->currentIndex()]->currentItem();
    return item ? item->text().trimmed() : QString();
}

QString CacheContents::fileOfEntry(int tab, const QString &entry) const
{
    if (tab == CacheTab) {
        const QListWidgetItem *item = m_lists[CacheTab]->currentItem();
        if (item && item->text().trimmed() == entry)
            return folderOf(tab) + item->data(Qt::UserRole).toString();
    }
    return folderOf(tab) + entry;
}

void CacheContents::deleteSelected()
{
    const int tab = m_tabs->currentIndex();
    const QString entry = selectedEntry();
    if (entry.isEmpty())
        return;
    if (showMessage(msg(kDeleteQuestion) + kBlank + entry + QStringLiteral(" ?"), MessageIcon::Question, {},
                    MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return;
    const QString path = fileOfEntry(tab, entry);
    // A copy an open estimate works on stays; the list shows it again.
    if (!fileHeldByAnEstimate(path))
        removeEstimateDatabase(path);
    if (tab == CacheTab)
        m_deletedPosition = m_lists[CacheTab]->currentRow();
    Timer1_Timer();
}

void CacheContents::emptyFolder()
{
    const int tab = m_tabs->currentIndex();
    if (showMessage(msg(kEmptyQuestion[tab]), MessageIcon::Question, {}, MessageButtons::YesNo, 2) !=
        MessageAnswer::Yes)
        return;
    // Every file on its own: those an open estimate holds stay, the others go.
    emptyCopiesFolder(folderOf(tab));
    Timer1_Timer();
}

void CacheContents::saveACopy()
{
    const int tab = m_tabs->currentIndex();
    enableControls(false);
    const QString entry = selectedEntry();
    auto endWithoutCopy = [this] { enableControls(true); };
    if (entry.isEmpty())
        return endWithoutCopy();
    const QString source = fileOfEntry(tab, entry);
    FileRequest request;
    request.title = msg(kSaveTitle);
    request.filter = msg(kSaveFilter);
    request.folder = estimateDialogFolder();
    request.fileName = tab == CacheTab ? proposedCacheCopyName(entry) : entry;
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().size() < 5)
        return endWithoutCopy();
    QString target = chosen->trimmed();
    if (tab == CacheTab) {
        if (hasExtension(target, QStringLiteral(".DVZ")))
            target.chop(4);
        if (!CheckFolderValidity(target, QStringLiteral(".DEV")))
            return endWithoutCopy();
        for (const QString &extension : {QStringLiteral("DVZ"), QStringLiteral("DEV")}) {
            const QString existing = siblingPath(baseOfPath(target), extension);
            if (QFileInfo::exists(existing)) {
                showMessage(msg(kTargetExists) + kBlank + existing + kBlank + msg(kExistsInFolder) + kCrLf + kCrLf +
                                msg(kChooseAnother),
                            MessageIcon::Exclamation);
                return endWithoutCopy();
            }
        }
    }
    // Never over the file of an open estimate.
    if (fileHeldByAnEstimate(target)) {
        showMessage(msg(kTheFile) + kBlank + target + kBlank + msg(kOpenInAWindow), MessageIcon::Critical);
        return endWithoutCopy();
    }
    errno = 0;
    if (!copyEstimateDatabase(source, target)) {
        // Why the copy failed, as the system tells it.
        const int cause = errno ? errno : EIO;
        showMessage(msg(kCopyFailed) + QStringLiteral("\r\r") + fileErrorDetails(cause), MessageIcon::Critical);
        return endWithoutCopy();
    }
    detachSavedCopy(target);
    showMessage(msg(kTheFile) + kBlank + target + kBlank + msg(tab == CacheTab ? kCopiedAsEstimate : kCopied),
                MessageIcon::Information);
    Timer1_Timer();
}

// --- AdvancedCache ---------------------------------------------------------------------------

int browserDelaySeconds(int index)
{
    return index >= 0 && index < 7 ? kDelaySeconds[index] : 120;
}

int browserDelayIndex(int seconds)
{
    if (seconds <= 0)
        return 2;
    for (int index = 0; index < 6; ++index)
        if (seconds <= kDelaySeconds[index])
            return index;
    return 6;
}

namespace {

// An item of the places: the drive letter ("#" for the data folder) and
// whether it is the per-user root of that drive.
struct Place
{
    QString drive;
    bool perUser = false;
};

void addPlace(QComboBox &box, const QString &text, const Place &place)
{
    box.addItem(text, QStringList{place.drive, place.perUser ? QStringLiteral("1") : QStringLiteral("0")});
}

Place placeOf(const QComboBox &box, int index)
{
    const QStringList data = box.itemData(index).toStringList();
    return {data.value(0, QStringLiteral("#")), data.value(1) == QLatin1String("1")};
}

// The number field takes digits only; anything else beeps.
class DigitsOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.isEmpty() || text.at(0).isDigit() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab)
            return false;
        QApplication::beep();
        return true;
    }
};

} // namespace

AdvancedCache::AdvancedCache(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AdvancedCache"));
    setWindowTitle(msg(kAdvancedCaption));
    auto *layout = new QVBoxLayout(this);

    auto *performance = new QGroupBox(msg(kPerformanceFrame), this);
    auto *performanceLayout = new QVBoxLayout(performance);
    for (int text : {kPerformanceLine1, kPerformanceLine2}) {
        auto *label = new QLabel(msg(text), performance);
        label->setWordWrap(true);
        performanceLayout->addWidget(label);
    }
    layout->addWidget(performance);

    auto *places = new QGroupBox(msg(kPlacesFrame), this);
    auto *placesLayout = new QFormLayout(places);
    m_places = new QComboBox(places);
    m_places->setObjectName(QStringLiteral("Combo1"));
    m_copies = new QLineEdit(places);
    m_copies->setObjectName(QStringLiteral("Text1"));
    m_copies->setMaxLength(2);
    m_copies->installEventFilter(new DigitsOnly(m_copies));
    placesLayout->addRow(m_places);
    placesLayout->addRow(msg(kCopiesLabel), m_copies);
    layout->addWidget(places);

    auto *delay = new QGroupBox(msg(kDelayFrame), this);
    auto *delayLayout = new QFormLayout(delay);
    m_delays = new QComboBox(delay);
    m_delays->setObjectName(QStringLiteral("Combo2"));
    for (int item : kDelayItems)
        m_delays->addItem(msg(item));
    delayLayout->addRow(msg(kDelayLabel), m_delays);
    auto *after = new QLabel(msg(kDelayAfter) + kBlank + msg(kDelayNote), delay);
    after->setWordWrap(true);
    delayLayout->addRow(after);
    layout->addWidget(delay);

    auto *buttons = new QHBoxLayout;
    auto *write = new QPushButton(msg(kWriteClose), this);
    auto *cancel = new QPushButton(msg(kClose), this);
    auto *defaultsButton = new QPushButton(msg(kDefaults), this);
    write->setObjectName(QStringLiteral("Command1"));
    cancel->setObjectName(QStringLiteral("Command2"));
    defaultsButton->setObjectName(QStringLiteral("Command3"));
    buttons->addWidget(write);
    buttons->addWidget(cancel);
    buttons->addWidget(defaultsButton);
    layout->addLayout(buttons);
    write->setDefault(true);
    connect(write, &QPushButton::clicked, this, &AdvancedCache::writeAndClose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaultsButton, &QPushButton::clicked, this, &AdvancedCache::defaults);

    sListAllDrives();
    int current = m_places->count() - 1;
    if (Settings.EstimatesDrive != QLatin1String("#")) {
        for (int index = 0; index < m_places->count() - 1; ++index) {
            const Place place = placeOf(*m_places, index);
            if (place.drive.compare(Settings.EstimatesDrive, Qt::CaseInsensitive) == 0 &&
                place.perUser == Settings.PerUserEstimates) {
                current = index;
                break;
            }
        }
    }
    m_places->setCurrentIndex(current);
    m_delays->setCurrentIndex(browserDelayIndex(Settings.BrowserIdleDelay));
    m_copies->setText(QString::number(std::clamp(Settings.CacheKeepCount, 20, 99)));
    adjustSize();
    if (owner)
        move(owner->geometry().center() - rect().center());
}

void AdvancedCache::sListAllDrives()
{
    m_places->clear();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString root = driveRoot(QChar::fromLatin1(letter));
        if (!QFileInfo(root).isDir() || sys::driveKind(root) != sys::DriveKind::Fixed)
            continue;
        const QString drive = QString(QChar::fromLatin1(letter));
        addPlace(*m_places, drive + QStringLiteral(":  ") + root, {drive, false});
        addPlace(*m_places,
                 drive + QStringLiteral(":  ") + root + kDataFolderName + QLatin1Char('/') + GetCurrentUserName() +
                     QLatin1Char('/'),
                 {drive, true});
    }
    addPlace(*m_places, DataPath, {QStringLiteral("#"), false});
}

void AdvancedCache::defaults()
{
    m_places->setCurrentIndex(0);
    m_delays->setCurrentIndex(2);
    m_copies->setText(QStringLiteral("50"));
}

void AdvancedCache::writeAndClose()
{
    const Place place = placeOf(*m_places, m_places->currentIndex());
    Settings.EstimatesDrive = place.drive;
    Settings.PerUserEstimates = place.drive != QLatin1String("#") && place.perUser;
    bool number = false;
    const int copies = m_copies->text().trimmed().toInt(&number);
    if (number)
        Settings.CacheKeepCount = copies;
    Settings.CacheKeepCount = std::clamp(Settings.CacheKeepCount, 20, 99);
    Settings.BrowserIdleDelay = browserDelaySeconds(m_delays->currentIndex());
    WriteSettingsFile();
    accept();
}

// --- RepairMe -------------------------------------------------------------------------------

RepairMe::RepairMe(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RepairMe"));
    setWindowTitle(msg(5797));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(msg(3736), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    for (const QString &text : {msg(5991), msg(6958), msg(6000) + QLatin1Char(' ') + msg(5999)}) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    const int captions[3] = {2142, 2141, 6287};
    for (int i = 0; i < 3; ++i) {
        m_options[i] = new QCheckBox(msg(captions[i]), this);
        m_options[i]->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        layout->addWidget(m_options[i]);
    }
    m_options[2]->setEnabled(false);
    connect(m_options[1], &QCheckBox::toggled, this, [this](bool ticked) {
        m_options[2]->setEnabled(ticked);
        if (!ticked)
            m_options[2]->setChecked(false);
    });
    auto *buttons = new QHBoxLayout;
    auto *confirm = new QPushButton(msg(403), this);
    auto *cancel = new QPushButton(msg(kClose), this);
    confirm->setObjectName(QStringLiteral("Command1"));
    cancel->setObjectName(QStringLiteral("Command2"));
    confirm->setDefault(true);
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(460);
    centreOnScreen(*this);
}

QCheckBox *RepairMe::option(int number) const
{
    return m_options[number - 1];
}

bool RepairMe::dropQuotationSheet() const
{
    return m_options[0]->isChecked();
}

bool RepairMe::dropEnvironment() const
{
    return m_options[1]->isChecked();
}

bool RepairMe::exportEnvironment() const
{
    return m_options[1]->isChecked() && m_options[2]->isChecked();
}

// --- The text conversion panel ------------------------------------------------------------

void showTextConversionProgress(QWidget *owner, const QString &progress)
{
    static QPointer<QWidget> panel;
    if (progress.isEmpty()) {
        if (panel)
            panel->close();
        return;
    }
    if (!panel) {
        panel = new QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel->setObjectName(QStringLiteral("ConvertText"));
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setAttribute(Qt::WA_ShowWithoutActivating);
        panel->setWindowTitle(msg(1758));
        auto *layout = new QVBoxLayout(panel);
        auto *title = new QLabel(msg(1771), panel);
        title->setObjectName(QStringLiteral("Label1"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setAlignment(Qt::AlignCenter);
        auto *line = new QLabel(panel);
        line->setObjectName(QStringLiteral("Label2"));
        line->setFont(bold);
        line->setAlignment(Qt::AlignCenter);
        line->setStyleSheet(QStringLiteral("color: palette(highlight);"));
        layout->addWidget(title);
        layout->addWidget(line);
        panel->setFixedWidth(360);
        centreOnScreen(*panel);
        panel->show();
    }
    panel->findChild<QLabel *>(QStringLiteral("Label2"))->setText(progress);
}

// --- The recovery notice -------------------------------------------------------------------

void showRecoveryNotice(QWidget *owner)
{
    auto *notice = new QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    notice->setObjectName(QStringLiteral("Recuperation"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setWindowTitle(msg(kRecoveryCaption));
    auto *layout = new QVBoxLayout(notice);
    auto *frame = new QGroupBox(notice);
    auto *frameLayout = new QVBoxLayout(frame);
    auto *label = new QLabel(msg(kRecoveryText), frame);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    frameLayout->addWidget(label);
    layout->addWidget(frame);
    notice->setFixedSize(4830 / 15, 540 / 15 + 24);
    centreOnScreen(*notice);
    notice->show();
    QCoreApplication::processEvents();
    // It stays while the working copy is taken up, and a moment more.
    QTimer::singleShot(2500, notice, &QWidget::close);
}

} // namespace kz
