/*
 * Fills the page set-up dialog from column 1 of the profile's settings sheet and writes the
 * controls back to the same rows on OK. Alignment and fonts have no control that stores them, so
 * they wait in two-element arrays, index 0 for the header and 1 for the footer, until accept()
 * turns them into cell formats and code strings. A focus listener keeps m_onHeader, which tells
 * the tool buttons their box. Some profile writes happen before OK and outlast Cancel: missing
 * sheets, the two header and footer margins, and the scratch cell of the font tool.
 */
#include "report_page_setup.h"

#include "report_gen.h"

#include "common/message_table.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/format_cells_dialog.h"
#include "reports/engine/page_codes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace kz::report {

namespace {

constexpr int kSettings = 2;
// The text rows hold what the user types; the code rows hold the string that headerFooterCode()
// composes from that text and its cell format.
constexpr int kHeaderText = 4, kFooterText = 5, kHeaderCode = 7, kFooterCode = 8;
constexpr int kHeaderMargin = 9, kFooterMargin = 10, kPaperRow = 120, kFontScratch = 6;
constexpr int kFontTool = 363; // "&Police..."
// Top, bottom, left, right: kMarginDefaults and the label and name arrays in the constructor
// follow this same order, since one index runs through them all.
const int kMarginRows[4] = {settingsRow::kTopMargin, settingsRow::kBottomMargin, settingsRow::kLeftMargin,
                            settingsRow::kRightMargin};
const int kMarginDefaults[4] = {13, 13, 10, 10};

// The font fields of a cell, the workbook's default font filled in.
sheet::CellFormat fontOnly(const sheet::CellFormat &cell, const sheet::FontSpec &fallback)
{
    // Fields outside the font keep the defaults of a new CellFormat, so two looks differ by their
    // font alone.
    sheet::CellFormat look;
    look.fontName = cell.fontName.isEmpty() ? fallback.name : cell.fontName;
    // Sizes are in twentieths of a point, so 200 is 10 points. An odd size is rounded below: 210
    // is 10.5 points, becomes 11 and is kept as 220.
    look.fontSize = cell.fontSize > 0 ? cell.fontSize : fallback.size;
    // Whole points, as the box shows them.
    look.fontSize = std::max(1, int(std::lround(look.fontSize / 20.0))) * 20;
    look.bold = cell.bold;
    look.italic = cell.italic;
    look.underline = cell.underline;
    look.strikeOut = cell.strikeOut;
    look.fontColor = cell.fontColor;
    return look;
}

// Copies only the seven font fields, so a cell keeps its alignment and its other settings when it
// takes a new font.
void takeFont(sheet::CellFormat &format, const sheet::CellFormat &look)
{
    format.fontName = look.fontName;
    format.fontSize = look.fontSize;
    format.bold = look.bold;
    format.italic = look.italic;
    format.underline = look.underline;
    format.strikeOut = look.strikeOut;
    format.fontColor = look.fontColor;
}

QLineEdit *digits(int length, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setMaxLength(length);
    // Two digits give the range 0 to 99, another length 0 to 999. An empty box is still possible
    // while typing, so whoever reads it must cope with empty text.
    box->setValidator(new QIntValidator(0, length == 2 ? 99 : 999, box));
    box->setMaximumWidth(60);
    return box;
}

} // namespace

