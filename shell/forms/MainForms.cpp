#include "MainForms.h"

#include <QApplication>

#include "core/Constants.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/Prompter.h"
#include "CatalogueForms.h"
#include "FormRegistry.h"
#include "TAboutMe_QXV.h"
#include "TCorreoConfiguracion.h"
#include "TForm1.h"
#include "TForm12.h"
#include "TForm14.h"
#include "TForm18.h"
#include "TForm22.h"
#include "TForm2.h"
#include "TForm29.h"
#include "TForm7.h"
#include "TForm10.h"
#include "TForm26.h"
#include "TForm3.h"
#include "TForm35.h"
#include "TForm36.h"
#include "TForm37.h"
#include "QtTicketCanvas.h"
#include "TForm4.h"
#include "TForm5.h"
#include "TForm6.h"
#include "TRegimenFiscalFrm.h"
#include "TAutenticacionF.h"
#include "TKORVIVelmar.h"
#include "TVelmar.h"
#include "TVelmarTXTForma.h"
#include "TDescAdiF.h"
#include "TFacturacionKORVI.h"
#include "TIEPSF.h"
#include "TMultiEdit.h"
#include "TParcialidadesFrm.h"
#include "core/Constants.h"
#include "shell/Session.h"

namespace travesa::shell {

// The forms of this folder that the main bar opens. The forms of the other
// parts of the program register theirs here as they join it.
void registerForms() {
    registerFormOpener("TForm3", [] { GlobalForm<TForm3>::open(); });
    registerFormOpener("TAboutMe_QXV", [] { GlobalForm<TAboutMe_QXV>::open(); });
    registerFormOpener("TVelmar", [] { GlobalForm<issuing::TVelmar>::open(); });
    registerFormOpener("TKORVIVelmar", [] { GlobalForm<issuing::TKORVIVelmar>::open(); });
    // Made at start and kept: closing it only hides it, and its cycle runs hidden.
    registerFormOpener("TVelmarTXTForma", [] {
        issuing::TVelmarTXTForma* form = GlobalForm<issuing::TVelmarTXTForma>::createKept();
        if (TForm1* bar = GlobalForm<TForm1>::instance()) bar->conectaTxt();
        form->showNormal();
        form->raise();
        form->activateWindow();
    });
    registerFormOpener("TFacturacionKORVI", [] { issuing::TFacturacionKORVI::abre(); });
    registerFormOpener("TForm4", [] { GlobalForm<TForm4>::open(); });
    registerFormOpener("TForm10", [] { GlobalForm<TForm10>::open(); });
    registerFormOpener("TForm5", [] { GlobalForm<TForm5>::open(); });
    registerFormOpener("TForm12", [] { GlobalForm<TForm12>::open(); });
    registerFormOpener("TForm26", [] { GlobalForm<TForm26>::open(); });
    registerFormOpener("TForm35", [] { GlobalForm<TForm35>::open(); });
    registerFormOpener("TForm2", [] { GlobalForm<TForm2>::open(); });
    registerFormOpener("TForm7", [] { GlobalForm<TForm7>::open(); });
    registerFormOpener("TForm29", [] { GlobalForm<TForm29>::open(); });
    // Closing the mail settings only hides them: reopened, they show what they hold.
    registerFormOpener("TCorreoConfiguracion", [] {
        TCorreoConfiguracion* form = GlobalForm<TCorreoConfiguracion>::createKept();
        form->showNormal();
        form->raise();
        form->activateWindow();
    });
    // The preview and the mail form the main bar opens after an invoice.
    TForm1::makeVisorPDF = [](QWidget* owner, const std::string& pdf) -> QWidget* {
        return new rendering::TForm22(owner, pdf);
    };
    TForm1::makeEnvioCorreo = [](QWidget* owner, const std::string& recipient,
                                 const std::string& reference, const std::string& cfdName) -> QWidget* {
        return new rendering::TForm36(owner, recipient, reference, cfdName);
    };
    registerFormOpener("TForm37", [] { GlobalForm<rendering::TForm37>::open(); });
    // Driver tickets print on the system's printers.
    TCFDPrinting::canvasFactory = [] { return std::make_unique<rendering::QtTicketCanvas>(); };
    registerCatalogueForms();
}

void openMainForms() {
    GlobalForm<TForm14>::createKept();
    TForm1* bar = GlobalForm<TForm1>::createKept();
    if (hasFormOpener("TForm2")) openRegisteredForm("TForm2");
    bar->show();
    bar->raise();
    bar->activateWindow();
}

void showRegimenDialog() {
    TRegimenFiscalFrm* dialog = GlobalForm<TRegimenFiscalFrm>::createKept();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void startTravesa() {
    QApplication::setApplicationName(NombreProducto);
    // The program ends through "Salir" of the chooser or the main bar's
    // closing, never because its last visible window went away.
    QApplication::setQuitOnLastWindowClosed(false);
    registerForms();

    // A settings file a damaged disk or a careless copy left unreadable is
    // told about before anything reads it (it then reads as no settings).
    for (const std::string& text : unreadableIniFiles(programFolder()))
        defaultPrompter().message(TituloSistema, text, MsgIcon::Warning);

    GlobalForm<TForm6>::createKept()->show();
    // The chooser may ask something while it is made (no companies yet); when
    // the splash has gone meanwhile, nobody else will show the chooser.
    TForm18* chooser = GlobalForm<TForm18>::createKept();
    if (!GlobalForm<TForm6>::instance()) chooser->show();
    createStampCreditForm();
    GlobalForm<TRegimenFiscalFrm>::createKept();
    GlobalForm<TForm14>::createKept();
    GlobalForm<issuing::TAutenticacionF>::createKept();
    GlobalForm<issuing::TVelmar>::create();
    // The dialogs of the invoicing road live for the whole run; creating the
    // IEPS calculator writes IEPSG.ini when it is missing.
    GlobalForm<issuing::TParcialidadesFrm>::createKept();
    GlobalForm<issuing::TDescAdiF>::createKept();
    GlobalForm<issuing::TIEPSF>::createKept();
    GlobalForm<issuing::TMultiEdit>::createKept();
    GlobalForm<issuing::TVelmarTXTForma>::createKept();
}

void stopTravesa() {
    GlobalForm<TForm18>::release();  // first, so a splash still up shows nothing
    GlobalForm<TForm6>::release();
    GlobalForm<TForm3>::release();
    GlobalForm<TAboutMe_QXV>::release();
    GlobalForm<TForm4>::release();
    GlobalForm<TForm10>::release();
    GlobalForm<TForm5>::release();
    GlobalForm<TForm12>::release();
    GlobalForm<TForm26>::release();
    GlobalForm<TForm35>::release();
    releaseCatalogueForms();
    GlobalForm<TForm2>::release();
    GlobalForm<TForm7>::release();
    GlobalForm<TForm29>::release();
    GlobalForm<TCorreoConfiguracion>::release();
    GlobalForm<TForm1>::release();
    GlobalForm<TRegimenFiscalFrm>::release();
    GlobalForm<TForm14>::release();
    GlobalForm<issuing::TVelmar>::release();
    GlobalForm<issuing::TKORVIVelmar>::release();
    GlobalForm<issuing::TAutenticacionF>::release();
    GlobalForm<issuing::TFacturacionKORVI>::release();
    GlobalForm<issuing::TParcialidadesFrm>::release();
    GlobalForm<issuing::TDescAdiF>::release();
    GlobalForm<issuing::TIEPSF>::release();
    GlobalForm<issuing::TMultiEdit>::release();
    GlobalForm<issuing::TVelmarTXTForma>::release();
    releaseDataModule();
}

}  // namespace travesa::shell
