#include "format_cells_dialog.h"

#include "font_families.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace kz::sheet {

namespace {

constexpr int kPaletteSize = 56;

const char *const kHorizontalNames[] = {"Standard", "Gauche", "Centré", "Droite", "Recopié", "Justifié",
                                        "Centré sur plusieurs colonnes"};
const char *const kVerticalNames[] = {"Haut", "Centré", "Bas"};
const char *const kOrientationNames[] = {"Horizontale", "Lettres verticales", "Vers le haut", "Vers le bas"};
const char *const kBorderNames[] = {"Aucune", "Fine", "Moyenne", "Tirets", "Pointillés", "Épaisse", "Double",
                                    "Très fine"};
const char *const kPatternNames[] = {"Aucun", "Plein", "75 %", "50 %", "25 %", "Horizontal", "Vertical",
                                     "Diagonale /", "Diagonale \\", "Quadrillé", "Quadrillé diagonal",
                                     "12,5 %", "6,25 %", "Dense 88 %", "Dense 94 %"};
const char *const kPageTitles[] = {"Nombre", "Alignement", "Police", "Bordure", "Motifs", "Protection"};

QComboBox *namedCombo(const char *const *names, int count, const char *objectName)
{
    auto *combo = new QComboBox;
    combo->setObjectName(QLatin1String(objectName));
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::fromUtf8(names[i]));
    return combo;
}

// The 56 colours of the workbook's palette, as the grid's dialogs offer them;
// a colour outside the palette is kept as an extra entry.
class PaletteCombo : public QComboBox
{
public:
    PaletteCombo(const Workbook &workbook, const char *objectName)
    {
        setObjectName(QLatin1String(objectName));
        for (int index = 1; index <= kPaletteSize; ++index)
            addColour(workbook.paletteColor(index));
    }
    void setColour(QRgb colour)
    {
        for (int i = 0; i < count(); ++i)
            if (itemData(i).toUInt() == colour)
                return setCurrentIndex(i);
        addColour(colour);
        setCurrentIndex(count() - 1);
    }
    QRgb colour() const { return currentData().toUInt(); }

private:
    void addColour(QRgb colour)
    {
        QPixmap swatch(24, 12);
        swatch.fill(QColor::fromRgb(colour));
        addItem(QIcon(swatch), QString(), QVariant::fromValue(uint(colour)));
    }
};

} // namespace

struct FormatCellsDialog::Impl
{
    Workbook &workbook;
    int sheet;
    std::vector<Area> areas;
    CellFormat initial;
    std::set<FormatPage> changed;
    QTabWidget *tabs = nullptr;
    QWidget *pages[6] = {};

    QLineEdit *numberFormat = nullptr;
    QListWidget *presets = nullptr;
    QComboBox *horizontal = nullptr, *vertical = nullptr, *orientation = nullptr;
    QCheckBox *wrap = nullptr;
    QComboBox *fontName = nullptr;
    QDoubleSpinBox *fontSize = nullptr;
    QCheckBox *bold = nullptr, *italic = nullptr, *underline = nullptr, *strikeOut = nullptr;
    PaletteCombo *fontColour = nullptr;
    QComboBox *borderSides[6] = {};           // left, right, top, bottom, horizontal, vertical
    PaletteCombo *borderColour = nullptr;
    QComboBox *pattern = nullptr;
    PaletteCombo *foreground = nullptr, *background = nullptr;
    QCheckBox *locked = nullptr, *hidden = nullptr;

    Impl(Workbook &w, int s, std::vector<Area> a) : workbook(w), sheet(s), areas(std::move(a)) {}

    template<typename Widget, typename Signal>
    void watch(Widget *widget, Signal signal, FormatPage page, QObject *context)
    {
        QObject::connect(widget, signal, context, [this, page] { changed.insert(page); });
    }

    QWidget *numberPage(QObject *context);
    QWidget *alignmentPage(QObject *context);
    QWidget *fontPage(QObject *context);
    QWidget *borderPage(QObject *context);
    QWidget *patternPage(QObject *context);
    QWidget *protectionPage(QObject *context);
    void load(const CellFormat &format);
};

QWidget *FormatCellsDialog::Impl::numberPage(QObject *context)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    presets = new QListWidget;
    presets->setObjectName(QStringLiteral("numberPresets"));
    for (const NumberFormatPreset &preset : numberFormatPresets())
        presets->addItem(QString::fromUtf8(preset.kind) + QStringLiteral(" : ") + QString::fromUtf8(preset.code));
    numberFormat = new QLineEdit;
    numberFormat->setObjectName(QStringLiteral("numberFormat"));
    layout->addWidget(presets);
    layout->addWidget(numberFormat);
    QObject::connect(presets, &QListWidget::currentRowChanged, context, [this](int row) {
        if (row >= 0)
            numberFormat->setText(QString::fromUtf8(numberFormatPresets()[size_t(row)].code));
    });
    watch(numberFormat, &QLineEdit::textChanged, FormatPage::Number, context);
    return page;
}

