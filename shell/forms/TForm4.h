#pragma once
// "Matriz - Sucursal": the head office and the branch of the open company,
// with their addresses and seal files. Non-modal, stays on top; the fields
// are read-only until "Editar".
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QWidget>

#include <map>
#include <set>
#include <memory>

#include "shell/Offices.h"

namespace travesa::shell {

class TForm4 : public QWidget {
    Q_OBJECT
public:
    TForm4();

    QComboBox* ComboBox1;
    QLineEdit *Edit5, *Edit18, *Edit19, *Edit20, *Edit21, *Edit22, *Edit1, *Edit2, *Edit3, *Edit4,
        *Edit15, *Edit16, *Edit12, *Edit13, *Edit14, *Edit11;
    QDateEdit* DateTimePicker1;
    QRadioButton *RadioButton1, *RadioButton2;
    QPushButton *Button1, *Button2;
    QToolBar* ActionToolBar1;
    QAction *Action1, *Action2, *Action3;

    // The label of a field a refused save marks.
    QLabel* label(OfficeLabel which) const { return labels_.at(which); }

public slots:
    void FormCreate();
    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void ComboBox1Change();
    void Button1Click();
    void Button2Click();
    void BitBtn4Click();
    void BitBtn1Click();
    void BitBtn3Click();
    void cargasucursal(OfficeKind kind);
    void muestradatos(const QString& name);
    void deshabilitar();

protected:
    void showEvent(QShowEvent* event) override;

private:
    OfficeKind kind() const;
    OfficeFields fields() const;
    void setFields(const OfficeFields& f);
    void setAddressFromEmisor();
    void markLabels(const std::set<OfficeLabel>& red);
    QList<QWidget*> editables() const;

    std::unique_ptr<Offices> offices_;
    std::map<OfficeLabel, QLabel*> labels_;
    QList<QLabel*> plainLabels_;  // set back to black before a save
};

}  // namespace travesa::shell