// The profile is held by reference and must outlive the dialog.
ConfigPrinter::ConfigPrinter(sheet::Workbook &profile, const QString &printer, QWidget *parent)
    : QDialog(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("ConfigPrinter"));
    setWindowTitle(msg(1695));
    // Adds just the sheets that are wanting, after the last one: a profile with one sheet gets one
    // more at position 2.
    if (m_profile.sheetCount() < kSettings)
        m_profile.insertSheets(m_profile.sheetCount() + 1, kSettings - m_profile.sheetCount());
    const auto setting = [&](int row) { return m_profile.number(kSettings, row, 1); };

    auto *layout = new QVBoxLayout(this);
    // Builds one group for the header or the footer; the two reference parameters set the members
    // that the rest of the class uses.
    const auto textBlock = [&](int title, int marginLabel, int textRow, int marginRow, QLineEdit *&text,
                               QLineEdit *&margin, const char *name) {
        auto *box = new QGroupBox(msg(title), this);
        auto *row = new QHBoxLayout(box);
        text = new QLineEdit(m_profile.text(kSettings, textRow, 1).left(255).trimmed(), box);
        text->setMaxLength(255);
        text->setObjectName(QString::fromUtf8(name));
        margin = digits(2, box);
        margin->setObjectName(QString::fromUtf8(name) + QStringLiteral("Margin"));
        const int mm = headerMarginMm(setting(marginRow));
        // The margin is stored back at once in the form headerMarginMm() gives it, so that the box
        // and the profile agree from the start.
        m_profile.setNumber(kSettings, marginRow, 1, mm);
        margin->setText(QString::number(mm));
        row->addWidget(text, 1);
        row->addWidget(new QLabel(msg(marginLabel), box));
        row->addWidget(margin);
        layout->addWidget(box);
    };
    textBlock(2412, 2213, kHeaderText, kHeaderMargin, m_header, m_headerMargin, "Header");
    textBlock(5308, 2212, kFooterText, kFooterMargin, m_footer, m_footerMargin, "Footer");
    for (int n = 0; n < 2; ++n) {
        // Runs after both textBlock() calls, because showFont() needs the boxes they create.
        const sheet::CellFormat cell = m_profile.format(kSettings, n == 0 ? kHeaderText : kFooterText, 1);
        m_fonts[n] = fontOnly(cell, m_profile.defaultFont());
        showFont(n == 0 ? m_header : m_footer, m_fonts[n]);
        const auto horizontal = cell.horizontal;
        // The numbers must match the values of sheet::HorizontalAlignment, as accept() casts them
        // back. Whatever is neither centred nor right counts as left.
        m_alignment[n] = horizontal == sheet::HorizontalAlignment::Center  ? 3
                       : horizontal == sheet::HorizontalAlignment::Right ? 4
                                                                         : 2;
    }
    // The field and alignment tools act on the box that last had the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus going to another widget, such as a margin box or the font page, leaves the choice
        // as it was.
        if (now == m_header)
            m_onHeader = true;
        else if (now == m_footer)
            m_onHeader = false;
    });
    auto *tools = new QHBoxLayout;
    const struct
    {
        // The doubled ampersand makes Qt show a literal "&" on the button instead of a shortcut
        // underline; the field inserted has a single one.
        const char *name, *text, *field;
    } fields[] = {{"ID_Fichier", "&&F", "&F"}, {"ID_Date", "&&D", "&D"}, {"ID_NbSheet", "&&P", "&P"},
                  {"ID_Heure", "&&T", "&T"}};
    for (const auto &f : fields) {
        auto *button = new QPushButton(QString::fromUtf8(f.text), this);
        button->setObjectName(QString::fromUtf8(f.name));
        // Without focus of its own the button leaves the caret in the text box, so the field lands
        // where the user was typing.
        button->setFocusPolicy(Qt::NoFocus);
        const QString field = QString::fromUtf8(f.field);
        connect(button, &QPushButton::clicked, this, [this, field] { insertField(field); });
        tools->addWidget(button);
    }
    const struct
    {
        const char *name, *text;
        int alignment;
    } aligns[] = {{"ID_AlignLeft", "Gauche", 2}, {"ID_Center", "Centré", 3}, {"ID_AlignRight", "Droite", 4}};
    for (const auto &a : aligns) {
        auto *button = new QPushButton(QString::fromUtf8(a.text), this);
        button->setObjectName(QString::fromUtf8(a.name));
        button->setFocusPolicy(Qt::NoFocus);
        // Copied for the lambda, which runs long after the loop's array is gone.
        const int alignment = a.alignment;
        connect(button, &QPushButton::clicked, this, [this, alignment] { align(alignment); });
        tools->addWidget(button);
    }
    auto *fontButton = new QPushButton(msg(kFontTool), this);
    fontButton->setObjectName(QStringLiteral("ID_Font"));
    fontButton->setFocusPolicy(Qt::NoFocus);
    connect(fontButton, &QPushButton::clicked, this, &ConfigPrinter::ChooseHeaderFooterFont);
    tools->addWidget(fontButton);
    tools->addStretch();
    layout->addLayout(tools);

    auto *margins = new QGroupBox(msg(4581), this);
    auto *marginRow = new QHBoxLayout(margins);
    const int marginLabels[4] = {3072, 1262, 2972, 2240};
    const char *marginNames[4] = {"TopMargin", "BottomMargin", "LeftMargin", "RightMargin"};
    for (int n = 0; n < 4; ++n) {
        m_margins[n] = digits(2, margins);
        m_margins[n]->setObjectName(QString::fromUtf8(marginNames[n]));
        // The text is tested rather than the number, so a stored 0 stays 0 and only an empty cell
        // takes the default.
        const QString value = m_profile.text(kSettings, kMarginRows[n], 1);
        m_margins[n]->setText(value.isEmpty() ? QString::number(kMarginDefaults[n])
                                              : QString::number(std::lround(setting(kMarginRows[n]))));
        marginRow->addWidget(new QLabel(msg(marginLabels[n]), margins));
        marginRow->addWidget(m_margins[n]);
    }
    layout->addWidget(margins);

    auto *orientation = new QGroupBox(msg(964), this);
    auto *orientationRow = new QHBoxLayout(orientation);
    // Both radio buttons share one parent, which makes them exclusive. A stored 2 means landscape,
    // and other values give portrait.
    m_portrait = new QRadioButton(msg(5150), orientation);
    m_landscape = new QRadioButton(msg(5346), orientation);
    m_portrait->setObjectName(QStringLiteral("Portrait"));
    m_landscape->setObjectName(QStringLiteral("Landscape"));
    (std::lround(setting(settingsRow::kOrientation)) == 2 ? m_landscape : m_portrait)->setChecked(true);
    orientationRow->addWidget(m_portrait);
    orientationRow->addWidget(m_landscape);
    orientationRow->addWidget(new QLabel(msg(5286), orientation));
    m_horizontal = new QCheckBox(msg(1376), orientation);
    m_vertical = new QCheckBox(msg(3083), orientation);
    // Any non-zero value counts as ticked; accept() writes -1 for it.
    m_horizontal->setChecked(setting(settingsRow::kHorizPrint) != 0);
    m_vertical->setChecked(setting(settingsRow::kVerticPrint) != 0);
    orientationRow->addWidget(m_horizontal);
    orientationRow->addWidget(m_vertical);
    layout->addWidget(orientation);

    auto *colours = new QGroupBox(msg(4965), this);
    auto *coloursRow = new QHBoxLayout(colours);
    m_blackWhite = new QCheckBox(msg(3543), colours);
    m_blackWhite->setChecked(setting(settingsRow::kBlackWhite) != 0);
    coloursRow->addWidget(m_blackWhite);
    layout->addWidget(colours);

    auto *devices = new QFormLayout;
    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("Printers"));
    // A machine without a printer still prints to PDF files: the list may be
    // empty.
    m_printers->addItems(QPrinterInfo::availablePrinterNames());
    const QString current = printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : printer;
    // findText() gives -1 for an unknown printer, which becomes the first entry. With an empty
    // list no entry is selected and printerName() returns an empty string.
    m_printers->setCurrentIndex(std::max(0, m_printers->findText(current)));
    m_papers = new QComboBox(this);
    m_papers->setObjectName(QStringLiteral("Papers"));
    m_papers->addItems(paperTexts());
    const int paper = int(std::lround(setting(kPaperRow)));
    // Stored papers count from 1 and the list from 0: paper 5 selects index 4. A number outside
    // the list falls back to index 8, which is paper 9.
    m_papers->setCurrentIndex(paper >= 1 && paper <= paperTexts().size() ? paper - 1 : 8);
    devices->addRow(msg(7536), m_printers);
    devices->addRow(msg(7538), m_papers);
    layout->addLayout(devices);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(msg(340));
    buttons->button(QDialogButtonBox::Cancel)->setText(msg(143));
    // accept() is virtual, so this connection reaches the override that saves the settings.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString ConfigPrinter::printerName() const
{
    return m_printers->currentText();
}

