#pragma once
// "Enviar por e-mail": sends an issued invoice's PDF and XML to the customer
// through the mail account of the settings. The main bar keeps one; closing
// only hides it.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "rendering/Mail.h"

namespace travesa::rendering {

class TForm36 : public QWidget {
    Q_OBJECT
public:
    TForm36(QWidget* owner, const std::string& recipient, const std::string& reference,
            const std::string& cfdPath);

    QMenuBar* ActionMainMenuBar1;
    QAction* Action1;  // "&Enviar"
    QAction* Action2;  // "&Ver PDF"
    QAction* Action3;  // "&Cancelar"
    QGroupBox* GroupBox1;  // "Enviar a:"
    QLineEdit* Edit1;      // "Destino:", lower case
    QLineEdit* Edit2;      // "Origen:"
    QLineEdit* Edit5;      // "Pass:", masked
    QGroupBox* GroupBox2;  // "Comprobante Fiscal Digital (CFD) a enviar"
    QCheckBox* CheckBox1;  // "Formato PDF"
    QCheckBox* CheckBox2;  // "Formato XML"
    QLineEdit* Edit3;      // "CFD a enviar:", disabled

    bool openedByInvoice() const { return openedByInvoice_; }

    // Mails the invoice with the given account (tests replace it).
    static inline MailSender sender;
    // Opens a file with the desktop's program for it (tests replace it).
    static inline std::function<bool(const QString& path)> openDocument;

public slots:
    void FormCreate();
    void Action1Execute();
    void Action2Execute();
    void Action3Execute();

private:
    std::string recipient_, reference_, cfdPath_;
    bool openedByInvoice_ = false;
};

}  // namespace travesa::rendering