QWidget *FormatCellsDialog::Impl::alignmentPage(QObject *context)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    horizontal = namedCombo(kHorizontalNames, 7, "horizontal");
    vertical = namedCombo(kVerticalNames, 3, "vertical");
    orientation = namedCombo(kOrientationNames, 4, "orientation");
    wrap = new QCheckBox(QStringLiteral("Renvoyer à la ligne automatiquement"));
    wrap->setObjectName(QStringLiteral("wrap"));
    form->addRow(QStringLiteral("Horizontal"), horizontal);
    form->addRow(QStringLiteral("Vertical"), vertical);
    form->addRow(QStringLiteral("Orientation"), orientation);
    form->addRow(wrap);
    for (QComboBox *combo : {horizontal, vertical, orientation})
        watch(combo, &QComboBox::currentIndexChanged, FormatPage::Alignment, context);
    watch(wrap, &QCheckBox::toggled, FormatPage::Alignment, context);
    return page;
}

QWidget *FormatCellsDialog::Impl::fontPage(QObject *context)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // An editable list rather than a font chooser: a font the machine lacks
    // keeps its name instead of turning into the substitute.
    fontName = new QComboBox;
    fontName->setObjectName(QStringLiteral("fontName"));
    fontName->setEditable(true);
    fontName->addItems(fontFamilies());
    fontSize = new QDoubleSpinBox;
    fontSize->setObjectName(QStringLiteral("fontSize"));
    fontSize->setRange(1, 409);
    fontSize->setDecimals(1);
    auto check = [](const char *label, const char *name) {
        auto *box = new QCheckBox(QString::fromUtf8(label));
        box->setObjectName(QLatin1String(name));
        return box;
    };
    bold = check("Gras", "bold");
    italic = check("Italique", "italic");
    underline = check("Souligné", "underline");
    strikeOut = check("Barré", "strikeOut");
    fontColour = new PaletteCombo(workbook, "fontColour");
    form->addRow(QStringLiteral("Police"), fontName);
    form->addRow(QStringLiteral("Taille"), fontSize);
    for (QCheckBox *box : {bold, italic, underline, strikeOut}) {
        form->addRow(box);
        watch(box, &QCheckBox::toggled, FormatPage::Font, context);
    }
    form->addRow(QStringLiteral("Couleur"), fontColour);
    watch(fontName, &QComboBox::currentTextChanged, FormatPage::Font, context);
    watch(fontSize, &QDoubleSpinBox::valueChanged, FormatPage::Font, context);
    watch(fontColour, &QComboBox::currentIndexChanged, FormatPage::Font, context);
    return page;
}

QWidget *FormatCellsDialog::Impl::borderPage(QObject *context)
{
    static const char *const sides[] = {"Gauche", "Droite", "Haut", "Bas", "Intérieur horizontal",
                                        "Intérieur vertical"};
    static const char *const names[] = {"borderLeft", "borderRight", "borderTop", "borderBottom",
                                        "borderHorizontal", "borderVertical"};
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    for (int i = 0; i < 6; ++i) {
        // The first entry leaves the side as each cell has it.
        borderSides[i] = namedCombo(kBorderNames, 8, names[i]);
        borderSides[i]->insertItem(0, QStringLiteral("Inchangée"));
        borderSides[i]->setCurrentIndex(0);
        form->addRow(QString::fromUtf8(sides[i]), borderSides[i]);
        watch(borderSides[i], &QComboBox::currentIndexChanged, FormatPage::Border, context);
    }
    borderColour = new PaletteCombo(workbook, "borderColour");
    form->addRow(QStringLiteral("Couleur"), borderColour);
    return page;
}

QWidget *FormatCellsDialog::Impl::patternPage(QObject *context)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    pattern = namedCombo(kPatternNames, 15, "pattern");
    foreground = new PaletteCombo(workbook, "patternForeground");
    background = new PaletteCombo(workbook, "patternBackground");
    form->addRow(QStringLiteral("Motif"), pattern);
    form->addRow(QStringLiteral("Couleur du motif"), foreground);
    form->addRow(QStringLiteral("Couleur de fond"), background);
    for (QComboBox *combo : {static_cast<QComboBox *>(pattern), static_cast<QComboBox *>(foreground),
                             static_cast<QComboBox *>(background)})
        watch(combo, &QComboBox::currentIndexChanged, FormatPage::Pattern, context);
    return page;
}

QWidget *FormatCellsDialog::Impl::protectionPage(QObject *context)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    locked = new QCheckBox(QStringLiteral("Verrouillée"));
    locked->setObjectName(QStringLiteral("locked"));
    hidden = new QCheckBox(QStringLiteral("Masquée"));
    hidden->setObjectName(QStringLiteral("hidden"));
    layout->addWidget(locked);
    layout->addWidget(hidden);
    layout->addStretch();
    watch(locked, &QCheckBox::toggled, FormatPage::Protection, context);
    watch(hidden, &QCheckBox::toggled, FormatPage::Protection, context);
    return page;
}

