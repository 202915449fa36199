/*
 * Builds a fixed-size dialog holding one list, with one item for each string preparaIEPSG returns
 * for IEPSG.ini at programPath's location.
 */
#include "TIEPSF.h"

#include "core/ProgramFolder.h"
#include "issuing/Editores.h"

namespace travesa::issuing {

TIEPSF::TIEPSF() {
    setObjectName("TIEPSF");
    setWindowTitle("IEPS");
    resize(260, 240);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(8, 8, 244, 224);
    for (const std::string& line : preparaIEPSG(programPath("IEPSG.ini")))
        ListBox1->addItem(QString::fromStdString(line));
}

}  // namespace travesa::issuing
