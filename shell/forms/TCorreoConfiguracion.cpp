/*
 * Edits the outgoing mail account. The constructor builds the menu, a provider list and three
 * fields, then FormCreate loads the stored account from the data module's KORVI database. Picking
 * a provider fills in host and port, Guardar writes the three fields back, and Cancelar closes the
 * window. Errors from reading or saving are shown in a box instead of being thrown out.
 */
#include "TCorreoConfiguracion.h"

#include "FormRegistry.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include <exception>

#include "company/Data.h"
#include "core/Constants.h"
#include "company/MailAccount.h"
#include "ui/QtPrompter.h"

namespace travesa::shell {

TCorreoConfiguracion::TCorreoConfiguracion() {
    setObjectName("TCorreoConfiguracion");
    setWindowTitle("CorreoConfiguracion");
    setWindowFlags(Qt::Window);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    Action1 = MainMenu1->addAction("&Guardar");
    Action1->setObjectName("Action1");
    Action2 = MainMenu1->addAction("&Cancelar");
    Action2->setObjectName("Action2");
    connect(Action1, &QAction::triggered, this, &TCorreoConfiguracion::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TCorreoConfiguracion::Action2Execute);

    GroupBox1 = new QGroupBox(QString::fromUtf8("Configuración del correo electrónico"), this);
    GroupBox1->setObjectName("GroupBox1");
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName("ComboBox1");
    for (const MailProvider& p : mailProviders()) ComboBox1->addItem(QString::fromStdString(p.entry));
    // No provider is selected at start, so the fields show the stored account rather than a
    // provider's defaults.
    ComboBox1->setCurrentIndex(-1);
    // activated fires only on the person's own choice, not on setCurrentIndex, so building the
    // list never overwrites the stored host and port.
    connect(ComboBox1, &QComboBox::activated, this, &TCorreoConfiguracion::ComboBox1Change);
    // The widths of the account's fields in the table.
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(100);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName("Edit2");
    Edit2->setMaxLength(25);
    Edit3 = new QLineEdit(GroupBox1);
    Edit3->setObjectName("Edit3");
    Edit3->setMaxLength(100);
    auto* form = new QFormLayout(GroupBox1);
    form->addRow("Servidor de Correo", ComboBox1);
    form->addRow("Host", Edit1);
    form->addRow("Puerto", Edit2);
    form->addRow("Usuario", Edit3);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(GroupBox1);
    resize(420, sizeHint().height());

    FormCreate();
    centerOnScreen(this);
}

void TCorreoConfiguracion::FormCreate() {
    try {
        // If reading fails, the error is shown and the window still opens, with whatever the
        // fields held.
        const MailAccount account = readMailAccount(Data->KORVIDB(), Data->Mail);
        Edit1->setText(QString::fromStdString(account.host));
        Edit2->setText(QString::fromStdString(account.puerto));
        Edit3->setText(QString::fromStdString(account.usuario));
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TCorreoConfiguracion::ComboBox1Change(int index) {
    // Ignores any index outside the provider list, for example -1 when nothing is chosen.
    if (index < 0 || index >= static_cast<int>(mailProviders().size())) return;
    const MailProvider& p = mailProviders()[static_cast<size_t>(index)];
    Edit1->setText(QString::fromStdString(p.host));
    Edit2->setText(QString::fromStdString(p.puerto));
}

void TCorreoConfiguracion::Action1Execute() {
    try {
        // The fields are saved as typed, in the order host, port, user. No check on the port
        // happens here.
        saveMailAccount(Data->KORVIDB(), Data->Mail,
                        {Edit1->text().toStdString(), Edit2->text().toStdString(), Edit3->text().toStdString()});
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
        return;
    }
    // Success is reported only when saving threw nothing, because a failure has already returned
    // after showing its error.
    defaultPrompter().message(std::string(NombreProducto) + " - EMail", "Guardado con éxito",
                              MsgIcon::Information);
}

// Cancelar writes nothing to the stored account.
void TCorreoConfiguracion::Action2Execute() { close(); }

}  // namespace travesa::shell
