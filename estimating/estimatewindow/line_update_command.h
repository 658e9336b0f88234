#pragma once
// The update of the selected minute lines from their price databases (the
// minute's "Mettre à jour ligne(s)"): the small options dialog SUdtLines,
// whose choice lasts for the program's run, then the update of the selected
// lines (or of the cursor's line) behind one undo point, the task
// recalculated.

#include <QDialog>

#include <array>

class QCheckBox;

namespace kz {

class EstimateContext;
class MinuteEditGrid;
struct LineUpdateEstimate;

// The last confirmed choice of the dialog, 0 before the first: bit i of
// UpdateOptionMask for option i (0 to 10: price, discount, supply kind,
// hours kind, time, unit, forced price, sheet, extended values, Word text,
// comment); bits 0 to 4 of UpdateKeyMask for the match keys (description,
// reference, family, supplier, user field), bits 5 to 9 for the same fields
// copied from the article.
extern qint16 UpdateOptionMask;
extern qint16 UpdateKeyMask;

class SUdtLines : public QDialog
{
    Q_OBJECT

public:
    explicit SUdtLines(QWidget *owner = nullptr);
    QCheckBox &option(int i) { return *m_options[size_t(i)]; }
    QCheckBox &key(int i) { return *m_keys[size_t(i)]; }

private:
    void optionClicked(int i);
    void keyClicked(int i);
    void confirm();

    std::array<QCheckBox *, 11> m_options{};
    std::array<QCheckBox *, 10> m_keys{};
    bool m_loaded = false;
};

// The options as the 21 "Y"/"N" texts of the update, from the two masks.
QStringList updateOptionTexts(qint16 keyMask, qint16 optionMask);

// What an update of lines (or a write of lines into articles) needs of
// `estimate`: its currencies, the captions of its user columns, the state of
// its minute grid and its discount context.
LineUpdateEstimate lineUpdateContext(EstimateContext &estimate);

// The command on the minute of `estimate`: the dialog, then the update.
void UpdateSelectedLines(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner);

} // namespace kz
