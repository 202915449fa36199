#pragma once
// "Mis Series y Folios": the company's series with their folio ranges; adds
// ranges through the editor TForm20 and deletes a series from its row.
#include <QAction>
#include <QTableWidget>
#include <QToolBar>
#include <QWidget>

#include <memory>

#include "shell/SeriesSettings.h"

namespace travesa::shell {

class TForm10 : public QWidget {
    Q_OBJECT
public:
    TForm10();

    QToolBar* ActionToolBar1;
    QAction *Action1, *Action2;
    QTableWidget* StringGrid1;

public slots:
    void FormCreate();
    void Action1Execute();  // "Agregar Serie/Folio"
    void Action2Execute();  // "Actualizar"
    void StringGrid1MouseUp(int row, int column);

private:
    std::unique_ptr<SeriesSettings> series_;
};

}  // namespace travesa::shell
