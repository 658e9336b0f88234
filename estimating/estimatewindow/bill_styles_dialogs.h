#pragma once
// Two dialogs of the bill (view B): the user's text styles of the eight task
// levels ("ID_Appliquerdespolices") and the line spacing between tasks
// ("ID_Interligne").

#include "estimating/quotation/bill_level_styles.h"

#include <QDialog>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QRadioButton;
class QToolBar;

namespace kz {

class Poste;

// Police: the eight styles, each shown on its sample; a click on a sample
// selects that style and the tools above them edit it.
class LevelStylesDialog : public QDialog
{
    Q_OBJECT
public:
    LevelStylesDialog(const LevelStyles &styles, QWidget *parent = nullptr);

    const LevelStyles &styles() const { return m_styles; }
    int selectedStyle() const { return m_selected; }
    // What a click on sample `index` does.
    void selectStyle(int index);
    // What the colour tool does once the palette closed: `colour` (nothing
    // when closed without a choice) becomes the selected style's colour.
    void takeColour(std::optional<QRgb> colour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showStyle(int index);
    void showTools();
    void toolTriggered(const QString &toolId, bool pressed);
    void fontChosen(const QString &name);
    void sizeChosen(const QString &text);
    void pickColour();

    LevelStyles m_styles;
    int m_selected = 0;
    bool m_settingTools = false;
    std::array<QLabel *, 8> m_samples{};
    QComboBox *m_font = nullptr;
    QComboBox *m_size = nullptr;
    QToolBar *m_tools = nullptr;
};

// The commands behind the two tools, on the active window in view B.
void ApplyLevelStylesCommand(Poste &window);
void SetInterligne(Poste &window);

void registerBillStyleCommands();

} // namespace kz
