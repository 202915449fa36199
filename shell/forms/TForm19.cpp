#include "TForm19.h"

namespace travesa::shell {

TForm19::TForm19()
    : CatalogueFileForm("TForm19", "Exportar Archivos", "Compilando Archivo", Action1, "Action1", Action2,
                        "Action2") {
    connect(Action1, &QAction::triggered, this, &TForm19::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TForm19::Action2Execute);
}

void TForm19::Action1Execute() { run(false, archivos::Catalogo::Articulos); }
void TForm19::Action2Execute() { run(false, archivos::Catalogo::Clientes); }

}  // namespace travesa::shell
