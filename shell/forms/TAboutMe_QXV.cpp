/*
 * Builds the fixed-size "Acerca de..." dialog, which stays on top of other windows. It shows a
 * name tile and labels that are filled once, at construction. They give the product title, the
 * running executable's file version, the CFDI version and the machine's memory as the data module
 * reports it.
 */
#include "TAboutMe_QXV.h"

#include "FormRegistry.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/Constants.h"
#include "company/Data.h"

namespace travesa::shell {

TAboutMe_QXV::TAboutMe_QXV() {
    setObjectName("TAboutMe_QXV");
    setWindowTitle("Acerca de...");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    setFixedSize(484, 159);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Every text label is 20 pixels high at the given place, and its object name lets it be found
    // later.
    auto label = [this](const char* name, int x, int y, int w) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    auto* picture = new QLabel(this);
    picture->setGeometry(12, 12, 120, 120);
    picture->setAlignment(Qt::AlignCenter);
    picture->setText("Travesa");
    picture->setStyleSheet("background: #123456; color: white; font: bold 16pt;");

    Label1 = label("Label1", 150, 14, 320);
    Label2 = label("Label2", 150, 38, 320);
    Label3 = label("Label3", 150, 62, 320);
    Label5 = label("Label5", 150, 86, 320);
    QLabel* credits = label("Label4", 150, 118, 320);
    credits->setText("Distribución y desarrollo: equipo Travesa");

    std::string memoria;
    // Without a data module the memory label shows no number, just "Memoria RAM  MB".
    if (Data) {
        Data->readMemoryStatus();
        memoria = std::to_string(Data->memoriaTotal);
    }
    Label1->setText(QString::fromUtf8("Software: ") + TituloSistema);
    // On Linux, /proc/self/exe is the running program's own file.
    Label2->setText("Version: " + QString::fromStdString(TData::getFileVersion("/proc/self/exe")));
    Label3->setText("CFDI: V3.2");
    Label5->setText("Memoria RAM " + QString::fromStdString(memoria) + " MB");

    centerOnScreen(this);
}

}  // namespace travesa::shell
