#include "TForm18.h"

#include "FormRegistry.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "MainForms.h"
#include "ui/QtPrompter.h"
#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/ProgramFolder.h"
#include "issuing/Pipeline.h"
#include "issuing/Stamping.h"
#include "shell/Chooser.h"
#include "shell/Regimen.h"
#include "shell/Session.h"

namespace fs = std::filesystem;

namespace travesa::shell {

namespace {

StampingService*& stampingOverride() {
    static StampingService* service = nullptr;
    return service;
}

StampingService& stampingService() {
    return stampingOverride() ? *stampingOverride() : navoltService();
}

std::function<void()>& endHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void endApplication() {
    if (endHook()) endHook()();
    else QCoreApplication::exit(0);
}

void setEndApplication(std::function<void()> end) { endHook() = std::move(end); }

void TForm18::useStampingService(StampingService* service) { stampingOverride() = service; }

TForm18::TForm18() {
    setObjectName("TForm18");
    setWindowTitle("Mis Empresas");
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(352, 160);

    Label1 = new QLabel(QString::fromUtf8("Razón Social"), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 40, 330, 20);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(16, 64, 320, 26);
    BitBtn1 = new QPushButton("Entrar", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(150, 112, 90, 30);
    BitBtn1->setDefault(true);
    BitBtn5 = new QPushButton("Salir", this);
    BitBtn5->setObjectName("BitBtn5");
    BitBtn5->setGeometry(246, 112, 90, 30);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(400, 0, 10, 10);  // outside the client area
    ListBox1->hide();

    banner_ = new QLabel(this);
    banner_->setGeometry(0, 0, 352, 30);
    banner_->setText("  Travesa");
    banner_->setStyleSheet("background: #123456; color: white; font-weight: bold;");

    connect(BitBtn1, &QPushButton::clicked, this, &TForm18::BitBtn1Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm18::BitBtn5Click);

    centerOnScreen(this);
    FormCreate();
}

TForm18::~TForm18() = default;

void TForm18::FormCreate() {
    // Numbers and dates are written by the locale-independent formatters;
    // the widgets speak Spanish and show "." decimals and "," thousands too.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));

    const fs::path exe = programFolder();
    for (const char* folder : {"db", "certikey", "pdfexped", "xmlexped", "netdir", "privatedir"}) {
        std::error_code ec;  // a folder that cannot be made fails later, where it is used
        fs::create_directories(exe / folder, ec);
    }
    // A folder that takes no file is told in the person's words; the
    // database's own English error that would follow is not shown again.
    const std::optional<std::string> readOnly = readOnlyFolderMessage();
    if (readOnly) defaultPrompter().message(windowTitle().toStdString(), *readOnly, MsgIcon::Error);
    try {
        session_ = std::make_unique<Database>(companyDatabasePath());
        ensureCompanyList(*session_);
    } catch (const DbDamaged&) {
        session_.reset();
        damaged_ = true;
        ui::showStandardError(damagedDatabaseText());
    } catch (const std::exception& e) {
        session_.reset();
        if (!readOnly) ui::showStandardError(e.what());
    }
    cargaEmpresas();
}

void TForm18::cargaEmpresas() {
    ComboBox1->clear();
    ComboBox1->addItem(kPromptEntry);
    if (session_) {
        try {
            for (const std::string& entry : companyEntries(*session_))
                ComboBox1->addItem(QString::fromStdString(entry));
        } catch (const DbDamaged&) {
            damaged_ = true;
            ui::showStandardError(damagedDatabaseText());
        } catch (const std::exception& e) {
            ui::showStandardError(e.what());
        }
    }
    ComboBox1->setCurrentIndex(0);
    fitEntries();
    if (ComboBox1->count() <= 1 && !damaged_)
        defaultPrompter().message(noCompanyCaption(), noCompanyText(), MsgIcon::Warning);
}

// The chooser widens, up to the work area, until the longest company entry
// shows whole; its list always does.
void TForm18::fitEntries() {
    int widest = 0;
    for (int i = 0; i < ComboBox1->count(); ++i)
        widest = std::max(widest, ComboBox1->fontMetrics().horizontalAdvance(ComboBox1->itemText(i)));
    ComboBox1->view()->setMinimumWidth(widest + 24);
    // Room for the arrow and the frame beside the text.
    const int comboWidth = std::max(320, widest + 48);
    const int formWidth = std::min(comboWidth + 32, std::max(352, workArea().width() - 40));
    if (formWidth == width()) return;
    setFixedSize(formWidth, 160);
    Label1->setGeometry(16, 40, formWidth - 22, 20);
    ComboBox1->setGeometry(16, 64, formWidth - 32, 26);
    BitBtn1->setGeometry(formWidth - 202, 112, 90, 30);
    BitBtn5->setGeometry(formWidth - 106, 112, 90, 30);
    banner_->setGeometry(0, 0, formWidth, 30);
    centerOnScreen(this);
}

void TForm18::BitBtn1Click() {
    // Without a company chosen the person is told so and the button stays usable.
    if (ComboBox1->currentIndex() <= 0) {
        if (ComboBox1->count() <= 1)
            defaultPrompter().message(noCompanyCaption(), noCompanyText(), MsgIcon::Warning);
        else
            defaultPrompter().message(windowTitle().toStdString(), kChooseCompany, MsgIcon::Information);
        return;
    }
    const std::optional<std::string> rfc = entryRfc(ComboBox1->currentText().toStdString());
    if (!rfc) return;
    BitBtn1->setEnabled(false);

    TData* data = nullptr;
    try {
        data = &createDataModule();
        if (!data->openEmpresa(*rfc)) {  // " Error grave" was shown
            endApplication();
            return;
        }
        // Issues a run left half-way (the program ended in the middle of
        // one) are finished or undone before anything else is done.
        try {
            RecoveryServices recovery{stampingService(), kodrixBarcodeWriter(), defaultPrompter()};
            finishPendingIssues(*data, recovery);
        } catch (const std::exception& e) {
            ui::showStandardError(e.what());  // they stay for the next issue
        }
        ListBox1->clear();
        for (const std::string& serie : companySeries(*data))
            ListBox1->addItem(QString::fromStdString(serie));
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
        return;
    }
    checaTR();
}

void TForm18::checaTR() {
    Label1->setText(kConnecting);
    Label1->repaint();

    std::vector<std::string> series;
    for (int i = 0; i < ListBox1->count(); ++i) series.push_back(ListBox1->item(i)->text().toStdString());

    StampCheck check;
    try {
        check = askStamps(stampingService(), readStampingAccount(), Data->claveEmpresa,
                          Data->emisor.rfc, series);
    } catch (const std::exception& e) {
        // The account cannot be read: no series answered; invoicing goes on.
        check = StampCheck{};
        check.seriesFailed = true;
        check.lastReply = e.what();
    }
    reportStamps(check, Data->claveEmpresa, defaultPrompter(), [this] {
        try {
            AbrirMain();
        } catch (const std::exception& e) {
            Label1->setText(QString::fromUtf8("Error en la conexión intentelo mas tarde."));
            ui::showStandardError(e.what());
        }
    });
}

void TForm18::AbrirMain() {
    if (ComboBox1->currentIndex() > 0)
        if (auto rfc = entryRfc(ComboBox1->currentText().toStdString()))
            if (!Data->openEmpresa(*rfc)) {
                endApplication();
                return;
            }
    std::string regimen = readRegimen(Data->claveEmpresa);
    if (!regimen.empty()) {
        Data->regimenFiscal = regimen;
        openMainForms();
    } else {
        showRegimenDialog();
    }
    hide();
}

void TForm18::BitBtn5Click() { endApplication(); }

void TForm18::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && BitBtn1->isEnabled()) {
        BitBtn1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace travesa::shell
