/*
 * Builds the fixed-size main window and answers its buttons. Apart from quit, each connected
 * button first gives up the stay-on-top state, then opens a template copy in the spreadsheet
 * program or runs a modal window. That modal window is created, run and deleted within one method,
 * while a guarded pointer follows its life. Closing by button or by title bar removes the hand-off
 * file.
 */
#include "maintenance_window.h"

#include "converter_window.h"
#include "exchange_window.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/exchange_templates.h"
#include "common/spreadsheet_program.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace kz::maint {

namespace {

// An inch has 1440 twips, which makes 15 to a pixel at 96 dots per inch. The division is whole:
// 4230 gives 282 pixels, 250 gives 16 with the rest dropped.
constexpr int kTwipsPerPixel = 15;

} // namespace

MaintenanceWindow::MaintenanceWindow(const MaintenanceHandOff &handOff, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      m_handOff(handOff)
{
    setObjectName(QStringLiteral("MainData"));
    setWindowTitle(msg(2974));
    auto *box = new QVBoxLayout(this);
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setAlignment(Qt::AlignCenter);
    // Both texts are escaped because the label reads them as rich text. The two-argument arg fills
    // both places in one pass, so a %2 inside the first text stays as it is.
    picture->setText(QStringLiteral("<b>%1</b><br>%2").arg(defaultMessageTitle().toHtmlEscaped(), msg(2974).toHtmlEscaped()));
    picture->setFixedHeight(1140 / kTwipsPerPixel);
    picture->setFrameShape(QFrame::StyledPanel);
    box->addWidget(picture);
    auto makeButton = [this](int number, int caption, QBoxLayout *layout) {
        auto *button = new QPushButton(msg(caption));
        button->setObjectName(QStringLiteral("Command%1").arg(number));
        button->setMinimumHeight(855 / kTwipsPerPixel);
        layout->addWidget(button);
        m_buttons[number] = button;
        return button;
    };
    auto *templates = new QGroupBox(msg(2975));
    templates->setObjectName(QStringLiteral("SSFrame1"));
    auto *templateBox = new QVBoxLayout(templates);
    makeButton(1, 2983, templateBox);
    makeButton(2, 2982, templateBox);
    makeButton(3, 2981, templateBox)->setEnabled(false);
    box->addWidget(templates);
    auto *databases = new QGroupBox(msg(1792));
    databases->setObjectName(QStringLiteral("SSFrame2"));
    auto *databaseBox = new QVBoxLayout(databases);
    makeButton(6, 1761, databaseBox);
    makeButton(5, 1763, databaseBox);
    box->addWidget(databases);
    makeButton(4, 374, box)->setMinimumHeight(375 / kTwipsPerPixel);
    setFixedSize(4230 / kTwipsPerPixel, 7785 / kTwipsPerPixel);

    const QScreen *screen = QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    // Its frame included: the title bar stands above the window's own area.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The fixed size must be set before this, as width() and height() are read here. On a work
    // area 1920 pixels wide starting at 0, right() is 1919, so the left edge lands at 1919 - 282 -
    // 16 = 1621.
    move(area.right() - width() - 250 / kTwipsPerPixel, area.bottom() - height() - titleBar - 250 / kTwipsPerPixel);

    connect(m_buttons[1], &QPushButton::clicked, this, [this] {
        leaveTopmost();
        LaunchMsExcel(ProgramPath + kGroupSheetTemplateName);
    });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] {
        leaveTopmost();
        LaunchMsExcel(ProgramPath + kArticleSheetTemplateName);
    });
    connect(m_buttons[5], &QPushButton::clicked, this, [this] {
        leaveTopmost();
        loadWorkbook();
    });
    connect(m_buttons[6], &QPushButton::clicked, this, [this] {
        leaveTopmost();
        openConverter();
    });
    connect(m_buttons[4], &QPushButton::clicked, this, [this] { quit(); });
}

QPushButton &MaintenanceWindow::button(int number)
{
    // The number must be 1 to 6; slot 0 is never filled and stays null.
    return *m_buttons[number];
}

void MaintenanceWindow::leaveTopmost()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    // Changing a window flag hides the window, hence the show() after it. The check above spares
    // later clicks this hiding and showing.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
}

void MaintenanceWindow::LaunchMsExcel(const QString &passedFile)
{
    // Lets the window that was just shown again paint itself before the copying and starting
    // occupy the thread.
    QApplication::processEvents();
    openFileCopyInSpreadsheetProgram(passedFile, TempPath + QStringLiteral("KZXLXPORT.XLS"));
}

void MaintenanceWindow::loadWorkbook()
{
    FileRequest request;
    request.title = msg(3258);
    request.filter = msg(2871);
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString path = chosen->trimmed();
    auto *window = new ExchangeWindow(path, this);
    m_exchange = window;
    window->setModal(true);
    window->exec();
    // Deleting here, rather than leaving it to the parent, frees the window after each use and
    // turns m_exchange null, so exchangeWindow() returns null again.
    delete window;
}

void MaintenanceWindow::openConverter()
{
    auto *window = new ConverterWindow(m_handOff, this);
    m_converter = window;
    window->setModal(true);
    window->exec();
    delete window;
    m_buttons[4]->setFocus();
}

void MaintenanceWindow::quit()
{
    // close() leads to closeEvent(), whose second removal then finds no file and just returns
    // false.
    QFile::remove(maintenanceHandOffPath());
    // The program's only window: closing it ends the program.
    close();
}

void MaintenanceWindow::closeEvent(QCloseEvent *event)
{
    QFile::remove(maintenanceHandOffPath());
    QWidget::closeEvent(event);
}

} // namespace kz::maint
