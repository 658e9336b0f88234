#pragma once
// The character-colour palette: a small borderless pop-up with the current
// colour at the top and a scrollable column of sixteen swatches under it.
// A left click on a swatch chooses its colour; a click on the top swatch, a
// right click, Escape or Enter, or a click elsewhere closes it without a
// choice. The font-colour commands of the workbooks show it just under the
// tool that opened it, either modally (the caller applies the colour) or
// modelessly with a target that the palette colours itself.

#include <QDialog>
#include <QRgb>

#include <array>
#include <functional>
#include <optional>

class QScrollBar;
class QWidget;

namespace kz::sheet {

// The sixteen colours of the swatches, top to bottom, as 0xRRGGBB.
const std::array<QRgb, 16> &paletteColours();
// A colour as the program's files and settings keep it: red + 256 green +
// 65536 blue.
int windowsColourValue(QRgb colour);
QRgb colourOfWindowsValue(int value);

class ColourPalette : public QDialog
{
    Q_OBJECT

public:
    // The palette showing `current` at the top; `topLeft` is its place on
    // the screen (pixels).
    ColourPalette(QRgb current, QPoint topLeft, QWidget *owner = nullptr);

    // The colour chosen; nothing when the palette closed without a choice.
    std::optional<QRgb> chosenColour() const { return m_chosen; }

    // What a left click on swatch `swatch` (0..15) does: chooses its colour
    // and closes.
    void choose(int swatch);
    // The scroll bar's value (0..2200): the column's top moves to 250 minus
    // it, in the palette's units (a fifteenth of a pixel).
    void scrollTo(int value);
    int columnTop() const;

    // Shown modelessly: `apply` receives the chosen colour before the
    // palette goes away; nothing is called when it closes without a choice.
    // One palette exists at a time: showing another closes this one.
    static ColourPalette *showApplying(QRgb current, QPoint topLeft, QWidget *owner,
                                       std::function<void(QRgb)> apply);
    // Shown modally; the chosen colour, or nothing.
    static std::optional<QRgb> pick(QRgb current, QPoint topLeft, QWidget *owner);
    // Where a palette opened from a tool goes: just under the pointer that
    // clicked it.
    static QPoint underPointer();

signals:
    void colourChosen(QRgb colour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *m_column = nullptr;
    QScrollBar *m_scroll = nullptr;
    std::array<QWidget *, 16> m_swatches{};
    QWidget *m_current = nullptr;
    std::optional<QRgb> m_chosen;
};

} // namespace kz::sheet
