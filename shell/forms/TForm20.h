#pragma once
// "Mis Series y Folios" editor: one range for a series of an office. Modal,
// created anew for each opening; a save asks the list to reload.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QTableWidget>
#include <QToolBar>

#include <memory>

#include "shell/SeriesSettings.h"

namespace travesa::shell {

class TForm20 : public QDialog {
    Q_OBJECT
public:
    explicit TForm20(QWidget* parent = nullptr);

    QComboBox* ComboBox1;
    QTableWidget* ValueListEditor1;  // rows "Serie", "Folio Inicial", "Folio Final", "Cantidad", "Tipo"
    QToolBar* ActionToolBar1;
    QAction* Action1;

    // The value of a row of the value list, by its key.
    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);

signals:
    void saved();

public slots:
    void Action1Execute();  // "Guardar"

private:
    QWidget* editorOf(const QString& key) const;
    std::unique_ptr<SeriesSettings> series_;
};

}  // namespace travesa::shell
