#include "workbook_designer.h"

#include "sheet_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kz::sheet {

WorkbookSettings readWorkbookSettings(const Workbook &workbook)
{
    return {workbook.autoRecalc(), workbook.iteration(), workbook.maxIterations(), workbook.maxChange(),
            workbook.defaultFont()};
}

void applyWorkbookSettings(Workbook &workbook, const WorkbookSettings &settings)
{
    workbook.setAutoRecalc(settings.autoRecalc);
    workbook.setIteration(settings.iteration, settings.maxIterations, settings.maxChange);
    workbook.setDefaultFont(settings.defaultFont);
}

struct WorkbookDesigner::Impl
{
    Workbook &workbook;
    QListWidget *sheets = nullptr;
    QLineEdit *sheetName = nullptr;
    QCheckBox *autoRecalc = nullptr, *iteration = nullptr;
    QSpinBox *maxIterations = nullptr;
    QDoubleSpinBox *maxChange = nullptr, *fontSize = nullptr;
    QLineEdit *fontName = nullptr;

    void refreshSheets()
    {
        const int row = sheets->currentRow();
        sheets->clear();
        for (int sheet = 1; sheet <= workbook.sheetCount(); ++sheet)
            sheets->addItem(workbook.sheetName(sheet));
        sheets->setCurrentRow(std::clamp(row, 0, sheets->count() - 1));
    }

    QWidget *sheetsPage(WorkbookDesigner *designer);
    QWidget *settingsPage();
};

QWidget *WorkbookDesigner::Impl::sheetsPage(WorkbookDesigner *designer)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    sheets = new QListWidget;
    sheetName = new QLineEdit;
    auto *insert = new QPushButton(QStringLiteral("Insérer"));
    auto *remove = new QPushButton(QStringLiteral("Supprimer"));
    auto *rename = new QPushButton(QStringLiteral("Renommer"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {insert, remove, rename})
        buttons->addWidget(button);
    layout->addWidget(sheets);
    layout->addWidget(sheetName);
    layout->addLayout(buttons);
    QObject::connect(sheets, &QListWidget::currentTextChanged, sheetName, &QLineEdit::setText);
    QObject::connect(insert, &QPushButton::clicked, designer,
                     [this, designer] { designer->insertSheetAfter(sheets->currentRow() + 1); });
    QObject::connect(remove, &QPushButton::clicked, designer,
                     [this, designer] { designer->deleteSheet(sheets->currentRow() + 1); });
    QObject::connect(rename, &QPushButton::clicked, designer,
                     [this, designer] { designer->renameSheet(sheets->currentRow() + 1, sheetName->text()); });
    refreshSheets();
    return page;
}

QWidget *WorkbookDesigner::Impl::settingsPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    autoRecalc = new QCheckBox(QStringLiteral("Calcul automatique"));
    iteration = new QCheckBox(QStringLiteral("Itération"));
    maxIterations = new QSpinBox;
    maxIterations->setRange(1, 32767);
    maxChange = new QDoubleSpinBox;
    maxChange->setDecimals(6);
    maxChange->setRange(0, 1e6);
    fontName = new QLineEdit;
    fontSize = new QDoubleSpinBox;
    fontSize->setRange(1, 409);
    form->addRow(autoRecalc);
    form->addRow(iteration);
    form->addRow(QStringLiteral("Nombre maximal d'itérations"), maxIterations);
    form->addRow(QStringLiteral("Écart maximal"), maxChange);
    form->addRow(QStringLiteral("Police par défaut"), fontName);
    form->addRow(QStringLiteral("Taille"), fontSize);
    return page;
}

WorkbookDesigner::WorkbookDesigner(Workbook &workbook, QWidget *parent) : QDialog(parent), d(new Impl{workbook})
{
    setWindowTitle(QStringLiteral("Concepteur de classeur"));
    auto *tabs = new QTabWidget;
    tabs->addTab(d->sheetsPage(this), QStringLiteral("Feuilles"));
    auto *names = new DefineNameDialog(workbook, QString());
    names->setWindowFlags(Qt::Widget);
    tabs->addTab(names, QStringLiteral("Noms"));
    tabs->addTab(d->settingsPage(), QStringLiteral("Classeur"));
    setSettings(readWorkbookSettings(workbook));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

WorkbookDesigner::~WorkbookDesigner() = default;

bool WorkbookDesigner::insertSheetAfter(int sheet)
{
    const bool done = d->workbook.insertSheets(std::clamp(sheet + 1, 1, d->workbook.sheetCount() + 1), 1)
                   == SheetError::None;
    d->refreshSheets();
    return done;
}

bool WorkbookDesigner::deleteSheet(int sheet)
{
    if (d->workbook.sheetCount() <= 1)
        return false;
    const bool done = d->workbook.deleteSheets(sheet, 1) == SheetError::None;
    d->refreshSheets();
    return done;
}

bool WorkbookDesigner::renameSheet(int sheet, const QString &name)
{
    const bool done = d->workbook.setSheetName(sheet, name.trimmed()) == SheetError::None;
    d->refreshSheets();
    return done;
}

WorkbookSettings WorkbookDesigner::settings() const
{
    return {d->autoRecalc->isChecked(), d->iteration->isChecked(), d->maxIterations->value(), d->maxChange->value(),
            FontSpec{d->fontName->text().trimmed(), int(std::lround(d->fontSize->value() * 20))}};
}

void WorkbookDesigner::setSettings(const WorkbookSettings &settings)
{
    d->autoRecalc->setChecked(settings.autoRecalc);
    d->iteration->setChecked(settings.iteration);
    d->maxIterations->setValue(settings.maxIterations);
    d->maxChange->setValue(settings.maxChange);
    d->fontName->setText(settings.defaultFont.name);
    d->fontSize->setValue(settings.defaultFont.size / 20.0);
}

void WorkbookDesigner::accept()
{
    applyWorkbookSettings(d->workbook, settings());
    QDialog::accept();
}

} // namespace kz::sheet