QLineEdit *ConfigPrinter::target() const
{
    return m_onHeader ? m_header : m_footer;
}

void ConfigPrinter::insertField(const QString &field)
{
    QLineEdit *box = target();
    // insert() replaces a selection if there is one. The spaces keep the field apart from its
    // neighbours: "Page" with the caret at its end becomes "Page &P ".
    box->insert(QLatin1Char(' ') + field + QLatin1Char(' '));
    box->setFocus();
}

// Changes the array and the look of the box only; the cell gets the alignment in accept().
void ConfigPrinter::align(int alignment)
{
    m_alignment[m_onHeader ? 0 : 1] = alignment;
    target()->setAlignment(alignment == 2 ? Qt::AlignLeft : alignment == 4 ? Qt::AlignRight : Qt::AlignHCenter);
    target()->setFocus();
}

void ConfigPrinter::showFont(QLineEdit *box, const sheet::CellFormat &look)
{
    QFont font(look.fontName);
    // Twentieths of a point back to points, at least 1 because QFont takes no size of zero or
    // less.
    font.setPointSize(std::max(1, int(std::lround(look.fontSize / 20.0))));
    font.setBold(look.bold);
    font.setItalic(look.italic);
    font.setUnderline(look.underline);
    font.setStrikeOut(look.strikeOut);
    box->setFont(font);
    // Starts from the box's own palette, so that only the text colour changes.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, QColor::fromRgb(look.fontColor));
    box->setPalette(palette);
}