void FormatCellsDialog::Impl::load(const CellFormat &format)
{
    numberFormat->setText(format.numberFormat);
    horizontal->setCurrentIndex(int(format.horizontal) - 1);
    vertical->setCurrentIndex(int(format.vertical) - 1);
    orientation->setCurrentIndex(format.orientation);
    wrap->setChecked(format.wrapText);
    const FontSpec fallback = workbook.defaultFont();
    fontName->setCurrentText(format.fontName.isEmpty() ? fallback.name : format.fontName);
    fontSize->setValue((format.fontSize > 0 ? format.fontSize : fallback.size) / 20.0);
    bold->setChecked(format.bold);
    italic->setChecked(format.italic);
    underline->setChecked(format.underline);
    strikeOut->setChecked(format.strikeOut);
    fontColour->setColour(format.fontColor);
    borderColour->setColour(format.left.style ? format.left.color : 0xff000000);
    pattern->setCurrentIndex(std::min<int>(format.pattern, pattern->count() - 1));
    foreground->setColour(format.patternForeground);
    background->setColour(format.patternBackground);
    locked->setChecked(format.locked);
    hidden->setChecked(format.hidden);
}

FormatCellsDialog::FormatCellsDialog(Workbook &workbook, int sheet, const std::vector<Area> &areas, int activeRow,
                                     int activeColumn, QWidget *parent)
    : QDialog(parent), d(new Impl(workbook, sheet, areas))
{
    setWindowTitle(QStringLiteral("Format de cellule"));
    d->initial = selectionFormat(workbook, sheet, activeRow, activeColumn);
    d->tabs = new QTabWidget;
    d->pages[0] = d->numberPage(this);
    d->pages[1] = d->alignmentPage(this);
    d->pages[2] = d->fontPage(this);
    d->pages[3] = d->borderPage(this);
    d->pages[4] = d->patternPage(this);
    d->pages[5] = d->protectionPage(this);
    for (int i = 0; i < 6; ++i)
        d->tabs->addTab(d->pages[i], QString::fromUtf8(kPageTitles[i]));
    d->load(d->initial);
    d->changed.clear();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(d->tabs);
    layout->addWidget(buttons);
}

FormatCellsDialog::~FormatCellsDialog() = default;

void FormatCellsDialog::showOnly(FormatPage page)
{
    for (int i = 5; i >= 0; --i)
        if (i != int(page))
            d->tabs->removeTab(d->tabs->indexOf(d->pages[i]));
    setWindowTitle(QString::fromUtf8(kPageTitles[int(page)]));
}

void FormatCellsDialog::setCurrentPage(FormatPage page) { d->tabs->setCurrentWidget(d->pages[int(page)]); }

CellFormat FormatCellsDialog::chosenFormat() const
{
    CellFormat format = d->initial;
    format.numberFormat = d->numberFormat->text();
    format.horizontal = HorizontalAlignment(d->horizontal->currentIndex() + 1);
    format.vertical = VerticalAlignment(d->vertical->currentIndex() + 1);
    format.orientation = quint8(d->orientation->currentIndex());
    format.wrapText = d->wrap->isChecked();
    const QString name = d->fontName->currentText().trimmed();
    format.fontName = d->initial.fontName.isEmpty() && name == d->workbook.defaultFont().name ? QString() : name;
    const int size = int(std::lround(d->fontSize->value() * 20));
    format.fontSize = d->initial.fontSize == 0 && size == d->workbook.defaultFont().size ? 0 : size;
    format.bold = d->bold->isChecked();
    format.italic = d->italic->isChecked();
    format.underline = d->underline->isChecked();
    format.strikeOut = d->strikeOut->isChecked();
    format.fontColor = d->fontColour->colour();
    format.pattern = quint8(d->pattern->currentIndex());
    format.patternForeground = d->foreground->colour();
    format.patternBackground = d->background->colour();
    format.locked = d->locked->isChecked();
    format.hidden = d->hidden->isChecked();
    return format;
}

std::vector<FormatPage> FormatCellsDialog::changedPages() const
{
    std::vector<FormatPage> pages;
    for (FormatPage page : d->changed)
        if (page != FormatPage::Border)
            pages.push_back(page);
    return pages;
}

RangeBorders FormatCellsDialog::chosenBorders() const
{
    RangeBorders borders;
    std::optional<Border> *sides[] = {&borders.left, &borders.right, &borders.top, &borders.bottom,
                                      &borders.horizontal, &borders.vertical};
    for (int i = 0; i < 6; ++i) {
        const int choice = d->borderSides[i]->currentIndex();
        if (choice > 0)
            *sides[i] = Border{quint8(choice - 1), d->borderColour->colour()};
    }
    return borders;
}

SheetError FormatCellsDialog::apply()
{
    const SheetError error = applyFormatPages(d->workbook, d->sheet, d->areas, chosenFormat(), changedPages());
    if (error != SheetError::None)
        return error;
    for (const Area &area : d->areas) {
        const SheetError bordered = applyRangeBorders(d->workbook, d->sheet, area, chosenBorders());
        if (bordered != SheetError::None)
            return bordered;
    }
    return SheetError::None;
}

void FormatCellsDialog::accept()
{
    if (apply() == SheetError::None)
        QDialog::accept();
}

} // namespace kz::sheet
