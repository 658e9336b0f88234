/*
 * Shows the glossary as a table with one row per entry number and hands the picked number back to
 * askGlossaryEntry. Row r holds entry r + 1 throughout, and currentNumber reads the number from
 * the first column, so fillList has to run before a row is looked up. The button methods change
 * the glossary through the store's functions and then refresh just the list or file box they
 * touched. Only choose sets the answer, so closing the window in another way leaves it empty.
 */
#include "glossary_window.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/text_helpers.h"
#include "estimating/minute/glossary_store.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// The list's columns: entry number, description, reference.
constexpr struct { int heading, width; } kColumns[] = {{4875, 70}, {4441, 560}, {5720, 200}};

// Pads with zeros, so 7 becomes "007"; toInt in currentNumber reads in base 10 and gives 7 back.
QString threeDigits(int number)
{
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

} // namespace

GlossaryWindow::GlossaryWindow(bool store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setWindowTitle(msg(store ? 2392 : 3605));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(msg(3043)));
    m_files = new QComboBox;
    m_files->setMinimumWidth(220);
    top->addWidget(m_files);
    m_saveAs = new QPushButton(msg(2397));
    m_delete = new QPushButton(msg(2157));
    top->addWidget(m_saveAs);
    top->addWidget(m_delete);
    top->addStretch();
    m_mode = new QLabel(msg(store ? 4731 : 4732));
    QFont bold = m_mode->font();
    bold.setBold(true);
    m_mode->setFont(bold);
    m_mode->setStyleSheet(store ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    top->addWidget(m_mode);
    layout->addLayout(top);

    m_list = new QTableWidget(kGlossaryEntries, int(std::size(kColumns)));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    for (int column = 0; column < int(std::size(kColumns)); ++column) {
        m_list->setHorizontalHeaderItem(column, new QTableWidgetItem(msg(kColumns[column].heading)));
        m_list->setColumnWidth(column, kColumns[column].width);
    }
    m_list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_list);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_choose = new QPushButton(msg(store ? 221 : 300));
    m_choose->setDefault(true);
    m_clear = new QPushButton(msg(227));
    m_cancel = new QPushButton(msg(143));
    buttons->addWidget(m_choose);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(m_choose, &QPushButton::clicked, this, &GlossaryWindow::choose);
    connect(m_clear, &QPushButton::clicked, this, &GlossaryWindow::clearEntry);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveAs, &QPushButton::clicked, this, &GlossaryWindow::saveAs);
    connect(m_delete, &QPushButton::clicked, this, &GlossaryWindow::deleteFile);
    // The activated signal comes from the user's choice only, so the index that fillFiles sets in
    // code does not start another load.
    connect(m_files, &QComboBox::activated, this, &GlossaryWindow::loadFile);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });

    fillFiles(false);
    fillList();
}

// Gives every cell a new item first, so an entry without an image shows empty and no text of an
// earlier glossary remains; the table deletes the items it replaces.
void GlossaryWindow::fillList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int row = 0; row < kGlossaryEntries; ++row) {
        m_list->setItem(row, 0, new QTableWidgetItem(threeDigits(row + 1)));
        m_list->item(row, 0)->setTextAlignment(Qt::AlignCenter);
        m_list->setItem(row, 1, new QTableWidgetItem);
        m_list->setItem(row, 2, new QTableWidgetItem);
    }
    for (const GlossaryImage &image : glossaryImages()) {
        // Number 1 goes to row 0. A number outside the table, such as 0, would ask for row -1 and
        // get a null item to write to.
        if (image.number < 1 || image.number > kGlossaryEntries)
            continue;
        m_list->item(image.number - 1, 1)->setText(image.description);
        m_list->item(image.number - 1, 2)->setText(image.reference);
    }
    m_list->setCurrentCell(0, 0);
    m_list->setFocus();
    QApplication::restoreOverrideCursor();
}

// The glossary files of the data folder; the one in use shown when its file exists.
void GlossaryWindow::fillFiles(bool warnPastLimit)
{
    m_files->clear();
    m_files->addItems(ListGlossaryFiles(warnPastLimit));
    const QString inUse = Settings.currentGlossary;
    const bool hasFile = !inUse.isEmpty() && QFile::exists(DataPath + inUse + QStringLiteral(".GLO"));
    // Adding items to an empty box selects the first one, so -1 is set to show none when no
    // glossary is in use or its file is gone. The match ignores case.
    m_files->setCurrentIndex(hasFile ? m_files->findText(ProperCase(inUse), Qt::MatchFixedString) : -1);
}

int GlossaryWindow::currentNumber() const
{
    const int row = m_list->currentRow();
    return row < 0 ? 0 : m_list->item(row, 0)->text().toInt();
}

// When storing with no row current, a free number is looked up; when inserting, 0 stays and tells
// the caller that no entry was picked.
void GlossaryWindow::choose()
{
    int number = currentNumber();
    if (number == 0 && m_store)
        number = FindFreeGlossaryNumber();
    m_answer = number;
    accept();
}

// Empties the two cells itself instead of calling fillList, which would move the selection back to
// the first row.
void GlossaryWindow::clearEntry()
{
    const int number = currentNumber();
    if (number < 1)
        return;
    ClearGlossaryEntry(number);
    m_list->item(number - 1, 1)->setText(QString());
    m_list->item(number - 1, 2)->setText(QString());
    m_list->setFocus();
}

// The name is read before fillFiles clears the box. The box is filled again even after a failed
// load, so it returns to the glossary in use instead of the one just picked.
void GlossaryWindow::loadFile(int index)
{
    if (LoadGlossaryFile(m_files->itemText(index)))
        fillList();
    fillFiles(false);
    m_list->setFocus();
}

void GlossaryWindow::saveAs()
{
    if (SaveGlossary(GlossarySave::SaveAs))
        fillFiles(true);
    m_list->setFocus();
}

void GlossaryWindow::deleteFile()
{
    DeleteGlossaryFile();
    fillFiles(false);
    m_list->setFocus();
}

void GlossaryWindow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_list->hasFocus())
        return choose();
    QDialog::keyPressEvent(event);
}

// The window lives on the stack, so its answer is read before returning. The result of exec is not
// needed: an empty answer means cancelled, 0 means no entry.
std::optional<int> askGlossaryEntry(bool store)
{
    GlossaryWindow window(store, QApplication::activeWindow());
    window.exec();
    return window.answer();
}

} // namespace kz