// The result goes into m_fonts, not into the header's or footer's cell, which stays as it was
// until accept().
void ConfigPrinter::ChooseHeaderFooterFont()
{
    // The scratch cell takes the box's font, the grid's font page changes it.
    const int n = m_onHeader ? 0 : 1;
    const sheet::Area scratch{kFontScratch, 1, kFontScratch, 1};
    m_profile.changeFormat(kSettings, scratch, [&](sheet::CellFormat &format) { takeFont(format, m_fonts[n]); });
    sheet::FormatCellsDialog dialog(m_profile, kSettings, {scratch}, kFontScratch, 1, this);
    dialog.showOnly(sheet::FormatPage::Font);
    if (dialog.exec() == QDialog::Accepted) {
        // Read back through fontOnly(), so the chosen size is again in whole points and a missing
        // name is filled in.
        m_fonts[n] = fontOnly(m_profile.format(kSettings, kFontScratch, 1), m_profile.defaultFont());
        showFont(target(), m_fonts[n]);
    }
    target()->setFocus();
}

// Writes the text, then the format, then the code for each block; the code is composed from the
// format just written, so this order matters.
void ConfigPrinter::accept()
{
    sheet::Workbook &p = m_profile;
    const sheet::FontSpec font = p.defaultFont();
    const struct
    {
        QLineEdit *box;
        int textRow, codeRow, alignment;
    } blocks[] = {{m_header, kHeaderText, kHeaderCode, m_alignment[0]},
                  {m_footer, kFooterText, kFooterCode, m_alignment[1]}};
    for (const auto &b : blocks) {
        p.setText(kSettings, b.textRow, 1, b.box->text());
        p.changeFormat(kSettings, sheet::Area{b.textRow, 1, b.textRow, 1}, [&](sheet::CellFormat &format) {
            format.horizontal = sheet::HorizontalAlignment(b.alignment);
            takeFont(format, m_fonts[b.textRow == kHeaderText ? 0 : 1]);
        });
        // Read back from the cell to have font and alignment together. Centred "&P" in Arial 10
        // bold italic gives &C&"Arial"&10&B&I&P.
        const sheet::CellFormat look = p.format(kSettings, b.textRow, 1);
        p.setText(kSettings, b.codeRow, 1,
                  headerFooterCode(look, b.box->text(), font.name, int(std::lround(font.size / 20.0))));
    }
    p.setNumber(kSettings, kHeaderMargin, 1, headerMarginMm(m_headerMargin->text().toDouble()));
    p.setNumber(kSettings, kFooterMargin, 1, headerMarginMm(m_footerMargin->text().toDouble()));
    for (int n = 0; n < 4; ++n) {
        // The leading zero turns an empty box into 0, while "7" becomes "07" and still reads as 7.
        const int mm = (QStringLiteral("0") + m_margins[n]->text()).toInt();
        // A value over 50 is replaced by the default, not cut to 50: a top margin of 60 is stored
        // as 13.
        p.setNumber(kSettings, kMarginRows[n], 1, mm >= 0 && mm <= 50 ? mm : kMarginDefaults[n]);
    }
    p.setNumber(kSettings, settingsRow::kOrientation, 1, m_landscape->isChecked() ? 2 : 1);
    p.setNumber(kSettings, settingsRow::kHorizPrint, 1, m_horizontal->isChecked() ? -1 : 0);
    p.setNumber(kSettings, settingsRow::kVerticPrint, 1, m_vertical->isChecked() ? -1 : 0);
    p.setNumber(kSettings, settingsRow::kBlackWhite, 1, m_blackWhite->isChecked() ? -1 : 0);
    p.setNumber(kSettings, kPaperRow, 1, m_papers->currentIndex() + 1);
    // Last, because it closes the dialog as accepted and the caller may then read the profile.
    QDialog::accept();
}

} // namespace kz::report
