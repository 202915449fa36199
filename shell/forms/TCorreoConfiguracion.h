#pragma once
// "CorreoConfiguracion": the outgoing mail account (host, port, user) that the
// mail form sends through. Closing only hides it.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QWidget>

namespace travesa::shell {

class TCorreoConfiguracion : public QWidget {
    Q_OBJECT
public:
    TCorreoConfiguracion();

    QMenuBar* MainMenu1;
    QAction* Action1;  // "&Guardar"
    QAction* Action2;  // "&Cancelar"
    QGroupBox* GroupBox1;
    QComboBox* ComboBox1;  // "Servidor de Correo"
    QLineEdit* Edit1;      // "Host"
    QLineEdit* Edit2;      // "Puerto"
    QLineEdit* Edit3;      // "Usuario"

public slots:
    void ComboBox1Change(int index);
    void Action1Execute();
    void Action2Execute();

private:
    void FormCreate();
};

}  // namespace travesa::shell
