#pragma once
// "Mis Usuarios": adds and deletes the users of the main program and sets
// their type and permission flags.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QWidget>

#include <array>

#include "company/Users.h"

namespace travesa::shell {

class TForm27 : public QWidget {
    Q_OBJECT
public:
    TForm27();

    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    QLabel *Label1, *Label2, *Label3;
    QLineEdit* Edit1;  // user
    QLineEdit* Edit2;  // password, masked
    QComboBox* ComboBox1;
    QListWidget* ListBox1;
    QToolButton* SpeedButton1;  // "Eliminar usuarios"
    QToolButton* SpeedButton2;  // "Agregar Usuarios"
    // The permission boxes in the column order of the user table.
    std::array<QCheckBox*, kPermisoCount> boxes{};

    Permisos flags() const;
    void listaUsuarios();
    void cargaUsuario(const QString& entry);

public slots:
    void ListBox1Click();
    void ComboBox1Change();
    void CheckBox2Click();
    void SpeedButton2Click();
    void SpeedButton1Click();

private:
    void FormCreate();
    bool anyTicked_ = false;  // the note kept by CheckBox2Click
};

}  // namespace travesa::shell
