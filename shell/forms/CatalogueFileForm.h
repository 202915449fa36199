#pragma once
// The layout the import and export forms share: the separator, its "o TAB"
// box, the status line, the progress bar and the two catalogue actions.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolBar>
#include <QWidget>

#include "shell/CatalogueFiles.h"

namespace travesa::shell {

class CatalogueFileForm : public QWidget {
    Q_OBJECT
public:
    QLabel* Label2;  // "Separador"
    QLineEdit* Edit1;
    QCheckBox* CheckBox1;  // "o TAB"
    QLabel* Label1;
    QLabel* StaticText1;  // status line
    QProgressBar* ProgressBar1;
    QToolBar* ActionMainMenuBar1;
    QAction* Action1;
    QAction* Action2;

public slots:
    void CheckBox1Click();
    void CheckBox1Exit();

protected:
    // `first` and `second` are the actions in the order the bar shows them.
    CatalogueFileForm(const char* name, const QString& caption, const QString& label1, QAction*& first,
                      const char* firstName, QAction*& second, const char* secondName);
    archivos::Progress progress();
    void run(bool import, archivos::Catalogo what);
};

}  // namespace travesa::shell
