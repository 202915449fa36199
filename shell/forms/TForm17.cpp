#include "TForm17.h"

namespace travesa::shell {

TForm17::TForm17()
    : CatalogueFileForm("TForm17", "Importar Archivos", "Proceso", Action2, "Action2", Action1, "Action1") {
    connect(Action2, &QAction::triggered, this, &TForm17::Action2Execute);
    connect(Action1, &QAction::triggered, this, &TForm17::Action1Execute);
}

void TForm17::Action2Execute() { run(true, archivos::Catalogo::Articulos); }
void TForm17::Action1Execute() { run(true, archivos::Catalogo::Clientes); }

}  // namespace travesa::shell
