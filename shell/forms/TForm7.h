#pragma once
// "Mis Reportes": the monthly invoice register by year and month tab, with
// copying a document's files, cancelling it, and the month's PDF report and
// CSV export.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QWidget>

namespace travesa::shell {

class TForm7 : public QWidget {
    Q_OBJECT
public:
    TForm7();

    QTabBar* TabControl1;  // years from 2009
    QTabBar* TabControl2;  // months
    QTableWidget* StringGrid1;
    QLabel* StaticText5;
    QGroupBox* GroupBox3;
    QPushButton* BitBtn4;  // "Reporte PDF"
    QMenu* PopupMenu1;
    QAction* Imprimir1;          // "Imprimir"
    QAction* Exportarencvs1;     // "Exportar a excel"

    int shownMonth() const { return TabControl2->currentIndex() + 1; }
    int shownYear() const { return TabControl1->currentIndex() + 2009; }

public slots:
    void cargaMes();
    void TabControl1Change();
    void TabControl2Change();
    void StringGrid1MouseMove(int row, int column, const QPoint& at);
    void StringGrid1MouseUp(int row, int column);
    void BitBtn4Click();
    void Exportarencvs1Click();
    void abrePortalSAT();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void copyFiles(int row);
    void cancelRow(int row);
};

// Paints the register grid: the header row black with white text, icons in
// the state, copy and cancel columns, the hidden key blank, amounts with
// thousands separators right-aligned.
class StringGrid1DrawCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace travesa::shell
