#pragma once
// "Mis Clientes": enters, looks up, corrects and deletes the customers of the
// shared customer catalogue.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QWidget>

#include <array>

#include "shell/CustomerCatalogue.h"

namespace travesa::shell {

class TForm21 : public QWidget {
    Q_OBJECT
public:
    TForm21();

    // In column order: Edit1 ... Edit11, Edit18, Edit19, and their labels.
    std::array<QLineEdit*, clientes::kFieldCount> edits{};
    std::array<QLabel*, clientes::kFieldCount> labels{};
    QLineEdit *Edit1, *Edit2, *Edit7, *Edit11, *Edit19;
    QListWidget* ListBox1;  // names under the name edit
    QListWidget* ListBox2;  // RFCs under the RFC edit
    QToolBar* ActionToolBar1;
    QAction* Action1;  // "Guardar"
    QAction* Action2;  // "Eliminar"
    QAction* Action3;  // "Limpiar"

    clientes::Values values() const;
    void setValues(const clientes::Values& v);

public slots:
    void Edit1KeyUp();  // F1 released
    void Edit2KeyUp();
    void Edit1DblClick();
    void Edit2DblClick();
    void ListBox1DblClick();
    void ListBox2DblClick();
    void Edit2KeyPress();  // Enter
    void ApplicationEvents1ShortCut();  // Esc
    void Action1Execute();
    void Action2Execute();
    void Action3Execute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void EditEnter(clientes::Field f);
    void EditExit(clientes::Field f);
    void showList(QListWidget* list, const std::vector<std::string>& items, bool evenEmpty);
    void load(const std::optional<clientes::Values>& found);

    clientes::CustomerCatalogue catalogue_;
};

}  // namespace travesa::shell
